"""The driver commands, on the two buses of tests/images/sample_bus."""
import re
import struct

import pytest
from support.sample_bus import sample_bus_handles

SETTINGS = "SampleBus", "0b5f3c1e-7a44-4d02-9c61-5e8d2f7b90a3"
NAME = "Sample bus driver with a name that is too long"


class Bus:
    """Runs commands with the driver connected. In commands and in output, $D is the driver, $E the empty bus, $F the
    full one, $1 and $2 its children, and $S the handle with the specimens."""

    def __init__(self, board):
        self.board = board
        board.add_image("SampleBus")
        self.numbers = sample_bus_handles(board)

    def fill(self, text):
        return re.sub(r"\$(\w)", lambda found: self.numbers[found[1]], text)

    def run(self, *commands, keys=""):
        """Each command's lines, with its status as the last."""
        script = "load SampleBus.efi > NUL\ndh > NUL\n" + "".join(f"{line}\necho =%lasterror%\n" for line in commands)
        text = self.board.script(self.fill(script), keys=keys).text
        return [[line.rstrip() for line in output.splitlines()] + [status]
                for output, status in re.findall(r"(.*?)^=(0x\w+)\n", text, re.S | re.M)]

    def check(self, cases, keys=""):
        cases = list(cases.items() if isinstance(cases, dict) else cases)
        outputs = self.run(*(command for command, _ in cases), keys=keys)
        assert list(zip((command for command, _ in cases), outputs, strict=True)) == [
            (command, [self.fill(line) for line in lines]) for command, lines in cases]

    def shows(self, command, *lines):
        output = [line.strip() for line in self.run(command)[0]]
        assert [line for line in map(self.fill, lines) if line not in output] == []
        return output


@pytest.fixture
def bus(board):
    return Bus(board)


TREE = [" Ctrl[$F] Full bus", "   Ctrl[$1] Sample child", "   Ctrl[$2] Sample child", "0x0"]


def test_wrong_command_lines(bus):
    bus.check({command: [message, "0x2"] for command, message in {
        "devices -x": "devices: Unknown flag - '-x'",
        "devices 1": "devices: Too many arguments",
        "drivers -l": "drivers: Missing argument for flag - '-l'",
        "devtree 0": "devtree: Handle - '0' not found",
        "dh -p NoSuch": "Protocol ID 'NoSuch' could not be identified.",
        "dh -p DevicePath 1": "dh: Too many arguments",
        "openinfo": "openinfo: Too few arguments",
        "unload 100000001": "unload: Handle - '100000001' not found",
        "connect -c -r": "connect: Too many arguments",
        "connect $F $E": "connect: Handle - '$E' not found",
        "disconnect $F $E": "disconnect: Handle [$E] is not a valid driver handle",
        "reconnect": "disconnect: Too few arguments",
        "reconnect -c": "reconnect: Unknown flag - '-c'",
        "drvdiag -s -e": "drvdiag: Too many arguments",
        "drvcfg -f 0 zz": "drvcfg: Handle - 'zz' not found",
        "drvcfg -f x": "drvcfg: Bad value - 'x' for flag - '-f'",
        "drvcfg -s -v": "drvcfg: Flags conflict with - '-v' and '-s'",
        "drvcfg -s -v -f 0": "drvcfg: Flags conflict with - '-v' and '-f'",
        "drvcfg -s -f 0 -o f": "drvcfg: Flags conflict with - '-s' and '-f'",
        "drvcfg -o f -s": "drvcfg: Flags conflict with - '-o' and '-s'",
        "drvcfg -i none": "drvcfg: File not found - 'none'",
        "drvcfg -o run.nsh": "drvcfg: File already exists - 'run.nsh'",
    }.items()} | {"drvdiag -s -e -l": ["drvdiag: Too many arguments", "drvdiag: Missing argument for flag - '-l'", "0x2"]})


@pytest.mark.parametrize("versions", [1, 2])
def test_listings_with_either_version_of_the_protocols(bus, versions):
    bus.board.variables[SETTINGS] = struct.pack("<II", versions, 2)
    bus.shows("drivers", f"$D 0000002A B Y Y   2   2 {NAME[:35]} FS0:\\SampleBus.efi")
    bus.shows("drivers -sfo -l fr", 'ShellCommand,"drivers"',
              '''DriversInfo,"$D","2A","B","Y","Y","2","2","Pilote","FS0:\\SampleBus.efi"''')
    bus.shows("devices", "$F R X X  0  1   2 Full bus", "$1 D - -  1  0   0 Sample child")
    bus.shows("devices -sfo", 'DevicesInfo,"$E","R","Y","Y","0","1","0","Empty bus"')
    bus.check({"devtree $F": TREE, "devtree $D": ["0x0"], "devtree -d $2": [" Ctrl[$2] PciRoot(0x71)/Ctrl(0x1)", "0x0"]})
    # A code of the other form asks for the version that the driver lacks; without one, the version it has serves.
    own, other = ("eng", "en-US") if versions == 1 else ("en-US", "eng")
    bus.check({f"drvdiag -s -l {other} $D $E": ["DrvDiag - ($D,$E,00) Result Unsupported.", "0xE"],
               "drvdiag -s $D $E": [f"<diagnose 0 {own}>DrvDiag - ($D,$E,00) Result Success.", "0x0"]})


