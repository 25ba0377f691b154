"""Unit tests of the namer client against a fake namer that prints real
namer output: the results it builds, the exception for each way namer
fails, the command lines it runs, how passwords and plans reach namer, and
how the presence feed stops."""

import asyncio
import os
import time
from dataclasses import dataclass
from typing import Any, Callable, Optional, Type

import pytest

import canned
import namer
from namer import Namer, Service


@dataclass
class Case:
    name: str
    call: Callable[[Namer], Any]
    stdout: str
    check: Callable[[Any], Any]


ResultCases = [
    Case(
        "discover",
        lambda n: n.discover(),
        canned.DISCOVER,
        lambda r: (
            r[0].mac == "02:77:00:00:00:01"
            and r[0].address == "10.77.0.11"
            and r[0].interface.netmask == "255.255.0.0"
            and r[0].interface.settings_text == ""
            and r[0].services == (Service("http", 80), Service("ctl", 5001))
            and (r[0].heard_on, r[0].reachable, r[0].duplicate, r[0].type, r[0].subtype) == ("eth0", False, False, 5, 1)
        ),
    ),
    Case(
        "ping",
        lambda n: n.ping("02:77:00:00:00:01"),
        canned.PING,
        lambda r: r.answered == 1 and r.replies[0].source == "10.77.0.11" and r.replies[0].time_ms > 0,
    ),
    Case(
        "get",
        lambda n: n.get("02:77:00:00:00:02", "text37", 43),
        canned.GET,
        lambda r: r.value("text37") == "lab-model" and r.value("services")[1] == Service("ctl", 5002),
    ),
    Case("status", lambda n: n.status("02:77:00:00:00:01"), canned.STATUS, lambda r: r.status == "ok"),
    Case(
        "supports",
        lambda n: n.supports("02:77:00:00:00:01", "set-ip"),
        canned.SUPPORTS,
        lambda r: r.supported and (r.asked, r.asked_name) == (4, "set-ip"),
    ),
    Case(
        "set_ip",
        lambda n: n.set_ip("02:77:00:00:00:02", address="172.31.5.22/24"),
        canned.SET_IP_APPLIED,
        lambda r: (r.result, r.address, r.status_code) == ("applied", "172.31.5.22", 0),
    ),
]


@pytest.mark.parametrize("case", ResultCases, ids=lambda c: c.name)
def test_result_of_each_command(fake: Any, case: Case) -> None:
    result = case.call(fake.will(stdout=case.stdout))
    assert case.check(result), result


@dataclass
class Failure:
    name: str
    call: Callable[[Namer], Any]
    exit: int
    stdout: str
    stderr: str
    error: Type[namer.NamerError]
    status: Optional[str] = None
    status_code: Optional[int] = None
    message: Optional[str] = None


FailureCases = [
    Failure("ping_unanswered", lambda n: n.ping("02:77:00:00:00:99"), 1, canned.PING_NONE, canned.NO_ANSWER,
            namer.NoAnswer, message="no answer from 02:77:00:00:00:99 via 255.255.255.255"),
    Failure("status_unanswered", lambda n: n.status("02:77:00:00:00:99"), 1, "", canned.NO_ANSWER, namer.NoAnswer),
    Failure("discover_finds_nothing", lambda n: n.discover(), 1, canned.DISCOVER_NONE, "", namer.NoAnswer),
    Failure("wrong_password", lambda n: n.action("02:77:00:00:00:01", user="admin", password="x"), 1,
            canned.ACTION_WRONG_PASSWORD, canned.BROADCAST_WARNING, namer.WrongPassword, "host status 10", 10),
    Failure("no_credentials", lambda n: n.set_ip("02:77:00:00:00:01", dhcp=True), 1, canned.SET_IP_REFUSED, "",
            namer.Refused, "no credentials", 5),
    Failure("record_not_held", lambda n: n.get("02:77:00:00:00:01", "type", "name"), 1, canned.GET_PARTIAL, "",
            namer.Refused, "unknown record", 9),
    Failure("usage", lambda n: n.set_ip("02:77:00:00:00:01", address="10.1.2.3"), 2, "", canned.USAGE,
            namer.UsageError,
            message="--address needs --netmask, or the address with its prefix length (--address 172.31.5.50/24)"),
    Failure("plan_incomplete", lambda n: n.apply("plan.csv", dry_run=True), 1, canned.APPLY_DRY_RUN, "",
            namer.PlanIncomplete),
    Failure("apply_interrupted", lambda n: n.apply("plan.csv"), 130, canned.APPLY_DRY_RUN, "", namer.Interrupted),
    Failure("other_json_version", lambda n: n.status("02:77:00:00:00:01"), 0, canned.STATUS.replace('"version":2', '"version":3'),
            "", namer.OutputError),
    Failure("no_json", lambda n: n.status("02:77:00:00:00:01"), 0, "status: ok\n", "", namer.OutputError),
    Failure("socket_failure", lambda n: n.discover(), 1, "", "namer: eth1: Operation not permitted\n", namer.NamerError,
            message="eth1: Operation not permitted"),
]


