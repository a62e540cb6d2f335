"""The door check refuses a file of the shell that opens or loads a file by name around recovery, and passes the tree
as it is."""

import shutil
import subprocess
import sys

import pytest

from support import ROOT

TOOL = ROOT / "tools" / "check_file_doors.py"


def check(tree):
    return subprocess.run([sys.executable, TOOL], cwd=tree, capture_output=True, text=True)


@pytest.fixture
def tree(tmp_path):
    """The shell and its library as they are."""
    for folder in ("shell", "lib/shell"):
        shutil.copytree(ROOT / "firmware" / folder, tmp_path / "firmware" / folder)
    return tmp_path


def plant(tree, source, text):
    """Appends to the file, and answers the number of the text's first line."""
    path = tree / source
    before = path.read_text()
    path.write_text(before + text)
    return before.count("\n") + 1


def test_the_shell_opens_by_name_only_through_recovery(tree):
    run = check(tree)
    assert (run.returncode, run.stderr) == (0, "")


@pytest.mark.parametrize(
    "source, text",
    [
        # A command that reads a file of a directory that it has open, with File's open, the protocol's, a Location's
        # and a default mode.
        ("firmware/shell/commands/files/cp.cpp", "auto f = directory.Open(name.CStr(), kFileReadWrite);\n"),
        ("firmware/shell/commands/files/ls.cpp", "status = file->Open(file, &opened, name, EFI_FILE_MODE_READ, 0);\n"),
        ("firmware/shell/commands/files/rm.cpp", "const File file = TRY(place.Open());\n"),
        ("firmware/lib/shell/tree.h", "inline auto Reopen(FileRef parent) { return parent.Open(u\"a.txt\"); }\n"),
    ],
)
def test_an_open_by_name_around_recovery_is_refused(tree, source, text):
    line = plant(tree, source, text)
    run = check(tree)
    assert run.returncode == 1
    assert run.stderr.splitlines() == [
        f"{source}:{line}: opens by name around recovery; use OpenThroughRecovery or OpenDirectory"
        " (lib/shell/recovery.h)"
    ]


@pytest.mark.parametrize("text", ["auto image = LoadedImage::Load(false, gImageHandle, path);\n",
                                  "status = gBS->LoadImage(false, gImageHandle, path.raw(), nullptr, 0, &image);\n"])
def test_an_image_loaded_by_its_path_around_recovery_is_refused(tree, text):
    source = "firmware/shell/commands/files/load.cpp"
    line = plant(tree, source, text)
    run = check(tree)
    assert run.returncode == 1
    assert run.stderr.splitlines() == [
        f"{source}:{line}: loads an image by name around recovery; use LoadImageFile (shell/core/line/images.h)"
    ]


def test_what_is_no_call_or_is_recoverys_own_passes(tree):
    plant(tree, "firmware/shell/commands/files/cp.cpp",
          '// directory.Open(name) would read around recovery\nconst TextView kHelp = u"see file.Open(name)";\n'
          "/* a comment\n   file->Open(file, &opened, name, 0, 0) */\n")
    plant(tree, "firmware/lib/shell/recovery.cpp", "auto f = base.Open(name.CStr());\n")
    # A unit test may open as it likes, to lay out what it checks.
    plant(tree, "firmware/lib/shell/volume_test.cpp", "auto f = root.Open(u\"f\");\n")
    assert check(tree).returncode == 0


def test_an_allowed_file_that_is_gone_is_refused(tree):
    (tree / "firmware/lib/shell/side_files.cpp").unlink()
    run = check(tree)
    assert run.returncode == 1
    assert run.stderr.splitlines() == ["firmware/lib/shell/side_files.cpp: allowed to open by name, but not there"]