def test_dh_and_openinfo(bus):
    controller, driver = bus.run("dh -d $F", "dh -d $D")
    assert controller[-12:-1] == bus.fill(f"""\
   Controller Name    : Full bus
   Device Path        : PciRoot(0x71)
   Controller Type    : ROOT
   Configuration      : YES
   Diagnostics        : YES
   Managed by         :
     Drv[$D]          : {NAME}
   Parent Controllers : <None>
   Child Controllers  :
     Child[$1]        : Sample child
     Child[$2]        : Sample child""").splitlines()
    assert driver[-12:-1] == bus.fill(f"""\
     Child[$D]        : {NAME}
   Driver Image Name  : \\SampleBus.efi
   Driver Version     : 0000002A
   Driver Type        : Bus
   Configuration      : YES
   Diagnostics        : YES
   Child Controllers  :
     Ctrl[$E]         : Empty bus
     Ctrl[$F]         : Full bus
     Child[$1]        : Sample child
     Child[$2]        : Sample child""").splitlines()
    bus.shows("dh -p devicepath", "$1: DevicePath(PciRoot(0x71)/Ctrl(0x0))")
    bus.shows("dh -sfo $1", "HandleInfo, DriverName, ControllerName, $1, DevPath, DevicePath;")
    bus.shows("openinfo $F", "UnknownDevice", f"Drv[$D] Ctrl[$F] Cnt(01) Driver    Image({NAME})",
              f"Drv[$D] Ctrl[$2] Cnt(01) Child     Image({NAME})")


@pytest.mark.both_boards
def test_dumps_of_awkward_instances(bus):
    output = bus.shows(
        "dh -v $S", "LoadOptions...: opt", "ImageSize.....: 123456789", "CodeType......: 0xE", "DataType......: 0x80000000",
        "Frame Buffer Base...: 0x0000000100000000", "Pixel Format......: 0x9", "RedMask.........: 0x00000000",
        "Resolution[1]:", f"00000000: {'00 25 48':48} *.%H*", "EDID Active Size : 0x00000080", "0x0002003C",
        "PackageVersionName : pack", "ImageIdName                 : second", "AttributesSetting           : None",
        "AttributesSetting           : ( IMAGE_ATTRIBUTE_IMAGE_UPDATABLE IMAGE_ATTRIBUTE_IN_USE )",
        "The ImageId value for each Firmware Image is not unique.", "MediaState: 0x0000000C - No Media",
        "SanMacAddress: 0C-00-00-00-00-00", "Unable to get information - Bad Buffer Size",
        "Guid[5] : 00000000-0000-0000-0000-000000000000 - UnknownInfoType", "0x0")
    assert not re.search(r"Resolution\[0|ImageInfo\[2|LastAttempt", "\n".join(output))
    everything = "\n".join(bus.run("dh -v -d")[0])
    assert re.search(r"\*  mode 0: Col 80 Row 25", everything) and re.search(r"BUS : 00    0{16}", everything)


def test_connecting_and_unloading(bus):
    bus.check([
        ("disconnect $F $D $1", ["Disconnect - ($F,$D,$1) Result Success.", "0x0"]),
        ("dh $1", ["dh: Handle - '$1' not found", "0x2"]),
        ("devtree $F", [TREE[0], *TREE[2:]]),
        ("disconnect $E", ["Disconnect - ($E,00,00) Result Success.", "0x0"]),
        ("connect $E $D", ["Connect - Handle [$E] Result Success.", "0x0"]),
        ("connect $E", ["Connect No drivers could be connected.", "0x7"]),
        ("reconnect $F $D", ["Disconnect - ($F,$D,00) Result Success.", "Connect - Handle [$F] Result Success.", "0x0"]),
        ("unload -v -n $E", ["Unload - Handle [$E] Result Invalid Parameter.", "0x2"]),
        ("unload $D", ["Unload - Handle [$D].  [y/n]?", "n", "0x0"]),
        ("unload $D", ["Unload - Handle [$D].  [y/n]?", "y", "Unload - Handle [$D] Result Success.", "0x0"]),
        ("drvdiag $D", ["drvdiag: The protocol 'gEfiDriverDiagnosticsProtocolGuid' is required and not found "
                        "(0784924F-E296-11D4-9A49-0090273FC14D)",
                        "drvdiag: The protocol 'gEfiDriverDiagnostics2ProtocolGuid' is required and not found "
                        "(4D330321-025F-4AAC-90D8-5ED900173B63)", "0xE"]),
    ], keys="ny")
    # The new children lie beyond a gap in the numbers.
    assert sum("Sample child" in line for line in bus.run("reconnect $F", "devtree")[1]) == 2


def test_reconnecting_everything_leaves_the_console_and_the_files(board):
    board.write("kept.txt", "still here")
    board.add_driver("SampleBus")
    run = board.type("reconnect -r\ntype fs0:\\kept.txt\ndevtree\n")
    assert "still here" in run and run.text.count("Sample child") == 2


