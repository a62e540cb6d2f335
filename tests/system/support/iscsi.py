"""An iSCSI target in a test's network, the initiator's stored settings, and a reader of the boot firmware table."""
import os
import select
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


def connection_settings(dhcp=False, port=PORT, enabled=True, target=HOST):
    """With `dhcp`, both the addresses and the target are to come from there."""
    local, mask, target = (bytes(4) if dhcp else socket.inet_aton(text) for text in (BOARD, MASK, target))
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


class FakeTarget:
    """A target of our own on the network's PORT, for what tgt doesn't do: each connection logs in at once, and its disk
    is `blocks` blocks of 512 dots. `fault` changes one answer: "short" sends 509 bytes of block 5 and calls them all,
    "told" sends them with an underflow, "overlap" sends block 5 in two pieces that overlap, "capacity" cuts READ
    CAPACITY short; "redirect" sends every login back to itself and "close" ends the connection in the midst of the
    login's response, and `elsewhere` is where "redirect" sends it. "silent" never answers the READ of block 5; "nop", "vendor" and "async" don't either, but send
    once a second a NOP-In of the target's own, a vendor-specific unit or an asynchronous message of a vendor's event;
    "news" sends three NOP-Ins and one of each other kind before it answers. "time2wait" asks for an hour between
    logins, resets the connection on the READ of block 5 and refuses every later login as unable to serve."""

    BLOCK = 512

    def __init__(self, network, fault=None, blocks=64, elsewhere=f"{HOST}:{PORT}"):
        import threading

        self._fault, self._blocks, self._elsewhere = fault, blocks, elsewhere
        self._logins = 0
        self._listener = network.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind((HOST, PORT))
        self._listener.listen()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:  # The test has ended, and the socket with it.
                return
            with connection:
                try:
                    self._serve(connection)
                except (OSError, EOFError):
                    pass

    @staticmethod
    def _receive(connection, size):
        data = b""
        while len(data) < size:
            if not (piece := connection.recv(size - len(data))):
                raise EOFError
            data += piece
        return data

    def _serve(self, connection):
        self._status_number = 0
        while True:
            header = self._receive(connection, 48)
            length = int.from_bytes(header[5:8], "big")
            self._receive(connection, header[4] * 4 + length + -length % 4)
            command_number, = struct.unpack_from(">I", header, 24)
            self._window = command_number + (0 if header[0] & 0x40 else 1), command_number + 32
            if header[0] & 0x3F == 0x03:
                self._log_in(connection, header)
            elif header[0] & 0x3F == 0x01:
                self._command(connection, header)

    def _send(self, connection, opcode, flags, rest, data=b"", status=True, transfer_tag=None, shows_status=False):
        """`rest` is bytes 2-3, 8-19 and 36-47 of the header. With `status` the unit takes the next StatSN; with
        `shows_status` it carries it, and leaves it to the next."""
        number = self._status_number
        self._status_number += status
        if transfer_tag is None:
            transfer_tag = 0xFFFF_FFFF if opcode == 0x25 else 0
        head = struct.pack(">BB2sI12sIIII12s", opcode, flags, rest[0], len(data), rest[1], transfer_tag,
                           number if status or shows_status else 0, *self._window, rest[2])
        connection.sendall(head + data + bytes(-len(data) % 4))

    def _news(self, connection, kind):
        """A unit of no task."""
        no_task = bytes(8) + b"\xFF" * 4
        if kind == "nop":
            self._send(connection, 0x20, 0x80, (b"\0\0", no_task, bytes(12)), status=False, transfer_tag=0xFFFF_FFFF,
                       shows_status=True)
        elif kind == "vendor":
            self._send(connection, 0x3C, 0x80, (b"\0\0", no_task, bytes(12)), b"from the vendor", status=False)
        else:
            self._send(connection, 0x32, 0x80, (b"\0\0", no_task, b"\xFF" + bytes(11)))

    def _trickle(self, connection):
        """Until the initiator gives the connection up."""
        while True:
            if self._fault != "silent":
                self._news(connection, self._fault)
            if select.select([connection], [], [], 1)[0] and not connection.recv(4096):
                raise EOFError

    def _log_in(self, connection, request):
        stage, wanted = request[1] >> 2 & 3, request[1] & 3
        session_and_tag = request[8:14] + b"\0\1" + request[16:20]
        if self._fault == "redirect":
            return self._send(connection, 0x23, 0, (b"\0\0", session_and_tag, b"\1\1" + bytes(10)),
                              f"TargetAddress={self._elsewhere},1\0".encode())
        if self._fault == "close":
            connection.sendall(bytes(20))
            raise EOFError
        if self._fault == "time2wait" and self._logins > 0 and stage == 0:
            return self._send(connection, 0x23, 0, (b"\0\0", session_and_tag, b"\3\1" + bytes(10)))
        self._logins += stage == 0
        keys = ["TargetPortalGroupTag=1", "AuthMethod=None"] if stage == 0 else [
            "HeaderDigest=None", "DataDigest=None", "ErrorRecoveryLevel=0", "InitialR2T=No", "ImmediateData=Yes",
            "MaxRecvDataSegmentLength=65536", "MaxBurstLength=262144", "FirstBurstLength=65536", "MaxConnections=1",
            f"DefaultTime2Wait={3600 if self._fault == 'time2wait' else 0}", "DefaultTime2Retain=0",
            "MaxOutstandingR2T=1"]
        self._send(connection, 0x23, 0x80 | stage << 2 | wanted, (b"\0\0", session_and_tag, bytes(12)),
                   "".join(f"{key}\0" for key in keys).encode())

    def _command(self, connection, request):
        cdb = request[32:48]
        wanted, = struct.unpack_from(">I", request, 20)
        lun_and_tag = request[8:20]
        if cdb[0] == 0x12:  # INQUIRY
            data = bytes(8) + b"ORVIX   FAKE TARGET     0001"
        elif cdb[:2] == b"\x9E\x10":  # READ CAPACITY (16)
            data = struct.pack(">QI20x", self._blocks - 1, self.BLOCK)
            if self._fault == "capacity":
                data = data[:12]
        elif cdb[0] == 0x25:  # READ CAPACITY (10)
            data = struct.pack(">II", self._blocks - 1, self.BLOCK)
        elif cdb[0] in (0x28, 0x88):  # READ (10) and (16)
            first, count = struct.unpack_from(">IxH" if cdb[0] == 0x28 else ">QI", cdb, 2)
            data = b"." * (count * self.BLOCK)
            if first == 5 and self._fault in ("short", "told", "overlap"):
                return self._read_block_5(connection, lun_and_tag, data)
            if first == 5 and self._fault in ("silent", "nop", "vendor", "async"):
                return self._trickle(connection)
            if first == 5 and self._fault == "time2wait":
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                raise EOFError
            if first == 5 and self._fault == "news":
                for kind in ("nop", "nop", "nop", "vendor", "async"):
                    self._news(connection, kind)
        else:
            return self._send(connection, 0x21, 0x80, (b"\0\0", lun_and_tag, bytes(12)))
        data = data[:wanted]
        under = self._fault != "capacity" and len(data) < wanted
        self._send(connection, 0x25, 0x81 | under << 1, (b"\0\0", lun_and_tag, struct.pack(">III", 0, 0, wanted - len(data)
                                                                                              if under else 0)), data)

    def _read_block_5(self, connection, lun_and_tag, data):
        def piece(number, offset, part, flags, residual=0):
            self._send(connection, 0x25, flags, (b"\0\0", lun_and_tag, struct.pack(">III", number, offset, residual)),
                       part, status=flags & 1)

        if self._fault == "overlap":
            piece(0, 0, data[:300], 0)
            piece(1, 200, data[200:], 0x81)
        else:
            piece(0, 0, data[:-3], 0x81 | (self._fault == "told") << 1, 3 if self._fault == "told" else 0)
