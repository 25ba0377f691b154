"""The namer client against real devices: a bench of two namerd devices
(scripts/lab) on 10.77.0.0/16 without routes, seen from a peer on the
foreign subnet 172.31.5.0/24.  Run on the lab's peer host by
lab_python.sh, which says where namer and the lab are in the environment
(NAMER, NAMER_LAB, NAMER_LAB_ID, NAMER_LAB_PASSWORD); the tests run in
file order, each leaving the bench as the next expects it."""

import json
import os
import subprocess
import time
from pathlib import Path
from typing import Any, Dict, List

import pytest

import namer
from namer import Namer, PlanRow

Password = os.environ["NAMER_LAB_PASSWORD"]
Absent = "02:77:00:00:00:99"


def lab(*args: str) -> str:
    command = [os.environ["NAMER_LAB"], args[0], "--id", os.environ["NAMER_LAB_ID"], *args[1:]]
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


@pytest.fixture(scope="module")
def plan() -> Dict[str, Any]:
    result: Dict[str, Any] = json.loads(lab("status", "--json"))
    return result


@pytest.fixture(scope="module")
def bench() -> Namer:
    return Namer(os.environ["NAMER"], interfaces=["eth0"])


@pytest.fixture
def macs(plan: Dict[str, Any]) -> List[str]:
    return [device["mac"] for device in plan["devices"]]


def hooks_run(plan: Dict[str, Any]) -> List[str]:
    """The devices whose settings hook ran since the last call."""
    ran = []
    for device in plan["devices"]:
        record = Path(plan["state"]) / device["host"] / "settings.env"
        if record.exists():
            ran.append(device["host"])
            record.unlink()
    return ran


def pids(plan: Dict[str, Any]) -> Dict[str, str]:
    state = Path(plan["state"])
    return {d["host"]: (state / d["host"] / "namerd.pid").read_text() for d in plan["devices"]}


def wait_for_restarts(plan: Dict[str, Any], before: Dict[str, str], hosts: List[str]) -> None:
    """Waits until the settings hook's restart of each device of `hosts`
    has booted (a new pid, its boot-up complete), at most 15 s."""
    state = Path(plan["state"])
    deadline = time.monotonic() + 15
    for host in hosts:
        while not (
            pids(plan)[host] != before[host]
            and "namerd: boot-up complete" in (state / host / "namerd.log").read_text(errors="replace")
        ):
            assert time.monotonic() < deadline, f"{host} did not restart with its new settings"
            time.sleep(0.1)


def test_discovers_the_foreign_subnet_bench(bench: Namer, plan: Dict[str, Any]) -> None:
    devices = bench.discover()
    expected = [(d["mac"], d["address"], d["netmask"]) for d in plan["devices"]]
    assert [(d.mac, d.address, d.interface.netmask) for d in devices] == expected
    assert {(d.heard_on, d.reachable, d.duplicate) for d in devices} == {("eth0", False, False)}
    assert devices[1].text40 == f"device 2 of lab {os.environ['NAMER_LAB_ID']}"
    for device in devices:
        assert bench.ping(device.mac).replies[0].source == device.address


def test_each_error_path_raises_its_exception(bench: Namer, macs: List[str], plan: Dict[str, Any]) -> None:
    with pytest.raises(namer.NoAnswer):
        bench.ping(Absent, retries=0)
    with pytest.raises(namer.WrongPassword) as wrong:
        bench.set_ip(macs[0], address="172.31.5.20/24", user="admin", password="not-" + Password)
    assert (wrong.value.exit_status, wrong.value.status_code, wrong.value.status) == (1, 10, "host status 10")
    assert any("credentials go as a broadcast" in w for w in wrong.value.warnings)
    with pytest.raises(namer.Refused, match="no credentials"):
        bench.action(macs[0])
    with pytest.raises(namer.UsageError) as usage:
        bench.set_ip(macs[0], address="172.31.5.0/24", user="admin", password=Password)
    assert usage.value.exit_status == 2 and "network address" in usage.value.message
    assert hooks_run(plan) == []


def test_set_ip_with_credentials_is_confirmed(bench: Namer, macs: List[str], plan: Dict[str, Any]) -> None:
    before = pids(plan)
    moved = bench.set_ip(macs[0], address="172.31.5.20/24", gateway="0.0.0.0", user="admin", password=Password,
                         wait=10)
    assert (moved.result, moved.address, moved.status) == ("applied", "172.31.5.20", "ok")
    assert hooks_run(plan) == ["dev1"]
    wait_for_restarts(plan, before, ["dev1"])
    assert bench.ping(macs[0], target="172.31.5.20").replies[0].source == "172.31.5.20"


def test_apply_dry_run_then_for_real(bench: Namer, macs: List[str], plan: Dict[str, Any]) -> None:
    dev1 = plan["devices"][0]
    rows = [
        PlanRow(macs[0], address=dev1["address"], netmask=dev1["netmask"]),
        PlanRow(macs[1], address="172.31.5.21", netmask="255.255.255.0"),
    ]
    dry = bench.apply(rows, dry_run=True, user="admin", password=Password)
    assert [(r.mac, r.result) for r in dry.in_plan_order()] == [(macs[0], "would-apply"), (macs[1], "would-apply")]
    assert dry.in_plan_order()[1].changes[0] == namer.Change("address", plan["devices"][1]["address"], "172.31.5.21")
    assert hooks_run(plan) == []

    before = pids(plan)
    done = bench.apply(rows, user="admin", password=Password, wait=10)
    assert [(r.mac, r.result, r.settings.address) for r in done.in_plan_order()] == [
        (macs[0], "applied", dev1["address"]), (macs[1], "applied", "172.31.5.21")]
    assert sorted(hooks_run(plan)) == ["dev1", "dev2"]
    wait_for_restarts(plan, before, ["dev1", "dev2"])
    now = {d.mac: (d.address, d.reachable) for d in bench.discover()}
    assert now == {macs[0]: (dev1["address"], False), macs[1]: ("172.31.5.21", True)}


def test_watch_sees_a_device_go_silent_and_come_back(bench: Namer, macs: List[str]) -> None:
    after_stop: List[str] = []  # dev2's events once its namerd was stopped
    for event in bench.watch(age=2, query_every=0.3, duration=30):
        if event.device.mac != macs[1] or event.event == "changed":
            continue
        if event.event == "new" and not after_stop:
            lab("stop", "dev2")
            after_stop.append("stopped")
        elif after_stop:
            after_stop.append(event.event)
            if event.event == "silent":
                lab("start", "dev2", "--no-wait")
            elif event.event == "back":
                break
    assert after_stop == ["stopped", "silent", "back"]
