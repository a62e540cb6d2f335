"""What the board and the independent firmware have in common: volumes, scripts and the verdict on a run."""
import codecs
import contextlib
import re
import shutil
import textwrap
from dataclasses import dataclass
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[3]
SHELL = "Shell.efi -noversion -nomap -nostartup"
PROMPT = re.compile(r"^(Shell|\w+:\\.*)>$", re.MULTILINE)
TIMEOUT = 60  # Seconds. Only a hang should reach it, even on a busy machine.

TROUBLE = re.compile(r"^.*(ASSERT \[|ASSERT_EFI_ERROR|board: (misuse|leak)|Sanitizer|runtime error:).*$", re.MULTILINE)


def ucs2(text):
    """A terminated UCS-2 string, as variables and load options hold it."""
    return (text + "\0").encode("utf-16-le")


def built_image(name, processor):
    """The path of an image of the product or of the tests, for "x86_64", "aarch64" or "sanitize"."""
    build = ROOT / "build" / ("sanitize" if processor == "sanitize" else "release")
    for folder in ("images", "test-images"):
        if (path := build / folder / processor / f"{name}.efi").exists():
            return path
    pytest.fail(f"{name} has not been built: scripts/build {build.name} {name}", pytrace=False)


@dataclass(repr=False)
class Run:
    """What came of powering a machine on."""

    text: str  # The console, with "\n" between its lines.
    status: int | None
    uart: str = ""
    errors: str = ""  # The standard error of the host's process.

    @property
    def lines(self):
        return [line.rstrip() for line in self.text.splitlines()]

    def __contains__(self, text):
        return text in self.text

    def __repr__(self):
        return f"Run({self.text!r}, status={self.status})"

    def show(self):
        """Prints the run; pytest shows that when the test fails."""
        for title, text in (("console", self.text), ("UART", self.uart), ("standard error", self.errors)):
            if text.strip():
                print(f"---- {title} ----\n{text.rstrip()[-20000:]}")

    def judge(self, status, tolerate=None):
        """Fails the test on any trouble whose line the pattern `tolerate` doesn't match, and on a wrong status."""
        __tracebackhide__ = True
        self.show()
        for found in TROUBLE.finditer(f"{self.uart}\n{self.errors}"):
            if not (tolerate and re.search(tolerate, found[0])):
                pytest.fail(found[0].strip())
        crashed = self.status is not None and (self.status < 0 or self.status == 70 and self.errors)
        if self.status != status and (status is not None or crashed and not tolerate):
            pytest.fail(f"the run ended with status {self.status}")
        return self


class Volume:
    """The host's side of a volume. A name is relative to its root, with slashes or backslashes."""

    def __init__(self, root):
        self.root = root
        root.mkdir(parents=True)

    def path(self, name=""):
        return self.root / name.replace("\\", "/").lstrip("/")

    def write(self, name, content=b""):
        """Text is written as it is when it is ASCII, else as UCS-2 with a byte-order mark."""
        if isinstance(content, str):
            content = content.encode("ascii" if content.isascii() else "utf-16")
        path = self.path(name)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
        return path

    def write_all(self, files):
        """Writes a dictionary of names and contents. A name that ends in a slash makes a folder."""
        for name, content in files.items():
            if name.endswith(("/", "\\")):
                self.path(name).mkdir(parents=True, exist_ok=True)
            else:
                self.write(name, content)

    def read(self, name):
        return self.path(name).read_bytes()

    def read_text(self, name):
        """The text of an ASCII or UCS-2 file, with "\\n" for each CR LF."""
        content = self.read(name)
        return content.decode("utf-16" if content.startswith(codecs.BOM_UTF16_LE) else "latin-1").replace("\r\n", "\n")

    def listing(self, name=""):
        """All that is below a folder, sorted: ["a.txt", "sub/", "sub/b.txt"]."""
        top = self.path(name)
        return sorted(f"{path.relative_to(top)}{'/' if path.is_dir() else ''}" for path in top.rglob("*"))


class Machine(Volume, contextlib.ExitStack):
    """A machine is its own first volume. Subclasses give `processor`, run(), app() and terminal()."""

    def __init__(self, folder):
        Volume.__init__(self, folder / "fs0")
        contextlib.ExitStack.__init__(self)
        self.folder = folder

    def image(self, name):
        return built_image(name, self.processor)

    def add_image(self, name, as_name=None):
        target = self.path(as_name or f"{name}.efi")
        target.parent.mkdir(parents=True, exist_ok=True)
        return shutil.copyfile(self.image(name), target)

    def script(self, text, verbatim=False, **arguments):
        r"""Runs FS0:\run.nsh. Unless `verbatim`, two lines before the text turn echo off and go to FS0:\."""
        __tracebackhide__ = True
        lines = textwrap.dedent(text).strip("\n").split("\n")
        self.write("run.nsh", "\r\n".join([*(() if verbatim else ("@echo -off", "FS0:")), *lines, ""]))
        return self.run(shell=r"Shell.efi -noversion -nomap -_exit FS0:\run.nsh", **arguments)
