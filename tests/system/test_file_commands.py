"""cp, mv, rm, ls, attrib, vol, type, touch, cd and mkdir. No failure may lose the source or the old target."""
import os
import re

import pytest

from support import TornDisk, ctrl, side_files_of

TREE = {"a.txt": b"A", "b.txt": b"B", "d/x[1]/deep": b"deep" * 3000, "d/.dot": b"", "e/keep": b"K"}


def contents(volume):
    return {str(path.relative_to(volume.root)): path.read_bytes() for path in volume.root.rglob("*")
            if path.is_file() and path.suffix != ".nsh"}


def moved(prefix, to):
    return {to + name.removeprefix(prefix): data for name, data in TREE.items() if name.startswith(prefix)}


def without(*prefixes):
    return {name: data for name, data in TREE.items() if not name.startswith(prefixes)}


@pytest.fixture
def second(board):
    board.write_all(TREE)
    return board.add_volume(size=8192)


@pytest.mark.parametrize("script, files", [
    ("cp a.txt b.txt", {**TREE, "b.txt": b"A"}),
    ("cp *.txt e\\", {**TREE, "e/a.txt": b"A", "e/b.txt": b"B"}),
    ("cp -r d e", {**TREE, **moved("d/", "e/d/")}),
    ("cd e\ncp keep \\new\ncp ..\\a.txt", {**TREE, "new": b"K", "e/a.txt": b"A"}),
    ("mv a.txt c.txt", {**without("a"), "c.txt": b"A"}),
    ("mv d a.txt e", {**without("a", "d"), **moved("d/", "e/d/"), "e/a.txt": b"A"}),
    ("rm -q d *.txt a.txt", without("a", "b", "d")),
    ("rm -q d\\*", without("d")),
])
def test_what_succeeds(board, second, script, files):
    assert board.script(f"{script}\necho %lasterror%").lines[-1] == "0x0"
    assert contents(board) == files


@pytest.mark.parametrize("line, name", [("mv a.txt A.TXT", "A.TXT"), ("mv a.txt a.txt", "a.txt")])
def test_mv_of_a_file_onto_itself_respells_it(board, line, name):
    board.write_all(TREE)
    run = board.script(f"{line}\necho %lasterror%")
    assert run.lines == [f"Moving FS0:\\a.txt -> FS0:\\{name}", "- [ok]", "0x0"]
    assert name in board.listing() and contents(board) == {**without("a"), name: b"A"}


def test_mv_tells_of_a_missing_source_in_its_turn(board):
    board.write_all(TREE)
    run = board.script("mv a.txt nosuch b.txt e\necho %lasterror%")
    assert run.lines == ["Moving FS0:\\a.txt -> FS0:\\e\\a.txt", "- [ok]", "mv: File not found - 'nosuch'",
                         "Moving FS0:\\b.txt -> FS0:\\e\\b.txt", "- [ok]", "0xE"]
    assert contents(board) == {**without("a", "b"), "e/a.txt": b"A", "e/b.txt": b"B"}


