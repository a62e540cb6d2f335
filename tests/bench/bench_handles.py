"""How the cost of the driver commands grows with the number of handles."""
import struct

from harness import BUILD, Row, script_command, seconds
from support.variables import VariableStore

# Each script shows this many handles in all, so that the start of the machine counts for little at either size.
SHOWN = 160_000


def measure(folder):
    volume = folder / "volume"
    volume.mkdir()
    (volume / "bus.efi").write_bytes((BUILD / "test-images/x86_64/SampleBus.efi").read_bytes())
    store = VariableStore(folder / "variables")

    def script_time(lines):
        return seconds(script_command(volume, f"@echo -off\nload FS0:\\bus.efi\n{lines}", "--variables", store.path), runs=3)

    def time_for(command, handles):
        store["SampleBus", "0b5f3c1e-7a44-4d02-9c61-5e8d2f7b90a3"] = struct.pack("<II", 3, handles)
        repeats = SHOWN // handles
        return (script_time(f"{command}\n" * repeats) - script_time("")) / repeats

    for command in ("dh -d", "devices", "devtree"):
        yield Row(f"{command}: 2,000 handles against 200", time_for(command, 2000) / time_for(command, 200), at_most=12)
