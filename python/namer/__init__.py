"""A typed client over the `namer` peer tool.

    from namer import Namer
    bench = Namer(interfaces=["eth1"])
    for device in bench.discover():
        print(device.mac, device.address, device.heard_on)

Every command of `namer` is a method of `Namer` returning dataclasses built
from namer's JSON (version 2); failures are NamerError subclasses carrying
namer's exit status, the device's status and namer's message.
"""

from .client import Namer
from .errors import (
    Interrupted,
    NamerError,
    NoAnswer,
    OutputError,
    PlanIncomplete,
    Refused,
    UsageError,
    WrongPassword,
)
from .models import (
    ApplyResult,
    ApplyRow,
    Change,
    Device,
    DeviceAnswer,
    GetResult,
    Interface,
    PingReply,
    PingResult,
    PlanRow,
    PresenceEvent,
    Record,
    Service,
    SettingsResult,
    SupportsResult,
)

__all__ = [
    "ApplyResult",
    "ApplyRow",
    "Change",
    "Device",
    "DeviceAnswer",
    "GetResult",
    "Interface",
    "Interrupted",
    "Namer",
    "NamerError",
    "NoAnswer",
    "OutputError",
    "PingReply",
    "PingResult",
    "PlanIncomplete",
    "PlanRow",
    "PresenceEvent",
    "Record",
    "Refused",
    "Service",
    "SettingsResult",
    "SupportsResult",
    "UsageError",
    "WrongPassword",
]
