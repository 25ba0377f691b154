"""From a finished namer run to its result or the exception that says why
it failed.

namer exits 0 on success, 1 for a refusal, no answer or nothing found, 2
for a usage error, and 130 or 143 when `apply` was stopped.  On exit 1 the
result namer printed (when it printed one) tells the cases apart; without
one, namer's message does.
"""

from __future__ import annotations

from typing import Any, Callable, Optional, Tuple, Type, TypeVar

from .errors import (
    ExitInterrupted,
    ExitUsage,
    Interrupted,
    NamerError,
    NoAnswer,
    OutputError,
    PlanIncomplete,
    Refused,
    UsageError,
    WrongPassword,
    WrongPasswordCode,
)
from ._process import Finished, document, split_stderr
from .models import ApplyResult, PingResult

T = TypeVar("T")


def _refusal(code: int) -> Type[NamerError]:
    return WrongPassword if code == WrongPasswordCode else Refused


def _failure_of(result: Any) -> Optional[Tuple[Type[NamerError], Optional[str], Optional[int]]]:
    """What a result namer printed with exit status 1 says went wrong."""
    if isinstance(result, ApplyResult):
        return PlanIncomplete, None, None
    if isinstance(result, PingResult):
        if result.answered == 0:
            return NoAnswer, None, None
        for reply in result.replies:
            if reply.status_code != 0:
                return _refusal(reply.status_code), reply.status, reply.status_code
        return None
    if isinstance(result, list):
        return (NoAnswer, None, None) if not result else None
    code = getattr(result, "status_code", None)
    if isinstance(code, int) and code != 0:
        status = str(getattr(result, "status"))
        return _refusal(code), status, code
    return None


def outcome(finished: Finished, command: str, build: Callable[[Any], T]) -> T:
    """The result of `finished`, a run of namer `command` whose JSON
    `build` turns into a result; raises the matching NamerError when namer
    failed."""
    message, warnings = split_stderr(finished.stderr)
    result: Optional[T] = None
    reading_error: Optional[OutputError] = None
    if finished.stdout.strip():
        try:
            result = build(document(finished.stdout, command))
        except OutputError as error:
            reading_error = error
    if finished.exit_status == 0:
        if result is not None:
            return result
        raise OutputError(
            reading_error.message if reading_error else f"namer {command} printed nothing",
            exit_status=0,
            warnings=warnings,
            command=finished.argv,
        )

    kind: Type[NamerError] = NamerError
    status: Optional[str] = None
    code: Optional[int] = None
    if finished.exit_status == ExitUsage:
        kind = UsageError
    elif finished.exit_status in ExitInterrupted:
        kind = Interrupted
    elif finished.exit_status == 1:
        found = _failure_of(result) if result is not None else None
        if found is not None:
            kind, status, code = found
        elif "no answer" in message:
            kind = NoAnswer
    if not message:
        message = f"namer {command}: " + (status or f"exit status {finished.exit_status}")
    raise kind(
        message,
        exit_status=finished.exit_status,
        status=status,
        status_code=code,
        warnings=warnings,
        command=finished.argv,
        result=result,
    )