@pytest.mark.parametrize("script, message, status", [
    ("cp a.txt", "cp: The source and destination are the same.", 2),
    ("map x fs0:\ncp A.TXT x:\\", "cp: The source and destination are the same.", 2),
    ("cp -r d D\\x[1]", "cp: The source and destination are the same.", 2),
    ("cp -r d\\x?1? d", "cp: The destination is a parent of the source.", 2),
    ("cp d e", "cp: Copying a directory requires -r.", 2),
    ("cp *.txt new", "cp: 'new' is not a directory.", 2),
    ("cp e\\keep *.txt", "cp: The destination '*.txt' is ambiguous.", 2),
    ("cp a.txt nosuch e", "cp: File not found - 'nosuch'", 14),
    ("cp a.txt no\\such", "cp: The specified path does not exist - 'FS0:\\no\\such'", 7),
    ("cp a.txt fs9:\\x", "cp: The specified path does not exist - 'fs9:\\x'", 7),
    ("attrib +r b.txt\ncp a.txt b.txt", "cp: The destination is read-only.", 15),
    ("map x fs0:\nmv e x:\\E\\sub", "Cannot move a directory into itself or its subdirectory.", 2),
    ("mv *.txt new", "mv: 'new' is not a directory.", 2),
    ("mv a.txt new\\", "mv: 'new\\' is not a directory.", 2),
    ("mv a.txt e\\keep b.txt", "mv: The destination is an existing file 'b.txt'.", 2),
    ("cd d\\x[1]\nmv \\d \\e", "Cannot move current working directory or its subdirectory.", 2),
    ("attrib +r a.txt\nmv a.txt e", "Cannot move to or from a read-only file or directory 'FS0:\\a.txt'", 2),
    ("mv d fs1:\\", "mv: Copy failure: insufficient capacity on destination media.", 2),
    ("rm a.txt nosuch", "rm: File not found - 'nosuch'", 14),
    ("rm -q \\", "Delete error.  Invalid target 'FS0:\\'", 2),
    ("cd d\\x[1]\nrm -q ..\\x*", "Delete error.  Invalid target 'FS0:\\d\\x[1]'", 2),
    ("attrib +r a.txt\ntouch a.txt", "touch: Cannot open file - 'FS0:\\a.txt'", 15),
    ("attrib +r -r a.txt", "attrib: Parameters conflict.", 2),
    ("type d", "type: 'd' is a directory", 14),
    ("ls -ax", "ls: Invalid argument - '-ax'", 2),
    ("ls d\\no*", "ls: File Not Found - 'FS0:\\d\\'", 14),
    ("vol -n a:b", "vol: Invalid argument - 'a:b'", 2),
    ("mkdir d", "Directory 'd' already exists.", 2),
    ("cd a.txt", "cd: 'FS0:\\a.txt' is not a directory.", 14),
])
def test_what_is_refused_changes_nothing(board, second, script, message, status):
    assert board.script(f"{script}\necho %lasterror%").lines[-2:] == [message, f"0x{status:X}"]
    assert contents(board) == TREE


def test_without_a_current_directory(board, second):
    run = board.type("cp a.txt\nmv a.txt\nmv fs0:\\a.txt new\ncp fs0:\\a.txt new\nexit\n")
    assert [line for line in run.lines if line.startswith(("cp:", "mv:"))] == [
        "cp: Current directory not specified.", *["mv: Current directory not specified."] * 2,
        "cp: Directory not found - 'new'"]


def test_nothing_moves_off_a_write_protected_volume(board, second):
    second.write("file", "F")
    board.add_image("WornParts")
    assert board.script("load -nc WornParts.efi\nmv fs1:\\file e\necho %lasterror%").lines[-2:] == [
        "Cannot move to or from a read-only file or directory 'FS1:\\file'", "0x2"]
    assert board.listing("e") == ["keep"]


def test_a_clock_that_cannot_be_read(board, second):
    board.add_image("WornParts")
    run = board.script("load -nc WornParts.efi\nls a.txt\necho %lasterror%\ntouch a.txt\necho %lasterror%")
    assert run.lines[1:3] == ["ls: UEFI function 'gRT->GetTime' returned: Device Error", "Directory of: FS0:\\a.txt"]
    assert run.lines[-3:] == ["0x0", "gRT->GetTime: Status: Device Error", "0x7"]


def test_a_full_volume_keeps_its_old_file(board, second):
    second.write("deep", "old")
    assert board.script("cp d\\x?1?\\deep fs1:\\\necho %lasterror%").lines[-1] == "0xB"
    assert contents(second) == {"deep": b"old"}


def test_a_tree_moves_between_volumes(board):
    board.write_all(TREE)
    second = board.add_volume()
    assert board.script("mv d fs1:\\new").lines == ["Moving FS0:\\d -> fs1:\\new", "- [ok]"]
    assert (contents(board), contents(second)) == (without("d"), moved("d/", "new/"))


