"""edit and hexedit, on a terminal's screen."""
import random
import struct

import pytest

from support import Key, ctrl

NORMAL, REVERSE = ("lightgray", "black"), ("black", "lightgray")
SAVE, QUIT = Key.F2 + "\r", Key.F3
LENGTH_WARNING = "Disk/Mem Buffer Length should not be changed"


def start(board, *lines, **setup):
    """The screen of the editor that the last line starts."""
    screen = board.terminal(**setup)
    for line in ("FS0:", *lines[:-1]):
        screen.command(line)
    screen.press(lines[-1], "\r")
    screen.wait_for("Help: Ctrl-E")
    return screen


def status(screen):
    """The bottom row without the hint at its end, and with single blanks."""
    return " ".join(screen.lines[-1].split("|")[0].split())


def check_status(screen, steps):
    for keys, expected in steps:
        screen.press(keys)
        assert status(screen) == expected, repr(keys)


def leave(screen, *keys):
    screen.press(*keys or [QUIT])
    screen.wait_for_prompt()


def reversed_columns(screen, row):
    return [column for column in range(screen.screen.columns) if screen.colors((column, row)) == REVERSE]


def add_mouse(board, *events):
    """An event is a move in columns and rows, which may be fractions, and whether the button is down."""
    board.add_driver("ScriptedPointer")
    board.variables["PointerScript"] = b"".join(
        struct.pack("<iii?3x", round(x * 10), round(y * 10), 0, bool(down)) for x, y, down in events)


@pytest.mark.both_boards
def test_edit_opens_changes_and_saves(board):
    board.write("dir/a.txt", "one\r\ntwo\r\nthree")
    screen = start(board, r"edit dir\a.txt")
    assert screen.lines[:5] == ["UEFI EDIT a.txt" + " " * 23 + "ASCII", "one", "two", "three", ""]
    assert screen.lines[24] == " 1,1       3 Lines Read".ljust(59) + "|INS|   Help: Ctrl-E"
    assert [screen.colors(text) for text in ("UEFI", "one", "Lines")] == [REVERSE, NORMAL, REVERSE]

    screen.press(Key.DOWN, Key.END, "!\rfour", Key.INSERT, Key.HOME, "FI", Key.UP, Key.HOME, ctrl("k"), Key.UP, Key.F7, ctrl("u"))
    assert screen.lines[1:6] == ["two!", "two!", "one", "FIur", "three"]
    assert screen.lines[0].endswith("ASCII" + " " * 16 + "Modified") and "|OVR|" in screen
    check_status(screen, [(ctrl("s"), "File to Save: [dir\\a.txt]"), ("\r", "1,1 5 Lines Wrote"), (Key.RIGHT, "1,2")])
    assert "Modified" not in screen
    leave(screen)
    assert board.read("dir/a.txt") == b"two!\r\ntwo!\r\none\r\nFIur\r\nthree" and board.listing("dir") == ["a.txt"]
    assert screen.text.strip() == "FS0:\\>" and screen.colors((40, 10))[1] == "black"


@pytest.mark.parametrize("editor", ["edit", "hexedit"])
def test_a_file_saved_unchanged_is_the_same(board, editor):
    noise = random.Random(1).randbytes(5000)
    contents = [b"", b"\xff", b"\xff\xfe", b"a\n", b"a\r\nb\n\rc\rd\n\ne\r\r", b"a\0b\n\0", noise, b"\xff\xfe" + noise,
                "\ufeff\ufeffé€\n\r\n".encode("utf-16-le"), b"x" * 0x280000 + b"\ny", b"\n" * 1_100_000]
    for number, content in enumerate(contents):
        board.write(f"{number}", content)
    board.type("FS0:\n" + "".join(f"{editor} {n}\n{Key.F2}{n}.new\n{QUIT}" for n in range(len(contents))))
    assert [number for number, content in enumerate(contents) if board.read(f"{number}.new") != content] == []


