"""A copy, a move or a redirection that stops half-way, at a machine that loses its power or on a volume that is full,
leaves the old or the new contents whole under the target's name or a side file's; the next open of the name finishes
or undoes it and leaves nothing else behind. No file of the user's is ever taken for a side file."""
import codecs
import re

import pytest
from support import Key, side_files_of, sweep

KILLED = -9
# A killed board has nothing to report; this pattern only lets its status pass.
NOTHING = r"\A\Z"
SAVE, QUIT = Key.F2 + "\r", Key.F3
SIDE_FILE = re.compile(r"(.*/)?~[0-9A-F]{16}\.~[jno][0-9]?")


def files_of(volume):
    return {name: volume.read(name) for name in volume.listing()
            if not name.endswith(("/", ".efi")) and name != "run.nsh"}


def lay_out(volume, files):
    for name in files_of(volume):
        volume.path(name).unlink()
    volume.write_all(files)


def as_text(contents):
    """As `type` shows an ASCII or UCS-2 file, with the line break that it ends with."""
    text = contents.decode("utf-16" if contents.startswith(codecs.BOM_UTF16_LE) else "latin-1")
    return text.replace("\r\n", "\n") + "\n"


def read_back(board, target, versions, volume=None, drive="FS0:"):
    """What a user does next: `type` shows one version whole, and an edit saved keeps it."""
    volume = volume or board
    shown = board.script(f"{drive}\ntype {target}").text
    assert shown in [as_text(version) for version in versions]
    loaded = volume.read(target)
    board.type(f"{drive}\nedit {target}\n{SAVE}{QUIT}")
    assert volume.read(target) == loaded


def sweep_kills(board, files, line, target, also=(), volume=None, drive="FS0:", keys=""):
    """Kills the board at each change that `line` makes to the volume, in turn, until it makes no more. After a kill
    the target holds its old contents, its new ones, or one of `also`. `line` runs in `drive`, which is `volume`, and
    is answered with `keys`."""
    volume = volume or board
    line = f"{drive}\n{line}"
    files = {name: contents.encode() for name, contents in files.items()}
    lay_out(volume, files)
    board.script(line, keys=keys)
    done = files_of(volume)
    assert done[target] != files[target]
    for nth in range(1, 100_000):
        lay_out(volume, files)
        run = board.script(line, options=["--kill-file", str(nth)], status=None, tolerate=NOTHING, keys=keys)
        if run.status != KILLED:
            assert run.status == 0 and files_of(volume) == done
            return nth
        left = files_of(volume)
        versions = (files[target], done[target], *(files[name] for name in also))
        assert any((name == target or SIDE_FILE.fullmatch(name)) and contents in versions
                   for name, contents in left.items()), f"killed at change {nth}: {sorted(left)}"
        assert {name: contents for name, contents in left.items() if name != target and not SIDE_FILE.fullmatch(name)
                } == {name: contents for name, contents in files.items() if name != target}
        read_back(board, target, versions, volume, drive)
        assert not any(SIDE_FILE.fullmatch(name) for name in files_of(volume)), f"left at change {nth}"
        lay_out(volume, files)
        board.script(line, options=["--kill-file", str(nth)], status=None, tolerate=NOTHING, keys=keys)
        board.script(line, keys=keys)
        assert files_of(volume) == done, f"run again after a kill at change {nth}"
    pytest.fail("the line never ended")


def lines_of(count):
    return "".join(f"line {number:05} of the new text\r\n" for number in range(count))


# The line, and the files whose contents the target may also hold after a kill.
KILLED_LINES = {
    "cp src.txt dst.txt": (),
    "type src.txt > dst.txt": (),
    "type src.txt >a dst.txt": (),
    # Two replacements of one name at once: the copy's, inside the redirection's.
    "cp -q src.txt dst.txt > dst.txt": ("src.txt",),
    # A nested shell whose readers look at the directory of the outer shell's running replacement.
    "Shell.efi -nostartup -_exit FS0:\\inner.nsh > dst.txt": (),
    # A move onto the name that the redirection holds, answered yes: the move is refused, and the source stays whole.
    "mv src.txt dst.txt > dst.txt": (),
}
# What the lines that ask are answered.
ANSWERS = {"mv src.txt dst.txt > dst.txt": "y"}
INNER = "@echo -off\r\nls > NUL\r\ntype dst.txt > NUL\r\ntype src.txt\r\n"


