#!/usr/bin/env python3
"""Writes FILE... into a stored (uncompressed) RAR archive, RAR 4 or RAR 5, so
the speed script has a large archive without a RAR writer.
   make-stored-rar.py 4|5 ARCHIVE FILE..."""
import os
import struct
import sys
import zlib


def vint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)


def rar5_header(body):
    size = vint(len(body))
    return struct.pack('<I', zlib.crc32(size + body)) + size + body


def rar5(archive, files):
    with open(archive, 'wb') as out:
        out.write(b'Rar!\x1a\x07\x01\x00')
        out.write(rar5_header(vint(1) + vint(0) + vint(0)))
        for path in files:
            data = open(path, 'rb').read()
            name = os.path.basename(path).encode()
            body = (vint(2) + vint(0x02) + vint(len(data)) + vint(0x04) + vint(len(data)) + vint(0x20) +
                    struct.pack('<I', zlib.crc32(data)) + vint(0) + vint(0) + vint(len(name)) + name)
            out.write(rar5_header(body))
            out.write(data)
        out.write(rar5_header(vint(5) + vint(0) + vint(0)))


def rar4_block(kind, flags, rest):
    head = struct.pack('<BHH', kind, flags, 7 + len(rest)) + rest
    return struct.pack('<H', zlib.crc32(head) & 0xFFFF) + head


def rar4(archive, files):
    with open(archive, 'wb') as out:
        out.write(b'Rar!\x1a\x07\x00')
        out.write(rar4_block(0x73, 0, b'\0' * 6))
        for path in files:
            data = open(path, 'rb').read()
            name = os.path.basename(path).encode()
            rest = struct.pack('<IIBIIBBHI', len(data), len(data), 3, zlib.crc32(data), 0x5A210000,
                               20, 0x30, len(name), 0o100644) + name
            out.write(rar4_block(0x74, 0x8000, rest))
            out.write(data)
        out.write(rar4_block(0x7B, 0, b''))


if __name__ == '__main__':
    (rar5 if sys.argv[1] == '5' else rar4)(sys.argv[2], sys.argv[3:])