def test_edit_agrees_with_a_model(board):
    lines = [["ab\0cd", "\n"], ["f", "\r\n"], ["e" * 100, "\n\r"], ["last", ""]]
    board.write("a", "".join(map("".join, lines)))
    row = column = 0
    cut = None
    keys = random.Random(2).choices(
        ["x", "y", "z", "\r", Key.BACKSPACE, Key.DELETE, Key.END, Key.HOME, Key.UP, Key.DOWN, Key.RIGHT, Key.F6, Key.F7],
        [6, 6, 6, 4, 3, 3, 1, 1, 3, 3, 3, 1, 1], k=3000)
    for key in keys:
        if key == Key.BACKSPACE and (row or column):
            row, column, key = (row, column - 1, Key.DELETE) if column else (row - 1, len(lines[row - 1][0]), Key.DELETE)
        line, is_last = lines[row], row == len(lines) - 1
        before, after = line[0][:column], line[0][column:]
        if key in "xyz":
            line[0], column = before + key + after, column + 1
        elif key == "\r":
            line[0], row, column = before, row + 1, 0
            lines.insert(row, [after, ""])
        elif key == Key.DELETE:
            line[0] = before + (after[1:] if after or is_last else lines.pop(row + 1)[0])
        elif key == Key.RIGHT and (after or not is_last):
            row, column = (row, column + 1) if after else (row + 1, 0)
        elif key in (Key.HOME, Key.END):
            column = len(line[0]) * (key == Key.END)
        elif key in (Key.UP, Key.DOWN):
            row = max(row - 1, 0) if key == Key.UP else row + (not is_last)
            column = min(column, len(lines[row][0]))
        elif key == Key.F6 and (line[0] or not is_last):
            lines += [["", ""]] * is_last
            cut, column = lines.pop(row), 0
        elif key == Key.F7 and cut:
            lines.insert(row, list(cut))
            column = 0
    board.type(f"FS0:\nedit a\n{''.join(keys)}{QUIT}y")
    expected, ending = "", "\r\n"
    for text, own_ending in lines[:-1]:
        expected += text + (ending := own_ending or ending)
    assert board.read("a").decode() == expected + lines[-1][0]


def test_edit_names_a_new_file_and_converts_types(board):
    board.write_all({"NewFile0.txt": "", "wide": "é€"})
    screen = board.terminal()
    screen.press("edit\r")
    screen.wait_for("0 Lines Read")
    assert screen.lines[0].split()[2:] == ["NewFile1.txt", "UNICODE"] and not board.path("NewFile1.txt").exists()
    screen.press("a\t\rb", Key.F8, "xy", "wide\r")
    assert screen.lines[1] == "é€" and board.read("NewFile1.txt") == "a\r\nb".encode("utf-16")
    screen.press(Key.F10, Key.F2, "a name of 21 letters!\r")
    assert screen.lines[0].startswith("UEFI EDIT a name of 21 lett...        ASCII")
    assert board.read("a name of 21 letters!") == b"\xe9\xac"


def test_edit_shows_any_text_as_it_is(board):
    rows = ["%H %N ^% %s", "a" * 249 + "%", "b" * 300]
    board.write("a", "\n".join([*rows, "\x1b[2J\0\x07\b\t\x9b\ufff1|"]))
    screen = start(board, "edit -b a", size=(250, 30))
    assert screen.lines[1:5] == [*rows[:2], "b" * 250, ".[2J... ..|"]
    assert screen.colors((249, 0)) == screen.colors((248, 29)) == REVERSE


def test_edit_scrolls_and_sends_only_what_changed(board):
    board.write("a", "".join(f"line {number}\n" for number in range(1, 100)) + "0123456789" * 10)
    screen = start(board, "edit a")
    for keys, top, cursor, position in [
        (Key.DOWN * 2 + Key.PAGE_DOWN, "line 24", (0, 3), "26,1"),
        (Key.DOWN * 21, "line 25", (0, 23), "47,1"),
        (Key.PAGE_UP * 2, "line 1", (0, 1), "1,1"),
        (Key.F1 + "0x32\r" + Key.LEFT, "line 49", (7, 1), "49,8"),
        (Key.F1 + "100\r" + Key.PAGE_DOWN + Key.END + "x", ("0123456789" * 10)[22:] + "x", (79, 1), "100,102"),
        (Key.UP, "line 99", (7, 1), "99,8"),
    ]:
        screen.press(keys)
        assert (screen.lines[1], screen.cursor, status(screen)) == (top, cursor, position)
    sent = len(screen.output)
    screen.press("!")
    assert screen.lines[1] == "line 99!" and len(screen.output) - sent < 100


