"""An iSCSI target in a test's network, the initiator's stored settings, and a reader of the boot firmware table."""
import os
import socket
import struct
import subprocess
import time

from .network import BOARD, BOARD_MAC, HOST, MASK, PATIENCE
from .variables import Variable

INITIATOR = "iqn.2026-01.test.orvix:board"
TARGET = "iqn.2026-01.test.orvix:disk"
PORT = 3260
NAME_VENDOR = "59324945-ec44-4c0d-b1cd-9db139df070c"
PORT_NAME = BOARD_MAC.replace(":", "-").upper()
CONNECTION = PORT_NAME, NAME_VENDOR
CHAP = PORT_NAME, "786ec0ac-65ae-4d1b-b137-0d110a483797"
OURS = "board", "our-own-secret"
THEIRS = "storage", "targets-secret"


class Target:
    """tgt, whose LUN 1 is the file `disk`. With accounts, it asks for the first and proves itself with the second."""

    def __init__(self, network, size=64 << 20, accounts=(), port=PORT):
        self._network, self._accounts, self._port = network, accounts, port
        self._prefix = ["env", f"TGT_IPC_SOCKET={network.folder}/{port}"]
        self.disk = network.folder / f"disk{port}"
        self.disk.write_bytes(b"the first sector")
        os.truncate(self.disk, size)
        self.start()

    def start(self):
        self.process = self._network.start(
            *self._prefix, "tgtd", "--foreground", "--iscsi", f"portal=0.0.0.0:{self._port}", stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + PATIENCE
        while "ready" not in self.administer("system", "show", check=False):
            assert self.process.poll() is None and time.monotonic() < deadline, "tgtd did not start"
        self.administer("target", "new", "--tid", 1, "--targetname", TARGET)
        self.administer("logicalunit", "new", "--tid", 1, "--lun", 1, "--backing-store", self.disk)
        for (name, secret), direction in zip(self._accounts, ([], ["--outgoing"])):
            self.administer("account", "new", "--user", name, "--password", secret)
            self.administer("account", "bind", "--tid", 1, "--user", name, *direction)
        self.administer("target", "bind", "--tid", 1, "--initiator-address", "ALL")

    def kill(self):
        self.process.kill()
        self.process.wait()

    def administer(self, mode, operation, *words, check=True):
        return self._network.run(*self._prefix, "tgtadm", "--lld", "iscsi", "--mode", mode, "--op", operation, *words,
                                 check=check)


def connection_settings(dhcp=False, port=PORT, enabled=True):
    """With `dhcp`, both the addresses and the target are to come from there."""
    local, mask, target = (bytes(4) if dhcp else socket.inet_aton(text) for text in (BOARD, MASK, HOST))
    return Variable(struct.pack("<??4s4s4x?224s4sH8s6s", enabled, dhcp, local, mask, dhcp, b"" if dhcp else TARGET.encode(),
                                target, port, b"" if dhcp else b"\0\1", bytes.fromhex(BOARD_MAC.replace(":", ""))), 3)


def chap_settings(accounts=()):
    texts = [text.encode() for account in accounts for text in account] + [b""] * 4
    return Variable(struct.pack("B127s17s127s17s", len(accounts), *texts[:4]), 3)


def configure(variables, accounts=(), **connection):
    variables["I_NAME", NAME_VENDOR] = Variable(INITIATOR.encode() + b"\0", 3)
    variables[CONNECTION] = connection_settings(**connection)
    variables[CHAP] = chap_settings(accounts)


def decode_boot_table(table):
    """The first port of an iBFT."""
    assert table[:4] == b"iBFT" and struct.unpack_from("<I", table, 4) == (len(table),) and sum(table) % 256 == 0

    def structure(pointer, kind, layout):
        offset, = struct.unpack_from("<H", table, pointer)
        assert struct.unpack_from("<BBH", table, offset) == (kind, 1, struct.calcsize("<5xB" + layout))
        return struct.unpack_from("<5xB" + layout, table, offset)

    def texts(places):
        return [table[offset:offset + length].decode() for length, offset in zip(places[::2], places[1::2])]

    def address(mapped):
        return socket.inet_ntop(socket.AF_INET6, mapped).removeprefix("::ffff:")

    initiator_flags, *name = structure(56, 2, "64x2H")
    nic_flags, local, prefix, origin, gateway, dns, dhcp, vlan, mac, pci = structure(58, 3, "16sBB16s16s16x16sH6sH4x")
    target_flags, target, port, lun, chap, *places = structure(60, 4, "16sH8sBx10H")
    return dict(oem=table[10:24], flags=(initiator_flags, nic_flags, target_flags), names=texts(name + places),
                local=f"{address(local)}/{prefix}", origin=origin, servers=[address(each) for each in (gateway, dns, dhcp)],
                card=(mac.hex(":"), vlan, pci), target=(address(target), port, lun.hex()), chap=chap)
