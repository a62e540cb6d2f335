# For debugging images on the board: gdb -x tools/board.gdb --args build/release/board ...

# Stores to the UART fault by design. A real fault stops in OrvixFault instead.
handle SIGSEGV nostop noprint pass
break OrvixFault
set breakpoint pending on

python
import pathlib


class LoadSymbols(gdb.Breakpoint):
    """Reads the ELF file that a PE32+ image was made from. The sanitized images are shared objects, and need none."""

    def stop(self):
        name = gdb.parse_and_eval("(char*) $rdi").string()
        base = int(gdb.parse_and_eval("$rsi"))
        for symbols in pathlib.Path(gdb.current_progspace().filename).parent.glob(f"*images/x86_64/{name}.elf"):
            gdb.execute(f"add-symbol-file {symbols} -o {base:#x}", to_string=True)
        return False


LoadSymbols("*OrvixImageLoaded", internal=True)
end
