"""The device tree: where it is installed from, and how setfdt and dumpfdt show it."""
import re
import struct
import subprocess

import pytest
from support.network import BOARD, BOARD_MAC, HOST, MASK

SOURCE = """
/dts-v1/;
/memreserve/ 0x80000000 0x10000;
/ {
    model = "A test's machine";
    empty;
    bus@1 {
        cells = <1 0xdeadbeef>;
        bytes = [01 02 ab cd ef 06];
        leaf { name = "leaf"; };
    };
};
"""
OWN_MODEL, TEST_MODEL = '    model = "Orvix hosted board";', "    model = \"A test's machine\";"
BOARD_TREE = "Fv(C3A1E5D2-7B64-4F0E-9A57-2D81B6F40C19)/FvFile(8E2F4B70-1D6A-4C53-9B38-A5C07E91D264)"
CARD = f"PciRoot(0)/Pci(3,0)/MAC({BOARD_MAC.replace(':', '')},1)"
LEASED, STATIC = f"{CARD}/IPv4({HOST})", f"{CARD}/IPv4({HOST},UDP,Static,{BOARD},0.0.0.0,{MASK})"


@pytest.fixture(scope="module")
def tree():
    return subprocess.run(["dtc", "-q"], input=SOURCE.encode(), capture_output=True, check=True).stdout


def statements(text):
    """The lines of a dump, without comments, layout and letter case."""
    return [re.sub(r"\s+", " ", line).strip().lower() for line in text.splitlines()
            if line.strip() and not line.startswith(("//", "/dts-v1/"))]


@pytest.mark.both_boards
def test_a_stored_file_is_installed_at_the_next_start_and_dumps_as_fdtdump_does(board, tree):
    board.write("trees/a.dtb", tree)
    first = board.script(r"""
        setfdt trees\a.dtb
        dumpfdt
    """)
    assert re.search(r"device path 'PciRoot.*trees\\a.dtb' completed", first.text) and OWN_MODEL in first.lines

    peer = subprocess.run(["fdtdump", board.path("trees/a.dtb")], capture_output=True, text=True, check=True).stdout
    assert statements(board.script("dumpfdt").text) == statements(peer)

    last = board.script("""
        setfdt "" -i
        dumpfdt
        setfdt
    """)
    assert 'The UEFI variable "Fdt" was deleted.' in last.lines and OWN_MODEL in last.lines
    assert last.lines[-2] == "FDT device paths :" and last.lines[-1].startswith("'Fv(")


@pytest.mark.parametrize("damage", [
    lambda tree: tree[:-8],
    lambda tree: tree[:20],
    lambda tree: b"junk" + tree[4:],
    lambda tree: tree.replace(struct.pack(">II", 3, 17), struct.pack(">II", 3, 0xFFFFFFF0)),
], ids=["cut", "no header", "magic", "length"])
def test_a_damaged_tree_is_not_installed(board, tree, damage):
    board.write("a.dtb", damage(tree))
    run = board.script("""
        setfdt -i a.dtb
        dumpfdt
    """)
    assert "seems corrupt" in run.uart and OWN_MODEL in run.lines and "Installation of\n'Fv(" in run


def test_the_platforms_paths_are_tried_in_turn_and_the_last_failure_is_reported(board):
    nowhere, backwards = "MemoryMapped(7,0x10,0x1000)", "MemoryMapped(7,0x2000,0x1000)"
    board.add_image("KnobReader")
    run = board.script(f"""
        KnobReader.efi "{nowhere};{BOARD_TREE}"
        setfdt -i
        KnobReader.efi "{nowhere};{backwards};"
        setfdt -i
        echo %lasterror%
        KnobReader.efi ""
        setfdt -i
        echo %lasterror%
    """)
    assert run.lines == [
        "Installing the FDT ...", "Installation of", f"'{BOARD_TREE}'", "completed.",
        "Installing the FDT ...", "Invalid device path.", "FDT device paths :", f"'{nowhere}'", f"'{backwards}'", "0x2",
        "Installing the FDT ...", "Error - Not Found.", "FDT device paths :", "0xE"]
    assert f"<{nowhere}> failed - Not Found." in run.uart and f"<{backwards}> failed - Invalid Parameter." in run.uart
    assert run.uart.endswith("Failed to install the FDT - Not Found.\n")


def test_a_tree_is_installed_by_pxe(board, tree):
    board.add_driver("PxeCard")
    board.variables["PxeFile"] = tree
    assert TEST_MODEL in board.script("setfdt -i PciRoot(7)\ndumpfdt").lines


