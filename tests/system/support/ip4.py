"""The stored IPv4 settings of the board's first card, to give it an address before it is powered on."""
import socket
import struct

from .network import BOARD, BOARD_MAC, MASK
from .variables import Variable

SETTINGS = BOARD_MAC.replace(":", "").upper(), "5b446ed1-e30b-4faa-871a-3654eca36080"


def static_settings(address=BOARD, mask=MASK, gateway=None):
    """For board.variables[SETTINGS]."""
    values = [bytes(4), socket.inet_aton(address) + socket.inet_aton(mask), *([socket.inet_aton(gateway)] if gateway else [])]
    offset = 4 + 12 * len(values) + sum(map(len, values))
    content = struct.pack("<H", len(values))
    for data_type, value in enumerate(values, 1):
        offset -= len(value)
        content += struct.pack("<HxxII", offset, len(value), data_type)
    content += b"".join(reversed(values))
    checksum = -sum(word for word, in struct.iter_unpack("<H", content)) % 0xFFFF
    return Variable(struct.pack("<H", checksum) + content, 3)
