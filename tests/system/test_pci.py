"""The pci command, on the board's own functions and on dumps that lspci reads too."""
import re
import struct
import subprocess

import pytest

ROOT_PORT, EXPRESS_AT = 4, 0x40
DAMAGED = "The list of extended capabilities is damaged."


def space(*pieces, class_code=0x020000, layout=0):
    """Each piece is an offset, a struct format and its values."""
    data = bytearray(0x1000)
    for offset, form, *values in ((0, "HH4xI2xB", 0x1AF4, 0x1234, class_code << 8, layout), *pieces):
        struct.pack_into("<" + form, data, offset, *values)
    return data


def express(*pieces, port=0, slot=False):
    capability = (EXPRESS_AT, "HH", 0x10, 2 | port << 4 | slot << 8)
    bridge = {"class_code": 0x060400, "layout": 1} if 4 <= port <= 7 else {}
    return space((6, "H", 0x10), (0x34, "B", EXPRESS_AT), capability, *pieces, **bridge)


def extended(offset, identity, following=0):
    return offset, "I", identity | 1 << 16 | following << 20


def plug(board, functions):
    """Gives the board these functions, and returns what lspci makes of them."""
    rows = []
    for location, data in functions.items():
        rows += [f"{location} Function", *(f"{at:02x}: {data[at:at + 16].hex(' ')}" for at in range(0, 0x1000, 16)), ""]
    path = board.folder / "pci.txt"
    path.write_text("\n".join(rows))
    board.options += ["--pci", str(path)]
    return lambda *words: subprocess.run(["lspci", "-F", path, *words], capture_output=True, text=True, check=True).stdout


def numbers(pattern, text):
    """Those of every match, in one list."""
    return [int(group, 16) for match in re.finditer(pattern, text) for group in match.groups()]


def squeezed(text):
    return re.sub(" +", " ", text)


def test_the_listing_agrees_with_lspci(board):
    lspci = plug(board, {
        "0000:00:02.0": space(class_code=0x0C0330, layout=0x80), "0000:00:02.7": space(class_code=0x014200),
        "0000:ff:1f.0": space(class_code=0xFF0000), "0002:01:00.0": space(class_code=0x770000)})
    text = board.script("pci").text
    assert numbers(r"(\w+) +(\w+) +(\w+) +(\w+) ==>.*\n +Vendor (\w+) Device (\w+)", text) == numbers(
        r"(\w+):(\w+):(\w+)\.(\w) \w+: (\w+):(\w+)", lspci("-nD"))
    assert re.findall("==> (.*)", text) == [
        "Serial Bus Controllers - USB", "Mass Storage Controller - UNDEFINED",
        "Device does not fit in any defined classes - UNDEFINED", "UNDEFINED - UNDEFINED"]
    assert text.startswith("   Seg  Bus  Dev  Func\n   ---  ---  ---  ----\n    00   00   02    00 ==> ")
    assert "Prog Interface 30" in text and text.count("Seg") == 1


def test_functions_that_function_0_does_not_announce_are_not_listed(board):
    plug(board, {"00:01.0": space(), "00:01.1": space(), "00:02.1": space()})
    assert board.script("pci").text.count("==>") == 1


@pytest.mark.parametrize("words, status, message", [
    ("0", 2, "Too few arguments."),
    ("0 0 0 0", 2, "Too many arguments."),
    ("0 0 -s", 2, "Missing argument for flag - '-s'"),
    ("0 zz", 2, "Invalid parameter - 'zz:'.  Must be hexadecimal."),
    ("10000 0", 2, "Invalid argument - '10000'"),
    ("0 20", 2, "Invalid argument - '20'"),
    ("0 0 8", 2, "Invalid argument - '8'"),
    ("0 0 -s 10000", 2, "Invalid argument - '10000'"),
    ("0 0 -s 1", 14, "Cannot find protocol interface for segment 1, bus 0."),
])
def test_refusals(board, words, status, message):
    assert board.script(f"pci {words}\necho %lasterror%").lines == [f"pci: {message}", f"0x{status:X}"]


