"""The handle numbers of tests/images/sample_bus once it is loaded: D the driver, E its empty bus, F the full one, 1 and
2 that bus's children, S the handle with the specimens."""
import re

MARKS = {"D": r" *(\w+) .* Sample bus driver", "E": r" *(\w+) .* Empty bus$", "F": r" *(\w+) .* Full bus$",
         "1": r"(\w+): .*71\)/Ctrl\(0x0", "2": r"(\w+): .*71\)/Ctrl\(0x1",
         "S": r"HandlesInfo, DriverName, ControllerName, (\w+), DevPath, .*EDIDActive"}


def sample_bus_handles(board):
    listing = board.script("load SampleBus.efi\ndrivers\ndevices\ndh\ndh -sfo").text
    return {key: re.search(f"^{mark}", listing, re.M)[1] for key, mark in MARKS.items()}
