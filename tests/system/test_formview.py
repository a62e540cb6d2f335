"""The display engine's page: its frame, its menu, the help column, hot keys and the browser's messages."""
import struct
from uuid import UUID

import pytest
from support import Key
from support.forms import (DEFAULT, DISCARD, EXIT, FORM_EXIT, GOTO, GREYED, LOCKED, MODAL, NESTED, NONE, OUTER,
                           READ_ONLY, RESET, SUBMIT, Form)

FRONT_PAGE = UUID("9e0c30bc-3f06-4ba6-8288-09179b855dbe").bytes_le


def sample():
    return (Form().subtitle("Disks").checkbox("Spin up", True, help="Starts the motors at power-on", place=NESTED)
            .one_of("Mode", 2, {"Slow": 1, "Fast": 2}).numeric("Retries", 3, maximum=9, step=1)
            .date("Date", 2, 29, 2024).time("Time", 7, 5, 0).string("Name", "").password("Password")
            .ordered_list("Order", [2, 1], {"Disk": 1, "Network": 2}).text("Version", "1.0")
            .action("A prompt that is too long for its column goes on in the next row").reference("More")
            .hot_key(10, SUBMIT, "F10=Save").hot_key(9, DEFAULT, "F9=Reset to Defaults"))


def actions(count):
    form = Form()
    for number in range(count):
        form.action(f"Item {number}")
    return form


@pytest.mark.both_boards
def test_page(board):
    page = sample().show(board)
    assert page.text == """\
┌──────────────────────────────────────────────────────────────────────────────┐
│                                 Sample Form                                  │
└──────────────────────────────────────────────────────────────────────────────┘

   Disks                                                 Starts the motors at
     Spin up                  [X]                        power-on
   Mode                       <Fast>
   Retries                    [3]
   Date                       [02/29/2024]
   Time                       [07:05:00]
   Name                       _
   Password
   Order                      <Network>
                              <Disk>
   Version                    1.0
   A prompt that is too long for its column goes on in
   the next row
 ► More


┌──────────────────────────────────────────────────────────────────────────────┐
│                         F9=Reset to Defaults      F10=Save                   │
│ ↑↓=Move Highlight       <Spacebar>Toggle Checkbox Esc=Exit                   │
└──────────────────────────────────────────────────────────────────────────────┘
"""
    assert [page.colors(text) for text in ("Sample", "Disks", "Mode", "Starts")] == [
        ("white", "blue"), ("blue", "lightgray"), ("black", "lightgray"), ("blue", "lightgray")]
    stops = []
    for _ in range(12):
        stops.append(page.highlighted)
        page.press(Key.DOWN)
    assert stops == ["[X]", "<Fast>", "[3]", "[02/", "[07:", "_", "Password", "<Network>|<Disk>", "Version",
                     "A prompt that is too long for its column goes on in|the next row", "More", "[X]"]
    page.press(Key.ESC)
    page.wait_for_exit()
    assert [(answer.action, answer.statement) for answer in page.answers] == [(FORM_EXIT, 2)]


def test_page_follows_the_screen_area(board):
    page = sample().show(board, size=(120, 40), area=(10, 110, 2, 33))
    assert page.find("┌") == (10, 2) and page.lines[2].endswith("┐") and len(page.lines[2]) == 110
    assert (page.find("[X]"), page.find("Starts"), page.find("Esc=Exit")) == ((46, 7), (80, 6), (76, 30))


@pytest.mark.parametrize("area", [(0, 81, 0, 25), (0, 80, 0, 26), (9, 9, 0, 25), (9, 11, 0, 25), (0, 80, 0, 14)])
def test_unfit_screen_area_is_refused(board, area):
    Form().action("Go").write(board, area=area)
    board.app("FormHost", status=2)


@pytest.mark.parametrize("right", [3, 8, 14])
def test_narrow_area_and_huge_texts_do_no_harm(board, right):
    sample().action("word " * 14000, help="x" * 70000).write(board, area=(0, right, 0, 15))
    board.app("FormHost", keys=(Key.DOWN + "d" + Key.ENTER + Key.UP + Key.DOWN + Key.ENTER) * 2 + Key.PAGE_DOWN * 9)


def test_texts_wrap_and_missing_ones_show(board):
    page = (Form().text("one\r\ntwo\n\rthree", "x" * 30).text("\ufff1" + "W" * 14 + "\ufff0n", "wide")
            .action(0).one_of("Long", 1, {"y" * 600: 1}).show(board))
    assert [line.split() for line in page.lines[4:7]] == [["one", "x" * 26], ["two", "xxxx"], ["three"]]
    assert [line.count("W") for line in page.lines[7:9]] == [13, 1] and page.lines[9] == "   !"
    page.press(Key.UP, Key.ENTER)
    assert "│ " + "y" * 73 + "... │" in page.lines


