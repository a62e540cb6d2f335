"""The board, put together from a test's files and options."""
import json
import subprocess

import pytest

from .machine import ROOT, SHELL, TIMEOUT, Machine, Run, Volume
from .terminal import Terminal
from .variables import VariableStore

HOLDINGS = ("pool_blocks", "pages", "events", "opens", "protocols")


class Board(Machine):
    def __init__(self, folder, preset):
        super().__init__(folder)
        self.program = ROOT / "build" / preset / "board"
        self.processor = "sanitize" if preset == "sanitize" else "x86_64"
        self.variables = VariableStore(folder / "variables")
        self.options = []
        self.prefix = []
        self.usage = []  # After a run, what each image used and left behind: the records of the option --usage.
        self._volume_options = [str(self.root)]
        if not self.program.exists():
            pytest.fail(f"the board has not been built: scripts/build {preset} board", pytrace=False)

    def add_volume(self, size=None):
        volume = Volume(self.folder / f"fs{len(self._volume_options)}")
        self._volume_options.append(str(volume.root) if size is None else f"{volume.root},size={size}")
        return volume

    def add_disk(self, content):
        """`content` is the disk's bytes, or the size of an empty one."""
        path = self.folder / f"disk{self.options.count('--disk')}"
        path.write_bytes(bytes(content))
        self.options += ["--disk", path]
        return path

    def add_driver(self, name):
        self.options += ["--driver", self.image(name)]

    def command(self, shell=None, app=None, options=(), fast_clock=True):
        """The command line. With neither `shell`, the load options, nor `app` it boots through the boot manager."""
        words = [*self.prefix, self.program, "--variables", self.variables.path, "--uart", self.folder / "uart",
                 "--usage", self.folder / "usage", *self.options, *options]
        for volume in self._volume_options:
            words += ["--volume", volume]
        words += ["--fast-clock"] if fast_clock else []
        words += ["--run", self.image(app)] if app else []
        words += ["--shell", shell] if shell is not None else []
        return [str(word) for word in words]

    def run(self, keys="", status=0, tolerate=None, timeout=TIMEOUT, **setup):
        """Runs on pipes until the board ends, as it does when the keys are used up. `setup` is as for command()."""
        __tracebackhide__ = True
        self._clear_logs()
        (self.folder / "keys").write_bytes(keys.encode())
        with open(self.folder / "keys") as input_file:
            try:
                ended = subprocess.run(self.command(**setup), stdin=input_file, capture_output=True, timeout=timeout)
            except subprocess.TimeoutExpired as hang:
                self._conclude((hang.stdout or b"").decode(errors="replace"), None, hang.stderr or b"").judge(None)
                raise pytest.fail.Exception(f"the board did not end within {timeout} seconds") from None
        return self._conclude(ended.stdout.decode(), ended.returncode, ended.stderr).judge(status, tolerate)

    def type(self, keys, **arguments):
        __tracebackhide__ = True
        return self.run(keys, shell=SHELL, **arguments)

    def boot(self, keys="", **arguments):
        __tracebackhide__ = True
        return self.run(keys, **arguments)

    def app(self, name, words="", **arguments):
        __tracebackhide__ = True
        return self.run(app=name, shell=f"{name}.efi {words}".rstrip(), **arguments)

    def terminal(self, shell=SHELL, size=(80, 25), **setup):
        """The shell, once it shows its prompt; with shell=None, the boot manager. The rest is as for command()."""
        __tracebackhide__ = True
        self._clear_logs()
        errors = self.folder / "errors"
        terminal = Terminal(self.command(shell, **setup), size, errors,
                            lambda screen, status: self._conclude(screen.text, status, errors.read_bytes()))
        self.callback(terminal.close)
        if shell == SHELL and "app" not in setup:
            terminal.wait_for_prompt()
        return terminal

    def _clear_logs(self):
        for name in ("uart", "usage"):
            (self.folder / name).write_bytes(b"")

    def _conclude(self, text, status, errors):
        self.usage = [json.loads(line) for line in (self.folder / "usage").read_text().splitlines()]
        leaks = [f"board: leak: {record['image']} left {held(record)}\n" for record in self.usage if held(record)]
        uart = (self.folder / "uart").read_text(errors="replace")
        return Run(text, status, uart, errors.decode(errors="replace") + "".join(leaks))


def held(record):
    """What an image that has gone still holds. Run with options=["--trace-leaks"] to see which opens and
    protocols they are, and where pool was allocated."""
    if record["state"] == "resident":
        return ""
    return ", ".join(f"{record[kind]} {kind.replace('_', ' ')}" for kind in HOLDINGS if record[kind])
