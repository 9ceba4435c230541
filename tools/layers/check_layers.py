#!/usr/bin/env python3
"""Fails on an #include "app/..." that runs upwards between the layers of the application library.

Layers from the bottom: core (runtime pieces without Qt Widgets), client (schema, channel, models),
controllers, ui (theme, dialogs, toasts, views, shell). A file may include its own layer and the
layers below it. Each upward include is printed as file:line; the exit status is 1 when any is
found. Upward includes named in known_upward.txt beside this script let the check pass (printed
with -v): they are the ones still to be removed, and the list only ever shrinks.
Usage: check_layers.py [-v] [repository root] (default: the root above this script).
"""

import pathlib
import re
import sys

LAYERS = ["core", "client", "controllers", "ui"]

# The one map from file to layer: the longest folder prefix decides ...
FOLDERS = {
    "app/shared": "core",
    "app/l10n": "core",
    "app/lang": "core",
    "app/protos": "client",
    "app/pages/model": "client",
    "app/pages/global": "client",
    "app/pages/controllers": "controllers",
    "app/theme": "ui",
    "app/pages/views": "ui",
    "app/main": "ui",
    "app/routes": "ui",
}

# ... unless the file (without its .h/.cpp ending) stands here.
FILES = {
    # The service client's pieces kept beside the runtime.
    "app/shared/channel": "client",
    "app/shared/certificates": "client",
    "app/shared/openssl_handles": "client",
    "app/shared/misc_util": "client",
    "app/shared/gui_relay": "client",
    "app/shared/host_resolver": "client",
    # Widgets and helpers that need the theme or a window.
    "app/shared/dialogs": "ui",
    "app/shared/toasts": "ui",
    "app/shared/update_dialog": "ui",
    "app/shared/update_widget": "ui",
    "app/shared/number_progress": "ui",
    "app/shared/pixel_font": "ui",
    "app/shared/plain_label": "ui",
    "app/shared/licences": "ui",
    "app/pages/global/packaged_pages": "ui",
    "app/pages/global/native_util": "core",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"(app/[^"]+)"')


def layer_of(path):
    stem = re.sub(r"\.(h|hpp|cpp|cc)$", "", path)
    if stem in FILES:
        return FILES[stem]
    best = None
    for folder, layer in FOLDERS.items():
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return FOLDERS[best] if best else None


def known_upward():
    """The "file -> included file" pairs tolerated for now."""
    listed = pathlib.Path(__file__).with_name("known_upward.txt")
    pairs = set()
    for line in listed.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            source, _, target = line.partition(" -> ")
            pairs.add((source.strip(), target.strip()))
    return pairs


def main():
    args = sys.argv[1:]
    verbose = "-v" in args
    args = [a for a in args if a != "-v"]
    root = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parents[2])
    known = known_upward()
    found = 0
    tolerated = 0
    unmapped = []
    for file in sorted((root / "app").rglob("*")):
        if file.suffix not in (".h", ".hpp", ".cpp", ".cc") or not file.is_file():
            continue
        rel = file.relative_to(root).as_posix()
        own = layer_of(rel)
        if own is None:
            unmapped.append(rel)
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = layer_of(match.group(1))
            if target is None:
                unmapped.append(match.group(1))
            elif LAYERS.index(target) > LAYERS.index(own):
                is_known = (rel, match.group(1)) in known
                tolerated += is_known
                found += not is_known
                if verbose or not is_known:
                    note = " (known, still to remove)" if is_known else ""
                    print(f"{rel}:{number}: {own} includes {target}: {match.group(1)}{note}")
    for path in sorted(set(unmapped)):
        print(f"{path}: in no layer (add its folder to tools/layers/check_layers.py)")
    print(f"check_layers: {found + tolerated} upward include(s), {tolerated} of them known",
          file=sys.stderr)
    return 1 if found or unmapped else 0


if __name__ == "__main__":
    sys.exit(main())
