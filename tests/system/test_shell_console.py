"""The line editor, completion, paging and scrolling back, on a terminal's screen."""
import pytest

from support import Key, ctrl

PROMPT = "Shell> "


def test_editing_keys(board):
    screen = board.terminal()
    for keys, line, position in [
        (["abcd", Key.LEFT, Key.LEFT, "X"], "abXcd", 3),
        ([Key.BACKSPACE, Key.DELETE], "abd", 2),
        ([Key.HOME, Key.LEFT, Key.BACKSPACE, "%H"], "%Habd", 2),
        ([Key.INSERT, "12345"], "%H12345", 7),
        ([Key.INSERT, Key.HOME, Key.RIGHT, "-", Key.END, Key.RIGHT, Key.DELETE], "%-H12345", 8),
        ([Key.ESC], "", 0),
    ]:
        screen.press(*keys)
        assert (screen.cursor_line, screen.cursor[0]) == ((PROMPT + line).rstrip(), len(PROMPT) + position)


def test_a_long_line_scrolls_the_screen_and_stops_when_it_fills_it(board):
    screen = board.terminal()
    screen.press("\r" * 30, "a" * (80 - len(PROMPT)))
    assert screen.cursor == (0, 24)
    screen.press("b" * 80, Key.HOME, "X")
    assert screen.cursor == (len(PROMPT) + 1, 22) and screen.lines[22:] == [PROMPT + "X" + "a" * 72, "a" + "b" * 79, "b"]
    screen.press(Key.END, "c" * 2000)
    assert screen.cursor == (79, 24) and screen.lines[1].startswith(PROMPT + "Xa")
    screen.press(Key.ESC)
    assert screen.cursor == (len(PROMPT), 1) and not any(screen.lines[2:])


def test_history_keeps_the_last_lines(board):
    screen = board.terminal()
    screen.press(*(f"#{'x' * (number % 3)}{number}\r" for number in range(33)), "\r")
    for keys, line in [([Key.UP], "#xx32"), ([Key.UP, Key.UP], "#30"), ([Key.DOWN] * 5, "#xx32"), ([Key.UP] * 40, "#x1")]:
        screen.press(*keys)
        assert screen.cursor_line == PROMPT + line
    screen.press(Key.F7)
    assert screen.lines[0] == " 1. #x1" and screen.cursor_line == "Press ENTER to continue:"
    screen.press("\r")
    assert screen.lines[-2:] == ["32. #xx32", PROMPT.rstrip()]


def test_completion(board):
    board.write_all({"efi/boot/x": "", "echo.txt": "", "My File.txt": ""})
    screen = board.terminal()
    screen.command("fs0:")

    def offers(typed, count):
        screen.press(Key.ESC, typed)
        return [screen.press(Key.TAB) or screen.cursor_line.split("> ")[1] for _ in range(count)]

    first, second, third = offers("type E", 3)
    assert {first, second} == {"type echo.txt", "type efi"} and third == first
    assert offers("cd e", 2) == ["cd efi", "cd efi"]
    assert offers("type m", 1) == ['type "My File.txt"']
    assert offers("type z", 1) == ["type z"]
    assert offers("type fs0:ec", 1) == ["type fs0:echo.txt"]
    assert offers("type efi/b", 1) == ["type efi/boot"]
    screen.press(Key.ESC, "cd efi\r")
    assert offers("", 1) == ["boot"]
    assert offers(r"type \efi\b", 1) == [r"type \efi\boot"]


def test_a_keyboard_s_false_alarms_do_not_end_the_line(board):
    board.add_image("ShellClient")
    assert board.script("ShellClient restless").lines == ["ok", "[Success]"]


@pytest.fixture
def screen(board):
    board.add_image("ShellClient")
    return board.terminal()


def test_paging(screen):
    screen.press("ShellClient paged 100\r")
    assert screen.lines[-2:] == ["line 24", "Press ENTER to continue or 'Q' break:"]
    screen.press("\r")
    assert screen.lines[-2] == "line 48"
    screen.press("q")
    assert screen.cursor_line == PROMPT.rstrip() and "line 49" not in screen
    screen.command("echo again")
    assert screen.lines[-2] == "again"


def test_scrolling_back(screen):
    screen.press("ShellClient paged 100\r", "\r" * 4, "typed")
    live, colors = screen.lines, screen.colors(PROMPT)
    screen.press(Key.PAGE_UP)
    assert screen.lines[12:] == live[:13]
    screen.press(*[Key.PAGE_UP] * 9)
    oldest = screen.lines
    screen.press(Key.PAGE_UP)
    assert screen.lines == oldest and "line 35" in screen and "line 30" not in screen
    screen.press(*[Key.PAGE_DOWN] * 9)
    assert screen.lines == live
    screen.press(Key.PAGE_UP, "!")
    assert screen.lines == [*live[:-1], live[-1] + "!"] and screen.colors(PROMPT) == colors


def test_ctrl_s_holds_output_until_another_key(board):
    board.write("wait.nsh", "@echo -off\n" + "echo tick\n" * 100_000)
    screen = board.terminal()
    screen.send("wait.nsh\r")
    screen.wait_for("tick", busy=True)
    screen.press(ctrl("s", as_letter=True))
    shown = len(screen.output)
    screen.press(ctrl("s", as_letter=True))
    assert len(screen.output) == shown
    screen.send(" ")
    screen.wait_for(lambda screen: len(screen.output) > shown, busy=True)
    screen.send(ctrl("c"))
    screen.wait_for_prompt()