def test_only_selectable_statements_take_the_highlight(board):
    page = (Form().action("Grey", attribute=GREYED).action("Locked", attribute=LOCKED).action("First")
            .checkbox("Fixed", attribute=READ_ONLY).subtitle("Title").text("").extension(0, bytes(2))
            .action("Hidden", place=NESTED).text("", "Second").show(board))
    assert page.highlighted == "First" and "Hidden" not in page
    assert [page.colors(text)[0] for text in ("Grey", "Locked", "Fixed")] == ["darkgray", "darkgray", "black"]
    page.press("v", Key.ENTER)
    assert page.highlighted == "Second" and page.answers == []
    page.press("^", Key.ENTER)
    assert [(answer.action, answer.statement) for answer in page.answers] == [(0, 2)]


@pytest.mark.parametrize("form, attribute", [(lambda: Form().numeric("N", 1, step=1).checkbox("C"), LOCKED), (Form, 0)])
def test_locked_or_empty_form_can_only_be_left(board, form, attribute):
    page = form().show(board, attribute=attribute)
    page.press(Key.ENTER, "+-", Key.DOWN, " ", Key.UP, Key.PAGE_DOWN, Key.PAGE_UP, Key.RIGHT)
    assert page.highlighted == "" and page.answers == []
    page.press(Key.ESC)
    page.wait_for_exit()


def test_scrolling(board):
    page = actions(40).show(board)
    for keys, top, highlighted, arrows in [
        (Key.DOWN * 14, 0, 14, "↓"), (Key.DOWN, 1, 15, "↑↓"), (Key.PAGE_DOWN, 16, 16, "↑↓"), (Key.UP, 15, 15, "↑↓"),
        (Key.DOWN * 3 + Key.ENTER, 15, 18, "↑↓"), (Key.PAGE_DOWN, 30, 30, "↑"), (Key.PAGE_DOWN, 30, 39, "↑"),
        (Key.DOWN, 0, 0, "↓"), (Key.UP, 25, 39, "↑"), (Key.PAGE_UP, 10, 10, "↑↓"), (Key.PAGE_UP, 0, 0, "↓"),
    ]:
        page.press(keys)
        assert (page.lines[4].strip(), page.highlighted) == (f"Item {top}", f"Item {highlighted}")
        assert page.lines[3].strip() + page.lines[19].strip() == arrows


def test_scrolling_through_tall_and_unselectable_statements(board):
    form = Form().action("First").action("\n".join(f"line {number}" for number in range(35)))
    for number in range(20):
        form.subtitle(f"note {number}")
    page = form.action("Last").show(board)
    for keys, top in [(Key.DOWN, "line 0"), (Key.PAGE_DOWN, "line 15"), (Key.PAGE_UP, "line 0"),
                      (Key.PAGE_DOWN * 2, "line 30"), (Key.DOWN, "line 31"), (Key.DOWN * 10, "note 6")]:
        page.press(keys)
        assert page.lines[4].strip() == top
    assert page.highlighted == "Last"
    page.press(Key.UP)
    assert (page.lines[4].strip(), page.highlighted) == ("note 5", "")


def test_browser_names_the_highlight(board):
    page = actions(40).show(board, highlight=20)
    assert (page.lines[18].strip(), page.highlighted) == ("Item 20", "Item 20")


def test_refresh_keeps_the_place_among_identical_statements(board):
    form = Form().hot_key(5, GOTO, "F5=Refresh")
    same = struct.unpack("<H", form.id("Same"))[0]
    page = form.text(same).text(same).text(same).show(board)
    page.press(Key.DOWN, Key.F5)
    page.press(Key.ESC)
    page.wait_for_exit()
    assert [(answer.action, answer.statement) for answer in page.answers] == [(GOTO, 1), (NONE, 1), (FORM_EXIT, 1)]


@pytest.mark.parametrize("lines, pages", [(15, 1), (16, 2), (28, 2), (29, 3), (40, 3), (41, 4)])
def test_help_pages_show_every_line(board, lines, pages):
    help = [f"help {number}" for number in range(lines)]
    page = Form().action("Go", help="\n".join(help)).show(board)
    seen = []
    for number in range(pages):
        assert ("More (U/u)" in page, "More (D/d)" in page) == (number > 0, number < pages - 1)
        seen += [line[57:] for line in page.lines if line[57:].startswith("help")]
        page.press("dD"[number % 2])
    assert seen == help
    page.press("uU" * pages)
    assert page.lines[4].endswith("help 0")


def test_hot_keys(board):
    page = (Form().action("Go").hot_key(9, DEFAULT, "F9", default_id=1).hot_key(10, SUBMIT | RESET | EXIT, "x" * 40)
            .hot_key(2, DISCARD | DEFAULT, "F2").hot_key(3, GOTO, "F3").show(board))
    assert [page.find(text) for text in ("┌────", "F9", "x" * 26, "F2", "F3")] == [
        (0, 0), (52, 21), (26, 21), (2, 21), (52, 20)] and page.lines[19].startswith("┌")
    before = page.text
    page.press(Key.F10, "q")
    assert "Save configuration changes and reset and exit?" in page
    page.press("N", Key.F2)
    assert "Discard configuration changes and load default configuration?" in page
    page.press(Key.ESC, Key.F4)
    assert page.text == before and page.answers == []
    page.press(Key.F9, "y")
    assert [(answer.action, answer.default_id) for answer in page.answers] == [(DEFAULT, 1)]


