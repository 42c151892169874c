#!/usr/bin/env python3
"""Fails where the library reads a script value through the engine's API outside its reader.

The reader (script/value_reader.*, and the argument layer and value type built on it,
script/dukglue/types.* and script/duk_value*) looks at the item's budget as it walks and charges what
it copies to the item's memory limit; a native that walks an object or copies a text or bytes out of
the engine any other way does neither. What is checked is what the library's objects link, not how
their text is written: every call to a reading function of the engine (READS below) that an object
file of the build's object library makes, found by its relocation and put back to the source line it
was compiled from by the object's line table (so a call inlined from a header is the header's). Each
remaining call line outside the reader is listed in engine_reads_allowed.txt with how many lines of
its file call it and why it is no reading of an item's value that needs the reader; a new call line,
a changed count or an entry that no longer matches fails.

Which functions read, by symbol. A walk is made of steps that each read one property or element
(whatever key, fixed or computed), and a copy is a text's or a buffer's bytes taken out of a value,
so READS are: every property and element read (get_prop*, has_prop*, get_global_*, get_length,
get_prototype, the enumerator's enum and next); every function that hands out a value's text or
bytes (get_/require_/opt_ string and buffer reads, to_string, to_lstring, to_buffer and the safe
forms, buffer_to_string); and the engine's own conversions between values and texts (JSON, CBOR,
base64, hex), each a walk or parse of a whole value. A scalar read (get_number, get_int, to_number,
is_*, get_type) costs the same whatever the value, and the functions that only push, make, call,
write or move values read nothing of an item's, so neither is a reading.

The engine primitives of script/engine_*.h are counted as the engine's own API is: those that read
an object's own slots or what it holds (PushOwnData, PushOwnIndex, PushOwnEntry, OwnEntrySlots,
PushOwnDescriptor, PushPrototypeOf, ForEachHeld, TakeFromProxyTargets, PushErrorTrace) are each a step
of a walk that looks at no budget, so a loop over them outside the reader is a walk past it; those
that read the engine's bookkeeping (realms, threads, a value's kind) are not readings.
"""
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

READER = ("script/value_reader.", "script/dukglue/types.", "script/duk_value")
OBJECTS = "CMakeFiles/kelo_objects.dir"
LIBRARY = ("vivazur", "utils", "common", "core", "script", "modules", "animator", "tflib", "face_makeup", "face_change",
           "platform")

READ_PATTERNS = (
    # A property or element, by any key; the length a walk goes to; a prototype a walk follows.
    r"duk_get_prop\w*", r"duk_has_prop\w*", r"duk_get_global_\w+", r"duk_get_length", r"duk_get_prototype",
    r"duk_enum", r"duk_next",
    # A value's text or bytes.
    r"duk_(get|require|opt)_l?string\w*", r"duk_(get|require|opt)_buffer\w*", r"duk_steal_buffer",
    r"duk_to_l?string", r"duk_safe_to_l?string", r"duk_to_buffer_raw", r"duk_buffer_to_string",
    r"duk_(safe_)?to_stacktrace",
    # A whole value made into a text, or a text into a value.
    r"duk_(json|cbor)_(en|de)code", r"duk_(base64|hex)_(en|de)code",
)
READ = re.compile("(?:" + "|".join(READ_PATTERNS) + r")\Z")
PRIMITIVES = ("PushOwnData", "PushOwnIndex", "PushOwnEntry", "OwnEntrySlots", "PushOwnDescriptor", "PushPrototypeOf",
              "ForEachHeld", "TakeFromProxyTargets", "PushErrorTrace")
# kelo::engine::Name(...) as the compiler names it.
PRIMITIVE = re.compile(r"_ZN4kelo6engine(\d+)(\w+)")


def reading(symbol):
    """The reading function a symbol names (kelo::engine::Name for a primitive), or None."""
    if READ.match(symbol):
        return symbol
    match = PRIMITIVE.match(symbol)
    if match:
        name = match.group(2)[:int(match.group(1))]
        if name in PRIMITIVES:
            return "kelo::engine::" + name
    return None


def addr2line():
    """A line-table reader that reads the compiler's DWARF 5 as it is: llvm's (binutils' takes the
    file of some line sequences for the object's own source), or None."""
    names = ["llvm-addr2line"] + [f"llvm-addr2line-{v}" for v in range(30, 10, -1)]
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    for found in sorted(Path("/usr/lib").glob("llvm-*/bin/llvm-addr2line"), reverse=True):
        return str(found)
    return None


def symbols(obj):
    """The reading functions the object calls: none, for most objects."""
    out = subprocess.run(["nm", "-u", str(obj)], capture_output=True, text=True, check=True).stdout
    return {reading(line.split()[-1].split("@")[0]) for line in out.splitlines() if line.strip()} - {None}