def test_edit_searches_and_replaces(board):
    board.write("a", "a cat\nCat cat catcat\n\ncat")
    screen = start(board, "edit a")
    screen.press(Key.F4, "cx", Key.BACKSPACE, "at\r")
    assert (screen.cursor, status(screen)) == ((2, 1), "Find Next (Yes/No) ?")
    check_status(screen, [
        ("c\ryn", "2,5"), (Key.F4 + "Cat\r", "2,5 Search String Not Found"),
        (ctrl("r") + "cat\r\r", "Replace (Yes/No/All/Cancel) ?"), ("nyyy", "Replace (Yes/No/All/Cancel) ?"), ("c", "2,9"),
        (Key.F5 + "a\raa\rA", "2,10"), (Key.F5 + "t\r" + Key.ESC, "2,10"),
        (Key.F4 + "y" * 45, "Enter Search String: " + "y" * 40), (Key.ESC, "2,10"),
        # A match right behind one that was removed is offered next.
        (Key.F5 + "a\r\ryyyy", "Replace (Yes/No/All/Cancel) ?"), ("c", "4,2"),
    ])
    assert screen.lines[1:5] == ["a cat", "Cat cat ct", "", "caat"]


def test_edit_refusals_keep_the_text(board):
    board.write_all({"a": "text\n", "other": "old", "locked": "fixed", "odd": b"\xff\xfex", "dir/": ""})
    screen = start(board, "attrib +r locked", "edit a")
    check_status(screen, [
        (Key.F7, "1,1 No Line to Paste"), (Key.DOWN + Key.F6, "2,1 Nothing to Cut"), ("new" + Key.HOME, "2,1"),
        *((key, "2,1 Unknown Command") for key in (Key.F11, Key.ESC, ctrl("a"), "é")),
        *((f"{Key.F1}{line}\r", "2,1 No Such Line") for line in ("0", "3", "x")),
        (Key.F8, "File modified. Save (Yes/No/Cancel) ?"), ("n\r" + Key.ESC, "2,1"),
        (Key.F2 + "dir\ry", "2,1 Directory Can Not Be Saved"), (Key.F2 + "locked\r", "2,1 Access Denied - Read Only"),
        (Key.F2 + "other\rn", "2,1"), (QUIT + "c", "2,1"),
    ])
    assert screen.lines[1:3] == ["text", "new"] and "Modified" in screen and board.read("other") == b"old"
    # An open that fails goes back to the file as it is stored: the changes were given up for it.
    check_status(screen, [
        (Key.F8 + "na*b\r", "1,1 Invalid File Name"), (Key.F8 + "odd\r", "1,1 File Format Wrong"),
        (Key.F8 + "dir\r", "1,1 Directory Can Not Be Edited"),
    ])
    assert screen.lines[1:3] == ["text", ""] and "Modified" not in screen
    screen.press(Key.F6, Key.F8, "nlocked\r")
    assert screen.lines[0].split()[2:] == ["locked", "ASCII", "ReadOnly"]
    refusal = "1,1 Read Only File Can Not Be Modified"
    check_status(screen, [
        *((keys, refusal) for keys in ("x", Key.DELETE, Key.F6, Key.F7, Key.F9, Key.F5 + "f\rg\ra")),
        (SAVE, "1,1 Access Denied"), (Key.F2 + "other\ry" + Key.F7 + SAVE, "1,1 2 Lines Wrote"),
    ])
    assert [board.read(name) for name in ("a", "locked", "other")] == [b"text\n", b"fixed", b"text\nfixed"]