@pytest.mark.parametrize("key, action", [("y", SUBMIT), ("N", DISCARD)])
def test_save_question(board, key, action):
    page = Form().checkbox("Spin up").show(board)
    assert "Configuration changed" not in page
    page.press(" ")
    assert page.highlighted == "[X]" and page.find("Configuration changed") == (52, 24)
    page.press(Key.ESC)
    assert page.lines[8:14] == ["     " + line for line in (
        "┌" + "─" * 69 + "┐",
        "│" + " " * 69 + "│",
        "│           Changes have not saved. Save Changes and exit?            │",
        "│Press 'Y' to save and exit, 'N' to discard and exit, 'ESC' to cancel.│",
        "│" + " " * 69 + "│",
        "└" + "─" * 69 + "┘")]
    page.press("x", Key.ESC)
    page.press(Key.ESC)
    page.press(key)
    page.wait_for_exit()
    assert [line for line in page.log if line.startswith("confirm")] == [f"confirm {NONE:X}", f"confirm {action:X}"]


@pytest.mark.parametrize("mark", [
    lambda form: form.raw(0x0E, FRONT_PAGE + bytes(5), place=OUTER),
    lambda form: form.raw(0x0E, bytes(20) + b"\2" + bytes(16) + FRONT_PAGE, place=OUTER),
    lambda form: form.extension(4, b"\2\0", place=OUTER),
])
def test_front_page(board, mark):
    form = mark(Form())
    for text, line, alignment in [("Left", 0, 0), ("Centre", 2, 1), ("Right", 5, 2), ("Low", 6, 0), ("Far", 1, 3)]:
        form.extension(1, form.id(text) + struct.pack("<HB", line, alignment))
    page = form.action("Continue").show(board)
    assert [page.find(text) for text in ("Left", "Centre", "Right", "Continue")] == [(1, 0), (26, 2), (53, 5), (3, 7)]
    page.press(Key.ESC)
    assert page.answers == [] and not any(text in page for text in ("┌", "Esc=Exit", "Low", "Far"))


def test_modal_form(board):
    page = Form().numeric("Count", 5, help="Unseen").action("OK").hot_key(3, GOTO, "F3").show(board, attribute=MODAL)
    page.press(Key.ESC, Key.F3)
    assert page.text.split() == ["Count", "[5]", "OK"] and page.find("Count") == (16, 4) and page.answers == []
    page.press(Key.DOWN, Key.ENTER)
    assert [page.colors((column, 4))[1] for column in (12, 13, 66, 67)] == ["black", "lightgray", "lightgray", "black"]


@pytest.mark.parametrize("status, check, message, keys, action", [
    (1, None, "Failed to Save", "cd", DISCARD),
    (1, None, "Press G(g) to go to this form", "G", GOTO),
    (8, None, "NO_SUBMIT_IF check fail.", "gc", GOTO),
    (11, None, "Press 'Y' to save, 'N' to discard", "n", DISCARD),
    (3, None, "Form not found, return!", "d\r", 0),
    (6, None, "Browser met some error, return!", "\r", 0),
    (6, 0x10, "Browser met some error, return!", "\r", 0),
    (6, 0x11, "The check's own", "\r", 0),
    (2, 0x10, "The check's own", "\r", 0),
    (4, "text", "The browser's own", "\r", 0),
])
def test_browser_status(board, status, check, message, keys, action):
    form = Form().error_text("The browser's own") if check == "text" else Form()
    form.raw(check if isinstance(check, int) else 0x02, form.id("The check's own"))
    page = form.show(board, status=0x80000000 + status, highlight=0)
    page.press(Key.ESC)
    assert message in page and "Sample Form" not in page
    page.press(keys)
    page.wait_for_exit()
    assert page.answers[0].action == action


@pytest.mark.parametrize("keys, shown", [("x", ["3", "2", "1"]), ("\r", [])])
def test_warning_counts_down(board, keys, shown):
    form = Form()
    form.raw(0x63, form.id("Careful") + b"\3").write(board, status=0x80000007, highlight=0)
    assert [digit for digit in board.app("FormHost", keys=keys).text if digit.isdigit()] == shown


def test_french(board):
    board.variables["PlatformLang"] = b"fr-FR\0"
    page = Form().string("Nom", "").show(board)
    assert "<Enter>=Choisir l'Entrée  Esc=Quitter" in page
    page.press(Key.ENTER)
    assert "Veuillez saisir vos données" in page


def test_on_the_independent_firmware(qemu):
    """Every text is the title, string 2: this firmware doesn't survive the adding of many strings."""
    qemu.add_driver("Formview")
    Form().numeric(2, 2**40, step=1, width=8).date(2, 2, 29, 2024).ordered_list(2, [7], {2: 7}, type=3).write(qemu)
    screen = qemu.terminal("FormHost.efi", app="FormHost")
    for keys, shown in ("", "<Sample Form>"), ("+", f"[{2**40 + 1}]"), ("v-", "[01/29/2024]"):
        screen.send(keys)
        screen.wait_for(shown, busy=True)
