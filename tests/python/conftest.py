"""Shared set-up of the client's tests: the package from the tree (unless
NAMER_CLIENT_INSTALLED says to test the installed one) and the fake namer."""

import json
import os
import sys
from pathlib import Path
from typing import Any, Dict

import pytest

Here = Path(__file__).resolve().parent
if not os.environ.get("NAMER_CLIENT_INSTALLED"):
    sys.path.insert(0, str(Here.parents[1] / "python"))

import namer  # noqa: E402


class Fake:
    """The fake namer (fake_namer.py) and what it should do."""

    def __init__(self, folder: Path, monkeypatch: pytest.MonkeyPatch) -> None:
        self.script = folder / "script.json"
        self.log = folder / "log.json"
        monkeypatch.setenv("FAKE_NAMER_SCRIPT", str(self.script))
        monkeypatch.setenv("FAKE_NAMER_LOG", str(self.log))
        self.namer = namer.Namer(Here / "fake_namer.py", interfaces=["eth1", "eth2"], timeout=0.5)

    def will(self, **script: Any) -> namer.Namer:
        """The client, its namer to do `script` (stdout, stderr, exit,
        lines, interval, linger)."""
        self.script.write_text(json.dumps(script))
        return self.namer

    def given(self) -> Dict[str, Any]:
        """What the fake namer was given (argv, env, stdin, password)."""
        result: Dict[str, Any] = json.loads(self.log.read_text())
        return result


@pytest.fixture
def fake(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Fake:
    return Fake(tmp_path, monkeypatch)