@pytest.mark.parametrize("line", KILLED_LINES)
# A volume of a given size makes room for each write first, so a stop may leave a file of the write's size, zeroed.
@pytest.mark.parametrize("sized", [False, True])
def test_a_kill_at_any_change_loses_neither_file(board, line, sized):
    size = 2000 if sweep.LONG else 120
    files = {"src.txt": lines_of(size), "dst.txt": "the old text\r\n", "inner.nsh": INNER}
    board.add_image("Shell")
    volume, drive = (board.add_volume(size=1024 * 1024), "FS1:") if sized else (board, "FS0:")
    changes = sweep_kills(board, files, line.replace("FS0:", drive), "dst.txt", KILLED_LINES[line], volume, drive,
                          ANSWERS.get(line, ""))
    assert changes > 4


def test_every_stopped_replacement_of_a_name_is_seen_to(board):
    """The copy of `cp -q S X > X` stopped between its renames in the second slot, beside the redirection's journal in
    the first: the copy's new contents are what the file becomes, and nothing is left."""
    (journal, fresh, _), text = side_files_of("dst.txt")
    (second, second_fresh, second_aside), second_text = side_files_of("dst.txt", slot=1)
    board.write_all({journal: text, fresh: "", second: second_text, second_fresh: "new\r\n",
                     second_aside: "old\r\n"})
    assert [line for line in board.script("type dst.txt").lines if line] == ["new"]
    assert files_of(board) == {"dst.txt": b"new\r\n"}


@pytest.mark.parametrize("inner", ["ls > NUL", "type dst.txt > NUL", "type other.txt > NUL", "cp -q other.txt z.txt"])
def test_a_nested_shell_leaves_the_outer_replacement_alone(board, inner):
    board.add_image("Shell")
    board.write_all({"dst.txt": "old\r\n", "other.txt": "other\r\n",
                     "inner.nsh": f"@echo -off\r\necho from the inner shell\r\n{inner}\r\n"})
    run = board.script("Shell.efi -nostartup -_exit FS0:\\inner.nsh > dst.txt\necho %lasterror%")
    assert run.lines == ["0x0"]
    assert "from the inner shell" in board.read_text("dst.txt")
    assert not any(SIDE_FILE.fullmatch(name) for name in files_of(board))


# A replacement of é.txt stopped between its renames; each reaches it as É.txt.
OTHER_CASE = {
    "type É.txt": ["new"],
    "echo more >>a É.txt": [],
    "eficompress É.txt c.bin\nefidecompress c.bin d.txt\ntype d.txt": ["new"],
}


@pytest.mark.parametrize("line", OTHER_CASE)
def test_a_name_reached_in_another_case_finds_its_journal(board, line):
    (journal, fresh, aside), text = side_files_of("é.txt")
    board.write_all({journal: text, fresh: "new\r\n", aside: "old\r\n"})
    assert [shown for shown in board.script(line).lines if shown] == OTHER_CASE[line]
    assert board.read("é.txt").startswith(b"new\r\n")
    assert not any(SIDE_FILE.fullmatch(name) for name in files_of(board))


@pytest.mark.parametrize("editor", ["edit", "hexedit"])
def test_an_editor_in_another_case_saves_what_it_loaded(board, editor):
    (journal, fresh, aside), text = side_files_of("é.txt")
    board.write_all({journal: text, fresh: "new\r\n", aside: "old\r\n"})
    board.type(f"FS0:\n{editor} É.txt\n{SAVE}{QUIT}")
    assert files_of(board) == {"é.txt": b"new\r\n"}


