"""The debug commands for files, variables, memory and devices."""
import hashlib
import random
import re
import struct
import subprocess
import uuid
import zlib

import pytest

from support import Variable
from support.pci_rom import rom_image

GLOBAL = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
VENDOR = "12345678-9ABC-DEF0-1122-334455667788"


def outcome(board, line, **arguments):
    """What a command prints, and its status."""
    *lines, status = board.script(f"{line}\necho %lasterror%", **arguments).lines
    return lines, int(status, 16)


def record(name, data, attributes=7, vendor=GLOBAL):
    name = name if isinstance(name, bytes) else (name + "\0").encode("utf-16-le")
    body = struct.pack("<II", len(name), len(data)) + name + uuid.UUID(vendor).bytes_le
    body += struct.pack("<I", attributes) + data
    return body + struct.pack("<I", zlib.crc32(body))


def test_refusals(board):
    board.write("folder/a", "a")
    board.add_disk(bytes(1024))
    cases = [
        ("setsize 12g x", "setsize: A valid size must be specified", 2),
        ("setsize -1 x", "setsize: Unknown flag - '-1'", 2),
        ("setsize 1 no:\\x", "setsize: File not specified", 2),
        ("mode 80", "mode: Too few arguments.", 2),
        ("mode 81 25", "mode: No matching mode found to set", 2),
        ("comp folder\\a none", "comp: File not found - 'none'", 14),
        ("eficompress folder\\a folder", "eficompress: Directories are not permitted - 'folder'", 2),
        ("efidecompress folder\\a b", 'The file does not appear to be a compressed file.  Cannot continue. "folder\\a"', 14),
        ("setvar V =abc", "setvar: Invalid argument - 'abc'", 2),
        ('setvar V =^"', "setvar: Invalid argument - '\"'", 2),
        ("setvar V =--", "setvar: DevicePathFromText conversion was not successful.", 2),
        ("setvar V =", f"setvar: Unable to set - {GLOBAL} - V", 15),
        (f"setvar V -guid {VENDOR[:-1]}x", f"setvar: Invalid argument - '{VENDOR[:-1]}x'", 2),
        ("dmpstore -s", "dmpstore: Missing argument for flag - '-s'", 2),
        ("dmpstore -d -s a", "dmpstore: Flags conflict with - '-l or -s' and '-d'", 2),
        ("dmpstore -l folder", "dmpstore: The file 'folder' is a directory.", 2),
        ("dmpstore -all none", "dmpstore: No matching variables found. Name none", 14),
        (f"dmpstore -guid {VENDOR}", f"dmpstore: No matching variables found. Guid {VENDOR}", 14),
        ("dblk blk0 0 0", "dblk: Invalid argument - '0'", 2),
        ("dblk nothing", "dblk: Invalid argument - 'nothing'", 2),
        ("mm 1 -w 2", "mm: Address parameter 0000000000000001 is not aligned.", 2),
        ("mm 0 -w 3", "mm: Bad value - '3' for flag - '-w'", 2),
        ("mm 0 -pci -pcie", "mm: Too many arguments.", 2),
        ("mm FFFFFFFFFFFFFFFF -io", "mm: IO address out of range 0 - 0xFFFF", 2),
        ("mm 0 100 -pci", "mm: Invalid argument - '100'", 2),
        ("mm 7F00000000 -pci", "mm: Address parameter 0000007F00000000 is not a valid PCI/PCIE address.", 2),
        ("mm 400000 -pci", "mm: Problem accessing the data using Protocol - PciRootBridgeIo", 14),
        ("dmem 0 zz", "dmem: Invalid argument - 'zz'", 2),
        ("sermode 1 fast n 8 1", "sermode: Invalid argument - 'fast'", 2),
        ("sermode 1 9600 n 5 1", "sermode: Invalid argument - '5'", 2),
        ("sermode 1 9600 n 8 1", "sermode: Handle 01 is not a serial device handle.", 2),
        ("sermode 1", "sermode: No serial port or specified serial port found.", 14),
        ("loadpcirom none", "loadpcirom: Cannot open file - 'none'", 15),
    ]
    run = board.script("".join(f"{line}\necho %lasterror%\n" for line, _, _ in cases))
    assert run.lines == [text for _, message, status in cases for text in (message, f"0x{status:X}")]


def test_setsize_cuts_extends_and_creates(board):
    board.write("long", b"0123456789" * 3)
    assert board.script("setsize 0x10 long new").lines == ["Size changed on 'long'.", "Size changed on 'new'."]
    assert (board.read("long"), board.read("new")) == (b"0123456789012345", bytes(16))
    board.add_volume(size=1 << 16)
    assert outcome(board, "setsize 1000000 fs1:\\big") == (["setsize: The volume is full"], 11)