@pytest.mark.both_boards
def test_bars_are_sized_and_put_back(board):
    before, shown, after = board.script("pci 0 3\npci 0 3 -i\npci 0 3").text.split("  PCI Segment")[1:]
    assert before == after and before.startswith(" 00 Bus 00 Device 03 Func 00 [EFI 0000030000]\n  00000000: 52 4F 02")
    assert ("Class: Network Controller - Ethernet controller - \n"
            "Base Address Registers(10):\n"
            "     Start_Address  Type  Space    Prefetchable?     Size             Limit\n"
            f"  {'-' * 74}\n"
            "              C000  I/O                               0040              C03F\n"
            "          C0000000  Mem   32 bits  No             00020000          C001FFFF\n"
            "  0000008000000000  Mem   64 bits  YES    0000000000100000  00000080000FFFFF\n"
            f"  {'-' * 74}\n"
            "Expansion ROM Disabled(30)\n") in shown
    assert "Pci Express" not in shown


def test_a_bridge_agrees_with_lspci_and_its_last_bar_is_not_sized(board):
    bridge = space((0x14, "I", 0xD0000004), (0x18, "BBBxBB", 1, 2, 5, 0x21, 0x31),
                   (0x20, "4HII2H", 0xC010, 0xC020, 0x1001, 0x2FF1, 0x80, 0x81, 7, 8), (0x3E, "H", 0x100),
                   class_code=0x060401, layout=0x81)
    theirs = plug(board, {"01:00.0": bridge})("-vv")
    ours = board.script("pci 1 0 -i").text
    windows = numbers(r"(?m)^(?:I/O|Memory|Prefetchable Memory)\(\w+\) +(\w+) +(\w+)$", ours)
    assert len(windows) == 6 and windows == numbers(r"behind bridge: (\w+)-(\w+)", theirs)
    for text in ("Multi-function, P2P bridge\n", "PCI/PCI bridge - Subtractive decode\n", "\n 01 02 05\n",
                 "00000000D0000000 Mem 64 bits No \n", "Primary Discard Timer: 2^10", "Secondary Discard Timer: 2^15"):
        assert text in squeezed(ours)


def test_a_cardbus_bridge_and_an_unknown_header(board):
    windows = (0x1C, "8I", 0xC0000123, 0xC0001000, 0xD0000000, 0xD0002000, 0x12345, 0x12400, 0x14000, 0x140FC)
    plug(board, {"00:00.0": space((6, "H", 0x10), (0x14, "B", 0x80), (0x80, "H", 0x10), windows, (0x3E, "H", 0x200),
                                  layout=2), "00:01.0": space(class_code=0x020001, layout=3)})
    text = squeezed(board.script("pci 0 0 -i -_e\npci 0 1 -i").text)
    assert ("Mem(1C) Non-Prefetchable C0000000 C0001FFF\nMem(24) Prefetchable D0000000 D0002FFF\n"
            "I/O(2C) 32 bit 00012344 00012403\nI/O(34) 16 bit 00004000 000040FF\n") in text
    assert "66MHz Capable: N/A" in text and "Pci Express device capability structure" in text
    assert text.endswith("Single function, Reserved\nClass: Network Controller - Ethernet controller - UNDEFINED\n")


@pytest.mark.parametrize("port, slot, explained", [
    (0, True, "Function Level|Link Speed"), (4, True, "Link Speed|Link Disable|Slot Number|PME Pending"),
    (4, False, "Link Speed|Link Disable|PME Pending"), (6, True, "Link Speed|Link Disable|Slot Number"),
    (5, False, "Captured Slot|Link Speed"), (9, False, "Function Level")])
def test_the_type_of_port_chooses_the_fields(board, port, slot, explained):
    plug(board, {"00:00.0": express(port=port, slot=slot)})
    text = board.script("pci 0 0 -i").text
    found = re.findall("Function Level|Captured Slot|Link Speed|Link Disable|Slot Number|PME Pending", text)
    assert "|".join(dict.fromkeys(found)) == explained
    assert "Root Status(20):" in text and text.splitlines()[-1].startswith("  00000FF0: ")


