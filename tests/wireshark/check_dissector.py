#!/usr/bin/env python3
"""Checks the Wireshark dissector tools/wireshark/namer.lua through tshark.

Writes the sample capture with namer-sample-pcap, has tshark decode it with
the dissector into PDML (tshark's XML output, which carries each field's
value and the line that Wireshark shows for it), and compares every frame
with the table CASES below: the frame's summary line, the values of the
listed fields, lines that must be shown, and the exact expert info raised.
Then it decodes the damaged copies that `namer-sample-pcap --mangled`
writes and requires each to be decoded as namer without breaking the
dissector.  It fails on any Lua error, on any exception that Wireshark
reports while dissecting, and on anything tshark writes to stderr beyond
its warning about running as root.

Exit status: 0 when every case passes, 1 otherwise, 77 when tshark is not
installed (CTest reports the test as skipped).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass, field
from typing import Dict, List, Optional

SKIPPED = 77
ROOT_LINE = "Namer device name service"
MAC = "00:11:22:33:44:55"
# tshark warns about this as root; Debian's Wireshark 4.0 still runs Lua
# scripts for root (init.lua sets run_user_scripts_when_superuser).
ROOT_WARNING = 'Running as user "root" and group "root". This could be dangerous.'


@dataclass
class Case:
    name: str
    # What follows "Namer device name service, " in the protocol's line; ""
    # when the header is cut short, None when the frame is not ours.
    summary: Optional[str]
    # Every value that the frame shows for these fields, in frame order.
    fields: Dict[str, List[str]] = field(default_factory=dict)
    # Lines that some item of the frame must show exactly.
    lines: List[str] = field(default_factory=list)
    # The namer.expert.* items of the frame, in frame order.
    experts: List[str] = field(default_factory=list)


IDENTITY_TYPES = ["33", "34", "35", "36"]
STORED_TYPES = ["32", "37", "40", "39", "38"]
STORED_TEXTS = ["HMI-7", "Line 3 operator panel", "2.4.1", "SN-0042"]
SERVICES = {"namer.service.name": ["http", "vnc"], "namer.service.port": ["80", "5900"]}
IDENTITY_FIELDS = {
    "namer.hwaddr": [MAC],
    "namer.ipv4": ["192.168.1.10"],
    "namer.settings.auto": ["0"],
    "namer.settings.netmask": ["255.255.255.0"],
    "namer.settings.gateway": ["192.168.1.1"],
    "namer.settings.extra": ["10.20.0.5"],
    "namer.settings.text": ["static"],
    "namer.devicetype.type": ["5"],
    "namer.devicetype.subtype": ["7"],
}
ONLY_MAC = {"namer.record.type": ["33"], "namer.hwaddr": [MAC]}


def expert(name):
    return "namer.expert." + name


CASES = [
    # Traffic as the device and its peers send it.
    Case("boot-up-probe", "BootUp, 9 records",
         {"namer.magic": ["ZYLR"], "namer.version": ["4"], "namer.flags": ["0x00"],
          "namer.flags.response": ["0"], "namer.flags.unknown": ["0x00"],
          "namer.command": ["3"], "namer.status": ["0"], "namer.length": ["92"],
          "namer.record.type": IDENTITY_TYPES + STORED_TYPES,
          "namer.record.length": ["6", "4", "4", "20", "2", "5", "21", "5", "7"],
          "namer.text": ["eth0"] + STORED_TEXTS, **IDENTITY_FIELDS},
         ["Command: BootUp (3)", "Type: HardwareAddress (33)", "Type: NetworkSettings (36)",
          "Record DeviceType (32), 2 bytes: type 5, subtype 7",
          "Record NetworkSettings (36), 20 bytes: netmask 255.255.255.0, gateway 192.168.1.1"]),
    Case("hello", "Hello, 10 records",
         {"namer.command": ["1"], "namer.length": ["107"],
          "namer.record.type": IDENTITY_TYPES + STORED_TYPES + ["43"],
          "namer.text": ["eth0"] + STORED_TEXTS, **IDENTITY_FIELDS, **SERVICES},
         ["Command: Hello (1)", "Type: ServiceList (43)", "Service: \"vnc\" = 5900"]),
    Case("query", "Query, 3 records",
         {"namer.flags": ["0x40"], "namer.flags.broadcast_reply": ["1"],
          "namer.flags.response": ["0"], "namer.record.type": ["32", "37", "1"],
          "namer.devicetype.type": ["5"], "namer.devicetype.subtype": ["0"],
          "namer.text": ["HMI-7"],
          "namer.known.address": ["192.168.1.11", "192.168.1.12"],
          "namer.known.name": ["", "panel-b"]},
         ["Flags: 0x40 (Broadcast reply)", "Command: Query (2)", "Type: KnownDevices (1)",
          "Known device: 192.168.1.12 \"panel-b\"", "Record KnownDevices (1), 17 bytes: 2 entries"]),
    Case("ping", "Ping, 1 record",
         {"namer.command": ["0"], "namer.length": ["8"], "namer.flags.response": ["0"], **ONLY_MAC},
         ["Command: Ping (0)", "Record HardwareAddress (33), 6 bytes: " + MAC]),
    Case("ping-answer", "Ping response, StatusOk, 1 record",
         {"namer.flags": ["0x80"], "namer.flags.response": ["1"], "namer.command": ["0"],
          "namer.status": ["0"], **ONLY_MAC},
         ["Flags: 0x80 (Response)", "Status: StatusOk (0)"]),
    Case("settings-command", "SetNetworkSettings, 5 records",
         {"namer.command": ["4"], "namer.record.type": ["33", "2", "34", "35", "36"],
          # Scrambled as on the wire ("admin" and "s3cret!"), never descrambled.
          "namer.credentials.user": ["rKTCkL"], "namer.credentials.password": ["Ekz6Fqf!"],
          "namer.text": ["eth0"], "namer.ipv4": ["192.168.1.30"], "namer.settings.auto": ["0"],
          "namer.settings.netmask": ["255.255.255.0"], "namer.settings.gateway": ["192.168.1.1"],
          "namer.settings.extra": ["0.0.0.0"], "namer.settings.text": [""]},
         ["Command: SetNetworkSettings (4)", "Type: Credentials (2)",
          "User name (scrambled): rKTCkL", "Password (scrambled): Ekz6Fqf!"]),
    Case("settings-answer", "SetNetworkSettings response, StatusInvalidAddress, 1 record",
         {"namer.status": ["7"], **ONLY_MAC}, ["Status: StatusInvalidAddress (7)"]),
    Case("records-request", "GetRecords, 4 records",
         {"namer.command": ["10"], "namer.record.type": ["33", "37", "43", "99"],
          "namer.record.length": ["6", "0", "0", "0"], "namer.text": [], "namer.record.value": []},
         ["Command: GetRecords (10)", "Type: Unassigned (99)",
          "Record DeviceText37 (37), 0 bytes: empty"]),
    Case("records-answer", "GetRecords response, StatusUnknownRecord, 3 records",
         {"namer.status": ["9"], "namer.record.type": ["37", "43", "33"],
          "namer.record.length": ["5", "13", "6"], "namer.text": ["HMI-7"],
          "namer.hwaddr": [MAC], **SERVICES},
         ["Command: GetRecords (10)", "Status: StatusUnknownRecord (9)",
          "Record ServiceList (43), 13 bytes: 2 services"]),
    Case("support-answer", "UserCommand support answer, StatusNotSupported, 1 record",
         {"namer.flags": ["0xa0"], "namer.flags.response": ["1"],
          "namer.flags.support_query": ["1"], "namer.command": ["64"], "namer.status": ["2"]},
         ["Flags: 0xa0 (Response, Support query)", "Command: UserCommand (64)",
          "Status: StatusNotSupported (2)"]),
    Case("user-command", "UserCommand, 2 records",
         {"namer.command": ["300"], "namer.record.type": ["33", "99"],
          "namer.record.value": ["01:02:03"]},
         ["Command: UserCommand (300)", "Record Unassigned (99), 3 bytes"]),
    Case("host-status-answer", "HostStatus response, status 12 from the host, 1 record",
         {"namer.command": ["7"], "namer.status": ["12"]}, ["Status: from the host (12)"]),
    Case("query-second-port", "Query, 0 records",
         {"namer.command": ["2"], "namer.length": ["0"], "namer.record.type": []}),
    Case("negative-command", "Unassigned, 1 record",
         {"namer.command": ["2147483648"]}, ["Command: Unassigned (2147483648)"]),
    Case("credentials-too-long", "HostAction, 2 records",
         {"namer.credentials.user": ["k" * 64], "namer.credentials.password": ["Ehs"]},
         [], [expert("credentials_too_long")]),

    # Malformed datagrams: each raises its warning and no error.
    Case("payload-length-too-long", "Ping, 1 record",
         {"namer.length": ["9"], **ONLY_MAC}, [], [expert("length")]),
    Case("bytes-after-payload", "Ping, 1 record",
         {"namer.length": ["8"], "namer.trailing": ["de:ad:be"], **ONLY_MAC}, [], [expert("trailing")]),
    Case("record-past-payload", "GetRecords response, StatusOk, 1 record",
         {"namer.record.type": ["37"], "namer.record.length": ["10"],
          "namer.record.value": ["48:4d:49"], "namer.text": []},
         ["Record DeviceText37 (37), 10 bytes: runs past the payload"], [expert("record_overrun")]),
    Case("reserved-flag-bits", "Ping, 1 record",
         {"namer.flags": ["0x11"], "namer.flags.unknown": ["0x11"], **ONLY_MAC},
         ["Flags: 0x11 (Unknown)"], [expert("flags")]),
    Case("header-varint-cut-short", "",
         {"namer.command": ["0"], "namer.status": [], "namer.length": []},
         [], [expert("varint_truncated")]),
    Case("record-length-cut-short", "GetRecords, 1 record",
         {"namer.record.type": ["37"], "namer.record.length": ["0"]},
         ["Record DeviceText37 (37), 0 bytes: length cut short"], [expert("varint_truncated")]),
    Case("record-type-only", "Ping, 1 record",
         {"namer.record.type": ["33"], "namer.record.length": ["0"], "namer.hwaddr": []},
         [], [expert("varint_truncated")]),
    Case("overlong-varint", "Unassigned, 0 records",
         {"namer.command": ["4294967295"], "namer.status": ["0"], "namer.length": ["0"]},
         [], [expert("varint_overlong")]),
    Case("short-datagram", "",
         {"namer.command": ["0"], "namer.status": ["0"], "namer.length": []},
         [], [expert("short"), expert("varint_truncated")]),
    Case("unknown-version", "",
         {"namer.version": ["5"], "namer.flags": [], "namer.command": []}, [], [expert("version")]),
    Case("fixed-values-wrong-size", "Hello, 3 records",
         {"namer.record.type": ["33", "35", "32"], "namer.hwaddr": [], "namer.ipv4": [],
          "namer.devicetype.type": [],
          "namer.record.value": ["00:11:22:33:44", "0a:01:a8", "05"]},
         [], [expert("value_size")] * 3),
    Case("settings-cut-short", "SetNetworkSettings, 3 records",
         {"namer.record.type": ["33", "36", "36"], "namer.record.length": ["6", "6", "0"],
          "namer.settings.netmask": ["255.255.255.0"], "namer.settings.gateway": [],
          "namer.settings.text": []},
         ["Gateway: cut short (1 of 4 bytes)", "Record NetworkSettings (36), 0 bytes: empty"],
         [expert("field_overrun")]),
    Case("known-name-past-record", "Query, 1 record",
         {"namer.known.address": ["192.168.1.12"], "namer.known.name": ["pan"]},
         [], [expert("field_overrun")]),
    Case("service-without-value", "Hello, 1 record",
         {"namer.service.name": ["abc"], "namer.service.port": []},
         ["Value: cut short (1 of 2 bytes)"], [expert("field_overrun")]),
    Case("credentials-cut-short", "HostAction, 1 record",
         {"namer.credentials.user": ["hXy"], "namer.credentials.password": ["ab"]},
         [], [expert("field_overrun")]),
    Case("not-this-protocol", None),
    Case("empty-datagram", None),
]

# Signs of a dissector that broke instead of decoding: a Lua error, or an
# exception that Wireshark caught (a hidden _ws.malformed item alone only
# marks an expert item of the Malformed group).
BROKEN_FIELDS = ("_ws.lua.error", "_ws.malformed.expert")


def walk(element):
    """Every field and proto element under `element`, in document order."""
    for child in element:
        yield child
        yield from walk(child)


def check_frame(case, packet):
    """The mismatches between a PDML packet and its case, as texts."""
    problems = []
    items = list(walk(packet))
    for item in items:
        if item.get("name") in BROKEN_FIELDS or "Lua Error" in item.get("show", ""):
            problems.append("dissector broke: " + (item.get("showname") or item.get("show", "")))
    protos = [item for item in items if item.tag == "proto" and item.get("name") == "namer"]
    if case.summary is None:
        if protos:
            problems.append("decoded as namer, expected another protocol")
        return problems
    if len(protos) != 1:
        return problems + ["expected one namer tree, found %d" % len(protos)]
    namer = list(walk(protos[0]))

    line = ROOT_LINE + (", " + case.summary if case.summary else "")
    if protos[0].get("showname") != line:
        problems.append("summary %r, expected %r" % (protos[0].get("showname"), line))
    for name, expected in case.fields.items():
        shown = [item.get("show") for item in namer if item.get("name") == name]
        if shown != expected:
            problems.append("%s is %r, expected %r" % (name, shown, expected))
    shownames = {item.get("showname") for item in namer}
    for wanted in case.lines:
        if wanted not in shownames:
            problems.append("no line %r" % wanted)
    experts = [item.get("name") for item in namer if item.get("name", "").startswith("namer.expert.")]
    if experts != case.experts:
        problems.append("expert info %r, expected %r" % (experts, case.experts))
    return problems


def run(command, **kwargs):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True, check=False, **kwargs)


class Tools:
    """The generator and tshark with the dissector, run in a scratch folder
    that also serves as tshark's home: a dissector installed in the personal
    plugins folder, and personal preferences, stay out of the run."""

    def __init__(self, args, tshark, work):
        self.args = args
        self.tshark = tshark
        self.work = work
        self.environment = dict(os.environ, HOME=work)
        self.environment.pop("XDG_CONFIG_HOME", None)

    def capture(self, file_name, *options):
        """Writes a capture; returns its path and its datagrams' names."""
        path = os.path.join(self.work, file_name)
        generated = run([self.args.generator, *options, path])
        if generated.returncode != 0:
            raise RuntimeError("namer-sample-pcap failed:\n" + generated.stderr)
        return path, generated.stdout.split()

    def decode(self, path, *options):
        """tshark's output for the capture; raises on any complaint of tshark."""
        decoded = run([self.tshark, "-n", "-r", path, "-X", "lua_script:" + self.args.dissector,
                       *options], env=self.environment)
        stderr = [line for line in decoded.stderr.splitlines() if line.strip() and line != ROOT_WARNING]
        if decoded.returncode != 0 or stderr:
            raise RuntimeError("tshark exited with %d:\n%s" % (decoded.returncode, "\n".join(stderr)))
        return decoded.stdout


