r"""The independent firmware under QEMU, for aarch64 or x86_64, running the images from a FAT disk.

Before a run the test's files are copied to the disk and after it they are copied back. Most runs boot
tests/images/launcher, which installs what the images need and that firmware lacks; boot_plain() starts one image with
the firmware's own bootefi, as a user would. On aarch64 the debug UART is the console, so its messages are part of the
text; a PC has no such UART.
"""
import re
import shutil
import struct
import subprocess

from .machine import SHELL, Machine, Run, Volume
from .terminal import Terminal

SECTOR, FIRST_SECTOR, SECTORS = 512, 2048, 128 * 1024
LAUNCH_LIST = "EFI/BOOT/launch.txt"
ESCAPE = re.compile(r"\x1b(\[[0-9;?]*[@-~]|[78])")
LAUNCH = re.compile(r"launcher: start\n(.*?)(?:launcher: status ([0-9A-F]+)\n|\Z)", re.DOTALL)
LAUNCHED = re.compile(rb"launcher: status [0-9A-F]+\r*\n")
PROMPT = b"\n=> "
# The standard has the firmware switch SSE on, and this one leaves it off: mov %cr4,%rax; or $0x600,%rax;
# mov %rax,%cr4; xor %eax,%eax; ret, written into free memory and run.
SSE_ON = ("mw.l 0x7000000 0x48e0200f; mw.l 0x7000004 0x0006000d; mw.l 0x7000008 0xe0220f00; "
          "mw.l 0x700000c 0x00c3c031; go 0x7000000")


class TornDisk(Exception):
    """A switch-off came while the firmware wrote its own FAT, beneath every file, so that the disk can't be read."""


class Processor:
    def __init__(self, firmware, boot_file, command, preparation=(), shuts_down=True):
        self.firmware, self.boot_file, self.command, self.preparation = firmware, boot_file, command, preparation
        self.shuts_down = shuts_down  # Whether ResetSystem can switch the machine off.


PROCESSORS = {
    "aarch64": Processor("/usr/lib/u-boot/qemu_arm64/u-boot.bin", "EFI/BOOT/BOOTAA64.EFI",
                         ["qemu-system-aarch64", "-M", "virt", "-cpu", "max,pauth-impdef=on"]),
    "x86_64": Processor("/usr/lib/u-boot/qemu-x86_64/u-boot.rom", "EFI/BOOT/BOOTX64.EFI",
                        ["qemu-system-x86_64", "-M", "pc"], (SSE_ON,), shuts_down=False),
}


