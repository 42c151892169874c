#!/usr/bin/env python3
"""Fails when an object of static storage duration in what goes into a process needs a destructor at
exit.

exit() runs the exit handlers on whichever thread calls it, while another thread may be inside a
frame that still uses the library's objects: so each is trivially destructible (a constant, or
made once and never destroyed), and a thread_local keeps its destructor only where
KELO_THREAD_OWNED says it goes with its thread. Clang's -Wexit-time-destructors finds each that
is not. This runs clang's front end alone, making no code, over a share of the C++ translation
units that the given targets link (the library, its engine, the trial process, the tools: what
ninja says each target is made from, so a unit added to any of them is checked), with the flags
the build gives them (compile_commands.json), so the check holds whichever compiler built the tree.

  exit_time_destructors.py BUILD_DIR SHARD SHARDS CLANG NINJA TARGET...
"""
import json
import shlex
import subprocess
import sys
from pathlib import Path

CHECK_FLAGS = ["-fsyntax-only", "-Wno-everything", "-Werror=exit-time-destructors"]
CXX_SOURCES = (".cpp", ".cc", ".cxx", ".mm")


def linked_objects(build, ninja, targets):
    """The object files the targets are made from, as paths relative to the build folder."""
    listed = subprocess.run([ninja, "-C", build, "-t", "inputs", *targets], capture_output=True, text=True,
                            check=True).stdout
    return {line for line in listed.splitlines() if line.endswith(".o")}


def output_of(entry, args):
    if "output" in entry:
        return entry["output"]
    return args[args.index("-o") + 1] if "-o" in args else ""


def front_end_command(entry, clang):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = output_of(entry, args)
    kept = [clang]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg == "-o":
            skip = True
        else:
            kept.append(arg)
    return out, kept + CHECK_FLAGS


def main(build, shard, shards, clang, ninja, targets):
    entries = json.loads((Path(build) / "compile_commands.json").read_text())
    linked = linked_objects(build, ninja, targets)
    units = []
    for entry in entries:
        out, command = front_end_command(entry, clang)
        if entry["file"].endswith(CXX_SOURCES) and out in linked:
            units.append((entry["file"], entry["directory"], command))
    units.sort()
    if not units:
        print(f"no C++ translation unit of {', '.join(targets)} in {build}/compile_commands.json")
        return 1
    failed = []
    for source, directory, command in units[shard::shards]:
        result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        if result.returncode != 0:
            failed.append(source)
            sys.stdout.write(result.stderr)
    mine = len(units[shard::shards])
    if failed:
        print(f"{len(failed)} of {mine} translation units (shard {shard} of {shards}) keep an object that exit "
              "handlers destroy, or do not parse:")
        for source in failed:
            print(f"  {source}")
        return 1
    print(f"{mine} of {len(units)} translation units (shard {shard} of {shards}): no exit-time destructor")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6:]))