def test_mode_lists_and_switches(board):
    marked = [line.split() for line in board.script("mode\nmode 80 50\nmode").lines if line.endswith("*")]
    assert marked == [["Col", "80", "Row", "25", "*"], ["Col", "80", "Row", "50", "*"]]


def test_comp(board):
    padding = bytes(65535)  # the first report straddles two blocks
    board.write("a", padding + b"%Hb\x1b-x")
    board.write("b", padding + b"\nHc\x1b-y")
    board.write("zeros", bytes(100))
    board.write("ones", b"\1" * 100)
    assert outcome(board, "comp a b") == ([
        "Compare a to b.",
        "Difference # 1:", "File1: a", "  0000FFFF: 25 48 62                         *%Hb*",
        "File2: b", "  0000FFFF: 0A 48 63                         *.Hc*",
        "Difference # 2:", "File1: a", "  00010004: 78                               *x*",
        "File2: b", "  00010004: 79                               *y*",
        "[difference(s) encountered]"], 27)
    assert outcome(board, "comp a a") == (["Compare a to a.", "[no differences encountered]"], 0)
    assert outcome(board, "comp a ones") == (["Compare a to ones.", "Difference # 1: File size mismatch."], 27)
    assert re.findall(r"(\w{8}): 00 00 00 00", board.script("comp zeros ones").text) == [f"{4 * i:08X}" for i in range(11)]


def mixed_data():
    """Text, runs, noise, and letters of very uneven frequency."""
    chance = random.Random(1)
    words = [chance.randbytes(chance.randrange(2, 12)) for _ in range(300)]
    text = b"".join(chance.choices(words, k=20000))
    skewed = bytes(chance.choices(range(256), [0.6 ** min(i, 24) for i in range(256)], k=100000))
    return text + bytes(20000) + chance.randbytes(30000) + b"ab" * 9000 + skewed + text[:9000] * 3


def as_archive(compressed, content):
    """The same bit stream as the -lh5- member of an archive."""
    crc = 0
    for byte in content:
        crc ^= byte
        for _ in range(8):
            crc = crc >> 1 ^ (0xA001 if crc & 1 else 0)
    header = b"-lh5-" + struct.pack("<IIIBBB", len(compressed) - 8, len(content), 0, 0x20, 0, 1) + b"f" + struct.pack("<H", crc)
    return bytes([len(header), sum(header) % 256]) + header + compressed[8:] + b"\0"


@pytest.mark.both_boards
def test_compression_agrees_with_another_decoder_and_with_ours(board):
    content = mixed_data()
    board.write("plain", content)
    board.write("back", content + b"an older, longer file")
    assert outcome(board, "eficompress plain packed\nefidecompress packed back") == ([], 0)
    assert board.read("back") == content and len(board.read("packed")) < len(content) // 2
    # Any decoder reads many encodings, but ours picks its matches and codes by fixed rules: always these bytes.
    assert hashlib.sha256(board.read("packed")).hexdigest() == (
        "98981114e3ca7a614ca636b96b78a5cc7a41287ac6ee0f7e290b57a513420d9c")
    board.write("f.lzh", as_archive(board.read("packed"), content))
    assert subprocess.run(["lhasa", "pq", board.path("f.lzh")], capture_output=True, check=True).stdout == content


@pytest.mark.parametrize("content, compressed", [
    (b"", "08000000 00000000 0000000000000000"),
    (b"A", "08000000 01000000 0001000004100000"),
    (b"abc", "0B000000 03000000 0003280844C91358026000"),
])
def test_compressed_bytes(board, content, compressed):
    board.write("file", content)
    lines, status = outcome(board, "eficompress file packed\nefidecompress packed back")
    assert board.read("packed") == bytes.fromhex(compressed)
    if content:
        assert (lines, status, board.read("back")) == ([], 0, content)
    else:  # Nothing has no size to decompress to.
        assert (lines, status) == (['The file does not appear to be a compressed file.  Cannot continue. "packed"'], 14)
        assert not board.path("back").exists()


def test_damaged_data_leave_the_output_alone(board):
    board.write("packed", bytes.fromhex("0B000000 FF000000 0003280844C91358026000"))
    board.write("kept", "kept")
    assert outcome(board, "efidecompress packed kept") == (["Unable to decompress: Invalid Parameter."], 7)
    assert board.read("kept") == b"kept"
    # The output is opened before the data are decompressed.
    assert outcome(board, r"efidecompress packed FS9:\kept") == (["Unable to open file on 'FS9:\\kept' with: No mapping."], 14)