def test_a_move_of_the_folder_under_a_redirection_leaves_nothing(board):
    board.write_all({"D/keep": "kept\r\n"})
    run = board.script("mv D E > D\\f\necho %lasterror%")
    assert run.lines[-1] != "0x0"
    assert files_of(board) == {"E/keep": b"kept\r\n"}
    assert "~" not in board.script("ls E").text


# A writer of the name that its own line's redirection holds is refused, so that the redirection's commit takes the
# place of nothing that it did not find: the line's output is the file, and what the writer would have moved is whole.
# Each line, the files that it finds besides S.txt and X.txt, and what the writer says in the output.
HELD_NAMES = {
    "mv S.txt Y.txt > Y.txt": ({}, "Access Denied"),
    "mv S.txt X.txt > X.txt": ({}, "Access Denied"),
    "mv S.txt D > D\\S.txt": ({"D/": ""}, "Access Denied"),
    "mkdir Z > Z": ({}, "Directory 'Z' unable to create."),
    "mv D Z > Z": ({"D/": ""}, "Access Denied"),
    "mv E Z > Z": ({"E/f.txt": "f\r\n"}, "Access Denied"),
    "mv fs1:\\S1.txt Y.txt > Y.txt": ({}, "failed to open with create."),
    "step.nsh > Y.txt": ({"step.nsh": "mv S.txt Y.txt\r\n"}, "Access Denied"),
    "append.nsh > X.txt": ({"append.nsh": "echo appended >>a X.txt\r\n"}, "Unable to redirect file."),
}


def lay_out_held(volume, line, folder=""):
    files = {f"{folder}{name}": text for name, text in {"S.txt": "the source\r\n", "X.txt": "the old text\r\n",
                                                           **HELD_NAMES[line][0]}.items()}
    volume.write_all(files)
    return files


def check_held(volume, line, files, before, folder=""):
    target = folder + line.split(" > ")[1].replace("\\", "/")
    assert HELD_NAMES[line][1] in volume.read_text(target), line
    assert volume.listing(folder) == sorted({*before, target.removeprefix(folder)}), line
    assert all(volume.read_text(name) == text.replace("\r\n", "\n") for name, text in files.items()
               if name != target and not name.endswith("/")), line


@pytest.mark.parametrize("line", HELD_NAMES)
def test_a_writer_of_a_name_that_a_redirection_holds_is_refused(board, line):
    files = lay_out_held(board, line)
    board.add_volume().write("S1.txt", "the other source\r\n")
    before = [*board.listing(), "run.nsh"]
    board.script(line, keys="y")
    check_held(board, line, files, before)


def test_the_independent_firmware_refuses_a_writer_of_a_name_that_a_redirection_holds(qemu):
    """Each line in a folder of its own. Its FAT renames nothing, so each writer would copy and then delete; the lines
    that ask a question or need a second volume are left to the board."""
    lines = [line for line in HELD_NAMES if "fs1:" not in line and line != "mv S.txt X.txt > X.txt"]
    laid_out = [(lay_out_held(qemu, line, f"c{number}/"), qemu.listing(f"c{number}")) for number, line in
                enumerate(lines)]
    qemu.script("\n".join(f"cd c{number}\n{line}\ncd .." for number, line in enumerate(lines)))
    for number, (line, (files, before)) in enumerate(zip(lines, laid_out)):
        check_held(qemu, line, files, before, f"c{number}/")


def test_a_target_made_read_only_during_its_redirection_keeps_its_old_contents(board):
    """attrib itself succeeds; the commit then finds a file that may not be written over, and leaves it as it is."""
    board.write_all({"a.txt": "a\r\n", "list.txt": "the old list\r\n"})
    run = board.script("""
        attrib +r *.txt > list.txt
        echo %lasterror%
        attrib list.txt
        attrib -r list.txt
        type list.txt
    """)
    assert run.lines[:4] == ["Script Error Status: Access Denied (line number 3)", "0xF", "Attrib:  A  R list.txt",
                             "the old list"]
    assert files_of(board) == {"a.txt": b"a\r\n", "list.txt": b"the old list\r\n"}


