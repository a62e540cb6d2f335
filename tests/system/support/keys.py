"""Keys, as the text that a terminal sends for them. They mix freely with ordinary text, on pipes too."""


class Key:
    ENTER, TAB, BACKSPACE = "\r", "\t", "\x7f"
    ESC = "\x1b[27u"  # Unlike a lone escape byte, this can't be taken for the start of another key.
    UP, DOWN, RIGHT, LEFT, HOME, END = (f"\x1b[{letter}" for letter in "ABCDHF")
    INSERT, DELETE, PAGE_UP, PAGE_DOWN = (f"\x1b[{number}~" for number in (2, 3, 5, 6))
    F1, F2, F3, F4 = (f"\x1bO{letter}" for letter in "PQRS")
    F5, F6, F7, F8, F9, F10, F11, F12 = (f"\x1b[{number}~" for number in (15, 17, 18, 19, 20, 21, 23, 24))


def ctrl(letter, as_letter=False):
    """Ctrl with a letter: character 1 to 26, or else the letter itself with the control state, as keyboards give it."""
    return f"\x1b[{ord(letter)};5u" if as_letter else chr(ord(letter) & 0x1F)