def call_sites(obj, tool):
    """[(reading, printed file, line)] of each call the object makes to a reading function. The object
    is linked alone, its calls left unresolved and its relocations kept, so that each of its sections
    has an address of its own for the line table to be read at."""
    if not symbols(obj):
        return []
    with tempfile.TemporaryDirectory() as tmp:
        linked = Path(tmp) / "linked"
        subprocess.run(["ld", "-o", str(linked), "--unresolved-symbols=ignore-all", "--emit-relocs", "--no-warnings",
                        "-e", "0", str(obj)], capture_output=True, check=True)
        out = subprocess.run(["readelf", "-rW", str(linked)], capture_output=True, text=True, check=True).stdout
        calls, section = [], None
        for line in out.splitlines():
            head = re.match(r"Relocation section '\.rela([^']+)'", line)
            if head:
                section = head.group(1)
                continue
            fields = line.split()
            if section is None or section.startswith((".debug", ".eh_frame")) or len(fields) < 5:
                continue
            if not re.fullmatch(r"[0-9a-f]+", fields[0]):
                continue
            name = reading(fields[4].split("@")[0])
            if name:
                calls.append((int(fields[0], 16), name))
        if not calls:
            return []
        where = subprocess.run([tool, "-e", str(linked)] + [hex(o) for o, _ in calls], capture_output=True, text=True,
                               check=True).stdout.splitlines()
    sites = []
    for (_, name), place in zip(calls, where):
        printed, _, number = place.rpartition(":")
        number = number.split()[0] if number else ""
        sites.append((name, printed, int(number) if number.isdigit() else 0))
    return sites


def source_of(printed, root, fallback):
    """The library file a line table names (its path as the compiler saw it), else the object's own."""
    parts = Path(printed).parts
    for i in range(len(parts)):
        rel = Path(*parts[i:])
        if rel.parts and rel.parts[0] in LIBRARY and (root / rel).is_file():
            return rel.as_posix()
    return fallback


def uses(root, build):
    """{(path, reading): {line numbers}} over the object library, the reader left out."""
    found = collections.defaultdict(set)
    objects = build / OBJECTS
    tool = addr2line()
    files = sorted(objects.rglob("*.o"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        for obj, sites in zip(files, pool.map(lambda o: call_sites(o, tool), files)):
            own = obj.relative_to(objects).as_posix()[:-len(".o")]
            for name, printed, number in sites:
                known = printed and not printed.startswith("??")
                rel = source_of(printed, root, own) if known else own
                if rel.startswith(READER):
                    continue
                found[(rel, name)].add(number if known else 0)
    return found


def allowed(listing):
    """{(path, reading): (count, reason)} from the allow-list; faults for lines that do not parse."""
    entries, faults = {}, []
    for number, line in enumerate(listing.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        parts = line.split(None, 3)
        if len(parts) < 4 or not parts[2].isdigit() or reading_name(parts[1]) is None:
            faults.append(f"{listing.name}:{number}: not `path call count reason`: {line.strip()}")
            continue
        entries[(parts[0], parts[1])] = (int(parts[2]), parts[3].strip())
    return entries, faults


def reading_name(name):
    """The name as listed, when it is a reading function."""
    if name.startswith("kelo::engine::"):
        return name if name[len("kelo::engine::"):] in PRIMITIVES else None
    return name if READ.match(name) else None


def main(root, build, listing):
    if not (build / OBJECTS).is_dir():
        print(f"no object library under {build} (build it first)")
        return 1
    if addr2line() is None:
        print("llvm-addr2line is needed to read the objects' line tables (Debian package llvm)")
        return 1
    found = uses(root, build)
    entries, faults = allowed(listing)
    for (rel, call), lines in sorted(found.items()):
        where = ", ".join(f"{rel}:{n}" for n in sorted(lines))
        entry = entries.get((rel, call))
        if entry is None:
            faults.append(f"{call} outside the reader, with no reason given: {where}")
        elif entry[0] != len(lines):
            faults.append(f"{call}: {len(lines)} lines call it where the list gives {entry[0]}: {where}")
    for (rel, call), (count, _) in sorted(entries.items()):
        if (rel, call) not in found:
            faults.append(f"{listing.name}: {rel} {call} is listed but no longer called")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} engine read(s) outside the reader without their reason")
        return 1
    print(f"every engine read outside the reader has its reason ({sum(map(len, found.values()))} call lines)")
    return 0


if __name__ == "__main__":
    here = Path(__file__).resolve()
    if len(sys.argv) < 3:
        sys.exit("usage: engine_reads.py SOURCE_ROOT BUILD_DIR [ALLOW_LIST]")
    listing = Path(sys.argv[3]) if len(sys.argv) > 3 else here.with_name("engine_reads_allowed.txt")
    sys.exit(main(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), listing))