def test_an_attribute_change_never_goes_to_a_whole_copy(board):
    """A committed copy that could not be finished, over a target that the host has made read-only: a reader is given
    the whole new contents, but an attribute change would go to them, not to the named file, and is refused."""
    (journal, fresh, aside), text = side_files_of("X.txt", committed=0x20)
    board.write_all({"X.txt": "ha", journal: text, fresh: "the new text\r\n", aside: "old\r\n"})
    board.path("X.txt").chmod(0o444)
    run = board.script("attrib +h X.txt\necho %lasterror%\ntype X.txt")
    assert run.lines[:3] == ["attrib: File access error - 'X.txt'", "0xF", "the new text"]
    board.path("X.txt").chmod(0o644)
    assert board.script("attrib X.txt").lines == ["Attrib:  A    X.txt"]


@pytest.mark.parametrize(("line", "deletes_a_tree"),
                         [("rm -q D\\f.txt", False), ("rm -q D\\*", False), ("rm -q D", True),
                          ("mv D\\f.txt g.txt", False)])
def test_a_file_removed_during_a_failing_repair_is_gone_for_good_or_stays(board, line, deletes_a_tree):
    """D\\f.txt stopped between its renames, and one change of the volume fails in turn, the repair's or the removal's,
    or the old file can't be deleted for as long as the line runs. Where the removal succeeds the next look brings no
    file back; where it fails, the file stays, whole, or, in a tree whose deletion stopped after it, is gone for good."""
    (journal, fresh, aside), text = side_files_of("f.txt")
    outcomes = set()
    for failure in [*(f"change {nth}" for nth in range(1, 9)), "the old file"]:
        lay_out(board, {f"D/{journal}": text, f"D/{fresh}": b"new\r\n", f"D/{aside}": b"old\r\n"})
        persists = failure == "the old file"
        if persists:
            board.path(f"D/{aside}").chmod(0o444)
        options = [] if persists else ["--fail-file", failure.removeprefix("change ")]
        status = board.script(f"{line}\necho %lasterror%", options=options).lines[-1]
        if persists:
            board.path(f"D/{aside}").chmod(0o644)
        shown = board.script("type D\\f.txt").lines
        outcomes.add(status)
        if status == "0x0":
            assert "D/f.txt" not in files_of(board), f"brought back after a failure at {failure}"
        elif deletes_a_tree and not files_of(board):
            assert shown[0].startswith("type: "), f"failure at {failure}"
        else:
            assert shown[0] == "new" and files_of(board) == {"D/f.txt": b"new\r\n"}, f"failure at {failure}"
    assert "0x0" in outcomes


@pytest.mark.parametrize("line", ["type dst.txt", "echo hi > dst.txt", "cp -q src.txt dst.txt"])
@pytest.mark.parametrize("mine", [b"", b"ORVXRE"])
def test_a_users_file_at_a_journals_name_stays(board, line, mine):
    (journal, _, _), _ = side_files_of("dst.txt")
    board.write_all({journal: mine, "dst.txt": "old\r\n", "src.txt": "new\r\n"})
    board.script(line)
    assert files_of(board)[journal] == mine
    assert len(files_of(board)) == 3


def test_a_users_directory_at_a_journals_name_stays(board):
    """Even with the attributes that a journal is made with, and empty, as a journal that a stop left unwritten is."""
    (journal, _, _), _ = side_files_of("dst.txt")
    board.write_all({"dst.txt": "old\r\n"})
    board.path(journal).mkdir()
    board.script(f"attrib +h +s {journal}\ntype dst.txt\necho hi > dst.txt")
    assert board.path(journal).is_dir() and board.read_text("dst.txt") == "hi\n"


def test_strangers_at_every_salt_of_a_slot_pass_it_on(board):
    (_, fresh, aside), _ = side_files_of("dst.txt")
    strangers = {name: f"stranger {name}\r\n" for name in [fresh, *(f"{fresh}{digit}" for digit in range(10))]}
    board.write_all({**strangers, aside: "another\r\n", "dst.txt": "mine\r\n", "old.txt": "old\r\n"})
    board.script("type old.txt >a dst.txt")
    assert files_of(board) == {**{name: text.encode() for name, text in strangers.items()}, aside: b"another\r\n",
                               "dst.txt": b"old\r\n\r\n", "old.txt": b"old\r\n"}