@pytest.mark.parametrize("case", FailureCases, ids=lambda c: c.name)
def test_each_failure_raises_its_exception(fake: Any, case: Failure) -> None:
    with pytest.raises(namer.NamerError) as caught:
        case.call(fake.will(stdout=case.stdout, stderr=case.stderr, exit=case.exit))
    error = caught.value
    assert type(error) is case.error, repr(error)
    assert error.exit_status == case.exit
    assert (error.status, error.status_code) == (case.status, case.status_code)
    if case.message is not None:
        assert error.message == case.message
    assert "Run with --help" not in error.message and "warning" not in error.message
    assert error.command[0].endswith("fake_namer.py")


def test_a_refusal_keeps_the_result_and_the_warnings(fake: Any) -> None:
    with pytest.raises(namer.Refused) as caught:
        fake.will(stdout=canned.GET_PARTIAL, stderr=canned.BROADCAST_WARNING, exit=1).get("02:77:00:00:00:01", "name")
    assert caught.value.result.value("text37") == "lab-model"
    assert caught.value.result.records[3].held is False
    assert caught.value.warnings == (canned.BROADCAST_WARNING[len("namer: warning: "):].strip(),)
    with pytest.raises(namer.PlanIncomplete) as incomplete:
        fake.will(stdout=canned.APPLY_DRY_RUN, exit=1).apply("plan.csv", dry_run=True)
    rows = incomplete.value.result.in_plan_order()
    assert [row.result for row in rows] == ["unchanged", "would-apply", "missing"]
    assert rows[1].settings.name == "x\\y" and rows[1].changes[0] == namer.Change("address", "10.77.0.12", "10.77.1.12")
    assert incomplete.value.result.summary == {"missing": 1, "unchanged": 1, "would-apply": 1}


class TestCommandLine:
    def test_options_interfaces_and_positionals(self, fake: Any) -> None:
        fake.will(stdout=canned.SET_IP_APPLIED).set_ip(
            "02:77:00:00:00:02", address="172.31.5.22/24", gateway="0.0.0.0", name="-dash", force=True, wait=8
        )
        assert fake.given()["argv"] == [
            "set-ip", "--address=172.31.5.22/24", "--gateway=0.0.0.0", "--name=-dash", "--force", "--wait=8",
            "--interface=eth1", "--interface=eth2", "--timeout=0.5", "--json", "--", "02:77:00:00:00:02",
        ]

    def test_a_plan_path_is_never_an_option(self, fake: Any) -> None:
        fake.will(stdout=canned.APPLY_DRY_RUN).apply("-plan.csv", dry_run=True, jobs=4)
        assert fake.given()["argv"][-2:] == ["--", "./-plan.csv"]

    @pytest.mark.parametrize("call", [
        lambda n: n.set_ip("02:77:00:00:00:01", dhcp=True, address="10.1.2.3/24"),
        lambda n: n.set_ip("02:77:00:00:00:01"),
        lambda n: n.get("02:77:00:00:00:01"),
        lambda n: n.action("02:77:00:00:00:01", user="admin", password="two\nlines"),
        lambda n: n.action("02:77:00:00:00:01", user="admin", password="x" * 63),
    ], ids=["dhcp_with_address", "no_settings", "no_record", "password_with_line_break", "password_too_long"])
    def test_requests_that_cannot_work_start_nothing(self, fake: Any, call: Callable[[Namer], Any]) -> None:
        with pytest.raises(namer.UsageError):
            call(fake.will())
        assert not fake.log.exists()

    def test_namer_that_cannot_run(self, tmp_path: Any) -> None:
        with pytest.raises(namer.NamerError, match="cannot run"):
            Namer(tmp_path / "absent").status("02:77:00:00:00:01")


