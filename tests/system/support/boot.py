r"""The boot manager's variables, as bytes.

    board.variables["Boot0001"] = option(partition() + file(r"\loader.efi"), "Loader", "its arguments")
    board.variables["BootOrder"] = order(1)

A path is a run of nodes; option() and path() add the end node.
"""
import struct
import uuid
import zlib

ACTIVE, FORCE_RECONNECT, HIDDEN, APPLICATION = 1, 2, 8, 0x100
END, NEXT_INSTANCE = b"\x7f\xff\4\0", b"\x7f\1\4\0"


def text(characters):
    return (characters + "\0").encode("utf-16-le")


def node(kind, subtype, data):
    return struct.pack("<BBH", kind, subtype, 4 + len(data)) + data


def path(*instances):
    return NEXT_INSTANCE.join(instances) + END


def guid(registry_form):
    return uuid.UUID(registry_form).bytes_le


def file(name):
    return node(4, 4, text(name))


def disk(port=0):
    """The disk of the board's volume or raw disk with this number."""
    controller = node(2, 1, struct.pack("<II", 0x0A0341D0, 0)) + node(1, 1, bytes([2, 0x1F]))
    return controller + node(3, 18, struct.pack("<HHH", port, 0xFFFF, 0))


def partition(port=0, number=1):
    """The short form of a volume's partition."""
    return node(4, 1, struct.pack("<IQQI12xBB", number, 0, 0, 0x4F525630 + port, 1, 1))


TERMINAL = (node(1, 4, guid("D3987D4B-971A-435F-8CAF-4967EB627241"))
            + node(3, 14, struct.pack("<IQBBB", 0, 115200, 8, 1, 1))
            + node(3, 10, guid("7D916D80-5BB1-458C-A48F-E25FDD51EF94")))


def option(nodes, description="Test", arguments=None, attributes=ACTIVE):
    optional_data = b"" if arguments is None else text(arguments)
    return struct.pack("<IH", attributes, len(path(nodes))) + text(description) + path(nodes) + optional_data


def order(*numbers):
    return struct.pack(f"<{len(numbers)}H", *numbers)


def hot_key(number, stored_option, characters, modifiers=0):
    keys = b"".join(struct.pack("<HH", 0, ord(character)) for character in characters)
    return struct.pack("<IIH", len(characters) << 30 | modifiers, zlib.crc32(stored_option), number) + keys


def descriptions(variables, kind="Boot"):
    """Of the options in the order."""
    stored = [variables[f"{kind}{number:04X}"] for (number,) in struct.iter_unpack("<H", variables[f"{kind}Order"])]
    return [data[6:].decode("utf-16-le", errors="replace").partition("\0")[0] for data in stored]
