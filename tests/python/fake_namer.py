#!/usr/bin/env python3
"""A stand-in for namer in the client's unit tests.

It does what the JSON file named by $FAKE_NAMER_SCRIPT says: print
`stdout` and `stderr`, print each of `lines` (flushed) `interval` seconds
apart, then sleep `linger` seconds and exit with `exit`.  Before that it
records into $FAKE_NAMER_LOG (JSON) its pid and what it was given: its arguments, its
environment, its stdin and the password it read from the file that
`--password-file=` names.
"""

import json
import os
import sys
import time

script = json.load(open(os.environ["FAKE_NAMER_SCRIPT"]))
password = None
for arg in sys.argv[1:]:
    if arg.startswith("--password-file="):
        with open(arg.split("=", 1)[1]) as file:
            password = file.readline()
stdin = "" if sys.stdin is None or sys.stdin.isatty() else sys.stdin.read()
with open(os.environ["FAKE_NAMER_LOG"], "w") as log:
    json.dump({"pid": os.getpid(), "argv": sys.argv[1:], "env": dict(os.environ), "stdin": stdin, "password": password}, log)

sys.stdout.write(script.get("stdout", ""))
sys.stderr.write(script.get("stderr", ""))
for line in script.get("lines", []):
    print(line, flush=True)
    time.sleep(script.get("interval", 0))
sys.stdout.flush()
time.sleep(script.get("linger", 0))
sys.exit(script.get("exit", 0))
