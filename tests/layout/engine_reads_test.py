#!/usr/bin/env python3
"""The engine-read check on small trees: each case writes a few sources and an allow-list, and says
whether the check passes and what its output names."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("engine_reads.py")

WALK = "void f(duk_context* c) {\n  duk_enum(c, 0, 0);\n  while (duk_next(c, -1, 1)) duk_pop_2(c);\n}\n"

# (name, {path: text}, allow-list, passes, what the output names)
CASES = [
    ("a walk in a module, not listed", {"modules/m/a.cpp": WALK}, "", False, "modules/m/a.cpp:2"),
    ("the same walk, listed with its counts", {"modules/m/a.cpp": WALK},
     "modules/m/a.cpp duk_enum 1 why\nmodules/m/a.cpp duk_next 1 why\n", True, ""),
    ("a count that no longer matches", {"modules/m/a.cpp": WALK + WALK},
     "modules/m/a.cpp duk_enum 1 why\nmodules/m/a.cpp duk_next 2 why\n", False, "2 uses where the list gives 1"),
    ("an entry whose use is gone", {"modules/m/a.cpp": "int x;\n"}, "modules/m/a.cpp duk_enum 1 why\n", False,
     "no longer used"),
    ("an entry without its reason", {"modules/m/a.cpp": WALK}, "modules/m/a.cpp duk_enum 1\n", False,
     "not `path call count reason`"),
    ("the reader itself", {"script/value_reader.cpp": WALK, "script/duk_value.cpp": WALK}, "", True, ""),
    ("calls named in comments and texts",
     {"core/b.cpp": '// duk_get_string(c, 0) copies\nconst char* t = "duk_enum(c, 0, 0)";\n'}, "", True, ""),
    ("a copy out of a string in core", {"core/b.cpp": "std::string s(duk_get_string(c, 0));\n"}, "", False,
     "core/b.cpp:1"),
]


class EngineReads(unittest.TestCase):
    def test_cases(self):
        for name, files, listing, passes, named in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = Path(tmp)
                for rel, text in files.items():
                    (root / rel).parent.mkdir(parents=True, exist_ok=True)
                    (root / rel).write_text(text)
                (root / "allowed.txt").write_text(listing)
                run = subprocess.run([sys.executable, str(CHECK), str(root), str(root / "allowed.txt")],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode == 0, passes, run.stdout)
                self.assertIn(named, run.stdout)


if __name__ == "__main__":
    unittest.main()
