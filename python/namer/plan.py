"""Plan rows written as the plan file `namer apply` reads.

Texts are escaped as namer prints them (`\\\\` for a backslash, `\\xNN` for
every byte that is not printable ASCII), and a cell that would start like
a spreadsheet formula, or with `'`, gets one `'` before it, which namer
takes off again: a row reads back exactly what the caller gave.
"""

from __future__ import annotations

import csv
import io
from typing import Iterable, Optional

from .models import PlanRow

PlanColumns = ("mac", "address", "netmask", "gateway", "dhcp", "name", "settings_text")

# Cells starting with these get a `'` before them (namer takes one off).
GuardedStarts = ("=", "+", "-", "@", "'")


def escaped_text(text: str) -> str:
    """`text` as a plan cell holds it."""
    out = []
    for byte in text.encode():
        if byte == 0x5C:
            out.append("\\\\")
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append(f"\\x{byte:02x}")
    cell = "".join(out)
    return "'" + cell if cell.startswith(GuardedStarts) else cell


def _cell(value: Optional[object]) -> str:
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def plan_text(rows: Iterable[PlanRow]) -> str:
    """The plan file for `rows`: a header line and one line per row."""
    out = io.StringIO()
    writer = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\n")
    writer.writerow(PlanColumns)
    for row in rows:
        writer.writerow(
            [
                _cell(row.mac),
                _cell(row.address),
                _cell(row.netmask),
                _cell(row.gateway),
                _cell(row.dhcp),
                "" if row.name is None else escaped_text(row.name),
                "" if row.settings_text is None else escaped_text(row.settings_text),
            ]
        )
    return out.getvalue()
