"""Running namer: the command line, the password pipe, and reading what
namer printed (its JSON and its stderr).

A password never appears on namer's command line nor in its environment:
it is written to a pipe before namer starts, and namer reads it from the
pipe's inherited descriptor (`--password-file /dev/fd/N`).  namer's stdin
is empty unless a plan is fed through it, so it never waits for a
password typed on the caller's terminal.
"""

from __future__ import annotations

import json
import os
import subprocess
from dataclasses import dataclass
from contextlib import contextmanager
from typing import Any, Iterator, List, Optional, Sequence, Tuple, Union

from .errors import NamerError, OutputError, UsageError
from .models import JsonVersion

# The longest line of namer's output read: a device row holds at most
# 256 bytes of each text, escaped, and 32 services.
MaxLineBytes = 1 << 20

# The longest password a device takes (namer refuses longer ones).
MaxPasswordBytes = 62

OptionValue = Union[None, bool, int, float, str, Sequence[str]]


def option_args(options: Sequence[Tuple[str, OptionValue]]) -> List[str]:
    """namer's options for (python_name, value) pairs: `settings_text` is
    `--settings-text`; True a flag; None and False nothing; a list one
    option per item.  Values are joined with `=`, so a value starting with
    `-` is never taken for an option."""
    args: List[str] = []
    for name, value in options:
        option = "--" + name.replace("_", "-")
        if value is None or value is False:
            continue
        if value is True:
            args.append(option)
        elif isinstance(value, (list, tuple)):
            args.extend(f"{option}={item}" for item in value)
        else:
            args.append(f"{option}={value}")
    return args


@contextmanager
def password_pipe(password: Optional[str]) -> Iterator[Tuple[List[str], Tuple[int, ...]]]:
    """The options and the descriptors to pass that give namer `password`
    through a pipe; nothing for None.  The pipe's read end is closed on
    leaving."""
    if password is None:
        yield [], ()
        return
    data = password.encode()
    if any(c in password for c in "\n\r\0"):
        raise UsageError("a password cannot hold a line break or a NUL byte")
    if len(data) > MaxPasswordBytes:
        raise UsageError(f"a password takes at most {MaxPasswordBytes} bytes")
    read_end, write_end = os.pipe()
    try:
        os.write(write_end, data + b"\n")  # far below a pipe's buffer
        os.close(write_end)
        yield [f"--password-file=/dev/fd/{read_end}"], (read_end,)
    finally:
        os.close(read_end)


@dataclass(frozen=True)
class Finished:
    """A namer run that ended: its command line, exit status and output."""

    argv: Tuple[str, ...]
    exit_status: int
    stdout: str
    stderr: str


def run(argv: Sequence[str], password: Optional[str] = None, stdin_text: Optional[str] = None) -> Finished:
    """Runs namer to its end; `password` through a pipe, `stdin_text` as
    its stdin.  Raises NamerError when namer cannot be started."""
    with password_pipe(password) as (extra, fds):
        end = argv.index("--") if "--" in argv else len(argv)  # options before the positionals
        full = [*argv[:end], *extra, *argv[end:]]
        try:
            done = subprocess.run(
                full,
                input=stdin_text,
                stdin=None if stdin_text is not None else subprocess.DEVNULL,
                capture_output=True,
                text=True,
                pass_fds=fds,
                check=False,
            )
        except OSError as error:
            raise NamerError(f"cannot run {argv[0]}: {error.strerror}", command=argv) from error
    return Finished(tuple(full), done.returncode, done.stdout, done.stderr)


def split_stderr(text: str) -> Tuple[str, List[str]]:
    """namer's message (its lines without the `namer: ` prefix, the
    warnings left out) and its warnings."""
    message: List[str] = []
    warnings: List[str] = []
    for line in text.splitlines():
        line = line.removeprefix("namer: ")
        if not line or line.startswith("Run with --help"):
            continue
        if line.startswith("warning: "):
            warnings.append(line[len("warning: "):])
        else:
            message.append(line)
    return "\n".join(message), warnings


def document(text: str, command: str) -> Any:
    """The JSON object namer printed for `command`, checked for its
    version and command.  Raises OutputError otherwise."""
    try:
        obj = json.loads(text)
    except ValueError as error:
        raise OutputError(f"namer {command} printed no JSON: {error}") from error
    if not isinstance(obj, dict):
        raise OutputError(f"namer {command} printed JSON that is not an object")
    if obj.get("version") != JsonVersion:
        raise OutputError(
            f"namer {command} printed JSON version {obj.get('version')!r}; this client reads version {JsonVersion}"
        )
    if obj.get("command") != command:
        raise OutputError(f"namer {command} printed the output of {obj.get('command')!r}")
    return obj
