#!/usr/bin/env python3
"""help_matches_manual.py TOOL PAGE: the long options that TOOL's --help
lists (and, for a tool with commands, every "TOOL COMMAND --help") must be
the options that the manual page source PAGE documents as *--option*.
Fails with the list of options missing on either side."""
import re
import subprocess
import sys



def help_text(tool, *args):
    return subprocess.run([tool, *args, "--help"], capture_output=True,
                          text=True, check=True).stdout


def listed_options(text):
    """Options in the left column of a help text (the option lines)."""
    found = set()
    for line in text.splitlines():
        match = re.match(r"\s+(?:-\w,)?(--[a-z0-9][a-z0-9-]*)", line)
        if match:
            found.add(match.group(1))
    return found


def commands(text):
    """Commands under "Subcommands:", plus those named as "Also: NAME ..."."""
    names, inside = [], False
    for line in text.splitlines():
        if line.startswith("Subcommands:"):
            inside = True
        elif inside and line.strip():
            names.append(line.split()[0])
        elif inside:
            inside = False
        if line.startswith("Also: "):
            names.append(line.split()[1])
    return names


def main():
    tool, page = sys.argv[1], sys.argv[2]
    name = tool.rsplit("/", 1)[-1]
    top = help_text(tool)
    # option -> where --help lists it
    in_help = {option: name for option in listed_options(top)}
    for command in commands(top):
        for option in listed_options(help_text(tool, command)):
            in_help.setdefault(option, f"{name} {command}")
    with open(page, encoding="utf-8") as source:
        documented = set(re.findall(r"\*(--[a-z0-9][a-z0-9-]*)\*", source.read()))

    undocumented = sorted(set(in_help) - documented)
    stale = sorted(documented - set(in_help))
    for option in undocumented:
        print(f"{option}: listed by '{in_help[option]} --help', missing from {page}")
    for option in stale:
        print(f"{option}: documented in {page}, listed by no '{name} --help'")
    if undocumented or stale:
        return 1
    print(f"{name}: {len(in_help)} options, all documented")
    return 0


if __name__ == "__main__":
    sys.exit(main())