class Qemu(Machine):
    def __init__(self, folder, processor="aarch64"):
        super().__init__(folder)
        self.processor = processor
        self.options = []  # For QEMU.
        self._disk = folder / "disk.img"
        self.sectors = SECTORS  # The FAT partition's size.
        self.read_only = False  # Whether the disk refuses writes, as a write-protected medium does.
        self._drivers = []
        self._volumes = []  # Each further disk's volume and image.

    def add_volume(self):
        """Another disk, writable whatever `read_only` says, whose one FAT partition is the next volume: FS1:, ...."""
        volume = Volume(self.folder / f"fs{len(self._volumes) + 1}")
        self._volumes.append((volume, self.folder / f"disk{len(self._volumes) + 1}.img"))
        return volume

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

    def boot_plain(self, name, words=""):
        r"""Starts FS0:\<name>.efi with the firmware's bootefi and its load options `words`, without the launcher. The
        terminal is at the firmware's prompt again once a driver has returned. The load options are the variable
        bootargs, which on x86_64 holds a kernel's command line unless it is set."""
        __tracebackhide__ = True
        self.add_image(name)
        terminal = self._power_on()
        load = f"virtio scan; load virtio 0:1 $kernel_addr_r {name}.efi"
        self.at_prompt(terminal, load, f"setenv bootargs {words}".rstrip())
        terminal.send("bootefi $kernel_addr_r\r")
        return terminal

    def at_prompt(self, terminal, *commands):
        """Runs each of the firmware's commands and waits for its prompt after it."""
        __tracebackhide__ = True
        for command in commands:
            prompts = terminal.output.count(PROMPT)
            terminal.send(command, "\r")
            terminal.wait_for(lambda screen, before=prompts: screen.output.count(PROMPT) > before, busy=True)

    def peek(self, name):
        """The bytes of a file on the disk as the running machine has written it so far, or None."""
        found = subprocess.run(["mtype", "-i", f"{self._disk}@@{FIRST_SECTOR * SECTOR}", f"::{name}"],
                               capture_output=True, check=False)
        return found.stdout if found.returncode == 0 else None

    def _power_on(self):
        __tracebackhide__ = True
        self._make_disk(self._disk, self.sectors, self.root)
        for volume, disk in self._volumes:
            self._make_disk(disk, SECTORS, volume.root)
        further = [word for _, disk in self._volumes
                   for word in ("-drive", f"file={disk},format=raw,if=virtio,cache=unsafe")]
        processor = PROCESSORS[self.processor]
        command = [*processor.command, "-m", "512", "-nic", "none", "-display", "none", "-monitor", "none",
                   "-chardev", "stdio,id=console,signal=off", "-serial", "chardev:console", "-no-reboot",
                   "-bios", processor.firmware, "-drive",
                   f"file={self._disk},format=raw,if=virtio,cache=unsafe{',readonly=on' if self.read_only else ''}",
                   *further, *self.options]
        terminal = Terminal(command, (80, 25), self.folder / "errors", self._conclude)
        self.callback(terminal.close)
        # An assertion or an exception stops the machine without ending it.
        terminal.fatal = re.compile(rb'ASSERT \[.*\n|" handler, esr.*\n')
        terminal.wait_for(lambda screen: b"stop autoboot" in screen.output, busy=True)
        terminal.send("\r")
        terminal.wait_for(lambda screen: PROMPT in screen.output, busy=True)
        self.at_prompt(terminal, *processor.preparation)
        return terminal

    def _start(self, shell, app="Shell"):
        __tracebackhide__ = True
        self.add_image("Launcher", PROCESSORS[self.processor].boot_file)
        self.add_image(app)
        launches = [*((name, "") for name in self._drivers), (app, shell)]
        self.write(LAUNCH_LIST, "".join(f"\\{name}.efi\t{words}\n" for name, words in launches).encode("utf-16-le"))
        terminal = self._power_on()
        terminal.send("boot\r")
        terminal.wait_for(lambda screen: b"launcher: start" in screen.output, busy=True)
        if not PROCESSORS[self.processor].shuts_down:
            terminal.done = LAUNCHED
        return terminal

    @staticmethod
    def _mtools(disk, tool, *arguments):
        subprocess.run([tool, "-i", f"{disk}@@{FIRST_SECTOR * SECTOR}", *arguments], check=True)

    def _make_disk(self, image, sectors, root):
        bootable, system_partition = 0x80, 0xEF
        entry = struct.pack("<B3xB3xII", bootable, system_partition, FIRST_SECTOR, sectors)
        with open(image, "wb") as disk:
            disk.write((bytes(446) + entry).ljust(SECTOR - 2, b"\0") + b"\x55\xaa")
            disk.truncate((FIRST_SECTOR + sectors) * SECTOR)
        self._mtools(image, "mformat", "-T", str(sectors), "::")
        if any(root.iterdir()):
            self._mtools(image, "mcopy", "-s", *root.iterdir(), "::")

    def _copy_back(self, image, root):
        shutil.rmtree(root)
        root.mkdir()
        listed = subprocess.run(["mdir", "-b", "-i", f"{image}@@{FIRST_SECTOR * SECTOR}", "::"], capture_output=True,
                                check=True)
        if listed.stdout.strip():
            self._mtools(image, "mcopy", "-s", "::*", root)

    def _conclude(self, terminal, status):
        try:
            self._copy_back(self._disk, self.root)
            for volume, disk in self._volumes:
                self._copy_back(disk, volume.root)
        except subprocess.CalledProcessError:
            if status is not None:
                raise
            raise TornDisk() from None
        output = ESCAPE.sub("", terminal.output.decode(errors="replace")).replace("\r", "")
        launch = LAUNCH.search(output)
        text = launch[1] if launch else output
        if launch and launch[2]:
            status = int(launch[2], 16) & 0xFF
        return Run(text, status, errors=(self.folder / "errors").read_text())
