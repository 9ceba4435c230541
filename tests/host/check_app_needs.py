#!/usr/bin/env python3
"""data/app.so runs up to the window's first paint and must load nothing of the service's
transport: none of gRPC, abseil, protobuf, OpenSSL or libzent_api.so may be among the libraries it
needs, directly (its dynamic section) or through another library (ldd). And it must share its
state with data/app_body.so, not hold a second copy: the body needs app.so, and no function or
variable is defined strongly in both (an object file linked into both would be two copies of a
singleton, such as the current context or the console). The program's body exports its entry
alone; its definitions are read from the linkable body, the same objects with every symbol
exported.
Usage: check_app_needs.py <app.so> <app_body.so> <linkable app_body.so>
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


def dynamic_symbols(library):
    """(section, kind, name) of each function and variable a library defines and exports; kind
    is nm's letter (T, D, B, R: strong; W, V, u: vague, one copy per process by name)."""
    kinds = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True,
                           text=True, check=True).stdout
    kind = {fields[-1]: fields[-2] for fields in (line.split() for line in kinds.splitlines())
            if len(fields) >= 3}
    table = subprocess.run(["objdump", "-T", library], capture_output=True, text=True,
                           check=True).stdout
    symbols = set()
    for line in table.splitlines():
        match = re.match(r"^[0-9a-f]+ .{7} (\S+)\s+[0-9a-f]+\s+(?:\S+\s+)?(\S+)$", line)
        if match and match.group(1) != "*UND*" and match.group(2) in kind:
            symbols.add((match.group(1), kind[match.group(2)], match.group(2)))
    return {s for s in symbols if s[2] not in LINKER_DEFINED}


def exported(library):
    """The names of the functions and variables a library defines and exports."""
    return {name for _, _, name in dynamic_symbols(library)}


def strong_definitions(library):
    """The functions and variables a library defines and exports, not vague (weak or unique)."""
    return {name for _, kind, name in dynamic_symbols(library) if kind in ("T", "D", "B", "R")}


def writable_definitions(library):
    """The variables a library defines and exports that the program can change."""
    return {name for section, _, name in dynamic_symbols(library)
            if section in (".data", ".bss", ".tdata", ".tbss")}


class AppNeedsTest(unittest.TestCase):
    app = ""
    body = ""
    linkable_body = ""

    def test_app_needs_no_transport(self):
        for name, libraries in (("needed", needed(self.app)), ("loaded", loaded(self.app))):
            with self.subTest(name):
                self.assertEqual([lib for lib in libraries if TRANSPORT.search(lib)], [],
                                 f"app.so {name}: {libraries}")

    def test_the_body_uses_the_single_copies_of_app_so(self):
        self.assertIn("app.so", needed(self.body))
        self.assertTrue([lib for lib in needed(self.body) if "grpc" in lib],
                        "the body is where the transport is")
        twice = sorted(strong_definitions(self.app) & strong_definitions(self.linkable_body))
        self.assertEqual(twice, [], "defined in both libraries")

    def test_the_body_exports_its_entry_alone(self):
        self.assertEqual(exported(self.body), {"zent_app_build"})
        # What it does not export it cannot share: a variable that app.so also defines (a static
        # of an inline function, a template's static member) would be a second copy in the body.
        shared = sorted(exported(self.app) & writable_definitions(self.linkable_body))
        self.assertEqual(shared, [], "variables of app.so that the body holds a copy of")


if __name__ == "__main__":
    AppNeedsTest.app, AppNeedsTest.body, AppNeedsTest.linkable_body = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
