#!/usr/bin/env python3
"""data/app.so runs up to the window's first paint and must load nothing of the service's
transport: none of gRPC, abseil, protobuf, OpenSSL or libzent_api.so may be among the libraries it
needs, directly (its dynamic section) or through another library (ldd). And it must share its
state with data/app_body.so, not hold a second copy: the body needs app.so, and no function or
variable is defined strongly in both (an object file linked into both would be two copies of a
singleton, such as the current context or the console).
Usage: check_app_needs.py <app.so> <app_body.so>
"""

import re
import subprocess
import sys
import unittest

TRANSPORT = re.compile(r"grpc|gpr|absl|protobuf|libssl|libcrypto|zent_api|upb|address_sorting|"
                       r"libre2|libcares")


def needed(library):
    """The NEEDED entries of a library's dynamic section."""
    out = subprocess.run(["readelf", "-d", library], capture_output=True, text=True,
                         check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def loaded(library):
    """Every library the loader maps with it (ldd)."""
    out = subprocess.run(["ldd", library], capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


# Symbols the linker defines in every library.
LINKER_DEFINED = {"__bss_start", "_edata", "_end", "_init", "_fini"}


def strong_definitions(library):
    """The functions and variables a library defines and exports, not vague (weak or unique)."""
    out = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                         check=True).stdout
    return {fields[-1] for fields in (line.split() for line in out.splitlines())
            if len(fields) >= 3 and fields[-2] in ("T", "D", "B", "R")} - LINKER_DEFINED


class AppNeedsTest(unittest.TestCase):
    app = ""
    body = ""

    def test_app_needs_no_transport(self):
        for name, libraries in (("needed", needed(self.app)), ("loaded", loaded(self.app))):
            with self.subTest(name):
                self.assertEqual([lib for lib in libraries if TRANSPORT.search(lib)], [],
                                 f"app.so {name}: {libraries}")

    def test_the_body_uses_the_single_copies_of_app_so(self):
        self.assertIn("app.so", needed(self.body))
        self.assertTrue([lib for lib in needed(self.body) if "grpc" in lib],
                        "the body is where the transport is")
        twice = sorted(strong_definitions(self.app) & strong_definitions(self.body))
        self.assertEqual(twice, [], "defined in both libraries")


if __name__ == "__main__":
    AppNeedsTest.app, AppNeedsTest.body = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
