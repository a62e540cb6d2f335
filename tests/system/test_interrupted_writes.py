"""A copy or a redirection that stops half-way, at a machine that loses its power or on a volume that is full, leaves
the old or the new contents whole under the target's name or one that starts with it; running it again finishes the
job and leaves nothing else behind."""
import pytest
from support import sweep

KILLED = -9
# A killed board has nothing to report; this pattern only lets its status pass.
NOTHING = r"\A\Z"


def files_of(volume):
    return {name: volume.read(name) for name in volume.listing() if not name.endswith("/") and name != "run.nsh"}


def lay_out(volume, files):
    for name in files_of(volume):
        volume.path(name).unlink()
    volume.write_all(files)


def sweep_kills(board, files, line, target):
    """Kills the board at each change that `line` makes to the volume, in turn, until it makes no more."""
    files = {name: contents.encode() for name, contents in files.items()}
    lay_out(board, files)
    board.script(line)
    done = files_of(board)
    assert done[target] != files[target]
    for nth in range(1, 100_000):
        lay_out(board, files)
        run = board.script(line, options=["--kill-file", str(nth)], status=None, tolerate=NOTHING)
        if run.status != KILLED:
            assert run.status == 0 and files_of(board) == done
            return nth
        left = files_of(board)
        assert any(name.startswith(target) and contents in (files[target], done[target])
                   for name, contents in left.items()), f"killed at change {nth}: {sorted(left)}"
        assert {name: contents for name, contents in left.items() if not name.startswith(target)} == {
            name: contents for name, contents in files.items() if name != target}
        board.script(line)
        assert files_of(board) == done, f"run again after a kill at change {nth}"
    pytest.fail("the line never ended")


def lines_of(count):
    return "".join(f"line {number:05} of the new text\r\n" for number in range(count))


@pytest.mark.parametrize("line", ["cp src.txt dst.txt", "type src.txt > dst.txt", "type src.txt >a dst.txt"])
def test_a_kill_at_any_change_loses_neither_file(board, line):
    size = 2000 if sweep.LONG else 120
    changes = sweep_kills(board, {"src.txt": lines_of(size), "dst.txt": "the old text\r\n"}, line, "dst.txt")
    assert changes > 4


def test_a_full_volume_keeps_the_old_file(board):
    volume = board.add_volume(size=64 * 1024)
    files = {"big.txt": lines_of(1200), "out.txt": "the old text\r\n"}
    volume.write_all(files)
    for line in ("type big.txt > out.txt", "type big.txt >>a out.txt", "cp big.txt out.txt"):
        run = board.script(f"FS1:\n{line}\necho %lasterror%")
        assert run.lines[-1] == "0xB", line
        assert files_of(volume) == {name: contents.encode() for name, contents in files.items()}
    assert "Command Error Status: Volume Full" in board.type("FS1:\ntype big.txt > out.txt\n").lines
    for line in ("type big.txt > new.txt", "type big.txt >>a new.txt"):
        assert board.script(f"FS1:\n{line}\necho %lasterror%").lines[-1] == "0xB"
        assert files_of(volume).keys() == files.keys()


def test_output_replaces_a_file_with_its_attributes(board):
    board.write_all({"a.txt": "hello\r\n", "b.txt": "old\r\n"})
    run = board.script("""
        attrib +h +s b.txt
        echo new > b.txt
        attrib b.txt
        type a.txt > a.txt
    """)
    assert run.lines == ["Attrib:  ASH  b.txt"]
    assert board.read_text("b.txt") == "new\n"
    assert board.read_text("a.txt") == "hello\n\n"  # type ends each file with a line break
    assert files_of(board).keys() == {"a.txt", "b.txt"}