def test_setvar(board):
    board.variables["Old"] = Variable(b"1", 3)
    board.variables["Gone"] = b"1"
    run = board.script(f"""
        setvar Hex -guid {VENDOR} -nv -rt =0a1B
        setvar Old -rt =^"ab^"
        setvar Wide -nv -bs =L^"ab^"
        setvar Path -nv -bs =--Pci(1,2)
        setvar Gone =
        setvar Hex -guid {VENDOR}
    """)
    assert run.lines == [f"{VENDOR} - Hex - 0002 Bytes", "0A 1B"]
    stored = [board.variables[key] for key in (("Hex", VENDOR), "Old", "Wide", "Path")]
    assert [(value.hex(), value.attributes) for value in stored] == [
        ("0a1b", 7), ("6162", 3), ("61006200", 3), ("0101060002017fff0400", 3)]
    assert "Gone" not in board.variables


def test_dmpstore_shows_saves_deletes_and_loads(board):
    board.variables["KeyA"] = Variable(b"%H\0", 3)
    board.variables["KeyB", VENDOR] = bytes(range(40))
    saved = record("KeyB", bytes(range(40)), vendor=VENDOR) + record("KeyA", b"%H\0", 3)
    assert board.script("dmpstore key*\ndmpstore key* -guid").lines == 2 * [
        f"Variable NV+BS '{GLOBAL}:KeyA' DataSize = 0x03", f"  00000000: {'25 48 00':48} *%H.*"]
    board.write("saved", bytes(999))
    run = board.script("dmpstore -all key? -s saved\ndmpstore -all -d key?\ndmpstore -all none -s saved")
    assert f"Delete variable '{VENDOR}:KeyB': Success" in run.lines
    assert board.read("saved") == saved and "KeyA" not in board.variables

    board.script("dmpstore -l saved")
    assert "KeyA" in board.variables and ("KeyB", VENDOR) not in board.variables
    board.script("dmpstore -all -l saved\ndmpstore -all key? -s again")
    assert board.read("again") == saved


@pytest.mark.parametrize("damaged", [
    record("B", b"1")[:-1], record("B", b"1")[:-1] + b"?", record(b"B\0", b"1"), record("Kept", b""),
    record("Kept", b"1", attributes=0), struct.pack("<II", 0xFFFFFFF0, 0x18) + bytes(32),
], ids=["short", "crc", "unterminated", "no data", "no attributes", "sizes that wrap"])
def test_a_damaged_dump_sets_nothing(board, damaged):
    board.variables["Kept"] = b"1"
    board.write("dump", record("A", b"1") + damaged)
    assert outcome(board, "dmpstore -l dump") == (["Load and set variables from file: dump.",
                                                    "dmpstore: Incorrect file format.",
                                                    f"dmpstore: No matching variables found. Guid {GLOBAL}"], 14)
    assert "A" not in board.variables and "Kept" in board.variables


def test_dmpstore_goes_on_after_a_refusal_and_reports_it(board):
    board.variables["A"] = b"1"
    board.write("dump", record("A", b"2", attributes=3) + record("B", b"3"))
    lines, status = outcome(board, "dmpstore -l dump")
    assert "dmpstore: Failed to set variable A: Invalid Parameter." in lines and status == 6
    assert board.variables["B"] == b"3"


def test_a_variable_that_cannot_be_read(board):
    board.add_image("WornParts")
    board.variables["KeyA"] = board.variables["KeyWorn"] = b"1"
    lines, status = outcome(board, "load -nc WornParts.efi\nsetvar KeyWorn =02\ndmpstore key* -s saved")
    assert f"dmpstore: Unable to get - {GLOBAL} - KeyWorn" in lines and status == 7
    assert board.read("saved") == record("KeyA", b"1") and "KeyWorn" in board.variables
    lines, status = outcome(board, "load -nc WornParts.efi\ndmpstore key*")
    assert [line for line in lines if "Key" in line] == [f"Variable NV+RT+BS '{GLOBAL}:KeyA' DataSize = 0x01"]
    assert status == 7
    assert outcome(board, "load -nc WornParts.efi\ndmpstore -d KeyWorn")[1] == 0 and "KeyWorn" not in board.variables


def test_memmap_totals_are_those_of_its_ranges(machine):
    run = machine.script("memmap\nmemmap -sfo")
    rows = re.findall(r"^(\w+) +(\w{16})-(\w{16}) (\w{16}) \w{16}", run.text, re.M)
    assert rows and all(int(last, 16) + 1 - int(first, 16) == 4096 * int(pages, 16) for _, first, last, pages in rows)
    for name, pages in re.findall(r"^  (\w+) *: +([\d,]+) Pages", run.text, re.M):
        assert int(pages.replace(",", "")) == sum(int(row[3], 16) for row in rows if row[0] == name)
    records = [line.replace('"', "").split(",") for line in run.lines if line.startswith("MemoryMap")]
    assert len(records[-1]) == 16
    assert int(records[-1][9]) == sum(4096 * int(fields[4], 16) for fields in records if fields[1] == "Available") > 0