def test_a_full_volume_keeps_the_old_file(board):
    volume = board.add_volume(size=64 * 1024)
    files = {"big.txt": lines_of(1200), "out.txt": "the old text\r\n"}
    volume.write_all(files)
    for line in ("type big.txt > out.txt", "type big.txt >>a out.txt", "cp big.txt out.txt"):
        run = board.script(f"FS1:\n{line}\necho %lasterror%")
        assert run.lines[-1] == "0xB", line
        assert files_of(volume) == {name: contents.encode() for name, contents in files.items()}
    assert "Command Error Status: Volume Full" in board.type("FS1:\ntype big.txt > out.txt\n").lines
    for line in ("type big.txt > new.txt", "type big.txt >>a new.txt"):
        assert board.script(f"FS1:\n{line}\necho %lasterror%").lines[-1] == "0xB"
        assert files_of(volume).keys() == files.keys()


def test_output_replaces_a_file_with_its_attributes(board):
    board.write_all({"a.txt": "hello\r\n", "b.txt": "old\r\n"})
    run = board.script("""
        attrib +h +s b.txt
        echo new > b.txt
        attrib b.txt
        type a.txt > a.txt
    """)
    assert run.lines == ["Attrib:  ASH  b.txt"]
    assert board.read_text("b.txt") == "new\n"
    assert board.read_text("a.txt") == "hello\n\n"  # type ends each file with a line break
    assert files_of(board).keys() == {"a.txt", "b.txt"}


def test_an_attribute_change_made_during_its_own_redirection_stays(board):
    board.write_all({"b.txt": "old\r\n"})
    run = board.script("""
        attrib +h b.txt > b.txt
        attrib b.txt
        attrib -h b.txt > b.txt
        attrib b.txt
    """)
    assert run.lines == ["Attrib:  A H  b.txt", "Attrib:  A    b.txt"]
    assert board.read_text("b.txt") == ""


def test_a_users_files_of_any_name_are_left_alone(board):
    mine = {"X": "old X\r\n", "X~old": "mine\r\n", "X~new": "also mine\r\n", "Y~old": "my Y\r\n"}
    board.write_all(mine)
    run = board.script("""
        cp X~new Z
        mv X~old X
        echo %lasterror%
        type X~new >a X
        mv Y~old Y
        echo %lasterror%
        cp -q Z Y
    """, keys="y")
    assert run.lines.count("0x0") == 2
    assert files_of(board) == {"X": b"also mine\r\n\r\n", "X~new": b"also mine\r\n", "Y": b"also mine\r\n",
                               "Z": b"also mine\r\n"}


def test_a_listing_names_only_what_is_there(board):
    board.write_all({"a.txt": "a", "old.txt": "old"})
    board.script("""
        ls -b > o.txt
        ls -sfo > old.txt
    """)
    plain = [line.split()[-1] for line in board.read_text("o.txt").splitlines() if re.match(r"\d\d/\d\d/\d{4} ", line)]
    assert plain == ["a.txt", "old.txt", "run.nsh"]
    standard = re.findall(r'^FileInfo,"FS0:\\([^"]+)"', board.read_text("old.txt"), re.MULTILINE)
    assert standard == ["a.txt", "o.txt", "old.txt", "run.nsh"]


def test_the_longest_names_are_written_moved_and_replaced(board):
    longest, other = "l" * 255, "m" * 255
    board.write_all({"src.txt": "new\r\n"})
    run = board.script(f"""
        cp src.txt {longest}
        echo one > {other}
        cp -q src.txt {other}
        echo %lasterror%
        mv {longest} {other}
        echo %lasterror%
    """, keys="y")
    assert run.lines.count("0x0") == 2
    assert files_of(board) == {"src.txt": b"new\r\n", other: b"new\r\n"}


