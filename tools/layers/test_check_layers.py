#!/usr/bin/env python3
"""The layer check on small trees of its own: what it must refuse, and that it passes a sound one."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check_layers.py")


def run_check(files):
    """Writes files ({path: text}) into a fresh tree and runs the check there."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text, encoding="utf-8")
        result = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True,
                                text=True, check=False)
        return result.returncode, result.stdout


SOUND = {
    "app/shared/clock.h": "#pragma once\n",
    "app/shared/clock.cpp": '#include "app/shared/clock.h"\n',
    "app/shared/detach.h": '#pragma once\n#include "app/shared/clock.h"\n',
    "app/pages/model/api_client.h": '#include "app/shared/detach.h"\n#include <QString>\n',
    "app/pages/views/home.h": '#include "app/pages/model/api_client.h"\n#include "engine/plugins.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        code, out = run_check(SOUND)
        self.assertEqual(code, 0, out)

    def test_refusals(self):
        cases = {
            "upward": ({"app/shared/clock.cpp": '#include "app/pages/views/home.h"\n'},
                       "core includes ui"),
            # Each file includes only downwards or sideways, yet the pairs tie each other.
            "cycle through a .cpp": ({"app/shared/clock.cpp": '#include "app/shared/detach.h"\n'},
                                     "include cycle: app/shared/clock -> app/shared/detach"),
            "cycle of three": ({
                "app/pages/views/a.h": '#include "app/pages/views/b.h"\n',
                "app/pages/views/b.cpp": '#include "app/pages/views/c.h"\n',
                "app/pages/views/c.cpp": '#include "app/pages/views/a.h"\n',
            }, "app/pages/views/a -> app/pages/views/b -> app/pages/views/c -> app/pages/views/a"),
            "relative name": ({"app/pages/views/login.cpp": '#include "../model/api_client.h"\n'},
                              "includes app/pages/model/api_client.h as \"../model/api_client.h"),
            "name beside": ({"app/shared/other.cpp": '#include "clock.h"\n'},
                            "includes app/shared/clock.h as \"clock.h"),
            # app.so is loaded before the first paint; the rest of the app only after it.
            "first frame into the body": ({"app/shared/detach.h": '#include "app/shared/money.h"\n'},
                                          "a file of app.so includes app/shared/money.h"),
            "angle brackets": ({"app/pages/views/login.cpp": "#include <app/shared/clock.h>\n"},
                               "includes app/shared/clock.h as <app/shared/clock.h"),
        }
        for name, (extra, expected) in cases.items():
            with self.subTest(name):
                code, out = run_check({**SOUND, **extra})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
