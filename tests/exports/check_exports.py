#!/usr/bin/env python3
"""Checks that libkelo.so exports exactly what its version script allows.

Usage: check_exports.py LIBRARY VERSION_SCRIPT
Every defined dynamic symbol must match a global pattern of the script (C globs, or the
demangled names of its extern "C++" block), and every plain name the script lists must exist.
"""
import fnmatch
import re
import subprocess
import sys


def parse_map(path):
    text = re.sub(r"/\*.*?\*/", "", open(path).read(), flags=re.S)
    glob = text.split("global:", 1)[1].split("local:", 1)[0]
    cpp = []
    m = re.search(r'extern\s+"C\+\+"\s*\{(.*?)\}\s*;', glob, flags=re.S)
    if m:
        cpp = [s.strip() for s in m.group(1).split(";") if s.strip()]
        glob = glob[: m.start()] + glob[m.end():]
    plain = [s.strip() for s in glob.split(";") if s.strip()]
    return plain, cpp


def dynamic_symbols(lib, demangle):
    args = ["nm", "-D", "--defined-only"] + (["-C"] if demangle else []) + [lib]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    syms = []
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            syms.append(parts[2].split("@")[0])
    return syms


def main():
    lib, map_path = sys.argv[1], sys.argv[2]
    plain, cpp = parse_map(map_path)
    raw = dynamic_symbols(lib, False)
    demangled = dynamic_symbols(lib, True)
    bad = []
    for mangled, pretty in zip(raw, demangled):
        if any(fnmatch.fnmatchcase(mangled, p) for p in plain):
            continue
        if any(fnmatch.fnmatchcase(pretty, p) for p in cpp):
            continue
        bad.append(pretty)
    missing = [p for p in plain + cpp if not any(c in p for c in "*?[")
               and p not in raw and p not in demangled]
    for b in bad:
        print("unexpected export:", b)
    for m in missing:
        print("listed but not exported:", m)
    print(f"{len(raw)} exported symbols checked")
    return 1 if bad or missing else 0


if __name__ == "__main__":
    sys.exit(main())
