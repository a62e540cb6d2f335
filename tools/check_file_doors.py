"""Fails when the shell opens or loads a file by name anywhere but through recovery's door.

usage: check_file_doors.py    (from the project's root)

A stopped replacement leaves a file's whole contents under a side file's name, and only recovery (see
firmware/lib/shell/recovery.h) knows where: a reader that opens the name itself may read a torn file, and a writer
may write what the next repair puts other contents over. So in the shell and its library every call of a member
named Open, which is how a file or a directory is opened by name (the file protocol's Open, File's, a Location's),
goes through OpenThroughRecovery or OpenDirectory, except in the few files below that are that machinery. So does an
image that the firmware would load by its path: it is loaded with LoadImageFile, which reads it through the door. A
comment or a string may name either as it likes.
"""
import re
import sys
from pathlib import Path

FOLDERS = ("firmware/shell", "firmware/lib/shell")
# Each way of reaching a file by name, and the door to use instead.
WAYS = (
    (re.compile(r"(?:\.|->)Open\("), "opens by name around recovery; use OpenThroughRecovery or OpenDirectory"
     " (lib/shell/recovery.h)"),
    (re.compile(r"\bLoadedImage::Load\(|->LoadImage\("), "loads an image by name around recovery; use LoadImageFile"
     " (shell/core/line/images.h)"),
)
# Comments, and string and character literals, each kept as many lines as it took.
NOT_CODE = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.DOTALL)

# The files that may open or load by name, and why.
ALLOWED = {
    "firmware/lib/shell/recovery.cpp": "the door itself",
    "firmware/lib/shell/side_files.cpp": "the journal that tells a replacement's side files from a user's files",
    "firmware/lib/shell/journal.cpp": "a running replacement's journal, and the steps on side files that recovery takes"
    " too",
    "firmware/lib/shell/replace.cpp": "a replacement and a move, which see to their target first",
    "firmware/lib/shell/paths.cpp": "a look along a path, which reads no file, and the open that replacements use",
    "firmware/shell/core/protocol/files.cpp": "the shell protocol's opens by name, which see to each name first",
    "firmware/shell/core/line/images.cpp": "LoadImageFile, which loads a file's whole contents as the door gives them",
    "firmware/shell/commands/debug/loadpcirom.cpp": "loads its drivers from a file's bytes, read through the door",
}


def code_of(text):
    return NOT_CODE.sub(lambda match: "\n" * match.group().count("\n"), text)


def refusals(root):
    """A line for each open by name outside the allowed files, and for each allowed file that is gone."""
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            source = path.relative_to(root).as_posix()
            if path.suffix not in (".h", ".cpp") or path.stem.endswith("_test") or source in ALLOWED:
                continue
            code = code_of(path.read_text())
            calls = sorted((call.start(), refusal) for way, refusal in WAYS for call in way.finditer(code))
            found.extend(f"{source}:{code.count(chr(10), 0, start) + 1}: {refusal}" for start, refusal in calls)
    found.extend(f"{source}: allowed to open by name, but not there" for source in ALLOWED
                 if not (root / source).is_file())
    return found


def main():
    found = refusals(Path.cwd())
    for refusal in found:
        print(refusal, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
