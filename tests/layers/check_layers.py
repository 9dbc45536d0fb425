#!/usr/bin/env python3
"""The layers of src/, as the includes show them: each folder includes only
from the folders below it, the game's state record is the one part of
src/game the field and the screens may read, and only the platform
talks to X, and only its system file to the library's internals.

    check_layers.py SRC_DIR
"""
import pathlib
import re
import sys

# What each folder's files may include from src/, besides their own folder.
MAY_INCLUDE = {
    "game": {"screens", "field", "assets", "store", "platform"},
    "screens": {"field", "assets", "platform", "game/game_state.h"},
    "field": {"assets", "platform", "game/game_state.h"},
    "assets": {"platform"},
    "store": set(),
    "platform": set(),
}
# Headers and names that belong to X or to the library's internals, and the
# only place each may stand.
X_HEADER = re.compile(r"#\s*include\s*<X11/")
INTERNALS = re.compile(r"#\s*include\s*<(xalleg\.h|allegro/platform/aint|allegro/internal/)|"
                       r"\b(_xwin\w*|_unix_bg_man|XLOCK|XUNLOCK)\b")
INTERNALS_FILE = "platform/system.cpp"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def allowed(folder, included):
    top = included.split("/", 1)[0]
    if top == folder or top not in MAY_INCLUDE:
        return True  # its own folder, or no folder of src/ (generated headers)
    rules = MAY_INCLUDE[folder]
    return top in rules or included in rules


def problems(src):
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(src).as_posix()
        folder = name.split("/", 1)[0]
        text = path.read_text()
        if folder not in MAY_INCLUDE:
            yield f"{name}: a folder the layers do not name"
            continue
        for included in INCLUDE.findall(text):
            if not allowed(folder, included):
                yield f"{name}: includes {included}, above its layer"
        if folder != "platform" and X_HEADER.search(text):
            yield f"{name}: talks to X outside src/platform"
        if name != INTERNALS_FILE and INTERNALS.search(text):
            yield f"{name}: uses the library's internals outside {INTERNALS_FILE}"


def main():
    src = pathlib.Path(sys.argv[1])
    found = list(problems(src))
    for line in found:
        print(line)
    checked = sum(1 for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    print(f"{checked} files checked, {len(found)} out of their layer")
    return 1 if found or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