@pytest.mark.parametrize("editor, changed", [("edit", b"41"), ("hexedit", b"A")])
def test_saving_keeps_attributes_and_survives_a_full_volume(board, editor, changed):
    small = board.add_volume(size=100_000)
    small.write("big", b"x" * 70_000)
    board.write("hidden", "")
    screen = start(board, "attrib +h +s hidden", rf"{editor} FS1:\big")
    screen.press("41", ctrl("q"), "y")
    assert status(screen).endswith("Write File Failed") and "Modified" in screen
    assert small.read("big") == b"x" * 70_000 and small.listing() == ["big"]
    leave(screen, Key.F8, "nhidden\r41", QUIT, "y")
    screen.command("attrib hidden")
    assert board.read("hidden") == changed and {"H", "S"} <= set(screen.lines[1].split(":")[1].split("FS0")[0])


@pytest.mark.parametrize("editor, last_row", [
    ("edit", "Ctrl-T        F9             File Type"), ("hexedit", "Ctrl-M        F10            Open Memory")])
def test_help_covers_the_document_until_ctrl_w(board, editor, last_row):
    board.write("a", "text\n" * 100)
    screen = start(board, f"{editor} a")
    document = screen.lines[:24]
    screen.press(ctrl("e"), "1", Key.ESC)
    row = screen.lines.index(last_row)
    assert screen.lines[:4] == [document[0], "Help", "", "Control Key   Function Key   Command"]
    assert screen.lines[row + 1:row + 3] == ["", "Use Ctrl-W to exit this help"] and screen.lines[23] == screen.lines[4]
    assert screen.colors("Help") == ("yellow", "black")
    screen.press(ctrl("w"))
    assert screen.lines[:24] == document


def test_command_lines_that_start_no_editor(board):
    board.write_all({"dir/": "", "odd": b"\xff\xfex"})
    board.add_disk(100 * 512)
    # A flag whose words name no source is followed by the words taken alone, which say what is wrong with them too.
    too_many = "hexedit: Too many arguments."
    cases = [
        ("hexedit", ["hexedit: Current directory not specified."], 0xE),
        (r"hexedit FS0:\a", ["hexedit: Current directory not specified."], 2),
        ("edit a b", ["edit: Too many arguments."], 2),
        ("edit bad*name", ["edit: Invalid argument - 'bad*name'"], 2),
        ("edit odd", ["edit: File Format Wrong"], 3),
        (r"edit FS7:\a", ["edit: Invalid File Name or Current-working-directory"], 3),
        ("hexedit dir", ["Read error on file dir: Invalid Parameter"], 3),
        ("hexedit -f a b", [too_many] * 2, 2),
        ("hexedit -f dir\\", ["hexedit: Invalid argument - 'dir\\'"] * 2, 2),
        ("hexedit -d blk2 0", ["hexedit: Too few arguments.", too_many], 2),
        ("hexedit -d blk2 x 2", ["hexedit: Missing argument for flag - '-d'", too_many], 2),
        ("hexedit -d -m blk2", ["hexedit: Too few arguments."] * 2, 2),
        ("hexedit -m 1", ["hexedit: Too few arguments."], 2),
        ("hexedit -d none 0 1", ["Cannot Find Device"], 3),
        *((f"hexedit -d blk2 {blocks}", ["Invalid Offset + Size"], 3) for blocks in ("99 2", "1 0", "9 0xFFFFFFFFFFFFFFFE")),
        ("hexedit -m here 16", ["hexedit: Invalid argument - 'here'", too_many], 2),
        ("hexedit -m 0x50000000 0", ["hexedit: Invalid argument - '0'", too_many], 2),
        ("hexedit -m 0x150000000 16", ["Memory Specified Not Accessible"], 3),
        ("hexedit -m 0 0x7000000000", ["hexedit: Memory allocation was not successful."], 3),
    ]
    run = board.script("@echo -off\n" + "".join(f"{line}\necho %lasterror%\n" for line, _, _ in cases), verbatim=True)
    assert [line for line in run.lines if line] == [text for _, lines, code in cases for text in (*lines, f"0x{code:X}")]


