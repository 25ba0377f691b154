# pe-tables.sh: readers of a Windows module's export and import tables,
# sourced by the check scripts.  They parse `i686-w64-mingw32-objdump -p`
# (OBJDUMP overrides the tool), which reads 32-bit x86 modules only: for
# any other module it fails with "file format not recognized".

OBJDUMP=${OBJDUMP:-i686-w64-mingw32-objdump}

# pe_format FILE: the object format objdump names, e.g. pei-i386.
pe_format() {
  "$OBJDUMP" -f "$1" | sed -n 's/.*file format \(.*\)$/\1/p'
}

# pe_subsystem FILE: the subsystem line's text, e.g. "(Windows GUI)".
pe_subsystem() {
  "$OBJDUMP" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-fA-F]*[[:space:]]*//p'
}

# pe_export_count FILE: the number of entries in the export address table,
# named or not.
pe_export_count() {
  "$OBJDUMP" -p "$1" |
    awk '/^Export Address Table -- /{inside=1; next} /^$/{inside=0} inside && /Export RVA|Forwarder RVA/{n++}
         END{print n+0}'
}

# pe_export_names FILE: the names of the export name table, one a line,
# sorted.
pe_export_names() {
  "$OBJDUMP" -p "$1" |
    awk '/^\[Ordinal\/Name Pointer\] Table/{inside=1; next} /^$/{inside=0} inside{print $NF}' | sort
}

# pe_imports FILE: "DLL FUNCTION" per imported function, sorted; the DLL
# name as stored, an import by ordinal shows its ordinal in place of a name.
pe_imports() {
  "$OBJDUMP" -p "$1" |
    awk '/^\tDLL Name: /{dll=$3; next} /^$/{dll=""} dll!="" && /^\t[0-9a-f]+\t/{print dll, $NF}' | sort
}

# pe_import_dlls FILE: the imported DLL names, one a line, sorted.
pe_import_dlls() {
  "$OBJDUMP" -p "$1" | awk '/^\tDLL Name: /{print $3}' | sort -u
}

# pe_has_delay_imports FILE: true when the module's delay-load import
# directory (data directory entry 13) is not empty; pe_imports does not
# list delay-loaded functions.
pe_has_delay_imports() {
  "$OBJDUMP" -p "$1" |
    awk '$1=="Entry" && $2=="d" && ($3 !~ /^0+$/ || $4 !~ /^0+$/){found=1} END{exit !found}'
}
