"""The display engine's editors, and its mending of values that match no option."""
import struct

import pytest
from support import Key, failing_allocations
from support.forms import BOOLEAN, HEX, SIGNED, STRING, Form, ucs2

ENTER, ESC, BACK = Key.ENTER, Key.ESC, Key.BACKSPACE
LARGEST = 2**64 - 1


def test_string(board):
    page = Form().string("Name", "disk", minimum=3, maximum=6).show(board)
    page.press(ENTER, Key.LEFT * 9, Key.DELETE, "R", Key.RIGHT * 9, BACK, "ing!", Key.LEFT)
    assert "│Please type in your data│" in page and "<Enter>=Complete Entry" in page
    assert page.cursor == (page.find("Rising")[0] + 5, page.find("│Rising ")[1])
    page.press(ENTER)
    assert page.highlighted == "Rising" and "Please" not in page
    answer, = page.answers
    assert (answer.type, answer.buffer) == (STRING, ucs2("Rising")[:-2]) and answer.number != 0

    page.press(ENTER, BACK * 4, ENTER)
    assert "Please enter enough characters" in page
    page.press(ENTER, ENTER, BACK, ESC)
    assert page.highlighted == "Rising" and len(page.answers) == 1


def test_string_longer_than_the_screen_scrolls_in_its_field(board):
    text = "".join(f"{number:04}-" for number in range(40))
    page = Form().string("Name", text, maximum=255).show(board)
    page.press(ENTER)
    assert f"│{text[-77:]}│" in page
    page.press(Key.LEFT * 100, "!")
    assert f"│{text[100:][:77]}│" in page
    page.press(ENTER)
    assert page.answers[0].buffer.startswith(ucs2(text[:100] + "!" + text[100:]))


def test_password_is_neither_shown_nor_made_a_string(board):
    page = Form().password("Secret", present="old").show(board)
    page.press(ENTER)
    assert "Please type in your password" in page
    page.press("old", ENTER, "qzjxx", BACK, Key.LEFT, Key.DELETE)
    assert "Please type in your new password" in page and "│*** " in page
    page.press(ENTER, "qzj", ENTER)
    answer, = page.answers
    assert answer.buffer == ucs2("qzj").ljust(16, b"\0") and answer.number == 0 and b"qz" not in page.output


@pytest.mark.parametrize("present, keys, message, checks", [
    ("old", "bad\r", "Incorrect password", ["", "bad"]),
    ("old", "locked\r", None, ["", "locked"]),
    ("old", ESC, None, [""]),
    ("", "one\rtwo\r", "Passwords are not the same", ["", "null"]),
    ("", "one\r" + ESC, None, ["", "null"]),
    ("unsupported", "", None, [""]),
])
def test_password_that_fails_gives_no_answer(board, present, keys, message, checks):
    page = Form().password("Secret", present).show(board)
    page.press(ENTER, keys)
    if message:
        assert message in page
        page.press(ENTER)
    assert page.highlighted == "Secret" and page.log == [f"check {text}" for text in checks]


@pytest.mark.parametrize("numeric, keys, field, is_error, stored", [
    (dict(maximum=255), "300", "[30 ]", True, "[30]"),
    (dict(maximum=255), "30x" + BACK + "1", "[31 ]", False, "[31]"),
    (dict(), "", "[   ]", False, "[5]"),
    (dict(), "256", "[25 ]", True, "[25]"),
    (dict(minimum=10, maximum=99), "7\r", "[7  ]", True, None),
    (dict(width=2, display=HEX), "aB0f1", "[aB0f]", False, "[ab0f]"),
    (dict(width=2, display=HEX), "g", "[    ]", True, "[5]"),
    (dict(width=8), str(LARGEST), f"[{LARGEST}]", False, f"[{LARGEST}]"),
    (dict(width=8), str(LARGEST + 1), f"[{LARGEST // 10} ]", True, f"[{LARGEST // 10}]"),
    (dict(display=SIGNED, minimum=-128, maximum=127), "+--128", "[-128]", False, "[-128]"),
    (dict(display=SIGNED, minimum=-128, maximum=127), "-" + BACK + "12-8", "[12  ]", True, "[12]"),
    (dict(display=SIGNED), "127", "[127 ]", False, "[127]"),
    (dict(display=SIGNED, minimum=-9), "1" + BACK + "-9", "[-9  ]", False, "[-9]"),
])
def test_typing_a_number(board, numeric, keys, field, is_error, stored):
    page = Form().numeric("Count", 5, **numeric).show(board)
    page.press(ENTER, keys)
    assert (page.highlighted, "!!" in page) == (field, is_error)
    assert ("0-9 a-f are" if numeric.get("display") == HEX else "0123456789 are") + " valid inputs" in page
    page.press(ENTER if stored else ESC)
    assert page.highlighted == (stored or "[5]") and len(page.answers) == bool(stored)


@pytest.mark.parametrize("numeric, keys, values", [
    (dict(value=5, minimum=2, maximum=10, step=3), "+++----", [8, 10, 2, 10, 7, 4, 2]),
    (dict(value=LARGEST - 1, maximum=LARGEST, step=5, width=8), "++", [LARGEST, 0]),
    (dict(value=0, step=1, width=2), "-+", [65535, 0]),
    (dict(value=0, minimum=-3, maximum=3, step=2, display=SIGNED), "---", [-2, -3, 3]),
    (dict(value=5, maximum=9), "+-", []),
])
def test_stepping_a_number(board, numeric, keys, values):
    page = Form().numeric("Count", **numeric).show(board)
    assert ("+/- =Adjust Value" in page) == bool(values)
    page.press(keys)
    assert [answer.number for answer in page.answers] == [value % 2**64 for value in values]


