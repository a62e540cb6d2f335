"""A machine on a terminal. Every wait is for a condition, and fails the test with the screen when it doesn't come.

    screen.press(*keys)        types, and waits until the board has dealt with the keys and idles again
    screen.send(*keys)         only types: for a board that will stay busy
    screen.command(line)       enters a line at the shell's prompt and waits for the next prompt
    screen.wait_for(what)      a text, a compiled pattern or a function of the screen; then until the board idles,
                               unless busy=True
    screen.wait_for_exit()     gives the Run; a machine that is still on is stopped and judged after the test

    screen.lines, screen.text, `"text" in screen`, screen.cursor_line     without blanks at the ends of lines
    screen.cursor, screen.find(text)                                      (column, row), from 0
    screen.colors(text or (column, row))                                  such as ("yellow", "black")
"""
import fcntl
import os
import re
import select
import signal
import time
from pathlib import Path

import pexpect
import pyte
import pytest

from .machine import PROMPT, TIMEOUT

TIOCGPTPEER = 0x5441
POLL_INTERVAL = 0.002
COLORS = {  # The terminal's name, and the standard's for the dark and the bright colour.
    "black": ("black", "darkgray"), "blue": ("blue", "lightblue"), "green": ("green", "lightgreen"),
    "cyan": ("cyan", "lightcyan"), "red": ("red", "lightred"), "magenta": ("magenta", "lightmagenta"),
    "brown": ("brown", "yellow"), "white": ("lightgray", "white"), "default": ("default", "default"),
}


def prepare_child(errors):
    """Standard error goes to the file. The keyboard's signals act as they do for a shell's job on a terminal, also when
    the tests run in the background, which ignores them."""
    os.dup2(os.open(errors, os.O_WRONLY), 2)
    for number in (signal.SIGINT, signal.SIGQUIT):
        signal.signal(number, signal.SIG_DFL)


class Screen(pyte.Screen):
    def select_graphic_rendition(self, *codes, **keywords):
        """Keeps a bright colour as the dark one in bold, which the versions of pyte don't agree on."""
        plain = []
        for code in codes:
            plain += [code - 60, 1] if 90 <= code <= 97 else [code, 22] if 30 <= code <= 37 else [code]
        super().select_graphic_rendition(*plain, **keywords)