def test_express_capabilities_agree_with_lspci(board):
    lspci = plug(board, {"00:00.0": express(
        (EXPRESS_AT + 4, "IH2xI2xHI", 2, 0x3020, 0x07000083, 0x42, 21 << 19),
        extended(0x100, 0x01, 0x148), (0x134, "HH", 0x0108, 0x0210),
        extended(0x148, 0x02, 0x180), (0x14C, "I", 1), (0x15C, "I", 0x80000001), (0x168, "I", 0x810000FE),
        extended(0x180, 0x05, 0x1C0), (0x185, "B", 2), (0x190, "I", 0x01020001), (0x1A0, "I", 0x03040001),
        extended(0x1C0, 0x03), (0x1C4, "Q", 0xF102030405060708), port=ROOT_PORT, slot=True)})
    theirs, ours = lspci("-vv"), board.script("pci 0 0 -i -_e").text
    for our_pattern, their_pattern in {
        r"Max_(?:Payload|Read_Request)_Size.* (\d+) bytes": r"Max(?:Payload|ReadReq) (\d+) bytes",
        r"Link Speed.* (\d)\.\d GT/s\n.* x(\d+)": r"Lnk(?:Cap|Sta):.*Speed (\d)GT/s.*?, Width x(\d+)",
        r"Slot Number.* (\d+)": r"Slot #(\d+)",
        r" ErrorSourceIdentification +(\w+)": r"ERR_FATAL/NONFATAL: (\w+)",
        r"CorrectableErrorSourceIden +(\w+)": r"ERR_COR: (\w+)",
        r"ResourceControl +\w{6}(\w\w)": r"TC/VC=(\w+)",
        r"LinkEntry\S+ +(\w\w)(\w\w)": r"TargetPort=(\w+) TargetComponent=(\w+)",
        r"SerialNumber +" + r"(\w\w)" * 8: "Serial Number " + "-".join([r"(\w\w)"] * 8),
    }.items():
        assert numbers(our_pattern, ours) == numbers(their_pattern, theirs) != [], our_pattern
    assert "    00000148: 02 00 01 18" in ours and DAMAGED not in ours


def test_arrays_of_extended_capabilities(board):
    plug(board, {"00:00.0": express(
        (EXPRESS_AT + 0x0C, "I", 8 << 4), extended(0x100, 0x0D, 0x140), (0x104, "H", 0x20),
        extended(0x140, 0x16, 0x180), (0x144, "I", 0x11), extended(0x180, 0x77, 0x200), extended(0x200, 0x19))})
    text = board.script("pci 0 0 -i -_e").text
    assert (text.count("EgressControlVectorByte"), text.count("DpaPowerAllocationArray")) == (32, 18)
    assert "Unknown PCIe extended capability ID (0077h).  No interpretation available.\n  Secondary" in text
    assert f"        0000020C: {'00 ' * 7}00-{'00 ' * 8} *{'.' * 16}*\n    00000200: " in text


@pytest.mark.parametrize("pieces", [
    [extended(0x100, 0x0E, 0x100)], [extended(0x100, 0x0E, 0x40)], [(0x100, "I", 0xFFFFFFFF)],
    [extended(0x100, 0x0E, 0xFFC), extended(0xFFC, 0x01)],
    [extended(0x100, 0x0E, 0xF00), extended(0xF00, 0x05), (0xF05, "B", 0xFF)]])
def test_damaged_lists_end(board, pieces):
    plug(board, {"00:00.0": express(*pieces), "00:01.0": express((EXPRESS_AT, "BB", 0x05, EXPRESS_AT))})
    assert board.script("pci 0 0 -i -_e").lines[-1] == DAMAGED
    assert board.script("pci 0 1 -i").lines[-1].startswith("Min_Gnt")


def test_firmware_without_a_root_bridge(qemu):
    assert qemu.script("pci\necho %lasterror%").lines == ["pci: Protocol - PciRootBridgeIo not found.", "0xE"]