def check_samples(tools):
    """Compares every frame of the sample capture with CASES; returns the
    number of frames that failed."""
    path, names = tools.capture("sample.pcap")
    if names != [case.name for case in CASES]:
        raise RuntimeError("the capture's datagrams %r do not match the cases %r"
                           % (names, [case.name for case in CASES]))
    packets = ElementTree.fromstring(
        tools.decode(path, "-o", "ip.check_checksum:TRUE", "-T", "pdml")).findall("packet")
    if len(packets) != len(CASES):
        raise RuntimeError("tshark decoded %d frames, expected %d" % (len(packets), len(CASES)))

    failures = 0
    for number, (case, packet) in enumerate(zip(CASES, packets), start=1):
        problems = check_frame(case, packet)
        checksums = [item.get("show") for item in walk(packet) if item.get("name") == "ip.checksum.status"]
        if checksums != ["1"]:
            problems.append("IPv4 header checksum status %r, expected good" % checksums)
        for problem in problems:
            print("frame %d (%s): %s" % (number, case.name, problem))
        failures += bool(problems)
    print("sample capture: %d frames passed, %d failed" % (len(CASES) - failures, failures))
    return failures


def check_mangled(tools):
    """Decodes every damaged copy of the sample datagrams; returns the
    number of copies that were not decoded as namer or broke the dissector."""
    path, names = tools.capture("mangled.pcap", "--mangled")
    bad = tools.decode(path, "-Y", "not namer or " + " or ".join(BROKEN_FIELDS),
                       "-T", "fields", "-e", "frame.number").split()
    for number in bad:
        print("mangled frame %s (%s): not decoded, or the dissector broke" % (number, names[int(number) - 1]))
    print("mangled capture: %d frames passed, %d failed" % (len(names) - len(bad), len(bad)))
    return len(bad)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--generator", required=True, help="path of namer-sample-pcap")
    parser.add_argument("--dissector", required=True, help="path of namer.lua")
    parser.add_argument("--tshark", default="tshark", help="tshark to run (default: from PATH)")
    args = parser.parse_args()

    tshark = shutil.which(args.tshark)
    if not tshark:
        print("tshark not found: install Debian's tshark package (scripts/install-deps)")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="namer-dissector-") as work:
        tools = Tools(args, tshark, work)
        try:
            failures = check_samples(tools) + check_mangled(tools)
        except RuntimeError as error:
            print(error)
            return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
