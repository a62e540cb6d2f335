"""Sound images of the layouts that other firmware starts, built byte by byte: code that reaches everything relative to
itself and has no relocation table, and a file laid out as it is loaded. Each runs in every way that an image can be
started, and each twin that no firmware may run here is refused with its line."""
import re
import struct

import pytest
from support.boot import file, option, order, partition
from support.firmware_volume import add_drivers, volume_images

X64, AARCH64 = 0x8664, 0xAA64
APPLICATION, DRIVER = 10, 11
RELOCS_STRIPPED, EXECUTABLE_IMAGE = 0x1, 0x2
CODE, DATA = 0x60000020, 0xC0000040  # readable and executable; readable and writable
PE_HEADER = 0x40
FILE_ALIGNMENT = HEADERS_SIZE = 0x200
SECTION_ALIGNMENT = 0x1000


def code(data_from_code):
    """Puts the first letter into the greeting, `data_from_code` bytes on from the code's start, and prints it: so the
    data must be writable where the code runs. It reaches the greeting only relative to itself."""
    after_lea = 15
    return (bytes.fromhex("4883ec28 488b4a40 488d15") + struct.pack("<i", data_from_code - after_lea)  # rdx: greeting
            + bytes.fromhex("66c7024800"  # mov word [rdx], 'H'
                            "ff5108"  # ConOut->OutputString
                            "31c0 4883c428 c3"))


def padded(content, alignment=FILE_ALIGNMENT):
    return content + bytes(-len(content) % alignment)


def image(name, subsystem, machine=X64, characteristics=EXECUTABLE_IMAGE, flat=False, size_of_image=None):
    """A PE32+ file with a section of code and one of data, ImageBase 0 and no relocation directory. Laid out flat, each
    section lies at its own offset in the file, both in the page of the headers; else each on a page of its own."""
    offsets = [HEADERS_SIZE, HEADERS_SIZE + FILE_ALIGNMENT]
    addresses = offsets if flat else [SECTION_ALIGNMENT, 2 * SECTION_ALIGNMENT]
    contents = [code(addresses[1] - addresses[0]), f"?ello from {name}\r\n\0".encode("utf-16-le")]
    size_of_image = size_of_image or (SECTION_ALIGNMENT if flat else 3 * SECTION_ALIGNMENT)

    directories = bytes(16 * 8)
    optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", 0x20B, 0, 0, FILE_ALIGNMENT, FILE_ALIGNMENT, 0,
                           addresses[0], addresses[0], 0, SECTION_ALIGNMENT, FILE_ALIGNMENT, 0, 0, 0, 0, 0, 0, 0,
                           size_of_image, HEADERS_SIZE, 0, subsystem, 0, 0x10000, 0x1000, 0, 0, 0, 16) + directories
    headers = bytearray(PE_HEADER)
    headers[:2] = b"MZ"
    struct.pack_into("<I", headers, 0x3C, PE_HEADER)
    headers += b"PE\0\0" + struct.pack("<HHIIIHH", machine, 2, 0, 0, 0, len(optional), characteristics) + optional
    for fields in zip((b".text", b".data"), map(len, contents), addresses, offsets, (CODE, DATA)):
        section, size, address, offset, flags = fields
        headers += struct.pack("<8sIIII12xI", section, size, address, FILE_ALIGNMENT, offset, flags)
    return padded(bytes(headers)) + b"".join(padded(content) for content in contents)


# Each image, and what the board makes of it: None where it runs, else its refusal and the shell's status for that.
CASES = {
    "movable": ({}, None),
    "flat": ({"flat": True}, None),
    "stripped": ({"characteristics": EXECUTABLE_IMAGE | RELOCS_STRIPPED},
                 ("it has no relocations, and its ImageBase is not free", "0x1")),
    "aarch64": ({"machine": AARCH64}, ("it is for another processor", "0x3")),
    "huge": ({"size_of_image": 1 << 30}, ("the board's memory has no room for its SizeOfImage", "0x9")),
}


def refusal(case):
    return CASES[case][1]


def built(case, subsystem, suffix):
    """The case's image of the subsystem, with the name that the board gives it."""
    name = f"{case}{suffix}"
    return name, image(name, subsystem, **CASES[case][0]), case


def images(subsystem, suffix):
    return [built(case, subsystem, suffix) for case in CASES]


def assert_started(run, started):
    """Each image that may run greeted once, and the board refused each other one with its line alone."""
    for name, _, case in started:
        greeting = f"Hello from {name}"
        if refusal(case):
            assert greeting not in run.lines
            assert re.findall(rf"^board: {name} .*", run.uart, re.MULTILINE) == [
                f"board: {name} is refused: {refusal(case)[0]}"]
        else:
            assert run.lines.count(greeting) == 1
            assert f"board: {name} " not in run.uart
    assert "fault" not in run.uart + run.errors


@pytest.mark.both_boards
def test_each_layout_runs_from_the_shell_and_with_load(board):
    applications, drivers = images(APPLICATION, "_app"), images(DRIVER, "_drv")
    keys = ""
    for (application, content, _), (driver, driver_content, _) in zip(applications, drivers):
        board.write(f"{application}.efi", content)
        board.write(f"{driver}.efi", driver_content)
        keys += f"fs0:\\{application}.efi\necho {application} %lasterror%\n"
        keys += f"load fs0:\\{driver}.efi\necho {driver} %lasterror%\n"
    run = board.type(keys)
    assert_started(run, applications + drivers)
    for (application, _, case), (driver, _, _) in zip(applications, drivers):
        assert f"{application} {refusal(case)[1] if refusal(case) else '0x0'}" in run.lines
        assert f"{driver} {'0x7' if refusal(case) else '0x0'}" in run.lines
        loaded = re.search(rf"^Image 'FS0:\\{driver}.efi' loaded at \w+ - Success$", run.text, re.MULTILINE)
        assert bool(loaded) != bool(refusal(case))


@pytest.mark.both_boards
@pytest.mark.parametrize("case", CASES)
def test_each_layout_runs_as_a_boot_option(board, case):
    """One that runs and returns ends the boot with the front page; the boot goes past one that is refused."""
    name, content, _ = built(case, APPLICATION, "_boot")
    board.write(f"{name}.efi", content)
    board.add_image("BootWitness")
    board.variables["Boot0001"] = option(partition() + file(f"\\{name}.efi"), name)
    board.variables["Boot0002"] = option(partition() + file(r"\BootWitness.efi"), "witness", "off")
    board.variables["BootOrder"] = order(1, 2)
    run = board.boot()
    assert re.findall(r"^booted (\w+):", run.text, re.MULTILINE) == (["0002"] if refusal(case) else [])
    assert_started(run, [(name, content, case)])


@pytest.mark.both_boards
def test_each_layout_runs_from_the_firmware_volume(board, tmp_path):
    drivers = images(DRIVER, "_fv")
    folder = volume_images(board, tmp_path / "images")
    add_drivers(folder, board.processor, drivers)
    run = board.script("echo up", options=["--images", folder])
    assert run.lines[-1] == "up"
    assert_started(run, drivers)
