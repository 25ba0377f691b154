"""`Namer`: the namer peer tool as a Python object.

Each method runs `namer COMMAND --json` once and returns its output as
dataclasses (see models.py), or raises a NamerError subclass (see
errors.py).  `watch` and `watch_async` follow namer's presence feed line
by line and stop namer when the caller stops reading.
"""

from __future__ import annotations

import asyncio
import os
import shutil
import subprocess
import tempfile
from typing import IO, Any, AsyncIterator, Callable, Iterable, Iterator, List, Optional, Sequence, Tuple, TypeVar, Union

from ._process import MaxLineBytes, OptionValue, document, option_args, run, split_stderr
from .errors import ExitUsage, NamerError, NoAnswer, OutputError, UsageError
from .models import (
    ApplyResult,
    Device,
    DeviceAnswer,
    GetResult,
    PingResult,
    PlanRow,
    PresenceEvent,
    SettingsResult,
    SupportsResult,
    from_json,
    reader,
)
from .outcome import outcome
from .plan import plan_text

T = TypeVar("T")
Options = List[Tuple[str, OptionValue]]
PathLike = Union[str, "os.PathLike[str]"]

# How long a stopped watch may take to exit before it is killed.
StopSeconds = 5.0


def _devices(obj: Any) -> List[Device]:
    devices = obj.get("devices")
    if not isinstance(devices, list):
        raise OutputError("namer discover printed no device list")
    return [from_json(Device, item) for item in devices]


def _event(line: bytes) -> PresenceEvent:
    if len(line) > MaxLineBytes:
        raise OutputError(f"namer watch printed a line longer than {MaxLineBytes} bytes")
    return from_json(PresenceEvent, document(line.decode("utf-8", "replace"), "watch"))


def _plan_argument(path: PathLike) -> str:
    """A plan path as an argument that namer cannot take for an option
    or for stdin."""
    text = os.fspath(path)
    return os.path.join(".", text) if text.startswith("-") else text