def test_a_tree_is_installed_from_a_range_of_memory(board, tree):
    start = int(re.findall(r"^Available +(\w{16})", board.script("memmap").text, re.M)[-1], 16) + 0x1000
    stores = "".join(f"mm {start + offset:X} {byte:X}\n" for offset, byte in enumerate(tree))
    run = board.script(f"{stores}setfdt -i MemoryMapped(7,0x{start:X},0x{start + len(tree):X})\ndumpfdt")
    assert TEST_MODEL in run.lines


@pytest.mark.parametrize("path", [
    "MemoryMapped(7,0x10,0x1000)", "HD(1,MBR,0x4F525630,0,0)/HD(2,MBR,1,0,0)", f"{CARD}/IPv4(10.0.2.2)/missing.dtb",
], ids=["no memory there", "two partitions", "not on the server"])
def test_a_stored_path_that_leads_nowhere_does_not_stop_the_next_start(board, path):
    board.options += ["--net", "user"]
    board.script(f"setfdt {path}")
    run = board.script("dumpfdt")
    assert '"Fdt" UEFI variable failed' in run.uart and OWN_MODEL in run.lines


@pytest.mark.both_boards
@pytest.mark.parametrize("address", ["", f",UDP,Static,{BOARD},{HOST},{MASK}"], ids=["leased", "static"])
def test_a_tree_comes_from_a_server_now_and_at_the_next_start(board, network, tmp_path, tree, address):
    (tmp_path / "a.dtb").write_bytes(tree.ljust(4096, b"\0"))
    network.dnsmasq(tftp=tmp_path)
    run = board.script(f"setfdt -i {CARD}/IPv4({HOST}{address})/a.dtb\ndumpfdt")
    assert "Downloading the file <a.dtb> from the TFTP server" in run.lines and f"[{'=' * 39}>]       4 Kb" in run
    assert TEST_MODEL in run.lines
    assert TEST_MODEL in board.script("dumpfdt").lines


def test_refusals_leave_the_stored_path_alone(board):
    run = board.script("""
        setfdt MAC(021a2b3c4d5e,0x1)/IPv4(192.168.1.1)/fdt.dtb
        setfdt nosuch:a.dtb
        echo %lasterror%
        setfdt a b
        echo %lasterror%
        setfdt
    """)
    assert run.lines[3:9] == [
        "The EFI Shell or device file path 'nosuch:a.dtb' is invalid.", "0x2", "Error - Invalid Parameter.", "0x2",
        "FDT device paths :", "'MAC(021a2b3c4d5e,0x1)/IPv4(192.168.1.1)/fdt.dtb'"]


# The x86_64 firmware describes the machine through ACPI, and installs no device tree.
@pytest.mark.aarch64
def test_the_independent_firmwares_own_tree_is_printed(qemu):
    qemu.add_image("Treeplant")
    run = qemu.script("load Treeplant.efi\ndumpfdt")
    assert '    compatible = "linux,dummy-virt";' in run.lines and run.lines[-1] == " };"


def test_a_tree_is_fetched_by_tftp_under_a_lease_of_its_own(board, tree, tmp_path):
    (tmp_path / "fdt.dtb").write_bytes(tree)
    board.options += ["--net", f"user,tftp={tmp_path}"]
    run = board.script(f"""
        setfdt {CARD}/IPv4(10.0.2.2)/fdt.dtb
        setfdt -i
        dumpfdt
    """)
    assert TEST_MODEL in run.lines


def test_fetching_a_tree_leaves_the_interfaces_own_lease_working(board, network, tree, tmp_path):
    (tmp_path / "fdt.dtb").write_bytes(tree)
    network.dnsmasq(tftp=tmp_path)
    run = board.script(f"ifconfig -s eth0 dhcp\nsetfdt -i {LEASED}/fdt.dtb\ndumpfdt\nping -n 1 {HOST}")
    assert TEST_MODEL in run.lines and "1 received" in run


@pytest.mark.parametrize("path, error", [
    (f"{STATIC}/missing.dtb", "TFTP Error"),
    (f"{STATIC}/huge.dtb", "Buffer Too Small"),
    (f"{STATIC.replace(HOST, '192.168.77.9')}/fdt.dtb", "Time out"),
    (f"{LEASED}/fdt.dtb", "Time out"),
], ids=["missing", "huge", "no server", "no lease"])
def test_a_failed_fetch_is_reported_and_the_boards_own_tree_stays(board, network, tree, tmp_path, path, error):
    (tmp_path / "fdt.dtb").write_bytes(tree)
    (tmp_path / "huge.dtb").write_bytes(tree + bytes(16 << 20))
    network.dnsmasq("--dhcp-ignore=tag:!known", tftp=tmp_path)
    run = board.script(f"setfdt -i {path}\ndumpfdt")
    assert f"Failed to download the file - Error={error}" in run.lines and OWN_MODEL in run.lines
