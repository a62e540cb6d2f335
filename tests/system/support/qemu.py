r"""The independent firmware under QEMU, running the aarch64 images from a FAT disk.

Before a run the test's files are copied to the disk, with tests/images/launcher as its boot file, and after it they are
copied back. The debug UART is the console there, so its messages are part of the text.
"""
import re
import shutil
import struct
import subprocess

from .machine import SHELL, Machine, Run
from .terminal import Terminal

FIRMWARE = "/usr/lib/u-boot/qemu_arm64/u-boot.bin"
SECTOR, FIRST_SECTOR, SECTORS = 512, 2048, 128 * 1024
BOOT_FILE, LAUNCH_LIST = "EFI/BOOT/BOOTAA64.EFI", "EFI/BOOT/launch.txt"
ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[@-~]|[78])")
LAUNCH = re.compile(r"launcher: start\n(.*?)(?:launcher: status ([0-9A-F]+)\n|\Z)", re.DOTALL)


class Qemu(Machine):
    processor = "aarch64"

    def __init__(self, folder):
        super().__init__(folder)
        self.options = []  # For QEMU.
        self._disk = folder / "disk.img"
        self._drivers = []

    def add_driver(self, name):
        self.add_image(name)
        self._drivers.append(name)

    def run(self, status=0, tolerate=None, **setup):
        """Runs until the image returns; the status is the low byte of its own."""
        __tracebackhide__ = True
        return self._start(**setup).wait_for_exit(status, tolerate)

    def app(self, name, words="", **arguments):
        __tracebackhide__ = True
        return self.run(app=name, shell=f"{name}.efi {words}".rstrip(), **arguments)

    def terminal(self, shell=SHELL, **setup):
        """QEMU's sleep says nothing of the machine's, so follow each press() with a wait_for()."""
        __tracebackhide__ = True
        terminal = self._start(shell, **setup)
        if shell == SHELL and "app" not in setup:
            terminal.wait_for_prompt()
        return terminal

    def _start(self, shell, app="Shell"):
        __tracebackhide__ = True
        self.add_image("Launcher", BOOT_FILE)
        self.add_image(app)
        launches = [*((name, "") for name in self._drivers), (app, shell)]
        self.write(LAUNCH_LIST, "".join(f"\\{name}.efi\t{words}\n" for name, words in launches).encode("utf-16-le"))
        self._make_disk()
        command = ["qemu-system-aarch64", "-M", "virt", "-cpu", "max,pauth-impdef=on", "-m", "512", "-nic", "none",
                   "-display", "none", "-monitor", "none", "-chardev", "stdio,id=console,signal=off",
                   "-serial", "chardev:console", "-no-reboot", "-bios", FIRMWARE,
                   "-drive", f"file={self._disk},format=raw,if=virtio,cache=unsafe", *self.options]
        terminal = Terminal(command, (80, 25), self.folder / "errors", self._conclude)
        self.callback(terminal.close)
        # An assertion or an exception stops the machine without ending it.
        terminal.fatal = re.compile(rb'ASSERT \[.*\n|" handler, esr.*\n')
        for awaited, answer in ((b"stop autoboot", "\r"), (b"=> ", "boot\r"), (b"launcher: start", "")):
            terminal.wait_for(lambda screen: awaited in screen.output, busy=True)
            terminal.send(answer)
        return terminal

    def _mtools(self, tool, *arguments):
        subprocess.run([tool, "-i", f"{self._disk}@@{FIRST_SECTOR * SECTOR}", *arguments], check=True)

    def _make_disk(self):
        bootable, system_partition = 0x80, 0xEF
        entry = struct.pack("<B3xB3xII", bootable, system_partition, FIRST_SECTOR, SECTORS)
        with open(self._disk, "wb") as disk:
            disk.write((bytes(446) + entry).ljust(SECTOR - 2, b"\0") + b"\x55\xaa")
            disk.truncate((FIRST_SECTOR + SECTORS) * SECTOR)
        self._mtools("mformat", "-T", str(SECTORS), "::")
        self._mtools("mcopy", "-s", *self.root.iterdir(), "::")

    def _conclude(self, terminal, status):
        shutil.rmtree(self.root)
        self.root.mkdir()
        self._mtools("mcopy", "-s", "::*", self.root)
        output = ESCAPE.sub("", terminal.output.decode(errors="replace")).replace("\r", "")
        launch = LAUNCH.search(output)
        text = launch[1] if launch else output
        if launch and launch[2]:
            status = int(launch[2], 16) & 0xFF
        return Run(text, status, errors=(self.folder / "errors").read_text())