def test_drvdiag(bus):
    def result(asked, target, status="Success"):
        return f"<diagnose {asked}>DrvDiag - ($D,{target}) Result {status}."

    bus.check({
        "drvdiag -c": ["Available Diagnostics.", "Driver [$D]:", "  Drv[$D] Ctrl[$E] Child[00]", "  Drv[$D] Ctrl[$F] Child[$1]",
                       "  Drv[$D] Ctrl[$F] Child[$2]", "0x0"],
        "drvdiag -s": [result("0 en-US", "$E,00"), result("0 en-US", "$F,00"), "0x0"],
        # A word that names no handle counts as not given.
        "drvdiag -s zz 0": [result("0 en-US", "$E,00"), result("0 en-US", "$F,00"), "0x0"],
        "drvdiag -m -l fra $D $F $2": [result("2 fra", "$F,$2"), "0x0"],
        "drvdiag -e $D $E": [result("1 en-US", "$E,00", "Device Error"), "0xE"],
        "drvdiag -s -c $D $F $2": ["0x2"],
    })


def test_drvcfg_through_the_protocols(bus):
    def line(target, outcome=""):
        return f"Driver[$D]  Ctrl{target}  Lang[en-US;fr]    Driver Configuration{outcome}"

    forced = " - Defaults forced.  Action Required is "
    bus.check({
        "drvcfg -s -c $D $F": [line("[$F]"), line("[$F]  Child[$1]"), line("[$F]  Child[$2]"), "0x0"],
        "drvcfg $F": ["Handle[$F]                        HII Config Access", "0x0"],
        "drvcfg $E": ["Handle [$E] does not support configuration.", "0x3"],
        "drvcfg -v $D $F $2": ["Validate Configuration Options",
                               line("[$F]  Child[$2]", " - Options not valid. Status = Device Error"), "0x7"],
        "drvcfg -s -l fr": ["Set Configuration Options",
                            "<set fr>", line("[--]", " - Options set.  Action Required is None"), "None", "0x0"],
        "drvcfg -f 2 $D $E": ["Force Default Configuration to DefaultType 00000002", line("[$E]", forced + "Restart controller"),
                              "", "Press [ENTER] to restart controller", "Controller restarted", "0x0"],
        "drvcfg -c -f 1 $D $F": ["Force Default Configuration to DefaultType 00000001", line("[$F]", forced + "Stop Controller"),
                                 "", "Press [ENTER] to stop controller", "Controller stopped", "0x0"],
        "devtree $F": [" Ctrl[$F] PciRoot(0x71)", "0x0"],
    }, keys="\n\n")


def test_drvcfg_files(bus):
    board, done = bus.board, ["DrvCfg - operation complete.", "0x0"]
    bus.check({"drvcfg $F -o one": done, "drvcfg -o all": done,
               "drvcfg $E -o none": ["Handle [$E] does not support configuration.", "0x3"]})
    one = board.read("one")
    assert b"mark" in one and one in board.read("all") and not board.path("none").exists()

    path = one.index(bytes.fromhex("02010c00"))
    damaged = {"empty": b"", "cut": one[:-1], "endless": one[:-1] + b"\1", "two": one + one,
               "node": one[:path + 2] + b"\xff" + one[path + 3:]}
    board.write_all({**damaged, "new": one.replace(b"mark", b"MARK"), "other": one[:path + 8] + b"\x72" + one[path + 9:]})
    bus.check({
        **{f"drvcfg $F -i {name}": [f"drvcfg: Read file error - '{name}'", "0x7"] for name in damaged},
        "drvcfg -i other": ["DevicePath 'PciRoot(0x72)' from file not found in HII DB. Skipped.", *done],
        "drvcfg -i new": ["Handle[$F] successfully updated from file.", *done],
        "drvcfg $F -o changed": done,
        "drvcfg $F -i one": done,
        "drvcfg $F -o restored": done,
    })
    assert b"MARK" in board.read("changed") and board.read("restored") == one


def test_the_independent_firmware_has_the_protocols_that_we_name(qemu):
    text = qemu.script("dh -sfo\ndevtree\nmap\ndh -d -v").text
    for name in ("LoadedImage", "DevicePath", "SimpleTextIn", "SimpleTextInEx", "SimpleTextOut", "BlockIO", "SimpleFileSystem",
                 "DevicePathToText", "DevicePathUtilities", "UnicodeCollation2", "HIIDatabase", "HIIString", "DriverBinding",
                 "EFISystemPartition"):
        assert re.search(f"[ ;]{name};", text), name
    partition = re.search(r"Ctrl\[\w+\] (.*/HD\(1,.*)", text)[1]
    assert partition in text[text.index("FS0:"):]


def test_connecting_the_consoles_needs_their_variables(board):
    keys = "connect -c\necho %lasterror%\nsetvar ErrOutDev =\nconnect -c\necho %lasterror%\nreset -s\n"
    assert [line for line in board.boot("\n\n\n" + keys).lines if line.startswith("0x")] == ["0x0", "0x7"]