def test_date(board):
    page = Form().date("Date", 1, 31, 2024).show(board)
    for keys, shown, field in [
        ("+", "[02/29/2024]", "[02/"), (Key.RIGHT * 3 + "+", "[02/01/2025]", "2025]"),
        (Key.LEFT + "-", "[02/28/2025]", "28/"), ("\r29\r", "[02/02/2025]", "02/"),
        (Key.RIGHT + "\r2100\r" + Key.LEFT + "--", "[02/28/2100]", "28/"),
        (Key.LEFT * 2 + "\r0\r" + BACK + "12" + Key.DOWN, "[12/28/2100]", "[12/"),
    ]:
        page.press(keys)
        assert shown in page and page.highlighted == field
    assert page.answers[-1].value[:4] == struct.pack("<HBB", 2100, 12, 28)


def test_date_kept_for_a_wake_up_takes_decimal_digits_only(board):
    page = Form().date("Wake", 1, 2, 2030, flags=0x20).show(board)
    page.press(ENTER, "a")
    assert "0123456789 are valid inputs" in page and "0-9 a-f" not in page and "!!" in page


def test_time_and_fields_without_a_value(board):
    page = Form().time("Time", 23, 0, 30).date("Due", 6, 7, 2030, flags=2).date("Clock", 255, 255, 255).show(board)
    page.press("+", Key.RIGHT, "-", Key.RIGHT, "\r60\r")
    assert page.answers[-1].value[:3] == bytes([0, 59, 6])
    assert [line[30:42] for line in page.lines[4:7]] == ["[00:59:06]", "[  /07/2030]", "[??/??/????]"]
    page.press(Key.UP)
    assert "Get date/time fail," in page
    page.press("-")
    assert page.highlighted == "[12/"


def test_one_of(board):
    options = {f"Choice {number}": number * 1000 for number in range(20)}
    page = Form().one_of("Mode", 1000, options, type=1).one_of("Bare", 0, {}).show(board)
    page.press(ENTER)
    assert page.colors("Choice 1 ") == ("white", "cyan") and ("▲" in page, "▼" in page) == (False, True)
    page.press(Key.DOWN * 25, "+")
    assert page.colors("Choice 19") == ("white", "cyan") and ("▲" in page, "▼" in page) == (True, False)
    page.press(Key.UP, ENTER)
    assert page.highlighted == "<Choice 18>"
    page.press(ENTER, ENTER, ENTER, Key.UP, ESC, Key.DOWN, ENTER)
    assert [(answer.type, answer.number) for answer in page.answers] == [(1, 18000)]


def test_one_of_with_strings_for_values(board):
    page = Form().one_of("Mode", "b", {"First": "a", "Second": "b"}, type=STRING).show(board)
    assert page.highlighted == "<Second>"
    page.press(ENTER, Key.UP, ENTER)
    assert page.highlighted == "<First>"


def test_ordered_list(board):
    page = Form().ordered_list("Order", [300, 100, 200, 0], {"A": 100, "B": 200, "C": 300}, type=2).show(board)
    page.press(ENTER, "+-")
    assert "+ =Move Selection Up" in page and "- =Move Selection Down" in page
    assert page.find("│ A")[1] + 1 == page.find("│ C")[1]
    page.press(ESC, ENTER, "-+", ENTER)
    assert page.highlighted == "<C>|<A>|<B>" and page.answers == []
    page.press(ENTER, "---", Key.UP, "+", ENTER)
    assert page.answers[0].buffer == struct.pack("<4I", 200, 100, 300, 0)


@pytest.mark.parametrize("add, shown", [
    (lambda form: form.one_of("Q", 9, {"A": 1, "B": 2}), "<A>"),
    (lambda form: form.one_of("Q", 0, {"Yes": 1}, type=BOOLEAN), "<Yes>"),
    (lambda form: form.ordered_list("Q", [3, 0, 0], {"A": 1, "B": 2, "C": 3}), "<C> <A> <B>"),
    (lambda form: form.ordered_list("Q", [2, 9], {"A": 1, "B": 2, "C": 3}), "<A> <B>"),
])
def test_value_that_matches_no_option_is_corrected_once(board, add, shown):
    page = add(Form().action("Stay")).show(board)
    assert "Question value mismatch with Option value!" in page
    page.press(ENTER)
    assert " ".join(page.lines[5:19]).split() == ["Q", *shown.split()] and page.highlighted == "Stay"
    assert [(answer.action, answer.statement) for answer in page.answers] == [(0, 1)]


def test_running_out_of_memory_neither_halts_nor_leaks(board):
    def allocations(*images):
        return sum(record["allocations"] for record in board.usage if not images or record["image"] in images)

    (Form().string("Name", "a").one_of("Mode", 9, {"A": 1, "B": 2}).ordered_list("Order", [1, 2], {"A": 1, "B": 2})
     .password("Secret").date("Date", 1, 2, 2003).write(board))
    keys = "\r" + "\rb\rv" + "\r" + Key.DOWN + "\rv" + "\r-\rv" + "\rx\rx\rv" + "+"
    board.app("FormHost")
    at_start = allocations() - allocations("FormHost")
    board.app("FormHost", keys=keys)
    for nth in failing_allocations(at_start, allocations(), 40):
        board.app("FormHost", keys=keys, status=None, options=["--fail-alloc", nth])
