"""Fails when a file reaches a header of a folder that its target does not link.

usage: check_layers.py LAYERS    (from the project's root)

A line of LAYERS is `target place linked-target...`. The place is a folder, or for a unit-test program `folder/*_test`
(the folder's *_test.cpp files), or for a fuzz target its one source file. A file belongs to the most specific place
that holds it.

A target's own folders may be layers of it, named `target:layer`, whose place is a subfolder or a header. A layer uses
what its target links and the layers that its line names; the rest of the target uses all of its layers. Its unit tests
belong to the target's.

A layer's line may end with `RECORDS type...`: the types that hold that layer's state. Another layer of the target may
name them only as `const type&` or `const type*`, so that it reads the record and changes it only through the
operations that the layer offers; a writable reference or pointer, a copy or a declaration of one is refused. Nor may
another layer cast the const away from any type that such a layer defines: what the layer gives as const, such as a
part of its record that a look-up finds, it gives to be read. So a layer's own function that takes one of its records
as const gives nothing back to write from it: no reference or pointer to what is not const, nor a share of it. The rest
of the target, which puts the layers together, may hold them as it likes.

Every file may use firmware/uefi, and the standards' headers there may use nothing else. The tests'
header-only helpers are checked where they are included, by the links of the test that includes them.

Each include is followed through the headers that it brings in, so a header that reaches further than its includer
may is refused at the includer too: what the includer could not name directly it may not get by the way.
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)
DEFINITION = re.compile(r"\b(?:struct|class)\s+(\w+)(?:\s+final)?\s*[:{]")
# A const_cast, or a cast in C's form, to a type that is not const: those are the casts that can take the const away.
CONST_CAST = re.compile(r"\bconst_cast\s*<\s*(?!const\b)(?:\w+::)*(\w+)")
C_CAST = re.compile(
    r"\(\s*(?!const\b)(?:\w+::)*(\w+)\s*[*&]+\s*\)\s*(?!const\b|override\b|noexcept\b|final\b)(?=[\w(*&])"
)
CAST_OPENED = re.compile(r"\bconst_cast\s*<\s*(?:\w+::)*$")
# A function's declaration or definition, from the start of its line: what it gives back, its name, and what it takes,
# which holds no parentheses.
FUNCTION = re.compile(
    r"^[ \t]*(?:(?:static|inline|constexpr|virtual|friend|\[\[nodiscard\]\])\s+)*"
    r"(?P<gives>[\w:<>, \t*&]+?)\s*\b(?P<name>\w+)\s*\((?P<takes>[^()]*)\)",
    re.MULTILINE,
)
# What a type that is given back hands out to write: a reference or pointer to what is not const, or a share.
GIFT = re.compile(
    r"(?<![\w:])(?P<const>const\s+)?(?:\w+::)*\w+(?:\s*<[^<>]*>)?\s*[*&]+"
    r"|\bShared\s*<(?!\s*const\b)[^<>]*>"
)
STANDARDS = "uefi"
RECORDS = "RECORDS"


def read_rows(text):
    """The rows of the layers file, and the records that each layer declares."""
    rows, records = [], {}
    for line in text.splitlines():
        words = line.split()
        if RECORDS in words:
            at = words.index(RECORDS)
            records[words[0]] = words[at + 1 :]
            words = words[:at]
        if words:
            rows.append(words)
    return rows, records


def code_of(text):
    """The text without its comments, on the same lines."""
    return COMMENT.sub(lambda comment: "\n" * comment.group().count("\n"), text)


def line_of(code, at):
    return code.count("\n", 0, at) + 1


def writable_mentions(code, record):
    """The lines on which the code names the record other than as a const reference or pointer. A cast is told of as
    a cast."""
    lines = []
    for mention in re.finditer(rf"(?<![\w:.>])(const\s+)?{re.escape(record)}\b(\s*[&*])?", code):
        is_cast = CAST_OPENED.search(code, max(0, mention.start() - 64), mention.start()) is not None
        if not (mention.group(1) and mention.group(2)) and not is_cast:
            lines.append(line_of(code, mention.start()))
    return lines


def const_casts(code, types):
    """The lines on which the code casts the const away from one of the types, with the type."""
    casts = sorted((cast.start(), cast.group(1)) for form in (CONST_CAST, C_CAST) for cast in form.finditer(code))
    return [(line_of(code, at), kind) for at, kind in casts if kind in types]


def writable_gifts(code, record):
    """The lines on which a function takes the record as const and gives back something to write, with its name and
    what it gives."""
    takes_record = re.compile(rf"(?<![\w:])const\s+(?:\w+::)*{re.escape(record)}\s*[&*]")
    gifts = []
    for function in FUNCTION.finditer(code):
        if not takes_record.search(function.group("takes")):
            continue
        given = next((gift for gift in GIFT.finditer(function.group("gives")) if not gift.group("const")), None)
        if given is not None:
            gifts.append((line_of(code, function.start("name")), function.group("name"), re.sub(r"\s+", "", given[0])))
    return gifts


def main():
    rows, records = read_rows(Path(sys.argv[1]).read_text())
    rows.append([STANDARDS, "firmware/uefi"])
    places = {name: place for name, place, *_ in rows}
    declared = {name: linked for name, _, *linked in rows}
    links = dict(declared)
    for name in places:
        target, is_layer, _ = name.partition(":")
        if is_layer:
            links[name] = declared[name] + declared[target]
            links[target] = links[target] + [name]
    folders = {Path(place): name for name, place in places.items() if not place.endswith(("_test", ".cpp", ".h"))}
    files = {Path(place): name for name, place in places.items() if place.endswith((".cpp", ".h"))}
    test_programs = {Path(place[: -len("/*_test")]): name for name, place in places.items() if place.endswith("_test")}

    def owner(path):
        if path in files:
            return files[path]
        folder = next((folder for folder in path.parents if folder in folders), None)
        if folder is None:
            return None
        target = folders[folder].partition(":")[0]
        if path.stem.endswith("_test") and Path(places[target]) in test_programs:
            return test_programs[Path(places[target])]
        return folders[folder]

    def reachable(name, found):
        if name not in found:
            found.add(name)
            for linked in links.get(name, ()):
                reachable(linked, found)
        return found

    def resolve(source, name):
        nearby = source.parent / name
        if nearby.exists():
            return nearby
        return Path(name) if name.startswith(("board/", "tests/")) else Path("firmware", name)

    included = {}

    def includes(path):
        if path not in included:
            text = path.read_text() if path.exists() else ""
            included[path] = [resolve(path, name) for name in INCLUDE.findall(text)]
        return included[path]

    def closure(source):
        seen, stack = {}, [(header, header) for header in includes(source)]
        while stack:
            header, through = stack.pop()
            if header in seen:
                continue
            seen[header] = through
            stack.extend((deeper, through) for deeper in includes(header))
        return seen

    sources = sorted(path for top in ("firmware", "board", "tests") for path in Path(top).rglob("*"))
    sources = [path for path in sources if path.suffix in (".h", ".cpp") and owner(path) is not None]
    defined = {layer: set() for layer in records}
    for source in sources:
        if owner(source) in defined:
            defined[owner(source)].update(DEFINITION.findall(code_of(source.read_text())))

    faults = []
    for source in sources:
        name = owner(source)
        if source.suffix == ".h" and source.parts[0] == "tests":
            continue
        allowed = reachable(name, set()) if name == STANDARDS else reachable(name, {None, STANDARDS})
        reported = set()
        for header, through in sorted(closure(source).items()):
            if owner(header) in allowed or through in reported:
                continue
            reported.add(through)
            how = "" if header == through else f" through {through}"
            faults.append(f"{source}: reaches {header}{how}, but {name} does not link {owner(header)}")
        faults.extend(record_faults(source, name, records, defined))
    sys.exit("\n".join(faults) or 0)


def record_faults(source, name, records, defined):
    """Where a file of one layer may write the record of another of its target's layers, or gives its own to write from
    a const one."""
    target, is_layer, _ = name.partition(":")
    others = [layer for layer in records if layer != name and layer.partition(":")[0] == target]
    if not is_layer or not (others or name in records):
        return []
    code = code_of(source.read_text())
    return [
        f"{source}:{line}: {function} gives {given} to write from a const {record}"
        for record in records.get(name, ())
        for line, function, given in writable_gifts(code, record)
    ] + [
        f"{source}:{line}: names {record}, a record of {layer}, other than as const {record}& or const {record}*"
        for layer in others
        for record in records[layer]
        for line in writable_mentions(code, record)
    ] + [
        f"{source}:{line}: casts the const away from {kind}, a type of {layer}"
        for layer in others
        for line, kind in const_casts(code, defined[layer] | set(records[layer]))
    ]


if __name__ == "__main__":
    main()
