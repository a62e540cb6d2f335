"""bcfg, judged by the variables that it leaves."""
import re
import struct
import zlib

from support.boot import order
from support.machine import ucs2
from support.sample_bus import sample_bus_handles

PATH = bytes.fromhex("02010c00d041030a05000000" "7fff0400")


def option(description, data=b"", path=PATH):
    return struct.pack("<IH", 1, len(path)) + ucs2(description) + path + data


def test_add_move_and_remove(board):
    board.write("a.efi")
    board.variables.update({"BootOrder": order(0, 3), "Boot0000": option("zero"), "Boot0001": option("unlisted")})
    run = board.script("""
        bcfg BOOT add 10000 a.efi "New one"
        bcfg boot mv 2 0
        bcfg boot rm 2
        bcfg driver add 0 a.efi Driver
        bcfg boot dump
    """)
    assert run.lines[:2] == ["Target = 0002.", "bcfg: Add Boot0002 as 2"]
    assert run.lines[4:6] == ["Option: 00. Variable: Boot0002", "  Desc    - New one"] and run.lines[6].endswith(r"/\a.efi")
    assert board.variables["BootOrder"] == order(2, 0) and board.variables["Boot0001"] == option("unlisted")
    assert board.variables["DriverOrder"] == order(0) and board.variables["Driver0000"].attributes == 7

    board.script("bcfg driver rm 0")
    assert "DriverOrder" not in board.variables and "Driver0000" not in board.variables


def test_options_for_handles(board):
    board.add_image("SampleBus")
    handles = sample_bus_handles(board)
    driver, child = handles["D"], handles["1"]
    run = board.script(f"""
        load SampleBus.efi > NUL
        bcfg boot addh 0 0 x
        bcfg boot addh 0 {driver} x
        bcfg driver addh 0 {child} x
        bcfg boot addh 0 100{child} x
        bcfg boot addh 0 {child} Child
        bcfg driver addh 0 {driver} Driver
        bcfg boot dump
        bcfg driver dump
    """)
    assert run.lines[:3] == [f"bcfg: The handle [{driver}] does not have DevicePath.",
                             *["bcfg: Invalid argument - 'Handle Number'"] * 2]
    assert "DevPath - PciRoot(0x71)/Ctrl(0x0)\n" in run and "/\\SampleBus.efi\n" in run


def test_refusals_change_nothing(board):
    board.write_all({"a.efi": "", "b.efi": ""})
    before = {"BootOrder": order(0, 1), "Boot0000": option("zero"), "Boot0001": option("one"), "DriverOrder": order(0)}
    board.variables.update(before)
    cases = {
        "boot": "Too few arguments.",
        "disk dump": "Driver or Boot must be selected.",
        "boot add 0 a.efi": "Too few arguments.",
        "boot add 0 none x": "Cannot open file - 'none'",
        "boot add 0 *.efi x": "The file '*.efi' matches multiple files.",
        "boot rm 10000": "Numbers must be under 2.",
        "boot rm zz": "Invalid argument - 'zz'",
        "boot rm 0 -v": "Invalid argument - '-v (without dump)'",
        "boot mv 1 1": "Numbers must be under 2.",
        "boot -opt": "Missing argument for flag - '-opt'",
        "boot -opt 2 a.efi": "Invalid argument - 'Option Index'",
        "boot -opt 0 0x0": "File not found - '0x0'",
        'boot -opt 0 ^"open': "Invalid argument - '\"open'",
        "boot -opt 0 0x40000000 0 0x10000": "Invalid argument - '0x10000'",
        "driver -opt 0 0x40000000 0 0x42": "Boot must be selected for hot key options.",
        "driver -opt 0 a.efi": "Unable to set Driver0000",
    }
    run = board.script("dh > NUL\n" + "".join(f"bcfg {words}\n" for words in cases) + "echo %lasterror%")
    assert run.lines == [f"bcfg: {message}" for message in cases.values()] + ["0x0"]
    assert {name: board.variables[name] for name in before} == before and "Key0000" not in board.variables


def test_damaged_options_are_reported_and_the_rest_shown(board):
    sound = option("sound", b"AB")
    damaged = [sound[:7], sound[:12], sound[:-6], option("node", path=b"\1\1\0\0" + PATH)]
    board.variables.update({f"Boot{number:04X}": stored for number, stored in enumerate([*damaged, sound, option("", path=b"")])})
    board.variables["BootOrder"] = order(0, 1, 2, 3, 9, 4, 5) + b"\7"
    assert board.script('bcfg boot dump -v\nbcfg boot -opt 1 ^"x^"').lines == [
        *(f"bcfg: Variable 'Boot000{number}' corrupt." for number in range(4)), "bcfg: Unable to read from 'Boot0009'",
        "Option: 05. Variable: Boot0004", "  Desc    - sound", "  DevPath - PciRoot(0x5)", "  Optional- Y",
        f"  00000000: {'41 42':48} *AB*",
        "Option: 06. Variable: Boot0005", "  Desc    -", "  DevPath - <null string>", "  Optional- N",
        "bcfg: Variable 'Boot0001' corrupt."]


def test_optional_data_and_hot_keys(board):
    board.write("data", b"\1\2\3")
    board.variables.update({"BootOrder": order(*range(1, 12)), "Boot0001": option("a", b"old"), "Boot000B": option("b"),
                            "Key0000": b"taken"})
    assert board.script("""
        bcfg boot -opt 0 data
        bcfg boot -opt 10 ^"two words^"
        bcfg boot -opt 10 0x80000200 0 0x42 11 0
    """).lines == []
    assert board.variables["Boot0001"] == option("a", b"\1\2\3")
    assert board.variables["Boot000B"] == (stored := option("b", ucs2("two words")))
    assert board.variables["Key0001"] == struct.pack("<IIH4H", 0x80000200, zlib.crc32(stored), 11, 0, 0x42, 11, 0)


def test_the_boot_manager_honours_an_option_and_its_hot_key(board):
    board.add_image("BootWitness")
    board.script("""
        bcfg boot add 0 BootWitness.efi First
        bcfg boot add 1 BootWitness.efi Second
        bcfg boot -opt 0 ^"off^"
        bcfg boot -opt 1 ^"off^"
        bcfg boot -opt 1 0x40000000 0 0x78
    """)
    for keys, number in ("\r", "0000"), ("x\r", "0001"):
        assert re.findall(r"^booted (\w+):", board.boot(keys).text, re.MULTILINE) == [number]


def test_addp_begins_at_the_partition(board):
    board.write("a.efi")
    assert re.fullmatch(r"  DevPath - HD\(.*\)/\\a.efi", board.script("bcfg boot addp 0 a.efi A\nbcfg boot dump").lines[4])
