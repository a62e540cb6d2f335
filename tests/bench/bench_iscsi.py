"""Sequential reads from one tgt: the board over a TAP device, and iscsi-perf over a veth pair without offloads.

iscsi-perf's rate leaves out its start and its login, so ours does too: each turn also times a board that starts, logs in
and reads nothing, and the rate is that of the difference. The first pass over the target's disk costs the target more
than the later ones, so an untimed run of the peer takes it before the turns."""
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

        def board(mebibytes):
            script = f"connect -r\nFS0:\\DiskUser read {mebibytes}\nexit %lasterror%\n"
            return [*server.prefix, *script_command(volume, script, "--variables", folder / "variables", *server.options,
                                                    name=f"read{mebibytes}.nsh")]

        reading, starting = board(MEBIBYTES), board(0)

        def ours():
            return MEBIBYTES * 16 / (seconds(reading, runs=1) - seconds(starting, runs=1))

        def theirs(duration=3):
            report = client.run("iscsi-perf", "-m", 1, "-b", 128, "-t", duration, f"iscsi://{NEAR}/{TARGET}/1")
            return int(re.findall(r"iops average (\d+)", report)[-1])

        theirs(duration=1)
        rates = (mine / peer for mine, peer in in_turns(ours, theirs, runs=3))
        yield ratio_row("iSCSI reads of 64 KiB, one at a time: rate against iscsi-perf", rates, at_least=0.9)
