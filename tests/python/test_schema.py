"""The client's dataclasses against the JSON Schemas namer ships: every
member a schema describes is read into a field, and every field reads a
member the schema describes (or one that only some outputs carry), so a
schema change breaks here.  The canned output of the unit tests is checked
against the schemas too.

The schemas come from $NAMER_SCHEMA_DIR, else from the tree."""

import json
import os
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Dict, List, Set

import jsonschema
import pytest
from jsonschema.validators import validator_for

import canned
import namer
from namer.models import json_keys

SchemaDir = Path(os.environ.get("NAMER_SCHEMA_DIR", Path(__file__).resolve().parents[2] / "tools/namer/schema"))


def load(name: str) -> Dict[str, Any]:
    result: Dict[str, Any] = json.loads((SchemaDir / name).read_text())
    return result


def resolve(node: Dict[str, Any], base: str) -> Dict[str, Any]:
    """`node` with its $ref followed (into this folder's schemas)."""
    while "$ref" in node:
        file, _, pointer = node["$ref"].partition("#")
        base = file or base
        node = load(base)
        for part in pointer.strip("/").split("/"):
            node = node[part]
    return node


def properties(node: Dict[str, Any], base: str) -> Set[str]:
    """The members an object schema describes, through $ref and allOf."""
    node = resolve(node, base)
    names = set(node.get("properties", {}))
    for part in node.get("allOf", []):
        names |= properties(part, base)
    return names


def at(schema: str, path: List[str]) -> Dict[str, Any]:
    """The schema at `path` (a JSON pointer's parts) inside `schema`,
    each step through its $ref."""
    node = resolve(load(schema), schema)
    for step in path:
        node = resolve(node[step], schema)
    return node


@dataclass
class Case:
    schema: str
    path: List[str]  # to the object schema the dataclass mirrors
    kind: type


Cases = [
    Case("discover.schema.json", ["properties", "devices", "items"], namer.Device),
    Case("ping.schema.json", [], namer.PingResult),
    Case("ping.schema.json", ["properties", "replies", "items"], namer.PingReply),
    Case("get.schema.json", [], namer.GetResult),
    Case("get.schema.json", ["properties", "records", "items"], namer.Record),
    Case("status.schema.json", [], namer.DeviceAnswer),
    Case("action.schema.json", [], namer.DeviceAnswer),
    Case("supports.schema.json", [], namer.SupportsResult),
    Case("set-ip.schema.json", [], namer.SettingsResult),
    Case("apply.schema.json", [], namer.ApplyResult),
    Case("apply.schema.json", ["properties", "rows", "items"], namer.ApplyRow),
    Case("apply.schema.json", ["properties", "rows", "items", "properties", "changes", "items"], namer.Change),
    Case("watch.schema.json", [], namer.PresenceEvent),
    Case("common.schema.json", ["$defs", "services", "items"], namer.Service),
]
Envelope = {"version", "command"}  # checked by the reader, not kept


@pytest.mark.parametrize("case", Cases, ids=lambda c: f"{c.schema.split('.')[0]}:{c.kind.__name__}")
def test_fields_match_the_schema(case: Case) -> None:
    described = properties(at(case.schema, case.path), case.schema)
    described -= Envelope
    keys = json_keys(case.kind)
    assert described - set(keys) == set(), "members the schema describes that no field reads"
    unknown = {key for key, optional in keys.items() if key not in described and not optional}
    assert unknown == set(), "fields reading members the schema does not describe"


@pytest.mark.parametrize("command", sorted(canned.DOCUMENTS))
def test_canned_output_matches_the_schema(command: str) -> None:
    schema = load(f"{command}.schema.json")
    registry_store = {load(name)["$id"]: load(name) for name in os.listdir(SchemaDir) if name.endswith(".json")}
    resolver = jsonschema.RefResolver.from_schema(schema, store=registry_store)
    validator = validator_for(schema)(schema, resolver=resolver)
    for text in canned.DOCUMENTS[command]:
        validator.validate(json.loads(text))
