"""A firmware volume of a test's own: the board's images, with further drivers in its manifest."""
import os
import shutil
import subprocess
import sys

from .machine import ROOT


def volume_images(board, folder):
    """The board's images folder, seen through links, with a manifest of its own."""
    built = board.program.parent / "images"
    others = {"aarch64", "x86_64", "sanitize"} - {board.processor}
    shutil.copytree(built, folder, copy_function=os.symlink, ignore=lambda _, names: others.intersection(names))
    (folder / "firmware_volume.txt").unlink()
    shutil.copyfile(built / "firmware_volume.txt", folder / "firmware_volume.txt")
    return folder


def add_drivers(images, processor, copies):
    """Each (name, content) as a driver of the volume, with its line in the manifest and the header that the build would
    write."""
    writers = []
    with open(images / "firmware_volume.txt", "a") as manifest:
        for number, (name, content, *_) in enumerate(copies):
            guid = f"{number:08x}-39d7-4c1e-9a4b-6f20c8e5d713"
            image = images / processor / f"{name}.efi"
            image.write_bytes(content)
            writers.append(subprocess.Popen([sys.executable, ROOT / "tools/make_file_header.py", guid, "driver",
                                             image.with_suffix(".file_header"), image]))
            manifest.write(f"{guid} driver {name}\n")
    assert all(writer.wait() == 0 for writer in writers)
