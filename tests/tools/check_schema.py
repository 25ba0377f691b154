#!/usr/bin/env python3
# check_schema.py SCHEMA_DIR COMMAND FILE...: checks namer's JSON output
# against the command's schema (SCHEMA_DIR/COMMAND.schema.json, which
# refers to common.schema.json).  A file of `watch` holds one object per
# line.  Prints each violation and exits 1 when there is any, 2 when a file
# holds no JSON at all.
import json
import pathlib
import sys
import warnings

import jsonschema

warnings.simplefilter("ignore", DeprecationWarning)  # RefResolver, kept for Debian's 4.10


def main():
    folder, command, files = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    store = {}
    for path in folder.glob("*.schema.json"):
        schema = json.loads(path.read_text())
        store[schema["$id"]] = schema
    schema = json.loads((folder / f"{command}.schema.json").read_text())
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    resolver = jsonschema.RefResolver(schema["$id"], schema, store=store)
    validator = validator_class(schema, resolver=resolver)
    failed = False
    for name in files:
        text = pathlib.Path(name).read_text()
        documents = ([json.loads(line) for line in text.splitlines() if line.strip()]
                     if command == "watch" else [json.loads(text)])
        if not documents:
            print(f"{name}: no JSON")
            sys.exit(2)
        for document in documents:
            for error in validator.iter_errors(document):
                failed = True
                where = "/".join(str(p) for p in error.absolute_path)
                print(f"{name}: {command}: at /{where}: {error.message}")
    sys.exit(1 if failed else 0)


main()
