#!/usr/bin/env python3
"""The include-floor check on small trees: each case adds one include and says whether it breaks a floor."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("include_floors.py")

# Files every tree has, each including nothing.
BASE = [
    "modules/avt_components/controller/controller_manager.h",
    "modules/avt_components/instance/component.h",
    "modules/global/passes/pass.h",
    "modules/beautify/beauty.h",
    "modules/vkai_wrapper/vkai_wrapper.h",
    "animator/clip.h",
    "core/kelo_context.h",
    "core/mesh/mesh.h",
    "script/duk_value.h",
    "utils/log.h",
    "tflib/tongue.h",
]

# (including file, included file, breaks a floor)
CASES = [
    ("modules/avt_components/instance/component.cpp", "modules/avt_components/instance/component.h", False),
    ("modules/avt_components/instance/component.cpp", "modules/global/passes/pass.h", False),
    ("modules/avt_components/instance/component.cpp", "animator/clip.h", False),
    ("modules/avt_components/instance/component.cpp", "core/mesh/mesh.h", False),
    ("modules/avt_components/instance/component.cpp", "utils/log.h", False),
    ("modules/avt_components/instance/component.cpp", "modules/beautify/beauty.h", True),
    ("modules/avt_components/instance/component.cpp", "modules/vkai_wrapper/vkai_wrapper.h", False),
    ("modules/avt_components/instance/component.cpp", "tflib/tongue.h", True),
    ("core/kelo_context_bind.cpp", "modules/avt_components/controller/controller_manager.h", False),
    ("core/kelo_context_bind.cpp", "modules/avt_components/instance/component.h", True),
    ("modules/beautify/beauty.cpp", "modules/avt_components/controller/controller_manager.h", True),
    ("modules/global/passes/pass.cpp", "modules/avt_components/instance/component.h", True),
    ("animator/clip.cpp", "modules/avt_components/instance/component.h", True),
    ("modules/script_modules.cpp", "modules/avt_components/controller/controller_manager.h", False),
    # Through core: only what the file itself includes counts for these floors.
    ("modules/beautify/beauty.cpp", "core/kelo_context.h", False),
]


class IncludeFloors(unittest.TestCase):
    def check(self, including, included):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            for rel in BASE + [including]:
                (root / rel).parent.mkdir(parents=True, exist_ok=True)
                (root / rel).touch()
            (root / including).write_text(f'#include "{included}"\n')
            return subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)

    def test_cases(self):
        for including, included, breaks in CASES:
            with self.subTest(including=including, included=included):
                result = self.check(including, included)
                self.assertEqual(result.returncode != 0, breaks, result.stdout)
                if breaks:
                    self.assertIn(f"{including} -> {included}", result.stdout)


if __name__ == "__main__":
    unittest.main()