def test_dmem_shows_the_system_table(machine):
    run = machine.script("mem")
    address = re.fullmatch(r"Memory Address (\w{16}) 200 Bytes", run.lines[0])[1]
    assert run.lines[1].startswith(f"  {address[8:]}: 49 42 49 20 53 59 53 54-")
    assert f"Valid EFI Header at Address {address}" in run.lines


def test_mm_in_scripts_and_at_its_prompt(board):
    free = int(re.findall(r"^Available +(\w{16})", board.script("memmap").text, re.M)[-1], 16) + 0x1000
    run = board.script(f"mm {free:X} 1122334455667788 -w 8\nmm {free + 2:X} -w 2\nmm {free:X} -mmio\ndmem {free:X} 3")
    assert run.lines[:2] == ["0x5566", "0x88"] and "88 77 66 " in run.lines[3]

    run = board.type(f"mm {free:X} 0 -w 4\nmm {free:X}\n1FF\n5A\n\n 7 x\nq\nmm {free:X} -w 4 -n\nexit\n")
    assert "mm: Input had incorrect format" in run and f"MEM  0x{free:016X} : 0x0007005A" in run.lines


def test_mm_reaches_configuration_space(board):
    both, vendor, device = board.script("mm 0 -pci -w 4\nmm 0 -pcie -w 2\nmm 2 -pcie -w 2").lines
    assert both == device + vendor[2:] != "0xFFFFFFFF"


def test_dblk(board):
    board.add_disk(b"".join(bytes([number]) * 512 for number in range(40)))
    disk = board.script("map -t hd -sfo\nmap").text
    name = re.findall(r"BLK\d+", disk)[-1]
    lines, _ = outcome(board, f"dblk {name} 12 20")
    assert lines[0].startswith("LBA 0000000000000012 Size 00002000 bytes BlkIo ") and len(lines) == 1 + 16 * 32
    assert lines[1].startswith("  00000000: 12 12") and lines[-1].startswith("  00001FF0: 21 21")
    assert outcome(board, f"dblk {name} 28") == (["dblk: Read file error - 'BlockIo'"], 7)


def test_sermode(board):
    handle = board.script("sermode").lines[0].partition("(")[0]
    run = board.script(f"sermode {handle} 9600 E 7 15\nsermode {handle}")
    assert run.lines[0] == f"Mode set on handle {handle:0>2} successfully." and run.lines[1].endswith("(9600, E, 7, 1.5)")


@pytest.mark.release
def test_loadpcirom(board):
    board.add_image("LifecycleDriver")
    board.script("eficompress LifecycleDriver.efi packed")
    driver = board.read("LifecycleDriver.efi")
    board.write("good.rom", rom_image(b"legacy", code_type=0) + rom_image(driver) + rom_image(b"junk")
                + rom_image(board.read("packed"), compression=1, last=True) + rom_image(driver))
    lines, status = outcome(board, "loadpcirom good.rom")
    assert lines.count("entry") == 2 and "loadpcirom: File 'FS0:\\good.rom' Image 2 unable to load." in lines
    assert (lines[-1], status) == ("Image 'FS0:\\good.rom' load result: Success", 0)
    # Each file is opened for writing as well.
    assert outcome(board, "attrib +r good.rom\nloadpcirom good.rom") == (
        ["loadpcirom: Cannot open file - 'FS0:\\good.rom'"], 2)

    for content in (b"\x55\xAA", rom_image(driver, units=0)):
        board.write("bad.rom", content)
        assert outcome(board, "loadpcirom -nc bad.rom") == (
            ["loadpcirom: File 'FS0:\\bad.rom' Image 0 is corrupt.", "Image 'FS0:\\bad.rom' load result: Not Found"], 14)


@pytest.mark.release
def test_loadpcirom_connects_unless_told_not_to(board):
    board.add_image("SampleBus")
    board.write("bus.rom", rom_image(board.read("SampleBus.efi"), last=True))
    assert "Sample child" in board.script("loadpcirom bus.rom\ndevtree")
    assert "Sample child" not in board.script("loadpcirom -nc bus.rom\ndevtree")


def test_sermode_without_serial_ports(qemu):
    assert qemu.script("sermode\necho %lasterror%\nsermode 1 9600 n 8 1\necho %lasterror%").lines == [
        "sermode: No serial port or specified serial port found.", "0xE",
        "sermode: Handle 01 is not a serial device handle.", "0x2"]
