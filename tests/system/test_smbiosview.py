"""The smbiosview command, on the board's own tables and on dumps that dmidecode reads too."""
import itertools
import re
import struct
import subprocess

import pytest

DAMAGED = "SmbiosView: SMBIOS table damaged"
END = bytes([127, 4, 0xFF, 0xFE, 0, 0])
TABLE_OFFSET = 0x20


def structure(kind, form="", *values, strings=(), handle=0x10):
    fields = struct.pack("<" + form, *values)
    texts = b"".join(text.encode() + b"\0" for text in strings) or b"\0"
    return struct.pack("<BBH", kind, 4 + len(fields), handle) + fields + texts + b"\0"


def balanced(entry, at):
    return entry[:at] + bytes([-sum(entry) & 0xFF]) + entry[at + 1:]


def plug(board, *structures, version=(3, 0), count=None):
    """Gives the board this table, and returns what dmidecode makes of it."""
    table = b"".join(structures)
    if version >= (3, 0):
        entry = balanced(struct.pack("<5sxBBBxBxIQ", b"_SM3_", 24, *version, 1, len(table), TABLE_OFFSET), 5)
    else:
        inner = balanced(struct.pack("<5sxHIHx", b"_DMI_", len(table), TABLE_OFFSET, count or len(structures)), 5)
        entry = balanced(struct.pack("<4sxBBB8x", b"_SM_", 31, *version) + inner, 4)
    path = board.folder / "smbios.bin"
    path.write_bytes(entry.ljust(TABLE_OFFSET, b"\0") + table)
    board.options = ["--smbios", str(path)]
    return lambda: subprocess.run(["/usr/sbin/dmidecode", "--from-dump", path], capture_output=True, text=True).stdout


def view(board, words=""):
    """The text and the status."""
    *lines, status = board.script(f"smbiosview {words}\necho %lasterror%").text.splitlines()
    return "\n".join(lines) + "\n", int(status, 16)


def dumps(text):
    """The bytes of each structure in a view."""
    blocks = re.findall(r"Addr=.*\n((?:[0-9A-F]{8}: .*\n)+)", text)
    return [bytes.fromhex("".join(line[10:58] for line in block.splitlines()).replace("-", "")) for block in blocks]


@pytest.mark.both_boards
def test_the_board_s_tables_agree_with_dmidecode(board):
    board.script("smbiosview >a all.txt")
    first, second = board.read("all.txt").decode().replace("\r", "").split("SMBIOS 3.0 (64-bit) Entry Point")
    assert dumps(first) == dumps(second) and "CoreCount2" not in first and "CoreCount2: 1" in second
    theirs = plug(board, *dumps(second))()
    assert not re.search("OUT OF SPEC|BAD INDEX|TRUNCATED", theirs)
    assert [(int(kind), int(handle, 16)) for kind, handle in re.findall(r"Type=(\d+), Handle=(\w+)", second)] == [
        (int(kind), int(handle, 16)) for handle, kind in re.findall(r"Handle (\w+), DMI type (\d+)", theirs)]
    for ours, their in {"ProductName": "Product Name", "SerialNumber": "Serial Number", "PartNumber": "Part Number",
                        "BiosReleaseDate": "Release Date", "SKUNumber": "SKU Number", "MaxSpeed": "Max Speed",
                        "System Wakeup Type": "Wake-up Type", "Memory Device - Form Factor": "Form Factor",
                        "DataWidth": "Data Width", "BankLocator": "Bank Locator"}.items():
        values = re.findall(rf"(?m)^{ours}: +(.*)", second)
        their_values = re.findall(rf"\t{their}: (.*?)(?: MHz| bits)?\n", theirs)
        assert values and values == their_values[:len(values)], ours


# The type, its length, the field's offset, the values, and the field's title here and there.
@pytest.mark.parametrize("kind, length, offset, values, ours, theirs", [
    (2, 0x0F, 0x0D, range(1, 11), "Board Type:", "\tType:"),
    (3, 0x0D, 0x05, range(1, 26), "Chassis Types:", "\tType:"),
    (4, 0x1A, 0x19, [*range(1, 0x24), *range(0x25, 0x2D)], "Processor Upgrade:", "Upgrade:"),
    (4, 0x1A, 0x06, [*range(7, 14), *range(48, 89), *range(130, 151), *range(191, 199), 205, 206, *range(210, 214),
                     251], "Processor Family:", "Family:"),
    (7, 0x13, 0x12, range(1, 15), "Associativity:", "Associativity:"),
    (8, 0x09, 0x08, [*range(0x22), 0xA0, 0xA1, 0xFF], "Port Type:", "Port Type:"),
    (8, 0x09, 0x05, [*range(0x20), 0x22, 0xA0, 0xA4], "Internal Port Connector Type:", "Internal Connector Type:"),
    (17, 0x15, 0x12, [*range(1, 0x15), *range(0x18, 0x1F)], "Device - Type:", "\tType:"),
    (18, 0x17, 0x04, range(1, 15), "Information - Type:", "\tType:"),
    (27, 0x0C, 0x06, [*range(1, 10), 0x10, 0x11], "Device - Type:", "\tType:"),
    (34, 0x0B, 0x05, [*range(1, 10), 11, 12, 13], "Device Type:", "\tType:"),
])
def test_value_tables_agree_with_dmidecode(board, kind, length, offset, values, ours, theirs):
    form = f"{offset - 4}xB{length - offset - 1}x"
    dmidecode = plug(board, *(structure(kind, form, value) for value in values), END)
    names = [re.findall(title + "(.*)", text) for title, text in ((ours, view(board)[0]), (theirs, dmidecode()))]
    for value, our_name, their_name in zip(values, *names, strict=True):
        # The wording differs, but each of their words is in ours.
        words = re.findall("[a-z0-9]+", their_name.lower())
        assert all(word in re.sub(r"\W", "", our_name.lower()) for word in words), (value, our_name, their_name)