@pytest.mark.parametrize("line, keys, expected", [
    ("cp ?.txt e", "ny", {"e/b.txt": b"B"}),
    ("cp ?.txt e", "a", {"e/a.txt": b"A", "e/b.txt": b"B"}),
    ("mv a.txt b.txt e", "c", {}),
    ("mv a.txt e\\b.txt", "y", {"a.txt": None, "e/b.txt": b"A"}),
    ("rm d", "n", {}),
    ("rm d", "y", {"d/.dot": None}),
])
def test_questions(board, line, keys, expected):
    files = {"a.txt": b"A", "b.txt": b"B", "e/a.txt": b"old", "e/b.txt": b"old", "d/.dot": b""}
    board.write_all(files)
    board.type(f"fs0:\n{line.replace('?.txt', 'a.txt b.txt')}\n{keys}exit\n")
    assert contents(board) == {name: data for name, data in {**files, **expected}.items() if data is not None}


def test_rm_goes_on_past_a_read_only_file_and_fails(board, second):
    run = board.script("attrib +r a.txt\nrm -q a.txt b.txt\necho %lasterror%")
    assert run.lines == ["rm: 'FS0:\\a.txt' is read-only", "0xF"] and contents(board) == without("b")


@pytest.mark.parametrize("command", ["cp -r -q", "mv"])
def test_ctrl_c_loses_nothing(board, command):
    size = 1 << 34
    board.write("d/big")
    os.truncate(board.path("d/big"), size)
    second = board.add_volume(size=2 * size)
    second.write("d/big", "old")
    screen = board.terminal()
    screen.send(f"{command} fs0:\\d fs1:\\\r", "y" if command == "mv" else "")
    screen.wait_for(lambda _: len(second.listing("d")) > 1, busy=True)
    screen.press(ctrl("c"))
    screen.command("echo %lasterror%")
    assert "0x15" in screen and "[ok]" not in screen
    assert board.path("d/big").stat().st_size == size and contents(second) == {"d/big": b"old"}


def test_ls(board, second):
    def names(options):
        lines = board.script(f"attrib +h b.txt\nls {options}").lines
        return sorted(line[39:] for line in lines if re.match(r"\d\d/", line) and line[39:] != "run.nsh")

    assert names("") == ["a.txt", "d", "e"]
    assert names("-a *.txt") == ["a.txt", "b.txt"] and names("-ah") == ["b.txt"]
    assert names("-r d*") == ["d", "deep"] and names("?\\k*") == ["keep"]
    run = board.script("cd e\nls \\d\\x[1]")
    assert run.lines[0] == "Directory of: FS0:\\d\\x[1]\\" and any(line.endswith("        12,000  deep") for line in run.lines)
    assert run.lines[-2:] == ["          1 File(s)      12,000 bytes", "          2 Dir(s)"]


def test_standard_format_output_is_read_back(board, second):
    run = board.script("""
        ls -sfo e\\k* | parse FileInfo 2
        ls -sfo e\\k* >a out
        date 3/15/27
        date -sfo >>a out
        parse out VolumeInfo 4
        parse out File 3 -i 1
        parse out Date 4 -s 2
        parse out Date 5 -s 2
        parse out Date
    """)
    assert run.lines == ["FS0:\\e\\keep", "FALSE", "1", "2027", "parse: Missing argument for flag - 'Column Index'",
                         "parse: Too few arguments."]


def test_attributes_labels_and_times(board, second):
    run = board.script("""
        attrib +r +s -a a.txt
        attrib a.txt
        attrib -r +h a.txt
        attrib a.txt
        vol fs1 -n RESCUE
        vol fs1:\\ -d
        date 1/2/2030
        touch -r d
        ls -sfo d\\x?1?\\deep | parse FileInfo 11
    """)
    assert run.lines[:4] == ["Attrib:   S R a.txt", "Attrib:   SH  a.txt", "Volume RESCUE (rw)", "8192 bytes total disk space"]
    assert run.lines[6] == "Volume  (rw)" and run.lines[-1] == "02.01.2030"


def test_type(board):
    board.write_all({"ascii": b"a\tb\n%H\xe9\r\n", "wide": "\ufeffé\n".encode("utf-16-le") + b"x\0" * 5000, "empty": b""})
    assert board.script("type ascii empty wide").lines == ["a.b", "%H.", "", "", "é", "x" * 5000]
    assert board.script("type -a wide").lines[0] == "...."
    board.script("type wide >> wide")
    assert board.path("wide").stat().st_size < 25_000