@pytest.mark.both_boards
def test_hexedit_opens_changes_and_saves(board):
    board.write("a.bin", b"\x12\x07%H\x9b\xe9" + b"0123456789abcdefghijklmno")
    screen = start(board, "hexedit a.bin")
    assert screen.lines[:4] == [
        "UEFI HEXEDIT a.bin",
        "00000000 12 07 25 48 9B E9 30 31  32 33 34 35 36 37 38 39  ..%H.é0123456789",
        "00000010 61 62 63 64 65 66 67 68  69 6A 6B 6C 6D 6E 6F     abcdefghijklmno",
        ""]
    assert screen.lines[24] == "  2 Lines Read".ljust(59) + "|OVR|   Help: Ctrl-E"
    for keys, cursor, row, digits in [
        ("ag", (10, 1), 1, "2A 07"), ("B", (12, 1), 1, "AB 07"), (Key.END + "f", (9, 2), 1, "38 9F"),
        (Key.LEFT + Key.DOWN + "5", (56, 2), 2, "6F 05"), ("6", (9, 3), 2, "6F 56"),
        (Key.DELETE + Key.RIGHT + Key.BACKSPACE * 2, (52, 2), 2, "6D 6E  "),
        (Key.F1 + "\r8\r" + Key.DELETE, (34, 1), 1, "31  33"),
    ]:
        screen.press(keys)
        assert screen.cursor == cursor and digits in screen.lines[row]

    screen.press(Key.F4, Key.DOWN, Key.LEFT, Key.F5)
    assert [reversed_columns(screen, row) for row in (1, 2)] == [list(range(34, 57)), list(range(9, 32))]
    screen.press(Key.RIGHT, ctrl("x"), "00", Key.HOME, ctrl("v"), Key.F7)
    check_status(screen, [(SAVE, "3 Lines Wrote")])
    leave(screen)
    assert board.read("a.bin") == b"345678\x9fabcdefghi" * 2 + b"\xab\x07%H\x9b\xe901\0klmn"


def test_hexedit_refusals_keep_the_bytes(board):
    board.write_all({"a": "abcdef", "dir/": ""})
    screen = start(board, "attrib +r a", "hexedit a")
    check_status(screen, [
        (Key.F7, "Nothing to Paste"), (Key.INSERT, "Unknown Command"), (Key.F1 + "6\r", "Invalid Offset"),
        (Key.END + Key.F4, "Invalid Block Start"), (Key.LEFT * 3 + Key.F4 + Key.F6, "No Block is Selected"),
        (Key.LEFT + Key.F5, "Invalid Block End"),
        (Key.END + Key.LEFT + Key.F5 + Key.HOME + Key.DELETE * 2 + Key.F6 + Key.F7, ""),
        (SAVE, "Access Denied"), (QUIT + "xy", "Read Only File Can Not Be Saved"),
        (Key.F8 + "n" + Key.ESC, ""), (Key.F2 + "b\r", "1 Lines Wrote"), ("1", ""),
    ])
    assert "Modified" in screen
    # An open that fails goes back to the bytes as their source holds them: the changes were given up for it.
    check_status(screen, [
        (Key.F8 + "na?\r", "Invalid File Name"), (Key.F8 + "dir\r", "Read error on file dir: Invalid Parameter"),
        ("\tnone\rx\r0\r0\r1\r", "Cannot Find Device"), ("\rFFFFFFFF\r2\r", "Invalid parameter"),
        (Key.F10 + "10\r10\r", "Read Device Error!"),
    ])
    assert screen.lines[:2] == ["UEFI HEXEDIT b", "00000000 66 63 64 65" + " " * 39 + "fcde"]
    assert (board.read("a"), board.read("b")) == (b"abcdef", b"fcde")


def test_hexedit_edits_disk_blocks(board):
    content = random.Random(3).randbytes(100 * 512)
    disk = board.add_disk(content)
    screen = start(board, "hexedit -d blk2 98 2")
    assert screen.lines[0] == "UEFI HEXEDIT blk2" + " " * 19 + "Offset 62 | Size 2"
    assert screen.lines[1].startswith("00000000 " + content[98 * 512:][:8].hex(" ").upper())
    check_status(screen, [
        ("", "65 Lines Read"), (Key.DELETE, LENGTH_WARNING), (Key.DELETE, ""),
        (Key.F2, "Dangerous to save disk/mem buffer. Save (Yes/No/Cancel) ?"), ("y", LENGTH_WARNING),
        (ctrl("q") + "y", LENGTH_WARNING),
    ])
    assert disk.read_bytes() == content
    screen.press(Key.PAGE_DOWN * 3, Key.END, "1122", Key.F2, "y")
    assert "Modified" not in screen
    assert disk.read_bytes() == content[:98 * 512] + content[98 * 512 + 2:] + b"\x11\x22"
    check_status(screen, [
        (Key.F9 + "blk0\r0\r1\r", "33 Lines Read"), ("ff" + Key.F2 + "y", "BufferSave: Problems Writing"),
        (QUIT + "y", "Disk Error. Try Again"),
    ])


