"""What namer's JSON output (version 2) holds, as typed dataclasses.

Each dataclass mirrors one object of a command's output, field for field:
a field reads the JSON member of its camelCase name unless its metadata
names another, and a field marked `flatten` gathers members of the same
object into a nested dataclass (a device's own interface settings).  The
one reader, `from_json`, works from these declarations, so the mapping
from JSON names to fields is written once; the tests compare it with the
JSON Schemas that namer ships.
"""

from __future__ import annotations

import dataclasses
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, Mapping, Optional, Tuple, Type, TypeVar

from .errors import OutputError

T = TypeVar("T")

# The JSON version this client reads; namer raises it only when a field is
# renamed, removed or changes meaning.
JsonVersion = 2


def _member(
    key: Optional[str] = None,
    *,
    convert: Optional[Callable[[Any], Any]] = None,
    optional: bool = False,
) -> Any:
    """A field read from JSON member `key` (default: the field's name in
    camelCase), passed through `convert` when not null; `optional` for a
    member that only some outputs carry (then None when absent)."""
    metadata = {"key": key, "convert": convert, "optional": optional}
    return field(default=None, metadata=metadata) if optional else field(metadata=metadata)


def _flatten(kind: Type[Any]) -> Any:
    """A field built from members of the same JSON object as `kind`."""
    return field(metadata={"flatten": kind})


def json_key(f: "dataclasses.Field[Any]") -> str:
    """The JSON member a field reads: its own name in camelCase unless the
    field names another."""
    key = f.metadata.get("key")
    if key:
        return str(key)
    head, *rest = f.name.split("_")
    return head + "".join(word.capitalize() for word in rest)


def json_keys(kind: Type[Any]) -> Dict[str, bool]:
    """Every JSON member that `kind` reads, flattened fields included, and
    whether it may be absent."""
    keys: Dict[str, bool] = {}
    for f in dataclasses.fields(kind):
        nested = f.metadata.get("flatten")
        if nested is not None:
            keys.update(json_keys(nested))
        else:
            keys[json_key(f)] = bool(f.metadata.get("optional"))
    return keys


def from_json(kind: Type[T], obj: Any) -> T:
    """Builds `kind` from a JSON object of namer's output.  Raises
    OutputError when the object lacks a member that namer always prints."""
    if not isinstance(obj, dict):
        raise OutputError(f"expected a JSON object for {kind.__name__}, got {type(obj).__name__}")
    values: Dict[str, Any] = {}
    for f in dataclasses.fields(kind):
        nested = f.metadata.get("flatten")
        if nested is not None:
            values[f.name] = from_json(nested, obj)
            continue
        key = json_key(f)
        if key not in obj:
            if f.metadata.get("optional"):
                continue
            raise OutputError(f"{kind.__name__}: namer's output lacks {key!r}")
        value = obj[key]
        convert = f.metadata.get("convert")
        values[f.name] = convert(value) if convert is not None and value is not None else value
    return kind(**values)


def reader(kind: Type[T]) -> Callable[[Any], T]:
    """A function that builds `kind` from a JSON object."""
    return lambda obj: from_json(kind, obj)


def _list_of(kind: Type[T]) -> Callable[[Any], Tuple[T, ...]]:
    def convert(items: Any) -> Tuple[T, ...]:
        if not isinstance(items, list):
            raise OutputError(f"expected a list of {kind.__name__}")
        return tuple(from_json(kind, item) for item in items)

    return convert


@dataclass(frozen=True)
class Service:
    """A named 16-bit value a device publishes (`http` = 80)."""

    name: str = _member()
    port: int = _member()


_services = _list_of(Service)


def _record_value(value: Any) -> Any:
    return _services(value) if isinstance(value, list) else value


@dataclass(frozen=True)
class Interface:
    """The settings of a device's own (first) network interface, as it
    announces them or as a plan row gives them; None for what is not
    announced or not given."""

    name: Optional[str] = _member()
    address: Optional[str] = _member()
    netmask: Optional[str] = _member()
    gateway: Optional[str] = _member()
    dhcp: Optional[bool] = _member()
    settings_text: Optional[str] = _member()
    extra: Optional[str] = _member(optional=True)


