#!/usr/bin/env python3
"""Checks that libkelo.so exports every name of a list of the C API.

Usage: check_vk_surface.py LIBRARY LIST
LIST holds one name a line; '#' starts a comment. A name is found as a plain dynamic symbol, or
as a C++ symbol whose demangled form is a function of that name ("name(...)").
"""
import sys

from check_exports import dynamic_symbols


def main():
    lib, list_path = sys.argv[1], sys.argv[2]
    wanted = []
    for line in open(list_path):
        name = line.split("#", 1)[0].strip()
        if name:
            wanted.append(name)
    plain = set(dynamic_symbols(lib, False))
    functions = {s.split("(", 1)[0] for s in dynamic_symbols(lib, True) if "(" in s}
    missing = [n for n in wanted if n not in plain and n not in functions]
    for name in missing:
        print("not exported:", name)
    print(f"{len(wanted)} names checked")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