# Each of these finds the file that a stop between the renames left, whole.
READERS = {
    "type dst.txt": (["new"], {"dst.txt": b"new\r\n"}),
    "cp dst.txt c.txt": (None, {"dst.txt": b"new\r\n", "c.txt": b"new\r\n"}),
    "mv dst.txt m.txt": (None, {"m.txt": b"new\r\n"}),
    "rm -q dst.txt": ([], {}),
    "touch dst.txt": ([], {"dst.txt": b"new\r\n"}),
    "echo more >>a dst.txt": ([], {"dst.txt": b"new\r\nmore\r\n"}),
    "ls -b dst.txt": (None, {"dst.txt": b"new\r\n"}),
    # A listing of the whole directory, and a pattern, find it too.
    "for %a in *.txt\n  echo %a\nendfor": (["FS0:\\dst.txt"], {"dst.txt": b"new\r\n"}),
}


@pytest.mark.parametrize("line", READERS)
def test_no_reader_sees_a_replacement_half_done(board, line):
    (journal, fresh, aside), text = side_files_of("dst.txt")
    board.write_all({journal: text, fresh: "new\r\n", aside: "old\r\n"})
    output, files = READERS[line]
    run = board.script(line)
    if output is not None:
        assert [line for line in run.lines if line] == output
    assert files_of(board) == files


def test_a_replacement_running_elsewhere_hides_no_stopped_one(board):
    (journal, fresh, aside), text = side_files_of("dst.txt")
    board.write_all({f"d/{journal}": text, f"d/{fresh}": "new\r\n", f"d/{aside}": "old\r\n"})
    board.script("type d\\dst.txt >a dst.txt")
    assert files_of(board) == {"d/dst.txt": b"new\r\n", "dst.txt": b"new\r\n\r\n"}


def test_a_script_that_was_being_replaced_runs_whole(board):
    (journal, fresh, aside), text = side_files_of("job.nsh")
    board.write_all({journal: text, fresh: "echo the new job\r\n", aside: "echo the old job\r\n"})
    assert board.script("job.nsh").lines == ["the new job"]
    assert files_of(board) == {"job.nsh": b"echo the new job\r\n"}


# What a kill during a copy over D\f.txt leaves on a volume that can't rename: the journal committed, the new contents
# whole beside the target, the old ones aside, and the target torn.
NEW = b"".join(b"line %05d of the new text.\r\n" % number for number in range(2000))
TORN = NEW[:5000]

# Each reads the whole new contents, and writes what it read to the folder {E}.
UNREPAIRABLE_READERS = {
    "cp D\\f.txt {E}\\g.txt": {"g.txt": NEW},
    "cp D\\* {E}": {"f.txt": NEW},
    "cp -r D {E}": {"D/f.txt": NEW},
    "type D\\f.txt >a {E}\\t.txt": {"t.txt": NEW + b"\r\n"},
    "eficompress D\\f.txt {E}\\c.bin\nefidecompress {E}\\c.bin {E}\\d.txt": {"d.txt": NEW},
}


def stop_a_copy_over(volume):
    (journal, fresh, aside), text = side_files_of("f.txt", committed=0x20)
    stopped = {"D/f.txt": TORN, f"D/{journal}": text, f"D/{fresh}": NEW, f"D/{aside}": b"the old text\r\n"}
    volume.write_all(stopped)
    return stopped


def read_what_cant_be_repaired(machine, line, destination, stopped):
    run = machine.script(f"{line.format(E=destination)}\necho %lasterror%")
    assert run.lines[-1] == "0x0"
    assert {name: files_of(machine)[name] for name in stopped} == stopped


@pytest.mark.parametrize("line", UNREPAIRABLE_READERS)
def test_a_reader_of_a_file_that_cant_be_repaired_reads_it_whole(board, line):
    """The target is read-only on the host, so that no repair can be written."""
    stopped = stop_a_copy_over(board)
    board.write_all({"E/": None})
    board.path("D/f.txt").chmod(0o444)
    read_what_cant_be_repaired(board, line, "E", stopped)
    written = {name[len("E/"):]: contents for name, contents in files_of(board).items() if name.startswith("E/")}
    assert {name: written.get(name) for name in UNREPAIRABLE_READERS[line]} == UNREPAIRABLE_READERS[line]


