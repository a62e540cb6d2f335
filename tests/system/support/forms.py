"""Hand-built forms for the display engine, shown by the application FormHost.

    form = Form().subtitle("Disks").numeric("Count", 3, maximum=9)
    page = form.show(board)                   # a Terminal, with `answers`, `log` and `highlighted` besides
    page.press(Key.ENTER, "7", Key.ENTER)
    assert page.answers[-1].number == 7

Opcodes are packed here from the standard's layouts, so they also check the firmware's declarations of them.
"""
import struct
from dataclasses import dataclass
from uuid import UUID

GREYED, LOCKED, READ_ONLY, MODAL = 1, 2, 4, 8
DISCARD, DEFAULT, SUBMIT, RESET, EXIT, GOTO, NONE, FORM_EXIT = 1, 2, 4, 8, 0x10, 0x20, 0x10000, 0x20000
SIGNED, UNSIGNED, HEX = 0x00, 0x10, 0x20
BOOLEAN, TIME, DATE, STRING, BUFFER = 4, 5, 6, 7, 11

FORM, TEXT, STATEMENT, NESTED, OUTER, OPTION, HOT_KEY, PASSWORD, ERROR_TEXT = range(9)
FIRST_TEXT_ID = 3
VALUE_BYTES = 22
HIGHLIGHT = ("lightgray", "black")


def ucs2(text):
    return (text + "\0").encode("utf-16-le")


def number(value, width):
    return (value % (1 << 8 * width)).to_bytes(width, "little")


def opcode(code, body):
    return bytes([code, len(body) + 2]) + body


@dataclass
class Answer:
    action: int
    default_id: int
    statement: int  # counted in the order of adding; -1 for none
    type: int
    value: bytes
    buffer: bytes

    @property
    def number(self):
        return int.from_bytes(self.value[:8], "little")


class Page:
    def __init__(self, board, terminal):
        self._board, self._terminal = board, terminal

    def __getattr__(self, name):
        return getattr(self._terminal, name)

    def __contains__(self, text):
        return text in self._terminal

    def __repr__(self):
        return repr(self._terminal)

    @property
    def log(self):
        return self._board.read("answers").decode().splitlines()

    @property
    def answers(self):
        rows = (line.split(" ")[1:] for line in self.log if line.startswith("answer"))
        return [Answer(int(action, 16), *map(int, numbers), bytes.fromhex(value), bytes.fromhex(buffer))
                for action, *numbers, value, buffer in rows]

    @property
    def highlighted(self):
        return highlighted(self._terminal)


def highlighted(terminal):
    """The highlighted text between the title and the key help; its lines are joined by "|"."""
    rows = ("".join(cell for column, cell in enumerate(terminal.lines[row])
                    if terminal.colors((column, row)) == HIGHLIGHT) for row in range(3, terminal.screen.lines - 6))
    return "|".join(filter(None, rows))


class Form:
    """Where a text is asked for, a number is taken as a string id."""

    def __init__(self):
        self._items = b""
        self._texts = self._statements = 0

    def _add(self, tag, payload):
        self._items += struct.pack("<BI", tag, len(payload)) + payload
        return self

    def id(self, text):
        if isinstance(text, int):
            return struct.pack("<H", text)
        self._add(TEXT, ucs2(text))
        self._texts += 1
        return self.id(FIRST_TEXT_ID + self._texts - 1)

    def raw(self, code, body, type=0, value=b"", buffer=b"", attribute=0, place=STATEMENT):
        self._statements += 1
        return self._add(place, bytes([attribute, type]) + opcode(code, body) + value.ljust(VALUE_BYTES, b"\0") + buffer)

    def _question(self, code, prompt, tail, help=0, **rest):
        head = self.id(prompt) + self.id(help) + struct.pack("<HHHB", self._statements + 1, 0, 0, 0)
        return self.raw(code, head + tail, **rest)

    def _options(self, options, type):
        for text, value in options.items():
            stored = self.id(value) if type == STRING else number(value, 1 if type == BOOLEAN else 1 << type)
            self._add(OPTION, opcode(0x09, self.id(text) + bytes([0, type]) + stored))
        return self

    def subtitle(self, prompt, **rest):
        return self.raw(0x02, self.id(prompt) + bytes(3), **rest)

    def text(self, prompt, second=0, help=0, **rest):
        return self.raw(0x03, self.id(prompt) + self.id(help) + self.id(second), **rest)

    def action(self, prompt, **rest):
        return self._question(0x0C, prompt, bytes(2), **rest)

    def reference(self, prompt, **rest):
        return self._question(0x0F, prompt, bytes(2), **rest)

    def checkbox(self, prompt, checked=False, **rest):
        return self._question(0x06, prompt, b"\0", type=BOOLEAN, value=bytes([checked]), **rest)

    def numeric(self, prompt, value, minimum=0, maximum=0, step=0, width=1, display=UNSIGNED, **rest):
        size = width.bit_length() - 1
        limits = b"".join(number(each, width) for each in (minimum, maximum, step))
        return self._question(0x07, prompt, bytes([size | display]) + limits, type=size, value=number(value, width),
                              **rest)

    def date(self, prompt, month, day, year, flags=0):
        return self._question(0x1A, prompt, bytes([flags]), type=DATE, value=struct.pack("<HBB", year, month, day))

    def time(self, prompt, hour, minute, second, flags=0):
        return self._question(0x1B, prompt, bytes([flags]), type=TIME, value=bytes([hour, minute, second]))

    def string(self, prompt, text, minimum=0, maximum=10):
        return self._question(0x1C, prompt, bytes([minimum, maximum, 0]), type=STRING,
                              buffer=text.encode("utf-16-le").ljust(2 * maximum, b"\0"))

    def password(self, prompt, present="", maximum=8):
        self._add(PASSWORD, ucs2(present))
        return self._question(0x08, prompt, struct.pack("<HH", 0, maximum), type=STRING, buffer=bytes(2 * maximum))

    def one_of(self, prompt, value, options, type=0):
        stored = self.id(value) if type == STRING else number(value, 8)
        return self._question(0x05, prompt, bytes(4), type=type, value=stored)._options(options, type)

    def ordered_list(self, prompt, values, options, type=0):
        array = b"".join(number(value, 1 << type) for value in values)
        return self._question(0x23, prompt, bytes([len(values), 0]), type=BUFFER, buffer=array)._options(options, type)

    def extension(self, kind, body, **rest):
        return self.raw(0x5F, UUID("0f0b1735-87a0-4193-b266-538c38af48ce").bytes_le + bytes([kind]) + body, **rest)

    def hot_key(self, function_key, action, help, default_id=0):
        return self._add(HOT_KEY, struct.pack("<HIH", 0x0A + function_key, action, default_id) + ucs2(help))

    def error_text(self, text):
        return self._add(ERROR_TEXT, ucs2(text))

    def write(self, board, attribute=0, status=0, highlight=0xFF, area=(0, 0, 0, 0)):
        """`area` is left, right, top and bottom."""
        self._add(FORM, struct.pack("<IIB4B", attribute, status, highlight, *area))
        board.write("form", self._items)
        board.write("answers", b"")

    def show(self, board, size=(80, 25), fast_clock=True, **head):
        self.write(board, **head)
        terminal = board.terminal("FormHost.efi", size, app="FormHost", fast_clock=fast_clock)
        terminal.wait_for(lambda screen: screen.text.strip())
        return Page(board, terminal)