def test_fields_with_logic_of_their_own(board):
    cases = {
        structure(0, "5xBQBB", 0x0F, 0x80000003, 0x80, 0x1F): (
            "BiosSize:  1024 KB\nBIOS Characteristics: \nReserved bit\nReserved bit\nNEC PC-98\n Bits 32:47",
            "Smart battery supported\n", "virtual machine\n Bits 5:7 are reserved"),
        structure(1, "BBBB", 1, 9, 0, 2, strings=["%Hot", "7"]): (
            "Manufacturer: %Hot\nProductName: \nVersion: \nSerialNumber: 7\n\n",),
        structure(3, "xB3xB", 0x83, 0): (" Desktop\nChassis Lock present\n", "Status: Undefined Value\n"),
        structure(4, "2xB10xB6xB15xH", 0xFE, 0x8C, 0xC9, 280): (
            "Family: ARM\n", "voltage = (12/10)V\nExternalClock",
            "Status:\nError, reserved BIT 7 must be zero\nCPU Socket Populated\nCPU Enabled\n"),
        structure(5, "4xB5xBHHB", 10, 2, 0x21, 0x22, 0x08): (
            "(per slot): 1024 MB\n", "1024 * 2 = 2048 MB\n",
            "Handle2: 0x0022\nMemory Controller Error Correct Capability:\n Single-Bit Error Correcting | \n"),
        # Sizes that need more than 32 bits.
        structure(5, "4xB5xB", 31, 2): ("(per slot): 2147483648 MB\n", "2147483648 * 2 = 4294967296 MB\n"),
        structure(6, "xB3xBB", 0xFF, 0x1F, 0x20): (" 2147483648 MB\n", " 4294967296 MB\n"),
        structure(6, "xB3xBB", 0x0F, 0x8A, 0x7F): (
            "Bank 0(RAS# 0)\n", " 1024 MB\nThe memory module has a Double-bank", "Enabled Memory Size: Not installed"),
        structure(7, "xH", 0x05A9): ("BIT 10 must be zero\nWrite Back\nEnabled External\nSocketed\nLevel 2\n",),
        structure(9, "xB3xH", 4, 16): ("Micro Channel slot number is: error, not 1-15.\n",),
        structure(10, "4B", 0x85, 1, 3, 2, strings=["LAN"]): (" Ethernet\nDescription String: LAN\n", "<null string>"),
        structure(14, "xBHB", 4, 0x123, 9): ("ItemType 1: 4\nItemHandle 1: 291\n\n",),
        structure(17, "15xH", 1): ("Detail: No Info\nIt also has reserved bits set 1 --- reserved bits: 0x1\n",),
        structure(22, "14xH", 37 << 9 | 3 << 5 | 15): ("SBDS Manufacture Date: 15/03/2017\n",),
        structure(23, "B", 0x3B): ("timer\nBoot Option on Limit: Do not reboot Bits\nBoot Option :Operating system\n",),
        structure(24, "B", 0x1B): ("Disabled\nKeyboard Password Status: Enabled\n", "Reset Status: Unknown\n"),
        structure(28, "xBH", 0x67, 9): ("Status: OK\nVoltage Probe - Location: Motherboard\nMaximumValue: 0x9\n",),
        structure(32, "6xB", 200): ("Status:  Product-specific",),
        structure(37, "2xBBH", 200, 5, 0x17): ("Device Load: 0x05,Device Handle: 0x0017\n\n",),
        structure(39, "10xH", 4 << 10 | 3 << 7 | 4 << 3 | 2): (
            "Type -  Switching\n Status -  OK\nInput Voltage Range Switching -  Auto-switch\nPower supply is plugged",),
        structure(40, "BBHBBB5B", 2, 6, 7, 8, 1, 0xAB, 2, 0, 0, 0, 0, strings=["note"]): (
            f"Offset: 0x8\nString: note\nDump Value\nsize=1:\n00000000: {'AB':48} *.*\n\n",),
        structure(43): ("Type:Undefined Value\nFormat part Len : 4\nStructure Handle: 16\nStructure Type undefined!",),
    }
    plug(board, *cases, END)
    for shown, texts in zip(view(board)[0].split("Dump Structure as:")[1:-1], cases.values(), strict=True):
        for text in texts:
            assert text in shown


