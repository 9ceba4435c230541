#!/usr/bin/env python3
"""Fails on an #include between files of the application library that breaks its layering.

Layers from the bottom: core (runtime pieces without Qt Widgets), client (schema, channel, models),
controllers, ui (theme, dialogs, toasts, views, shell). A file may include its own layer and the
layers below it, and the units of one layer (a unit is a file pair: name.h with name.cpp) never
include each other round in a cycle. Across the layers runs a second boundary: the files of
data/app.so (FIRST_FRAME), which runs up to the window's first paint and depends on Qt alone,
include only each other; the rest is data/app_body.so, which may include them. An app file is included by its full name, "app/...": a
relative name ("../views/home.h", "home.h") or angle brackets would hide the include from this
check. Each fault is printed (an upward or hidden include as file:line, a cycle as its units in
order); the exit status is 1 when any is found. Upward includes named in known_upward.txt beside
this script let the check pass (printed with -v): they are the ones still to be removed, and the
list only ever shrinks.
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

# The files of data/app.so (app/CMakeLists.txt: app_runtime and app_start), without their .h/.cpp
# ending: the entry, the start-up up to the held first frame and the runtime pieces it needs.
# Everything else is data/app_body.so, loaded after the first paint with the service's transport.
FIRST_FRAME = {
    "app/shared/app_context",
    "app/shared/clock",
    "app/shared/console",
    "app/shared/consts",
    "app/shared/controller_registry",
    "app/shared/detach",
    "app/shared/grpc_error",
    "app/shared/logger",
    "app/shared/misc",
    "app/shared/outside_file",
    "app/shared/picture_file",
    "app/shared/plugin_access",
    "app/shared/prefs_store",
    "app/main/app_entry",
    "app/main/app_main",
    "app/main/bench_mark_line",
    "app/main/bench_marks",
    "app/main/body_library",
    "app/main/first_frame",
    "app/theme/theme_default",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"(app/[^"]+)"')
# Any include, quoted or in angle brackets: for the ones that name an app file another way.
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^">]+)[">]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


def unit_of(path):
    """The file pair a path belongs to: its name without the .h/.cpp ending."""
    return re.sub(r"\.(h|hpp|cpp|cc)$", "", path)


def layer_of(path):
    stem = unit_of(path)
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


def hidden_app_include(root, rel, bracket, name):
    """The app file that an include reaches without naming it as "app/...", or None."""
    if bracket == "<":
        return name if name.startswith("app/") else None
    if name.startswith("app/"):
        return None
    beside = (root / rel).parent / name
    try:
        target = beside.resolve().relative_to(root.resolve()).as_posix()
    except ValueError:
        return None
    return target if target.startswith("app/") and beside.is_file() else None


def cycles(edges):
    """The strongly connected groups of more than one unit (Tarjan's algorithm, iterative), each
    as one cycle through them: a path that starts and ends at the same unit."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return [(cycle_through(group, edges), group) for group in groups]


def cycle_through(group, edges):
    """A shortest cycle from the group's first unit back to it, inside the group."""
    members = set(group)
    first = group[0]
    previous = {first: None}
    queue = [first]
    while queue:
        node = queue.pop(0)
        for nxt in sorted(edges.get(node, ())):
            if nxt == first:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [first]
            if nxt in members and nxt not in previous:
                previous[nxt] = node
                queue.append(nxt)
    return group


def main():
    args = sys.argv[1:]
    verbose = "-v" in args
    args = [a for a in args if a != "-v"]
    root = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parents[2])
    known = known_upward()
    found = 0
    split = 0
    tolerated = 0
    unmapped = []
    hidden = 0
    edges = {}
    for file in sorted((root / "app").rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
            continue
        rel = file.relative_to(root).as_posix()
        own = layer_of(rel)
        if own is None:
            unmapped.append(rel)
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            any_match = ANY_INCLUDE.match(line)
            if any_match:
                reached = hidden_app_include(root, rel, any_match.group(1), any_match.group(2))
                if reached is not None:
                    hidden += 1
                    print(f"{rel}:{number}: includes {reached} as {any_match.group(1)}"
                          f"{any_match.group(2)}; name it \"{reached}\"")
            match = INCLUDE.match(line)
            if not match:
                continue
            if unit_of(match.group(1)) != unit_of(rel) and layer_of(match.group(1)) == own:
                edges.setdefault(unit_of(rel), set()).add(unit_of(match.group(1)))
            if unit_of(rel) in FIRST_FRAME and unit_of(match.group(1)) not in FIRST_FRAME:
                split += 1
                print(f"{rel}:{number}: a file of app.so includes {match.group(1)}, "
                      "which is app_body.so's (loaded after the first paint)")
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
    found_cycles = cycles(edges)
    for cycle, group in found_cycles:
        print(f"{layer_of(cycle[0] + '.h')}: include cycle: {' -> '.join(cycle)}"
              + (f" (and {len(group) - len(set(cycle))} more units tied with them: "
                 f"{', '.join(u for u in group if u not in cycle)})" if len(group) > len(set(cycle)) else ""))
    print(f"check_layers: {found + tolerated} upward include(s), {tolerated} of them known; "
          f"{len(found_cycles)} cycle(s) inside a layer; {hidden} include(s) not by full name; "
          f"{split} include(s) from app.so into app_body.so", file=sys.stderr)
    return 1 if found or unmapped or found_cycles or hidden or split else 0


if __name__ == "__main__":
    sys.exit(main())
