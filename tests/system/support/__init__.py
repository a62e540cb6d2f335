"""What the system tests stand on. conftest.py tells how to use it."""
from .board import Board
from .keys import Key, ctrl
from .machine import PROMPT, ROOT, SHELL, Run, built_image, ucs2
from .qemu import Qemu, TornDisk
from .side_files import side_files_of
from .sweep import failing_allocations
from .variables import GLOBAL_VARIABLE, Variable

__all__ = ["Board", "GLOBAL_VARIABLE", "Key", "PROMPT", "Qemu", "ROOT", "Run", "SHELL", "TornDisk", "Variable", "built_image",
           "ctrl", "failing_allocations", "side_files_of", "ucs2"]
