#!/usr/bin/env python3
"""Writes a tiny static program for 32-bit big-endian PowerPC Linux that exits
with status 0: a stand-in /bin/sh for the example receiver's images, whose
/sbin/init scripts name it. The simulator runs nothing, but the hand-off's
pre-flight checks that every launcher resolves to a real program.

Usage: tiny_program.py OUT..."""
import os
import struct
import sys

BASE = 0x10000000
HEADER, ENTRY = 52, 32
# li r0,1 (exit); li r3,0; sc
CODE = struct.pack(">3I", 0x38000001, 0x38600000, 0x44000002)


def program():
    size = HEADER + ENTRY + len(CODE)
    ident = b"\x7fELF" + bytes([1, 2, 1]) + bytes(9)  # 32-bit, big-endian, version 1
    header = ident + struct.pack(">HHIIIIIHHHHHH", 2, 20, 1, BASE + HEADER + ENTRY, HEADER, 0, 0,
                                 HEADER, ENTRY, 1, 0, 0, 0)  # executable, PowerPC, one entry
    load = struct.pack(">8I", 1, 0, BASE, BASE, size, size, 5, 0x10000)  # PT_LOAD, read+execute
    return header + load + CODE


for out in sys.argv[1:]:
    with open(out, "wb") as f:
        f.write(program())
    os.chmod(out, 0o755)