def test_no_field_is_read_beyond_its_structure(board):
    short = [structure(kind, f"{size}s", b"\xff" * size) for kind, size in itertools.product(range(43), (0, 1, 11))]
    plug(board, *short, END)
    text, status = view(board)
    assert status == 0 and dumps(text) == [*short, END]
    assert "Structure Handle: 16\n\n" in text.split("Dump Structure as:")[1]


def test_the_event_log(board):
    text = view(board, "-t 15")[0]
    for expected in ("CMOS Checksum - Byte Count: 0x10\n",
                     " Log Area Reset/Cleared\nLog Header Len:  8\nThis record has been read\n"
                     "Date/Time: 2025/01/15, 10:30:45\nSystem Event Log Type:  Single-bit",
                     "Structure handle = 0x7\n", "First DWORD:\n Keyboard Locked | \n", " End-of-log\n"):
        assert expected in text
    assert "damaged" not in text

    # The first record moves to 1999, and the second loses its length.
    records = int(re.search(r"AccessMethodAddress: (\w+)", text)[1], 16) + 16
    text = board.script(f"mm {records + 2:x} 99 -n\nmm {records + 9:x} 0 -n\nsmbiosview -t 15").text
    assert "Date/Time: 1999/01/15" in text and "has not been read\nThe event log is damaged.\n" in text


@pytest.mark.parametrize("method, message", [(3, "The event log at 0xFFC00000 is not in the memory map."),
                                             (1, "Access Method 1 has not supported")])
def test_a_log_that_is_out_of_reach(board, method, message):
    plug(board, structure(15, "HHHB5xIBBB2x", 0x100, 0, 16, method, 0xFFC00000, 1, 1, 2), END)
    assert message in view(board)[0]


def test_queries(board):
    first, second = structure(1, handle=10), structure(11, "B", 1, strings=["x"], handle=0x1F)
    twin = structure(2, handle=10)
    plug(board, first, second, twin, END, version=(2, 8), count=3)
    for words, expected in {"": [first, second, twin], "-h 10": [first], "-h 1F": [second], "-t 11": [second],
                            "-t 254": [first, second, twin], "-t 9": [], "-h 5": [], "-h zz": []}.items():
        text, status = view(board, words)
        assert (dumps(text), status) == (expected, 0), words
    # The level of "-a" stays for the runs that follow.
    assert re.findall("SHOW_.*", board.script("smbiosview\nsmbiosview -a\nsmbiosview").text) == [
        "SHOW_DETAIL", "SHOW_ALL", "SHOW_ALL"]

    plug(board, first, second, END, version=(2, 8), count=4)
    assert view(board, "-s")[0].splitlines()[-3:] == [
        "Index=0002   Type=011   Handle=0x001F   Offset=0x0006   Length=0x0008",
        "Index=0003   Type=127   Handle=0xFEFF   Offset=0x000E   Length=0x0006",
        "Index=0000   Type=000   Handle=0x0000   Offset=0x0000   Length=0x0000"]


@pytest.mark.parametrize("words, message", [
    ("-t 1 -s", "Too many arguments."), ("x", "Too many arguments."), ("-h", "Missing argument for flag - '-h'"),
    ("-t 300", "Invalid argument - '300'"), ("-t zz", "Invalid argument - 'zz'"),
    ("-h 0x10000", "Invalid argument - '0x10000'")])
def test_refusals(board, words, message):
    assert view(board, words) == (f"smbiosview: {message}\n", 2)


@pytest.mark.parametrize("damage", [structure(1, strings=["endless"])[:-2], bytes([1, 2, 0, 0, 0, 0]),
                                    bytes([1, 200, 0, 0, 0, 0])])
def test_damaged_tables(board, damage):
    plug(board, structure(2), damage, version=(2, 8))
    text, status = view(board)
    assert (dumps(text), text.splitlines()[-1], status) == ([structure(2)], DAMAGED, 14)
    plug(board, structure(2), damage)
    assert view(board) == (DAMAGED + "\n", 14)


def test_on_the_independent_firmware(qemu):
    text, status = view(qemu)
    assert status == 0 and "Undefined Value" not in text.split("Type=1,")[0]
    for expected in ("Structure Type: BIOS Information", "UEFI Specification is supported", "End-of-table!"):
        assert expected in text