class Namer:
    """The namer program at `path` (default: `namer` on PATH), used on the
    local interfaces `interfaces` (default: every one that is up, has a
    link and can broadcast), waiting `timeout` seconds for each answer
    (default: namer's own, per command).

    Passwords go to namer through a pipe, never on its command line or in
    its environment.  Every method raises NamerError (UsageError,
    NoAnswer, Refused, WrongPassword, PlanIncomplete, Interrupted,
    OutputError) when namer fails; the exception carries namer's exit
    status, the device's status word and code, and namer's message.
    """

    def __init__(
        self,
        path: Optional[PathLike] = None,
        interfaces: Optional[Sequence[str]] = None,
        timeout: Optional[float] = None,
    ) -> None:
        if path is None:
            found = shutil.which("namer")
            if found is None:
                raise NamerError("namer is not on PATH: install the namer package or give its path")
            path = found
        if isinstance(interfaces, str):
            raise UsageError("interfaces is a list of interface names, not one string")
        self.path = os.fspath(path)
        self.interfaces: Tuple[str, ...] = tuple(interfaces or ())
        self.timeout = timeout

    # -- building command lines ------------------------------------------------

    def _argv(self, verb: str, positionals: Sequence[str], options: Options, timeout: bool = True) -> List[str]:
        common: Options = [("interface", list(self.interfaces))]
        if timeout:
            common.append(("timeout", self.timeout))
        return [self.path, verb, *option_args([*options, *common]), "--json", "--", *positionals]

    def _run(
        self,
        verb: str,
        positionals: Sequence[str],
        options: Options,
        build: Callable[[Any], T],
        password: Optional[str] = None,
        stdin_text: Optional[str] = None,
    ) -> T:
        argv = self._argv(verb, positionals, options)
        return outcome(run(argv, password, stdin_text), verb, build)

    # -- commands --------------------------------------------------------------

    def discover(
        self,
        *,
        device_type: Union[int, str, None] = None,
        text37: Optional[str] = None,
        text38: Optional[str] = None,
        text39: Optional[str] = None,
        text40: Optional[str] = None,
        rounds: Optional[int] = None,
        max_devices: Optional[int] = None,
        target: Optional[str] = None,
    ) -> List[Device]:
        """Every device that answers a discovery query, one Device per
        device and local interface it was heard on.  `device_type` (`5` or
        `"5/2"`) and the texts filter: devices that do not match stay
        silent.  Raises NoAnswer when no device answered."""
        options: Options = [
            ("type", None if device_type is None else str(device_type)),
            ("text37", text37),
            ("text38", text38),
            ("text39", text39),
            ("text40", text40),
            ("rounds", rounds),
            ("max_devices", max_devices),
            ("target", target),
        ]
        return self._run("discover", [], options, _devices)

    def ping(
        self,
        mac: str,
        *,
        count: Optional[int] = None,
        interval: Optional[float] = None,
        target: Optional[str] = None,
        retries: Optional[int] = None,
        broadcast_reply: bool = False,
    ) -> PingResult:
        """Pings the device `count` times (default 1).  Raises NoAnswer when
        no ping was answered, Refused when an answer was not `ok`."""
        options: Options = [
            ("count", count),
            ("interval", interval),
            ("target", target),
            ("retries", retries),
            ("broadcast_reply", broadcast_reply),
        ]
        return self._run("ping", [mac], options, reader(PingResult))

    def get(
        self,
        mac: str,
        *types: Union[int, str],
        target: Optional[str] = None,
        retries: Optional[int] = None,
    ) -> GetResult:
        """Reads records (`"text37"`, `"services"`, or numbers) from the
        device.  Raises Refused (its `result` the GetResult) when the
        device did not hold every record asked for."""
        if not types:
            raise UsageError("get needs at least one record type")
        options: Options = [("target", target), ("retries", retries)]
        return self._run("get", [mac, *(str(t) for t in types)], options, reader(GetResult))

    def set_ip(
        self,
        mac: str,
        *,
        address: Optional[str] = None,
        netmask: Optional[str] = None,
        gateway: Optional[str] = None,
        extra: Optional[str] = None,
        dhcp: bool = False,
        name: Optional[str] = None,
        settings_text: Optional[str] = None,
        user: Optional[str] = None,
        password: Optional[str] = None,
        force: bool = False,
        notify: bool = False,
        wait: Optional[float] = None,
        target: Optional[str] = None,
        retries: Optional[int] = None,
    ) -> SettingsResult:
        """Gives the device new network settings: a static `address`
        (`"172.31.5.20/24"`, or with `netmask`) or `dhcp=True`, after the
        checks namer makes (UsageError, nothing sent, for settings that
        cannot work or an address in use).  Then looks for the device at
        its new address for `wait` seconds: `result` is `applied` (seen)
        or `accepted` (not yet seen).  Raises WrongPassword or Refused when
        the device refused."""
        if dhcp and (address or netmask or gateway or extra):
            raise UsageError("dhcp=True takes no address, netmask, gateway or extra")
        if not dhcp and address is None:
            raise UsageError("set_ip needs an address or dhcp=True")
        options: Options = [
            ("dhcp", dhcp),
            ("address", address),
            ("netmask", netmask),
            ("gateway", gateway),
            ("extra", extra),
            ("name", name),
            ("settings_text", settings_text),
            ("user", user),
            ("force", force),
            ("notify", notify),
            ("wait", wait),
            ("target", target),
            ("retries", retries),
        ]
        return self._run("set-ip", [mac], options, reader(SettingsResult), password)

    def status(self, mac: str, *, target: Optional[str] = None, retries: Optional[int] = None) -> DeviceAnswer:
        """Asks the device's host for its status (Refused when not `ok`)."""
        return self._run("status", [mac], [("target", target), ("retries", retries)], reader(DeviceAnswer))

    def action(
        self,
        mac: str,
        *,
        user: Optional[str] = None,
        password: Optional[str] = None,
        target: Optional[str] = None,
        retries: Optional[int] = None,
    ) -> DeviceAnswer:
        """Asks the device's host to carry out its action, with
        credentials (WrongPassword or Refused when refused)."""
        options: Options = [("user", user), ("target", target), ("retries", retries)]
        return self._run("action", [mac], options, reader(DeviceAnswer), password)

    def supports(
        self, mac: str, command: Union[int, str], *, target: Optional[str] = None, retries: Optional[int] = None
    ) -> SupportsResult:
        """Whether the device serves `command` (`"set-ip"`, or a number):
        `supported` in the result; Refused only when the device answered
        the question itself with another status than `ok`."""
        options: Options = [("target", target), ("retries", retries)]
        return self._run("supports", [mac, str(command)], options, reader(SupportsResult))

    def apply(
        self,
        plan: Union[PathLike, Iterable[PlanRow]],
        *,
        dry_run: bool = False,
        user: Optional[str] = None,
        password: Optional[str] = None,
        jobs: Optional[int] = None,
        wait: Optional[float] = None,
        force: bool = False,
        retries: Optional[int] = None,
    ) -> ApplyResult:
        """Gives many devices the settings of a plan: a CSV file (whose
        rows may name their own `user` and `password_file`) or PlanRows
        (which use `user` and `password`).  `dry_run` checks every row and
        sends nothing.  Raises PlanIncomplete (its `result` the
        ApplyResult) unless every row ended `unchanged` or `applied`
        (`would-apply` in a dry run)."""
        options: Options = [
            ("dry_run", dry_run),
            ("user", user),
            ("jobs", jobs),
            ("wait", wait),
            ("force", force),
            ("retries", retries),
        ]
        stdin_text: Optional[str] = None
        if isinstance(plan, (str, os.PathLike)):
            positional = _plan_argument(plan)
        else:
            positional, stdin_text = "-", plan_text(plan)
        return self._run("apply", [positional], options, reader(ApplyResult), password, stdin_text)

    # -- the presence feed -----------------------------------------------------

    def _watch_argv(
        self,
        age: Optional[float],
        query_every: Optional[float],
        count: Optional[int],
        duration: Optional[float],
        announcements: bool,
    ) -> List[str]:
        options: Options = [
            ("age", age),
            ("query_every", query_every),
            ("count", count),
            ("duration", duration),
            ("announcements", announcements),
        ]
        return self._argv("watch", [], options, timeout=False)

    def watch(
        self,
        *,
        age: Optional[float] = None,
        query_every: Optional[float] = None,
        count: Optional[int] = None,
        duration: Optional[float] = None,
        announcements: bool = False,
    ) -> Iterator[PresenceEvent]:
        """Presence events as namer reports them: `new`, `changed`,
        `silent` (not heard for `age` seconds, default 30), `back` and
        `gone`, querying every `query_every` seconds (default 10); with
        `announcements`, every hello and boot-up probe instead.  Ends
        after `count` events or `duration` seconds, or when the caller
        stops iterating (closing the generator stops namer).  Raises
        NoAnswer at the end when nothing was heard."""
        argv = self._watch_argv(age, query_every, count, duration, announcements)
        with tempfile.TemporaryFile() as errors:
            try:
                child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors)
            except OSError as error:
                raise NamerError(f"cannot run {argv[0]}: {error.strerror}", command=argv) from error
            heard = 0
            try:
                assert child.stdout is not None
                for line in iter(lambda: child.stdout.readline(MaxLineBytes + 1), b""):  # type: ignore[union-attr]
                    yield _event(line)
                    heard += 1
                _end_of_watch(argv, child.wait(), heard, _read(errors))
            finally:
                _stop(child)

    async def watch_async(
        self,
        *,
        age: Optional[float] = None,
        query_every: Optional[float] = None,
        count: Optional[int] = None,
        duration: Optional[float] = None,
        announcements: bool = False,
    ) -> AsyncIterator[PresenceEvent]:
        """`watch` as an asynchronous iterator (`async for event in
        namer.watch_async(...)`); closing it (`aclose()`, or leaving
        `contextlib.aclosing`) stops namer."""
        argv = self._watch_argv(age, query_every, count, duration, announcements)
        with tempfile.TemporaryFile() as errors:
            try:
                child = await asyncio.create_subprocess_exec(
                    *argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=errors, limit=MaxLineBytes
                )
            except OSError as error:
                raise NamerError(f"cannot run {argv[0]}: {error.strerror}", command=argv) from error
            heard = 0
            try:
                assert child.stdout is not None
                while True:
                    try:
                        line = await child.stdout.readline()
                    except ValueError as error:
                        raise OutputError(f"namer watch printed a line longer than {MaxLineBytes} bytes") from error
                    if not line:
                        break
                    yield _event(line)
                    heard += 1
                _end_of_watch(argv, await child.wait(), heard, _read(errors))
            finally:
                if child.returncode is None:
                    child.terminate()
                    try:
                        await asyncio.wait_for(child.wait(), StopSeconds)
                    except asyncio.TimeoutError:
                        child.kill()
                        await child.wait()


def _read(errors: IO[bytes]) -> str:
    errors.seek(0)
    return errors.read(MaxLineBytes).decode("utf-8", "replace")


def _end_of_watch(argv: Sequence[str], status: int, heard: int, stderr: str) -> None:
    """Raises what a watch that ended by itself with `status` means."""
    if status == 0 or (status == 1 and heard > 0):
        return
    message, warnings = split_stderr(stderr)
    kind = UsageError if status == ExitUsage else NoAnswer if status == 1 else NamerError
    raise kind(
        message or f"namer watch: exit status {status}", exit_status=status, warnings=warnings, command=argv
    )


def _stop(child: "subprocess.Popen[bytes]") -> None:
    """Ends a watch's namer: SIGTERM, then SIGKILL after StopSeconds."""
    if child.poll() is None:
        child.terminate()
        try:
            child.wait(StopSeconds)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
    if child.stdout is not None:
        child.stdout.close()