@dataclass(frozen=True)
class Device:
    """A device as its hello describes it, and the local interface
    (`heard_on`) it was heard on.  A device heard on two local interfaces
    is two Devices with the same `mac`.  `reachable` tells whether its
    address fits the subnet of `heard_on` (None when not known);
    `duplicate` and `conflict` come from `discover` only (None in a watch
    event)."""

    mac: str = _member()
    source: str = _member()
    interface: Interface = _flatten(Interface)
    type: Optional[int] = _member()
    subtype: Optional[int] = _member()
    text37: Optional[str] = _member()
    text38: Optional[str] = _member()
    text39: Optional[str] = _member()
    text40: Optional[str] = _member()
    services: Optional[Tuple[Service, ...]] = _member(convert=_services)
    heard_on: Optional[str] = _member()
    reachable: Optional[bool] = _member()
    duplicate: Optional[bool] = _member(optional=True)
    conflict: Optional[bool] = _member(optional=True)

    @property
    def address(self) -> Optional[str]:
        """The device's address (its interface's)."""
        return self.interface.address


@dataclass(frozen=True)
class PingReply:
    """One answer to a ping: who sent it, after how long, with what status."""

    seq: int = _member()
    source: str = _member("from")
    time_ms: float = _member()
    status: str = _member()
    status_code: int = _member()


@dataclass(frozen=True)
class PingResult:
    mac: str = _member()
    sent: int = _member()
    answered: int = _member()
    replies: Tuple[PingReply, ...] = _member(convert=_list_of(PingReply))


@dataclass(frozen=True)
class Record:
    """A record a device holds: a text as held, services as Services, any
    other value in words; None when the device does not hold it."""

    type: int = _member()
    name: str = _member()
    held: bool = _member()
    value: Any = _member(convert=_record_value)


@dataclass(frozen=True)
class GetResult:
    mac: str = _member()
    records: Tuple[Record, ...] = _member(convert=_list_of(Record))
    status: str = _member()
    status_code: int = _member()

    def value(self, name: str) -> Any:
        """The value of the record named `name` (`text37`); KeyError when
        it was not asked for."""
        for record in self.records:
            if record.name == name:
                return record.value
        raise KeyError(name)


@dataclass(frozen=True)
class DeviceAnswer:
    """The device's answer to `status` or `action`."""

    mac: str = _member()
    status: str = _member()
    status_code: int = _member()


@dataclass(frozen=True)
class SupportsResult:
    mac: str = _member()
    asked: int = _member()
    asked_name: str = _member()
    supported: bool = _member()
    status: str = _member()
    status_code: int = _member()


@dataclass(frozen=True)
class SettingsResult:
    """The outcome of `set_ip`: `applied` (seen at its new address),
    `accepted` (not yet seen there) or `refused`."""

    mac: str = _member()
    result: str = _member()
    address: Optional[str] = _member()
    status: str = _member()
    status_code: int = _member()


@dataclass(frozen=True)
class Change:
    """One setting a plan row changes: `field` from `old` to `new`."""

    field: str = _member()
    old: str = _member()
    new: str = _member()


@dataclass(frozen=True)
class ApplyRow:
    """A plan row's outcome; `line` is its line in the plan, `settings`
    what it gives its device (None where it gives nothing)."""

    line: int = _member()
    mac: Optional[str] = _member()
    heard_on: Optional[str] = _member()
    result: str = _member()
    status: Optional[str] = _member()
    status_code: Optional[int] = _member()
    settings: Interface = _flatten(Interface)
    detail: str = _member()
    changes: Tuple[Change, ...] = _member(convert=_list_of(Change))


@dataclass(frozen=True)
class ApplyResult:
    """Every row's outcome (in the order they finished) and the count of
    each result word."""

    dry_run: bool = _member()
    rows: Tuple[ApplyRow, ...] = _member(convert=_list_of(ApplyRow))
    summary: Mapping[str, int] = _member()

    def in_plan_order(self) -> Tuple[ApplyRow, ...]:
        return tuple(sorted(self.rows, key=lambda row: row.line))


@dataclass(frozen=True)
class PresenceEvent:
    """One line of `watch`: `new`, `changed`, `silent`, `back` or `gone`
    for a device on a local interface (or `hello`/`boot-up` as heard, with
    `source_port`, when watching announcements); `time` in seconds since
    1970."""

    event: str = _member()
    time: float = _member()
    device: Device = _flatten(Device)
    source_port: Optional[int] = _member(optional=True)


@dataclass(frozen=True)
class PlanRow:
    """One row of a plan for `Namer.apply`: the device by hardware address
    and the settings to give it; None keeps what the device has
    (`gateway="0.0.0.0"` means none)."""

    mac: str
    address: Optional[str] = None
    netmask: Optional[str] = None
    gateway: Optional[str] = None
    dhcp: Optional[bool] = None
    name: Optional[str] = None
    settings_text: Optional[str] = None
