"""Whichever allocation fails, a command ends without a crash or a leak, and leaves each file and variable either as it
was or whole and new. A shell that has run every command that `help` lists leaves nothing behind."""
import re
import shutil
import subprocess

import pytest
from support import Key, failing_allocations
from support.board import HOLDINGS
from support.pci_rom import rom_image
from support.sample_bus import sample_bus_handles
from support.sweep import allocations_of
from support.variables import as_before_or_after

MOST_RUNS = 40
# Swept with fixtures of their own, in test_editors.py and test_network_commands.py.
ELSEWHERE = "edit in\nhexedit in\nifconfig -s eth0 dhcp\nping -n 1 10.0.2.2\ntftp 10.0.2.2 served\nifconfig -l"
BYTE_ORDER_MARK = b"\xff\xfe"
# What a lack of memory must not pass for.
MISTAKES = ("is not recognized", "is not a valid mapping")
TREE = "/dts-v1/;\n/ { model = \"swept\"; leaf { cells = <1 2>; }; };\n"


def load_sample_bus(board):
    board.add_image("SampleBus")


def pci_rom(board):
    board.add_image("SampleBus")
    board.write("bus.rom", rom_image(board.read("SampleBus.efi"), last=True))


def disk(board):
    board.add_disk(b"".join(bytes([number]) * 512 for number in range(8)))


def listing_and_alias(board):
    board.script("ls -sfo > table\nalias ll \"ls -sfo\"")


def saved_variables(board):
    board.script("dmpstore -all -s saved")
    board.variables["V"] = b"2"


def boot_options(board):
    board.script("bcfg boot add 0 in A\nbcfg boot add 1 in B\nbcfg driver add 0 in C")


def device_tree(board):
    board.write("a.dtb", subprocess.run(["dtc", "-q"], input=TREE.encode(), capture_output=True, check=True).stdout)


def stored_device_tree(board):
    device_tree(board)
    board.script("setfdt a.dtb")


# Each row writes a file or variable with one command at most, and no command reads what another one writes unless
# that one writes all of it: so each is found either as it was before the row or as after the whole row. Only a log,
# the target of a redirection, holds whatever its command printed, which may be a failure.
FILES = {"in": "some text, some more text", "out": "old", "log": "old", "d/kept.txt": "kept", "m": "moved", "r/x": "x",
         "s": "sized", "t": "attributes", "inner.nsh": "shift\necho %1 > %2.log\nexit /b 3", "a": "", "b": ""}
ROWS = {  # The first row loads a driver, so that its handles have the same numbers in the test of all rows together.
    "driver": ("load SampleBus.efi\nopeninfo $F\ndrvdiag -s\ndrvcfg $F -o config\ndrvcfg $F -i config\n"
               "disconnect $F $D $1\nreconnect $F $D\nconnect -r\nunload -n $D", load_sample_bus),
    "files": ("mkdir e f\ncp -q in e\\\ncp -r d f\nmv m moved\nattrib +r +h t\nattrib -r -h t\ntouch in\nrm -q r\n"
              "ls -r -sfo\nvol\ntype in\nsetsize 2 s\ncomp in e\\in\ncd e\ncd ..", None),
    "compression": ("eficompress in packed\nefidecompress packed out\ncomp in out", None),
    "variables saved": ("dmpstore -all -s out\ndmpstore V -d\nsetvar W -nv -bs =L^\"text^\"", None),
    "variables loaded": ("setvar W -bs -nv =--Pci(1,2)\ndmpstore -all -l saved", saved_variables),
    "boot options added": ("bcfg boot add 0 in Name\nbcfg driver addp 0 in Driver\nbcfg boot dump -v\nbcfg driver dump",
                           None),
    "boot options changed": ("bcfg boot -opt 1 in\nbcfg boot mv 0 1\nbcfg driver rm 0", boot_options),
    "flow": ("for %a run (1 3)\n  if %a == 2 then\n    goto found\n  else\n    echo %a\n  endif\nendfor\n:found\n"
             "for %b in a b\n  inner.nsh x text %b\nendfor", None),
    "console": ("ll\nalias -d ll\nalias -v lv echo\nparse table FileInfo 2\nset -v s text\nset -d s\n"
                "echo text > log\ncls\ncls 1\npause -q\ngetmtc\nhelp ls\nhelp -section EXAMPLES cp\nver\nmode\n"
                "mode 80 25\ndate\ntime\ntimezone -l\nstall 10\nmap\nmap -r\nsermode", listing_and_alias),
    "memory": ("memmap\ndmem\nmm 0 -pci -w 4\npci\npci 0 1f 2 -i\nsmbiosview\nsmbiosview -t 4\nsmbiosview -s", None),
    "disk": ("dblk blk0 0 2 > log", disk),
    "handles": ("dh -d -v\ndh -p DevicePath\ndevtree\ndevices\ndrivers", None),
    "pci rom": ("loadpcirom -nc bus.rom\nconnect -r", pci_rom),
    "device tree stored": ("setfdt a.dtb", device_tree),
    "device tree installed": ("dumpfdt > log\nsetfdt\nsetfdt -i\nsetfdt \"\"", stored_device_tree),
    "reset": ("reset -s", None),
}


