r"""Each image as a user starts it on the independent firmware: with its own bootefi, with nothing installed first.

The images find no DXE services, HOB list, DPC protocol, firmware volume or configuration routing there. Each either
works or says in one line why it doesn't start, and the machine goes on. On aarch64 the debug UART is the console; a PC
has none, so there a refusal goes to the console and the images' other messages go nowhere.
"""
import re

import pytest

from support import ctrl

DRIVERS = ("Bootvane", "Diskwire", "Formview", "Knobstore", "Netquad", "Tagwright", "Treeplant")
REFUSALS = {
    "Bootvane": "Bootvane not started: the firmware has no DXE services table",
    "Knobstore": "Knobstore not started: the firmware has no HOB list",
    "Netquad": "Netquad not started: the firmware has no DPC protocol",
}
# What the others say on the UART as they start.
NOTES = {
    "Diskwire": "Diskwire started without its setup page: the firmware took no forms (Invalid Parameter)",
    "Treeplant": "Failed to install the FDT - Not Found.",
}
FAILED = re.compile(r"## Application failed, r = (\d+)")


def back_at_the_prompt(screen):
    started = screen.output.rfind(b"bootefi $kernel_addr_r")
    return 0 <= started < screen.output.rfind(b"\n=> ")


@pytest.mark.parametrize("name", DRIVERS)
def test_a_driver_starts_or_says_why_not(qemu, name):
    screen = qemu.boot_plain(name)
    screen.wait_for(back_at_the_prompt, busy=True)
    said = screen.output.decode(errors="replace").replace("\r", "").splitlines()
    failed = [found for line in said if (found := FAILED.fullmatch(line))]
    if name in REFUSALS:
        assert [line for line in said if "not started" in line] == [REFUSALS[name]]
        assert [found[1] for found in failed] == ["14"]
    else:
        assert not failed and not [line for line in said if "not started" in line]
        assert name not in NOTES or (NOTES[name] in said) == (qemu.processor == "aarch64")
    assert not [line for line in said if "ASSERT" in line]


STARTUP = r"""
@echo -off
fs0:
echo first > a.txt
echo second >> a.txt
for %n in 1 2 3
  echo turn %n >> a.txt
endfor
w enclose < a.txt | w enclose >a piped.txt
dmpstore -all > variables.txt
bcfg boot add 0 fs0:\Shell.efi "Orvix shell" > NUL
bcfg boot dump > boot.txt
dh -p LoadedImage > images.txt
memmap > memmap.txt
smbiosview -t 1 > smbios.txt
load Tagwright.efi Formview.efi Diskwire.efi Treeplant.efi Netquad.efi
drivers > drivers.txt
dumpfdt > tree.txt
edit a.txt
echo script %lasterror%
"""


def test_the_shell_runs_its_startup_script(qemu):
    qemu.add_image("Witness", "w.efi")
    for name in "Tagwright", "Formview", "Diskwire", "Treeplant", "Netquad":
        qemu.add_image(name)
    qemu.write("startup.nsh", STARTUP.lstrip().replace("\n", "\r\n"))
    screen = qemu.boot_plain("Shell")
    for keys, awaited in [("", "to skip startup.nsh"), (" ", "6 Lines Read"), ("new\r", "2,1"), (ctrl("q"), "File modified"),
                          ("y", "script 0x0")]:
        screen.send(keys)
        screen.wait_for(awaited, busy=True)
    screen.done = re.compile(rb"script 0x0")
    run = screen.wait_for_exit(None)

    assert qemu.read_text("a.txt") == "new\nfirst\nsecond\nturn 1\nturn 2\nturn 3\n"
    assert qemu.read("piped.txt") == b"<<first/second/turn 1/turn 2/turn 3/>/>\r\n"
    assert "Netquad not started: the firmware has no DPC protocol" in run.lines
    expectations = [("variables.txt", "PlatformLangCodes"), ("boot.txt", "  Desc    - Orvix shell"),
                    ("images.txt", "/Shell.efi)"), ("memmap.txt", "\nTotal Memory:"),
                    ("smbios.txt", "Structure Type: System Information"), ("drivers.txt", "FS0:\\Tagwright.efi"),
                    ("drivers.txt", "FS0:\\Diskwire.efi")]
    if qemu.processor == "aarch64":
        expectations.append(("tree.txt", 'compatible = "linux,dummy-virt";'))
    for name, expected in expectations:
        assert expected in qemu.read_text(name), name


def test_beside_the_launchers_pieces_a_driver_refuses_or_starts_and_unloads(qemu):
    drivers = ("Knobstore", "Netquad", "Tagwright", "Diskwire")
    for name in drivers:
        qemu.add_image(name)
    screen = qemu.terminal()
    screen.command("fs0:")
    # On aarch64 the refusals come through the UART, behind the console's back: the screen is whole again after cls.
    screen.send(f"load {' '.join(f'{name}.efi' for name in drivers)} Diskwire.efi\r")
    screen.wait_for("Diskwire.efi' error", busy=True)
    for line in "cls", "dh -p LoadedImage":
        screen.command(line)
    handles = [re.search(rf"^(\w+): .*\\{name}\.efi\)$", screen.text, re.MULTILINE)[1] for name in drivers[2:]]
    for line in *(f"unload -n {handle}" for handle in handles), "cls", "dh -p LoadedImage":
        screen.command(line)
    assert "Tagwright" not in screen and "Diskwire" not in screen
    screen.press("exit\r")
    run = screen.wait_for_exit()
    for handle in handles:
        assert f"Unload - Handle [{handle}] Result Success." in run.lines
    # The launcher has installed a configuration database of its own, but no DPC protocol. The second Diskwire finds
    # the first.
    for refusal in ("Knobstore not started: the firmware already has a configuration database",
                    "Netquad not started: the firmware has no DPC protocol",
                    "Diskwire not started: the firmware already has an iSCSI initiator"):
        assert run.lines.count(refusal) == 1


@pytest.mark.both_boards
def test_the_network_drivers_do_without_their_pages_where_the_database_takes_no_forms(board):
    # The board's database refuses forms as the independent firmware's does; there the drivers find no network.
    board.options += ["--net", "user", "--hii-without-forms"]
    run = board.script("ifconfig -s eth0 dhcp\nping -n 1 10.0.2.2")
    assert "1 packets transmitted, 1 received, 0% packet loss" in run
    assert "Diskwire started without its setup page: the firmware took no forms (Invalid Parameter)\n" in run.uart
    assert "Netquad started an interface without its setup page: the firmware took no forms (Invalid Parameter)\n" in run.uart
