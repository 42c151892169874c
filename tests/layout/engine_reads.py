#!/usr/bin/env python3
"""Fails where the library walks or copies a script value through the engine's API outside its reader.

The reader (script/value_reader.*, and the argument layer and value type built on it,
script/dukglue/types.* and script/duk_value*) looks at the item's budget as it walks and charges what
it copies to the item's memory limit; a native that walks an array with duk_get_prop_index, an
object with duk_enum and duk_next, or copies a string or a buffer's bytes out of the engine does
neither. Every remaining use in the library's folders is listed in engine_reads_allowed.txt with
how many there are in its file and why it is no reading of an item's value that needs the reader;
a new use, a changed count or an entry that no longer matches fails.
"""
import re
import sys
from pathlib import Path

LIBRARY = ("vivazur", "utils", "common", "core", "script", "modules", "animator", "tflib", "face_makeup", "face_change",
           "platform")
READER = ("script/value_reader.", "script/dukglue/types.", "script/duk_value")
SOURCES = {".h", ".hpp", ".inc", ".c", ".cc", ".cpp", ".mm"}
# The engine's calls that walk an object or array, or copy a value's text or bytes out of it.
CALLS = ("duk_enum", "duk_next", "duk_get_prop_index", "duk_get_lstring", "duk_get_string", "duk_get_lstring_default",
         "duk_get_string_default", "duk_opt_lstring", "duk_opt_string", "duk_require_lstring", "duk_require_string",
         "duk_to_string", "duk_to_lstring", "duk_safe_to_string", "duk_safe_to_lstring", "duk_buffer_to_string",
         "duk_json_encode", "duk_cbor_encode", "duk_get_buffer", "duk_get_buffer_data", "duk_require_buffer",
         "duk_require_buffer_data", "duk_get_buffer_data_default", "duk_opt_buffer_data")
CALL = re.compile(r"\b(" + "|".join(CALLS) + r")\s*\(")
# Comments and literals say nothing of what the code calls.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)


def uses(root):
    """{(path, call): [line numbers]} over the library's folders, the reader left out."""
    found = {}
    for folder in LIBRARY:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SOURCES or not path.is_file():
                continue
            rel = path.relative_to(root).as_posix()
            if rel.startswith(READER) or "/third_party/" in rel:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            code = NOISE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
            for match in CALL.finditer(code):
                line = code.count("\n", 0, match.start()) + 1
                found.setdefault((rel, match.group(1)), []).append(line)
    return found


def allowed(listing):
    """{(path, call): (count, reason)} from the allow-list; faults for lines that do not parse."""
    entries, faults = {}, []
    for number, line in enumerate(listing.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        parts = line.split(None, 3)
        if len(parts) < 4 or not parts[2].isdigit() or parts[1] not in CALLS:
            faults.append(f"{listing.name}:{number}: not `path call count reason`: {line.strip()}")
            continue
        entries[(parts[0], parts[1])] = (int(parts[2]), parts[3].strip())
    return entries, faults


def main(root, listing):
    found = uses(root)
    entries, faults = allowed(listing)
    for (rel, call), lines in sorted(found.items()):
        where = ", ".join(f"{rel}:{n}" for n in lines)
        entry = entries.get((rel, call))
        if entry is None:
            faults.append(f"{call} outside the reader, with no reason given: {where}")
        elif entry[0] != len(lines):
            faults.append(f"{call}: {len(lines)} uses where the list gives {entry[0]}: {where}")
    for (rel, call), (count, _) in sorted(entries.items()):
        if (rel, call) not in found:
            faults.append(f"{listing.name}: {rel} {call} is listed but no longer used")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} engine read(s) outside the reader without their reason")
        return 1
    print(f"every engine read outside the reader has its reason ({sum(map(len, found.values()))} uses)")
    return 0


if __name__ == "__main__":
    here = Path(__file__).resolve()
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else here.parents[2]
    listing = Path(sys.argv[2]) if len(sys.argv) > 2 else here.with_name("engine_reads_allowed.txt")
    sys.exit(main(root.resolve(), listing))