def handles(board, script):
    """Puts in the handles of the sample bus: $D the driver, $F its full bus, $1 that bus's first child."""
    if "$" not in script:
        return script
    numbers = sample_bus_handles(board)
    return re.sub(r"\$(\w)", lambda found: numbers[found[1]], script)


def prepare(board, setup):
    board.write_all(FILES)
    board.variables["V"] = b"1"
    if setup:
        setup(board)


class Fixture:
    """The files and variables of a row, put back before each run, and what a run leaves of them."""

    def __init__(self, board, setup):
        self.board = board
        prepare(board, setup)
        self.files = self.state()[0]
        self.variables = board.variables.path.read_bytes()

    def restore(self):
        for path in self.board.root.iterdir():
            if path.name != "run.nsh":
                shutil.rmtree(path) if path.is_dir() else path.unlink()
        self.board.write_all({name: content or b"" for name, content in self.files.items()})
        self.board.variables.path.write_bytes(self.variables)

    def state(self):
        """Every file and folder but the script, and every variable."""
        files = {name: None if name.endswith("/") else self.board.read(name)
                 for name in self.board.listing() if name != "run.nsh"}
        return files, self.board.variables.load()

    def run(self, script, *options):
        self.restore()
        return self.board.script(script, keys="x", options=options, status=None)


def check_each_as_it_was_or_whole(before, whole, now, nth):
    """Nothing is half-written, and what a whole run keeps is still there, under its old name or its new one."""
    (old, old_variables), (new, new_variables), (found, found_variables) = before, whole, now
    for name in {*old, *new, *found}:
        if name.endswith("log") and name in found and found[name] != old.get(name):
            assert found[name].startswith(BYTE_ORDER_MARK), f"{name} when allocation {nth} failed"
        else:
            assert found.get(name) in (old.get(name), new.get(name)), f"{name} when allocation {nth} failed"
    kept = {content for content in old.values() if content is not None and content in new.values()}
    assert kept <= set(found.values()), f"a file was lost when allocation {nth} failed"
    every = {*old_variables, *new_variables, *found_variables}
    assert as_before_or_after(old_variables, new_variables, found_variables, every) == [], nth


@pytest.mark.parametrize("row", ROWS)
def test_a_failed_allocation(board, row):
    script, setup = ROWS[row]
    fixture = Fixture(board, setup)
    script = handles(board, script)
    fixture.run("# nothing")
    first, before = allocations_of(board), fixture.state()
    whole_run = fixture.run(script)
    last, whole = allocations_of(board), fixture.state()
    for nth in failing_allocations(first, last, MOST_RUNS):
        run = fixture.run(script, "--fail-alloc", nth)
        check_each_as_it_was_or_whole(before, whole, fixture.state(), nth)
        assert [mistake for mistake in MISTAKES if mistake in run and mistake not in whole_run] == [], nth


def test_a_shell_that_ran_every_command_leaves_nothing_behind(board, tmp_path):
    (tmp_path / "served").write_bytes(b"served")
    board.options += ["--net", f"user,tftp={tmp_path}"]
    for _, setup in ROWS.values():
        prepare(board, setup)
    scripts = [script for script, _ in ROWS.values() if script != "reset -s"] + [ELSEWHERE]
    run = board.script(handles(board, "\n".join(scripts)), keys="x" + Key.F3 * 2, status=None)
    assert board.read("served") == b"served" and "1 packets transmitted, 1 received" in run
    (shell,) = (record for record in board.usage if record["image"] == "Shell")
    assert shell["state"] == "exited" and {kind: shell[kind] for kind in HOLDINGS} == dict.fromkeys(HOLDINGS, 0)

    listed = {line.split()[0] for line in board.script("help").lines if " - " in line}
    scripts += ["reset -s", FILES["inner.nsh"]]
    assert listed - {line.split()[0] for script in scripts for line in script.splitlines() if line.strip()} == set()
