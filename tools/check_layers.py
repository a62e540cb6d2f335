"""Fails when a folder includes a header of a folder that it does not link.

usage: check_layers.py LAYERS    (from the project's root; a line of LAYERS is: target folder linked-target...)
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def main():
    rows = [line.split() for line in Path(sys.argv[1]).read_text().splitlines() if line]
    targets = {Path(folder): name for name, folder, *_ in rows}
    links = {name: linked for name, _, *linked in rows}

    def owner(path):
        return next((targets[folder] for folder in path.parents if folder in targets), None)

    def reachable(name, found):
        if name not in found:
            found.add(name)
            for linked in links.get(name, ()):
                reachable(linked, found)
        return found

    faults = []
    for source in sorted(path for top in ("firmware", "board") for path in Path(top).rglob("*")):
        if source.suffix not in (".h", ".cpp") or source.stem.endswith("_test") or not owner(source):
            continue
        allowed = reachable(owner(source), {None})
        for name in INCLUDE.findall(source.read_text()):
            header = Path(name) if name.startswith(("board/", "tests/")) else Path("firmware", name)
            if owner(header) not in allowed:
                faults.append(f"{source}: includes {name}, but {owner(source)} does not link {owner(header)}")
    sys.exit("\n".join(faults) or 0)


if __name__ == "__main__":
    main()
