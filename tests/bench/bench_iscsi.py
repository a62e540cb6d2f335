"""Sequential reads from one tgt: the board over a TAP device, and iscsi-perf over a veth pair without offloads."""
import re
import shutil

from harness import BUILD, in_turns, ratio_row, script_command, seconds
from support.iscsi import TARGET, Target, configure
from support.network import Network, can_make_networks
from support.variables import VariableStore

MEBIBYTES = 256
NEAR, FAR = "192.168.78.1", "192.168.78.2"


def measure(folder):
    if not can_make_networks():
        return
    volume = folder / "volume"
    volume.mkdir()
    shutil.copy(BUILD / "test-images/x86_64/DiskUser.efi", volume)
    configure(VariableStore(folder / "variables"))
    with Network(folder / "server") as server, Network(folder / "client") as client:
        server.join(client, NEAR, FAR, offloads=False)
        Target(server, size=MEBIBYTES << 20)
        script = f"connect -r\nFS0:\\DiskUser read {MEBIBYTES}\nexit %lasterror%\n"
        board = script_command(volume, script, "--variables", folder / "variables", *server.options)

        def ours():
            return MEBIBYTES * 16 / seconds([*server.prefix, *board], runs=1)

        def theirs():
            report = client.run("iscsi-perf", "-m", 1, "-b", 128, "-t", 3, f"iscsi://{NEAR}/{TARGET}/1")
            return int(re.findall(r"iops average (\d+)", report)[-1])

        rates = (mine / peer for mine, peer in in_turns(ours, theirs, runs=3))
        yield ratio_row("iSCSI reads of 64 KiB, one at a time: rate against iscsi-perf", rates, at_least=0.9)