def test_on_the_independent_firmware(qemu):
    qemu.write_all({"a.txt": "A", "b.txt": "B", "d/sub/deep": "deep"})
    run = qemu.script("""
        mkdir e
        cp -r d e
        cp a.txt b.txt
        cp a.txt a.txt.
        setsize 1 b.txt.
        echo old >a log
        echo new >a log.
        mv a.txt e\\c.txt
        mv b.txt b.txt
        echo %lasterror%
        rm -q d
        type e\\c.txt
        ls -r deep
        attrib +r b.txt
        echo %lasterror%
    """)
    assert "A" in run.lines and "Directory of: FS0:\\e\\d\\sub\\deep" in run.lines
    # A file moves onto its very name with no rename.
    onto_itself = run.lines.index("Moving FS0:\\b.txt -> FS0:\\b.txt")
    assert run.lines[onto_itself + 1:onto_itself + 3] == ["- [ok]", "0x0"]
    # Its FAT takes an attribute and keeps nothing of it.
    assert run.lines[-2:] == ["attrib: File access error - 'b.txt'", "0xF"]
    assert (qemu.read("b.txt"), qemu.read("e/c.txt"), qemu.read("e/d/sub/deep")) == (b"A", b"A", b"deep")
    assert qemu.read("log") == b"new\r\n"
    assert not qemu.path("a.txt").exists() and not qemu.path("d").exists()
    # Its FAT renames nothing, so each replacement copied over the old file: and left nothing beside it.
    assert not [name for name in qemu.listing() if "~" in name]


