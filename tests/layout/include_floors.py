#!/usr/bin/env python3
"""Fails when a lower floor of the tree includes a higher one.

utils/, common/ and script/ include nothing of core/ or modules/; core/gl/, core/ecs/ and
core/mesh/ never reach the context header, directly or through another of our headers (they
talk to the context through core/gl/context_seam.h).

The avatar system (modules/avt_components/) sits on top: its own includes stay within itself,
modules/global/, the AI wrapper (modules/vkai_wrapper/, whose results the avatar reads),
animator/, core/ and the floors below core; of it, core/ includes only the
controller manager's header, and animator/, script/, utils/ and the other modules include nothing.
"""
import re
import sys
from pathlib import Path

CONTEXT_HEADER = "core/kelo_context.h"
# (floors, what they may not reach)
RULES = [
    (("utils", "common", "script"), lambda path: path.startswith(("core/", "modules/"))),
    (("core/gl", "core/ecs", "core/mesh"), lambda path: path == CONTEXT_HEADER),
]
AVATAR = "modules/avt_components/"
AVATAR_MAY_INCLUDE = (AVATAR, "modules/global/", "modules/vkai_wrapper/", "animator/", "core/", "script/", "common/", "utils/",
                      "vivazur/")
MANAGER_HEADER = AVATAR + "controller/controller_manager.h"
# (floors, what their own includes may not name): direct includes only.
DIRECT_RULES = [
    ((AVATAR.rstrip("/"),), lambda path: not path.startswith(AVATAR_MAY_INCLUDE)),
    (("core",), lambda path: path.startswith(AVATAR) and path != MANAGER_HEADER),
    (("animator", "script", "utils", "*modules"), lambda path: path.startswith(AVATAR)),
]
SOURCES = {".h", ".hpp", ".inc", ".c", ".cc", ".cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
# Where our own headers are found besides the including file's folder.
INCLUDE_DIRS = (".", "vivazur/include")


def main(root):
    root = root.resolve()
    edges = {}

    def includes(rel):
        # The project files rel includes, as paths relative to the root; others are left out.
        if rel not in edges:
            found = []
            text = (root / rel).read_text(encoding="utf-8", errors="replace")
            for name in INCLUDE.findall(text):
                for base in [(root / rel).parent] + [root / d for d in INCLUDE_DIRS]:
                    candidate = (base / name).resolve()
                    if candidate.is_file() and root in candidate.parents:
                        found.append(candidate.relative_to(root).as_posix())
                        break
            edges[rel] = found
        return edges[rel]

    def first_chain(start, forbidden):
        # Breadth first, so the chain reported is a shortest one.
        parent = {start: None}
        queue = [start]
        for node in queue:
            for child in includes(node):
                if child in parent:
                    continue
                parent[child] = node
                if forbidden(child):
                    chain = [child]
                    while parent[chain[-1]] is not None:
                        chain.append(parent[chain[-1]])
                    return list(reversed(chain))
                queue.append(child)
        return None

    def sources(floor):
        for path in sorted((root / floor).rglob("*")):
            if path.suffix in SOURCES and path.is_file():
                yield path.relative_to(root).as_posix()

    def expand(floors):
        # "*modules": every module folder but the avatar system's own.
        for floor in floors:
            if floor == "*modules":
                modules = root / "modules"
                yield from sorted(f"modules/{d.name}" for d in (modules.iterdir() if modules.is_dir() else ())
                                  if d.is_dir() and f"modules/{d.name}/" != AVATAR)
            else:
                yield floor

    faults = []
    for floors, forbidden in RULES:
        for floor in floors:
            for rel in sources(floor):
                chain = first_chain(rel, forbidden)
                if chain:
                    faults.append(" -> ".join(chain))
    for floors, forbidden in DIRECT_RULES:
        for floor in expand(floors):
            for rel in sources(floor):
                faults.extend(f"{rel} -> {child}" for child in includes(rel) if forbidden(child))
    for fault in faults:
        print(f"wrong-way include: {fault}")
    if faults:
        print(f"{len(faults)} file(s) break the include floors")
        return 1
    print("include floors hold")
    return 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parents[2])))
