"""PCI option ROMs, as loadpcirom reads them."""
import struct


def rom_image(code, code_type=3, compression=0, last=False, units=None):
    size = (len(code) + 0x40 + 511) // 512
    header = struct.pack("<HHIHHH8xHH", 0xAA55, size, 0x0EF1, 11, 0x8664, compression, 0x40, 0x1C).ljust(0x1C, b"\0")
    data = struct.pack("<4s12xHHBB", b"PCIR", size if units is None else units, 0, code_type, 0x80 * last)
    return ((header + data).ljust(0x40, b"\0") + code).ljust(512 * size, b"\0")