def test_the_independent_firmwares_full_volume_keeps_the_old_file(qemu):
    """Its FAT gives its size for its room, renames nothing, and a replacement that runs short of room finds out only
    as it writes: the old file is whole after each failure, and a new name holds nothing."""
    mib = 1024 * 1024
    qemu.sectors = 8 * mib // 512
    old = "the old text, which must survive a volume that is full\r\n"
    qemu.write_all({"src.bin": bytes(range(256)) * (2 * mib // 256), "old.txt": old, "filler": bytes(3 * mib)})
    run = qemu.script("""
        cp -q src.bin old.txt
        echo %lasterror%
        mv src.bin new.bin
        echo %lasterror%
        cp -q src.bin new.bin
        echo %lasterror%
        type old.txt
    """)
    assert run.lines.count("0x0") == 0 and old.strip() in run.lines
    assert "cp: writing 'FS0:\\old.txt': IO Error" in run.lines
    assert {name for name in qemu.listing() if "/" not in name and "." in name} >= {"src.bin", "old.txt"}
    assert not [name for name in qemu.listing() if "~" in name or name.startswith("new")]
    assert qemu.read("old.txt") == old.encode() and len(qemu.read("src.bin")) == 2 * mib


def test_the_independent_firmware_takes_no_users_file_for_a_side_file(qemu):
    longest = "l" * 255
    qemu.write_all({"X": "old X\r\n", "X~old": "mine\r\n", "X~new": "also mine\r\n", "src.txt": "new\r\n"})
    screen = qemu.terminal()
    screen.command("fs0:")
    screen.send("mv X~old X\r")
    screen.wait_for("Overwrite?", busy=True)
    screen.send("y")
    screen.wait_for(":\\>", busy=True)
    for line in (f"cp src.txt {longest}", f"cp -q src.txt {longest}", "cp X~new Z", "type X~new >a X",
                 "ls -b > o.txt"):
        screen.command(line)
    screen.press("exit\r")
    screen.wait_for_exit()
    assert qemu.read("X") == b"also mine\r\n\r\n" and qemu.read("X~new") == b"also mine\r\n"
    assert qemu.read(longest) == b"new\r\n" and qemu.read("Z") == b"also mine\r\n" and not qemu.path("X~old").exists()
    listed = [line.split()[-1] for line in qemu.read_text("o.txt").splitlines() if line.endswith(("X", "~new", "txt"))]
    assert sorted(listed) == ["X", "X~new", "src.txt"]
    assert not [name for name in qemu.listing() if name.startswith("~")]


def kill_while_copying_over(qemu, target, new):
    """Switches the machine off while `cp -q` writes `new` over the old `target` in place, past the journal's
    commitment: a FAT that can't rename has the old contents aside and the new ones whole beside it then."""
    (journal, _, _), _ = side_files_of(target)

    def writes_over(_):
        committed = b"ORVXDONE" in (qemu.peek(journal) or b"")
        return committed and 0 < len(qemu.peek(target) or b"") < len(new)

    # The firmware's FAT is no journal of ours: a switch-off while it writes its table may leave no file readable.
    for _ in range(3):
        qemu.write_all({"S.TXT": new, target: b"the old text\r\n"})
        screen = qemu.terminal()
        screen.command("fs0:")
        screen.send(f"cp -q S.TXT {target}\r")
        screen.wait_for(writes_over, busy=True)
        try:
            screen.switch_off()
            break
        except TornDisk:
            continue
    else:
        pytest.fail("every switch-off tore the firmware's FAT")
    assert journal in qemu.listing() and len(qemu.read(target)) < len(new)


def test_the_independent_firmware_leads_a_short_name_to_its_journal(qemu):
    new = bytes(range(256)) * (6 * 1024 * 1024 // 256)
    kill_while_copying_over(qemu, "LongName.txt", new)
    run = qemu.script("""
        comp LONGNA~1.TXT S.TXT
        echo %lasterror%
        eficompress LONGNA~1.TXT C.BIN
        echo %lasterror%
        eficompress S.TXT D.BIN
    """)
    assert run.lines.count("0x0") == 2
    assert qemu.read("LongName.txt") == new and qemu.read("C.BIN") == qemu.read("D.BIN")
    assert not [name for name in qemu.listing() if name.startswith("~")]


def test_the_independent_firmware_reads_the_whole_contents_off_a_read_only_disk(qemu):
    new = b"".join(b"line %06d of the new text\r\n" % number for number in range(6 * 1024 * 1024 // 28))
    kill_while_copying_over(qemu, "X.TXT", new)
    qemu.read_only = True
    run = qemu.script("ls\ntype X.TXT > NUL\necho %lasterror%\ncomp X.TXT S.TXT")
    listed = {line.split()[-1]: line.split()[-2] for line in run.lines if re.match(r"\d\d/\d\d/\d{4} ", line)}
    assert listed["X.TXT"] == f"{len(new):,}" and not [name for name in listed if name.startswith("~")]
    # type reads what comp compares: the whole new contents.
    assert run.lines[-2:] == ["Compare X.TXT to S.TXT.", "[no differences encountered]"] and "0x0" in run.lines


@pytest.mark.parametrize("line", ["type X.TXT", "echo hi > X.TXT", "cp -q S.TXT X.TXT"])
def test_the_independent_firmware_leaves_a_users_empty_file_at_a_journals_name(qemu, line):
    (journal, _, _), _ = side_files_of("X.TXT")
    qemu.write_all({journal: b"", "X.TXT": "old\r\n", "S.TXT": "new\r\n"})
    qemu.script(line)
    assert qemu.read(journal) == b""


def test_the_independent_firmware_sees_to_every_slot_and_lets_a_nested_shell_log(qemu):
    """The copy of `cp -q S X > X` stopped while it wrote over X, beside the redirection's journal; and a nested shell
    whose readers look at the directory of the outer shell's running redirection."""
    (journal, fresh, _), text = side_files_of("dst.txt")
    (second, second_fresh, second_aside), second_text = side_files_of("dst.txt", slot=1, committed=0x20)
    qemu.write_all({"dst.txt": "ha", journal: text, fresh: "", second: second_text, second_fresh: "new\r\n",
                    second_aside: "old\r\n", "other.txt": "other\r\n",
                    "inner.nsh": "@echo -off\r\necho from the inner shell\r\nls > NUL\r\ntype log.txt > NUL\r\n"
                                 "type other.txt > NUL\r\ncp -q other.txt z.txt\r\n"})
    qemu.add_image("Shell")
    run = qemu.script("type dst.txt\nShell.efi -nostartup -_exit FS0:\\inner.nsh > log.txt\necho %lasterror%")
    assert [line for line in run.lines if line] == ["new", "0x0"]
    assert qemu.read("dst.txt") == b"new\r\n" and "from the inner shell" in qemu.read_text("log.txt")
    assert not [name for name in qemu.listing() if name.startswith("~")]
