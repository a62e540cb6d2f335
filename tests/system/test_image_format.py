"""Every built image is a PE32+ file that any firmware can load."""
import struct

import pytest

from support import ROOT

MACHINES = {"x86_64": 0x8664, "aarch64": 0xAA64}
APPLICATION, BOOT_SERVICE_DRIVER = 10, 11
EXECUTE, WRITE = 0x20000000, 0x80000000
EXPORTS, IMPORTS, RELOCATIONS = 0, 1, 5
PAGE = 4096
MIB = 1 << 20
PRODUCTS = ("Shell", "Bootvane", "Formview", "Knobstore", "Netquad", "Tagwright", "Diskwire", "Treeplant")


@pytest.mark.parametrize("processor", MACHINES)
def test_headers(processor):
    products = sorted((ROOT / "build/release/images" / processor).glob("*.efi"))
    for path in [ROOT / "build/release/test-images" / processor / "Probe.efi", *products]:
        print(path)
        image = path.read_bytes()
        (header,) = struct.unpack_from("<I", image, 0x3C)
        signature, machine, section_count, stamp, optional_size = struct.unpack_from("<4sHHI8xH", image, header)
        assert (image[:2], signature, machine, stamp) == (b"MZ", b"PE\0\0", MACHINES[processor], 0)

        optional = header + 24
        magic, entry, base, subsystem = struct.unpack_from("<H14xI4xQ36xH", image, optional)
        assert (magic, base) == (0x20B, 0)
        assert subsystem == (APPLICATION if path.stem in ("Shell", "Probe") else BOOT_SERVICE_DRIVER)
        directory_sizes = struct.unpack_from("<12I", image, optional + 112)[1::2]
        assert not directory_sizes[EXPORTS] and not directory_sizes[IMPORTS] and directory_sizes[RELOCATIONS]

        table = optional + optional_size
        sections = [struct.unpack_from("<8xII20xI", image, table + 40 * i) for i in range(section_count)]
        assert all(address % PAGE == 0 and not (flags & EXECUTE and flags & WRITE) for _, address, flags in sections)
        assert any(address <= entry < address + size and flags & EXECUTE for size, address, flags in sections)
        assert any(flags & WRITE for _, _, flags in sections)
        assert str(ROOT).encode() not in image


@pytest.mark.release
@pytest.mark.parametrize("processor", MACHINES)
def test_the_images_stay_small(processor):
    sizes = {path.stem: path.stat().st_size for path in (ROOT / "build/release/images" / processor).glob("*.efi")}
    assert sizes.keys() == set(PRODUCTS)
    assert sizes["Shell"] < MIB, sizes
    assert sum(sizes.values()) < 2 * MIB, sizes