def test_hexedit_edits_memory(board):
    screen = start(board, "hexedit -m 0x50000000 20")
    check_status(screen, [("", "2 Lines Read"), (Key.DOWN + "4f4b2121" + Key.F2 + "y", ""), ("0", LENGTH_WARNING)])
    screen.press("\rn50000010\r2\r")
    assert screen.lines[1].split() == ["00000000", "4F", "4B", "OK"]


@pytest.mark.parametrize("events, position, marked", [
    ([(0.6, 0, 0), (0.6, -9, 0), (0, 1, 0)], "1,1", [[], [1], [], []]),
    ([(99, 1, 1), (0, 0, 0)], "2,7", [[], [6], [], []]),
    ([(2, 0, 1), (1, 0, 1), (0, 1, 1), (0, 0, 0), (0, 1, 0)], "2,4", [[2, 3, 4], [0, 1, 2], [3], []]),
    ([(2, 0, 1), (0, 2, 1), (0, 0, 0), (0, 2, 0)], "2,7", [[2, 3, 4], [0, 1, 2, 3, 4, 5], [], [6]]),
    ([(2, 1, 1), (0, -1, 1), (0, 0, 0)], "1,3", [[2], [], [], []]),
])
def test_the_mouse_in_edit(board, events, position, marked):
    board.write("a", "first\nsecond\n")
    add_mouse(board, *events)
    screen = start(board, "edit a")
    assert status(screen) == f"{position} 3 Lines Read"
    assert [reversed_columns(screen, row) for row in range(1, 5)] == marked


@pytest.mark.parametrize("events, cursor, rest", [
    ([(24, 0, 1), (1, 0, 1), (-99, 1, 1), (0, 0, 0)], (9, 2), b"01234567hij"),
    ([(4, 0, 1), (99, 9, 1), (0, 0, 0)], (19, 2), b"0"),
    ([(99, 9, 1), (0, 0, 0)], (21, 2), b"0123456789abcdefghij"),
])
def test_the_mouse_selects_what_hexedit_cuts(board, events, cursor, rest):
    board.write("a", "0123456789abcdefghij")
    add_mouse(board, *events)
    screen = start(board, "hexedit a")
    assert screen.cursor == cursor
    screen.press(Key.F6, SAVE)
    assert board.read("a") == rest


@pytest.mark.release
@pytest.mark.parametrize("editor, changed", [("edit", b"41old"), ("hexedit", b"Ald")])
def test_no_failed_allocation_loses_the_file(board, editor, changed):
    def allocations(line, *options):
        board.write("a", "old")
        board.script(line, keys=f"{ctrl('e')}{ctrl('w')}41{QUIT}y{QUIT}y", options=options, status=None)
        return sum(image["allocations"] for image in board.usage)

    outcomes = set()
    for nth in range(allocations("# nothing"), allocations(f"{editor} a")):
        allocations(f"{editor} a", "--fail-alloc", nth)
        outcomes.add(board.read("a"))
    assert outcomes == {b"old", changed}


def test_edit_on_the_independent_firmware(qemu):
    qemu.write("a.txt", "one\r\ntwo")
    screen = qemu.terminal()
    for keys, awaited in [("edit a.txt\r", "2 Lines Read"), ("new\r", "2,1"), (ctrl("q"), "File modified"), ("y", ":\\>"),
                          ("type a.txt\r", "new\none\ntwo")]:
        screen.send(keys)
        screen.wait_for(awaited, busy=True)
