"""The exceptions of the namer client.

Every failure is a NamerError carrying what namer said: its exit status,
the device's status word and number when a device answered, namer's own
message (its stderr without the warnings), the warnings, the command
line (never a password: those travel through a pipe), and the parsed
result when namer printed one (a refused `get` still lists its records).
The subclasses name the cases a script handles differently.
"""

from __future__ import annotations

from typing import Any, Optional, Sequence, Tuple

# namer's exit statuses.
ExitFailure = 1
ExitUsage = 2
ExitInterrupted = (130, 143)  # SIGINT, SIGTERM during `apply`

# The reference host's status for a wrong user or password.
WrongPasswordCode = 10


class NamerError(Exception):
    """namer failed, or its output could not be read."""

    def __init__(
        self,
        message: str,
        *,
        exit_status: Optional[int] = None,
        status: Optional[str] = None,
        status_code: Optional[int] = None,
        warnings: Sequence[str] = (),
        command: Sequence[str] = (),
        result: Any = None,
    ) -> None:
        super().__init__(message)
        self.message = message
        self.exit_status = exit_status
        self.status = status
        self.status_code = status_code
        self.warnings: Tuple[str, ...] = tuple(warnings)
        self.command: Tuple[str, ...] = tuple(command)
        self.result = result

    def __str__(self) -> str:
        if self.status is not None and self.status not in self.message:
            return f"{self.message} (status: {self.status})"
        return self.message


class UsageError(NamerError):
    """The request cannot work: a bad value, an unknown option, settings
    that cannot work, an unreadable plan (namer's exit status 2), or an
    argument this client refuses before starting namer."""


class NoAnswer(NamerError):
    """No device answered (or `discover`/`watch` heard none)."""


class Refused(NamerError):
    """The device answered with a status other than `ok`."""


class WrongPassword(Refused):
    """The device's host refused the user or password (`host status 10`)."""


class PlanIncomplete(NamerError):
    """`apply` ran, but a row ended other than `unchanged` or `applied`
    (`would-apply` for a dry run); `result` holds every row."""


class Interrupted(NamerError):
    """`apply` was stopped by SIGINT or SIGTERM; `result` holds every row,
    those never started as `not-started`."""


class OutputError(NamerError):
    """namer printed something this client cannot read (another JSON
    version, or no JSON at all)."""
