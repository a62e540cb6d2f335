"""tftp against curl, from one dnsmasq: the board over a TAP device, and curl over a veth pair."""
import random

from harness import in_turns, ratio_row, script_command
from support.network import BOARD, HOST, MASK, Network, can_make_networks

SIZE = 16 << 20
RUNS = 5
NEAR, FAR = "192.168.78.1", "192.168.78.2"


def measure(folder):
    if not can_make_networks():
        return
    content = random.randbytes(SIZE)
    (folder / "file").write_bytes(content)
    volume = folder / "volume"
    volume.mkdir()
    with Network(folder / "server") as server, Network(folder / "client") as client:
        server.join(client, NEAR, FAR)
        server.dnsmasq(tftp=folder)
        for block in (512, 1428):
            script = f"ifconfig -s eth0 static {BOARD} {MASK} {HOST}\ntftp -s {block} {HOST} file FS0:\\file\n"
            board = [*server.prefix, *script_command(volume, script, *server.options)]
            curl = [*client.prefix, "curl", "--tftp-blksize", str(block), "-o", folder / "copy", f"tftp://{NEAR}/file"]
            pairs = in_turns(board, curl, runs=RUNS)
            assert (volume / "file").read_bytes() == content
            rates = (theirs / ours for ours, theirs in pairs)
            yield ratio_row(f"tftp of 16 MiB in blocks of {block}: rate against curl", rates, at_least=0.8)