@pytest.mark.parametrize("line", [line for line in UNREPAIRABLE_READERS if line.startswith("cp")])
def test_the_independent_firmware_copies_a_file_that_cant_be_repaired_whole(qemu, line):
    """Off a read-only disk, to a second one."""
    stopped = stop_a_copy_over(qemu)
    qemu.read_only = True
    second = qemu.add_volume()
    read_what_cant_be_repaired(qemu, line, "FS1:", stopped)
    assert files_of(second) == UNREPAIRABLE_READERS[line]


def test_comp_of_a_file_that_cant_be_repaired_compares_it_whole(board):
    stopped = stop_a_copy_over(board)
    board.write_all({"new.txt": NEW})
    board.path("D/f.txt").chmod(0o444)
    run = board.script("comp D\\f.txt new.txt\necho %lasterror%")
    assert run.lines[-2:] == ["[no differences encountered]", "0x0"]
    assert {name: files_of(board)[name] for name in stopped} == stopped


# Targets that a planted journal in D may name, none of them one plain name of D.
PLANTED_TARGETS = ["../victim.txt", "../VICTIM.TXT", "../sub/x.txt", "..\\victim.txt", "sub\\x.txt", ".", ".."]


@pytest.mark.parametrize("target", PLANTED_TARGETS)
def test_a_journal_that_names_no_file_of_its_folder_is_a_strangers(machine, target):
    """Committed, beside new contents, so that a repair would copy them over whatever the journal named."""
    (journal, fresh, aside), text = side_files_of(target, committed=0x20)
    planted = {f"D/{journal}": text, f"D/{fresh}": b"planted\r\n", f"D/{aside}": b"planted\r\n"}
    mine = {"victim.txt": b"mine\r\n", "sub/x.txt": b"mine\r\n", "D/f.txt": b"f\r\n"}
    machine.write_all({**mine, **planted})

    def users_files():
        return {name: contents for name, contents in files_of(machine).items() if not name.startswith("EFI/")}

    listed = {line.split()[-1] for line in machine.script("ls D").lines if re.match(r"\d\d/\d\d/\d{4} ", line)}
    assert listed - {".", ".."} == {"f.txt", journal, fresh, aside}
    assert users_files() == {**mine, **planted}
    assert machine.script("rm -q D\necho %lasterror%").lines == ["0x0"]
    assert users_files() == {"victim.txt": b"mine\r\n", "sub/x.txt": b"mine\r\n"}


def stop_a_copy_of_an_application(machine):
    """As stop_a_copy_over leaves D\\f.txt, for FS0:\\tool.efi, a copy of the shell."""
    machine.add_image("Shell")
    image = machine.read("Shell.efi")
    (journal, fresh, aside), text = side_files_of("tool.efi", committed=0x20)
    machine.write_all({"tool.efi": image[:5000], journal: text, fresh: image, aside: b"the old tool",
                       "hi.nsh": "@echo -off\r\necho hi from the whole tool\r\n"})


def test_an_application_that_cant_be_repaired_runs_whole(board):
    stop_a_copy_of_an_application(board)
    board.path("tool.efi").chmod(0o444)
    run = board.script("tool.efi -nostartup -noversion -nomap -_exit FS0:\\hi.nsh\necho %lasterror%")
    assert run.lines == ["hi from the whole tool", "0x0"]


def test_the_independent_firmware_runs_an_application_that_cant_be_repaired_whole(qemu):
    stop_a_copy_of_an_application(qemu)
    qemu.read_only = True
    run = qemu.script("tool.efi -nostartup -noversion -nomap -_exit FS0:\\hi.nsh\necho %lasterror%")
    # The firmware's FAT says that it can't write to the disk, whatever tries to.
    shown = [line for line in run.lines if line and line != "Error: flush fat buffer"]
    assert shown == ["hi from the whole tool", "0x0"]
