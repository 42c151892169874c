#!/usr/bin/env python3
"""The exit-time destructor check on small trees of its own: each case is one source that the
library is made from and whether the check refuses it."""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("exit_time_destructors.py")
ROOT = Path(__file__).resolve().parents[2]

# (source, refused)
CASES = [
    ("#include <string>\nstatic std::string scratch;\n", True),
    ("#include <string>\nvoid F() { static std::string scratch; }\n", True),
    ("#include <string>\nconst std::string kName = \"a name longer than its inline room\";\n", True),
    ("#include <string>\nthread_local std::string t_text;\n", True),
    ("#include <memory>\nstd::shared_ptr<int> g_kept;\n", True),
    ('#include "utils/kept_key.h"\nconst std::string& kName = kelo::KeptText("name");\n', False),
    ("#include <string>\nvoid F() { static std::string& scratch = *new std::string(); }\n", False),
    ('#include <string>\n#include "utils/thread_owned.h"\nKELO_THREAD_OWNED(thread_local std::string t_text;)\n',
     False),
    ("#include <string_view>\nconstexpr std::string_view kName = \"name\";\nconstexpr int kTable[] = {1, 2};\n",
     False),
    ("int Broken( {\n", True),  # what does not parse is no verdict
]


class ExitTimeDestructors(unittest.TestCase):
    def check(self, source, output="CMakeFiles/kelo_objects.dir/unit.cpp.o"):
        """The check over a tree whose library is made from the object kelo_objects.dir/unit.cpp.o
        and one other, and whose one source compiles to `output`."""
        with tempfile.TemporaryDirectory() as tmp:
            unit = Path(tmp) / "unit.cpp"
            unit.write_text(source)
            command = f"c++ -I{ROOT} -std=c++20 -Wall -o {output} -c {unit}"
            (Path(tmp) / "compile_commands.json").write_text(
                json.dumps([{"directory": tmp, "command": command, "file": str(unit), "output": output}]))
            (Path(tmp) / "build.ninja").write_text(
                "rule make\n  command = false\n"
                "build CMakeFiles/kelo_objects.dir/unit.cpp.o: make unit.cpp\n"
                "build CMakeFiles/kelo_duktape.dir/engine.cpp.o: make engine.cpp\n"
                "build libkelo.so: make CMakeFiles/kelo_objects.dir/unit.cpp.o CMakeFiles/kelo_duktape.dir/engine.cpp.o\n"
                "build kelo: phony libkelo.so\n")
            return subprocess.run([sys.executable, str(CHECK), tmp, "0", "1", sys.argv[1], sys.argv[2], "kelo"],
                                  capture_output=True, text=True)

    def test_cases(self):
        for source, refused in CASES:
            with self.subTest(source=source):
                result = self.check(source)
                self.assertEqual(result.returncode != 0, refused, result.stdout)

    def test_only_what_the_targets_are_made_from(self):
        # A test's objects go into no target checked.
        result = self.check("#include <string>\nstatic std::string scratch;\n", "tests/CMakeFiles/t.dir/unit.cpp.o")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no C++ translation unit of kelo", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
