#!/usr/bin/env python3
"""fbcompare.py RAW PNG [OUT]: compares the VM's framebuffer (RAW: 720 x 576
palette indices, one byte each, line length 720) with a tarvo-sim screenshot
(PNG, RGBA), mapping each index through the menu's palette, and writes the VM's
screen as a PNG to OUT when given. Exits 1 on a difference."""
import struct
import sys
import zlib

W, H = 720, 576


def menu_palette():
    pal = {0: (0, 0, 0, 0), 1: (0, 0, 0, 255), 2: (210, 210, 210, 255), 3: (240, 50, 80, 255),
           4: (40, 50, 240, 255), 5: (40, 90, 40, 255)}
    for i in range(16, 256):
        pal[i] = (i, i, i, 255)
    return pal


def read_png_rgba(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = head
    if (depth, colour, interlace) != (8, 6, 0):
        sys.exit(f"{path}: not 8-bit RGBA without interlace")
    raw, stride, bpp = zlib.decompress(idat), width * 4, 4
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def write_png_rgba(path, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def main():
    raw_path, png_path = sys.argv[1], sys.argv[2]
    fb = open(raw_path, "rb").read()
    if len(fb) < W * H:
        sys.exit(f"{raw_path}: {len(fb)} bytes, fewer than 720 x 576")
    width, height, rows = read_png_rgba(png_path)
    if (width, height) != (W, H):
        sys.exit(f"{png_path}: {width} x {height}, not 720 x 576")
    pal = menu_palette()
    if len(sys.argv) > 3:
        write_png_rgba(sys.argv[3], [b"".join(bytes(pal.get(fb[y * W + x], (255, 0, 255, 255)))
                                              for x in range(W)) for y in range(H)])
    diffs, outside = [], set()
    for y in range(H):
        row = rows[y]
        for x in range(W):
            index = fb[y * W + x]
            if index not in pal:
                outside.add(index)
                continue
            got = tuple(row[x * 4:x * 4 + 4])
            if got != pal[index]:
                diffs.append((x, y, index, got))
    if outside:
        print(f"indices outside the menu palette: {sorted(outside)}")
    if diffs:
        print(f"{len(diffs)} pixels differ, first: " +
              ", ".join(f"({x},{y}) index {i} vs {g}" for x, y, i, g in diffs[:5]))
    if outside or diffs:
        return 1
    print(f"{W * H} pixels equal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