def test_password_travels_through_a_pipe_only(fake: Any) -> None:
    secret = "s3cret pass"
    fake.will(stdout=canned.ACTION).action("02:77:00:00:00:01", user="admin", password=secret)
    given = fake.given()
    assert given["password"] == secret + "\n"
    assert not any(secret in arg for arg in given["argv"])
    assert not any(secret in value for value in given["env"].values())
    assert given["stdin"] == ""


def test_plan_rows_read_back_as_given(fake: Any) -> None:
    rows = [
        namer.PlanRow("02:77:00:00:00:01", address="10.77.1.11", netmask="255.255.0.0", gateway="0.0.0.0", dhcp=False),
        namer.PlanRow("02:77:00:00:00:02", dhcp=True, name="=cmd|x", settings_text='a\\b "q"\té'),
        namer.PlanRow("02:77:00:00:00:03", name="'quoted"),
    ]
    fake.will(stdout=canned.APPLY_DRY_RUN).apply(rows, user="admin", password="pw")
    given = fake.given()
    assert given["argv"][-1] == "-" and given["password"] == "pw\n"
    assert given["stdin"] == (
        '"mac","address","netmask","gateway","dhcp","name","settings_text"\n'
        '"02:77:00:00:00:01","10.77.1.11","255.255.0.0","0.0.0.0","false","",""\n'
        '"02:77:00:00:00:02","","","","true","\'=cmd|x","a\\\\b ""q""\\x09\\xc3\\xa9"\n'
        '"02:77:00:00:00:03","","","","","\'\'quoted",""\n'
    )


class TestWatch:
    def test_events_in_order_and_no_timeout_option(self, fake: Any) -> None:
        events = list(fake.will(lines=[*canned.WATCH, canned.ANNOUNCEMENT]).watch(age=2, query_every=0.5))
        assert [(e.event, e.device.mac) for e in events] == [
            ("new", "02:77:00:00:00:01"), ("silent", "02:77:00:00:00:02"), ("hello", "02:77:00:00:00:02")]
        assert events[0].source_port is None and events[2].source_port == 1069
        assert events[1].device.duplicate is None and events[1].device.services[1].port == 5002
        assert fake.given()["argv"] == ["watch", "--age=2", "--query-every=0.5", "--interface=eth1",
                                        "--interface=eth2", "--json", "--"]

    def test_nothing_heard_is_no_answer(self, fake: Any) -> None:
        with pytest.raises(namer.NoAnswer):
            list(fake.will(exit=1).watch(duration=0.1))

    def test_leaving_the_loop_stops_namer(self, fake: Any) -> None:
        started = time.monotonic()
        feed = fake.will(lines=canned.WATCH, linger=60).watch()
        assert next(feed).event == "new"
        feed.close()
        assert time.monotonic() - started < 5
        self._gone(fake)

    def test_async_feed_and_its_stop(self, fake: Any) -> None:
        async def first_two() -> Any:
            feed = fake.will(lines=canned.WATCH, linger=60).watch_async()
            events = [await feed.__anext__(), await feed.__anext__()]
            await feed.aclose()
            return events

        started = time.monotonic()
        events = asyncio.run(first_two())
        assert [e.event for e in events] == ["new", "silent"]
        assert time.monotonic() - started < 5
        self._gone(fake)

    @staticmethod
    def _gone(fake: Any) -> None:
        with pytest.raises(ProcessLookupError):
            os.kill(fake.given()["pid"], 0)
