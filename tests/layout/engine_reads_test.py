#!/usr/bin/env python3
"""The engine-read check on small trees: each case writes a few sources, compiles them as the build
compiles the object library (with line tables, optimised), writes an allow-list, and says whether the
check passes and what its output names. Usage: engine_reads_test.py [C++ compiler]."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("engine_reads.py")
COMPILER = sys.argv[1] if len(sys.argv) > 1 else "c++"

# The engine's API as the sources see it, declared here so that the trees need no engine.
ENGINE = """#pragma once
extern "C" {
struct duk_hthread;
typedef duk_hthread duk_context;
int duk_get_prop(duk_context*, int);
int duk_get_prop_index(duk_context*, int, unsigned);
void duk_push_uint(duk_context*, unsigned);
void duk_push_int(duk_context*, int);
void duk_pop(duk_context*);
void* duk_to_buffer_raw(duk_context*, int, unsigned long*, unsigned);
unsigned long duk_get_length(duk_context*, int);
void duk_enum(duk_context*, int, unsigned);
int duk_next(duk_context*, int, int);
const char* duk_get_string(duk_context*, int);
}
#define duk_to_buffer(c, i, s) duk_to_buffer_raw((c), (i), (s), 0)
namespace kelo::engine {
int PushOwnIndex(duk_context* ctx, int obj_idx, unsigned index);
int DataKind(duk_context* ctx, int idx);
}
"""

# A module copying every element of an array into a list of texts, by a computed key and
# duk_to_buffer: the walk the text of the old check did not see.
BY_KEY = """#include "script/engine.h"
#include <string>
#include <vector>
std::vector<std::string> Copy(duk_context* c) {
  std::vector<std::string> out;
  for (unsigned i = 0, n = unsigned(duk_get_length(c, 0)); i < n; ++i) {
    duk_push_uint(c, i);
    duk_get_prop(c, 0);
    unsigned long size = 0;
    const char* bytes = static_cast<const char*>(duk_to_buffer(c, -1, &size));
    out.emplace_back(bytes, size);
    duk_pop(c);
  }
  return out;
}
"""
# The same walk through an engine primitive in a loop.
BY_PRIMITIVE = """#include "script/engine.h"
int Count(duk_context* c, unsigned n) {
  int found = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (kelo::engine::PushOwnIndex(c, 0, i) == 1) ++found;
    duk_pop(c);
  }
  return found;
}
"""
WALK = """#include "script/engine.h"
void Walk(duk_context* c) {
  duk_enum(c, 0, 0);
  while (duk_next(c, -1, 1)) duk_pop(c);
}
"""
# A walk in a header, called from a module: the header's lines.
HEADER = """#pragma once
#include "script/engine.h"
inline void Walk(duk_context* c) {
  duk_enum(c, 0, 0);
  while (duk_next(c, -1, 1)) duk_pop(c);
}
"""
USES_HEADER = """#include "modules/m/walk.h"
void Use(duk_context* c) { Walk(c); }
"""
# Only pushes, pops and a value's kind: nothing read.
PUSHES = """#include "script/engine.h"
// duk_get_string(c, 0) and duk_enum(c, 0, 0) named in a comment and a text are no calls.
const char* kText = "duk_get_prop(c, 0)";
int Push(duk_context* c) {
  duk_push_int(c, 1);
  duk_pop(c);
  return kelo::engine::DataKind(c, 0);
}
"""
ENGINE_FILES = {"script/engine.h": ENGINE}

# (name, {path: text}, allow-list, passes, what the output names)
CASES = [
    ("a walk by a computed key and duk_to_buffer, not listed", {"modules/m/a.cpp": BY_KEY}, "", False,
     "duk_get_prop outside the reader, with no reason given: modules/m/a.cpp:8"),
    ("its copy by duk_to_buffer is named too", {"modules/m/a.cpp": BY_KEY}, "", False,
     "duk_to_buffer_raw outside the reader, with no reason given: modules/m/a.cpp:10"),
    ("a walk through an engine primitive in a loop, not listed", {"core/b.cpp": BY_PRIMITIVE}, "", False,
     "kelo::engine::PushOwnIndex outside the reader, with no reason given: core/b.cpp:5"),
    ("the walk by key, listed with its counts", {"modules/m/a.cpp": BY_KEY},
     "modules/m/a.cpp duk_get_prop 1 why\nmodules/m/a.cpp duk_to_buffer_raw 1 why\n"
     "modules/m/a.cpp duk_get_length 1 why\n", True, ""),
    ("a count that no longer matches", {"modules/m/a.cpp": WALK},
     "modules/m/a.cpp duk_enum 1 why\nmodules/m/a.cpp duk_next 2 why\n", False,
     "1 lines call it where the list gives 2"),
    ("an entry whose call is gone", {"modules/m/a.cpp": PUSHES}, "modules/m/a.cpp duk_enum 1 why\n", False,
     "no longer called"),
    ("an entry without its reason", {"modules/m/a.cpp": WALK}, "modules/m/a.cpp duk_enum 1\n", False,
     "not `path call count reason`"),
    ("a walk in a header, inlined into a module, is the header's", {"modules/m/walk.h": HEADER, "modules/m/u.cpp": USES_HEADER},
     "", False, "duk_next outside the reader, with no reason given: modules/m/walk.h:5"),
    ("the header's walk, listed once", {"modules/m/walk.h": HEADER, "modules/m/u.cpp": USES_HEADER},
     "modules/m/walk.h duk_enum 1 why\nmodules/m/walk.h duk_next 1 why\n", True, ""),
    ("the reader itself", {"script/value_reader.cpp": WALK, "script/duk_value.cpp": BY_KEY}, "", True, ""),
    ("pushes, a value's kind, and calls named in comments and texts", {"core/c.cpp": PUSHES}, "", True, ""),
]


class EngineReads(unittest.TestCase):
    def test_cases(self):
        for name, files, listing, passes, named in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp) / "src"
                objects = Path(tmp) / "build" / "CMakeFiles" / "kelo_objects.dir"
                for rel, text in {**ENGINE_FILES, **files}.items():
                    (root / rel).parent.mkdir(parents=True, exist_ok=True)
                    (root / rel).write_text(text)
                for rel in files:
                    if not rel.endswith(".cpp"):
                        continue
                    obj = objects / (rel + ".o")
                    obj.parent.mkdir(parents=True, exist_ok=True)
                    subprocess.run([COMPILER, "-std=c++20", "-O2", "-g1", "-fPIC", "-I", str(root), "-c", str(root / rel),
                                    "-o", str(obj)], check=True)
                (root / "allowed.txt").write_text(listing)
                run = subprocess.run([sys.executable, str(CHECK), str(root), str(Path(tmp) / "build"),
                                      str(root / "allowed.txt")], capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, run.stdout + run.stderr)
                self.assertIn(named, run.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
