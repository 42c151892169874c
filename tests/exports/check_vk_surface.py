#!/usr/bin/env python3
"""Checks that libkelo.so exports every name of a list of the C API.

Usage: check_vk_surface.py LIBRARY LIST
LIST holds one name a line; '#' starts a comment. A name is found as a plain dynamic symbol, or
as a C++ symbol whose demangled form is a function of that name ("name(...)").
"""
import subprocess
import sys


def symbols(lib, demangle):
    args = ["nm", "-D", "--defined-only"] + (["-C"] if demangle else []) + [lib]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3:
            names.add(parts[2].split("@")[0])
    return names


def main():
    lib, list_path = sys.argv[1], sys.argv[2]
    wanted = []
    for line in open(list_path):
        name = line.split("#", 1)[0].strip()
        if name:
            wanted.append(name)
    plain = symbols(lib, False)
    functions = {s.split("(", 1)[0] for s in symbols(lib, True) if "(" in s}
    missing = [n for n in wanted if n not in plain and n not in functions]
    for name in missing:
        print("not exported:", name)
    print(f"{len(wanted)} names checked")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