class Terminal:
    def __init__(self, command, size, errors, conclude):
        """`conclude(terminal, status)` makes the Run at the end. Standard error goes to the file `errors`."""
        self.screen = Screen(*size)
        self.output = bytearray()  # All that the machine has sent, escapes included.
        self.fatal = None  # A pattern in the output that ends every wait.
        self.done = None  # A pattern in the output after which a machine that can't switch itself off is ended.
        self._switched_off = False  # By `done`: the machine has no status of its own then.
        self._stream = pyte.ByteStream(self.screen)
        self._conclude = conclude
        self._run = None
        errors.write_bytes(b"")
        self.process = pexpect.spawn(
            str(command[0]), [str(word) for word in command[1:]], dimensions=size[::-1],
            preexec_fn=lambda: prepare_child(errors))
        self.process.ptyproc.delayafterclose = 0
        self.device = fcntl.ioctl(self.process.child_fd, TIOCGPTPEER, os.O_RDWR | os.O_NOCTTY | os.O_CLOEXEC)
        os.set_blocking(self.process.child_fd, False)

    @property
    def lines(self):
        rows, columns = range(self.screen.lines), range(self.screen.columns)
        return ["".join(self.screen.buffer[row][column].data for column in columns).rstrip() for row in rows]

    @property
    def text(self):
        return "\n".join(self.lines)

    @property
    def cursor(self):
        return self.screen.cursor.x, self.screen.cursor.y

    @property
    def cursor_line(self):
        return self.lines[self.screen.cursor.y]

    def __contains__(self, text):
        return text in self.text

    def __repr__(self):
        return f"Terminal({self.text.rstrip()!r})"

    def find(self, text):
        __tracebackhide__ = True
        for row, line in enumerate(self.lines):
            if text in line:
                return line.index(text), row
        pytest.fail(f"{text!r} is not on the screen:\n{self.text}")

    def colors(self, where):
        column, row = self.find(where) if isinstance(where, str) else where
        cell = self.screen.buffer[row][column]
        return COLORS[cell.fg][cell.bold], COLORS[cell.bg][0]

    def send(self, *keys):
        __tracebackhide__ = True
        unsent = bytearray("".join(keys).encode())

        def sent():
            if select.select([], [self.process.child_fd], [], 0)[1]:
                del unsent[:os.write(self.process.child_fd, unsent)]
            return not unsent

        self._wait(sent, "room for the keys")

    def press(self, *keys):
        __tracebackhide__ = True
        self.send(*keys)
        self.settle()

    def command(self, line):
        __tracebackhide__ = True
        self.press(line, "\r")
        self.wait_for_prompt()

    def wait_for_prompt(self):
        __tracebackhide__ = True
        self._wait(lambda: self._idles() and PROMPT.match(self.cursor_line), "the prompt")

    def wait_for(self, what, busy=False, timeout=TIMEOUT):
        __tracebackhide__ = True
        pattern = re.compile(re.escape(what)) if isinstance(what, str) else what
        self._wait(lambda: what(self) if callable(what) else pattern.search(self.text), repr(what), timeout)
        if not busy:
            self.settle()

    def settle(self):
        __tracebackhide__ = True
        self._wait(lambda: not self.process.isalive() or self._idles(), "the machine to idle")

    def wait_for_exit(self, status=0, tolerate=None):
        __tracebackhide__ = True
        self._wait(lambda: not self.process.isalive(), "the machine to end")
        return self._finish().judge(status, tolerate)

    def switch_off(self):
        """Ends the machine where it is, as a power cut does, and gives what it left."""
        return self._stop()

    def close(self):
        __tracebackhide__ = True
        try:
            if self._run is None:
                self._stop().judge(None)
        finally:
            os.close(self.device)
            self.process.close()

    def _idles(self):
        """No key is unread, the process sleeps, and not because its output is stuck."""
        if not self.process.isalive() or select.select([self.device], [], [], 0)[0]:
            return False
        state = Path(f"/proc/{self.process.pid}/stat").read_text().rpartition(") ")[2][0]
        return state == "S" and not self._receive(0)

    def _receive(self, timeout):
        if not select.select([self.process.child_fd], [], [], timeout)[0]:
            return False
        received = os.read(self.process.child_fd, 1 << 16)
        self.output += received
        self._stream.feed(received)
        return True

    def _wait(self, condition, description, timeout=TIMEOUT):
        __tracebackhide__ = True
        deadline = time.monotonic() + timeout
        while True:
            if self.done and self.process.isalive() and self.done.search(self.output):
                self.process.kill(signal.SIGKILL)
                self.process.wait()
                self._switched_off = True
            ended = not self.process.isalive()
            while ended and self._receive(0):
                pass
            if self.fatal and (found := self.fatal.search(self.output)):
                self._stop().show()
                pytest.fail(found[0].decode(errors="replace").strip())
            if condition():
                return
            if ended or time.monotonic() > deadline:
                self._stop().judge(None)
                outcome = "ended" if ended else "timed out"
                pytest.fail(f"{outcome} while waiting for {description}:\n{self.text.rstrip()}")
            self._receive(POLL_INTERVAL)

    def _stop(self):
        running = self.process.isalive()
        if running:
            self.process.kill(signal.SIGKILL)
            self.process.wait()
        return self._finish(stopped=running)

    def _finish(self, stopped=False):
        while self._receive(0):
            pass
        status = -self.process.signalstatus if self.process.signalstatus else self.process.exitstatus
        self._run = False  # concluded, even where the conclusion fails
        self._run = self._conclude(self, None if stopped or self._switched_off else status)
        return self._run
