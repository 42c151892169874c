#!/usr/bin/env python3
"""Writes the files of the example's bundles that are made at pack time into a folder:
  make_files.py body DIR        a floor quad with a box floating over it ("avatar.json" header,
                                "avatar.bin" blob) and a plain "base.png"
  make_files.py background DIR  the background's plain "sky.png"."""
import json
import struct
import sys
import zlib

FLOOR = 0.8  # the camera sees past its edges, where the background shows
BOX_MIN, BOX_MAX = (-0.2, 0.4, -0.2), (0.2, 0.5, 0.2)


def norm16(v):
    return max(-32767, min(32767, round(v * 32767)))


def floor():
    p = [(-FLOOR, 0, -FLOOR), (-FLOOR, 0, FLOOR), (FLOOR, 0, FLOOR), (FLOOR, 0, -FLOOR)]
    uv = [(0, 0), (0, 1), (1, 1), (1, 0)]
    return p, [(0, 1, 0)] * 4, uv, [0, 1, 2, 0, 2, 3]


def box():
    c = [(a + b) / 2 for a, b in zip(BOX_MIN, BOX_MAX)]
    h = [(b - a) / 2 for a, b in zip(BOX_MIN, BOX_MAX)]
    p, n, uv, idx = [], [], [], []
    for axis in range(3):
        for sign in (1, -1):
            a, b = (axis + 1) % 3, (axis + 2) % 3
            u, v = (a, b) if sign > 0 else (b, a)  # u x v points out of the face
            first = len(p)
            for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                q = list(c)
                q[axis] += sign * h[axis]
                q[u] += su * h[u]
                q[v] += sv * h[v]
                nn = [0, 0, 0]
                nn[axis] = sign
                p.append(tuple(q))
                n.append(tuple(nn))
                uv.append(((su + 1) / 2, (sv + 1) / 2))
            idx += [first, first + 1, first + 2, first, first + 2, first + 3]
    return p, n, uv, idx


def pad(blob, align):
    blob.extend(b"\0" * (-len(blob) % align))


def mesh():
    static, ebo, drawcalls = bytearray(), bytearray(), []
    for name, (p, n, uv, idx) in (("floor", floor()), ("box", box())):
        entry = {"name": name, "count": len(idx) // 3, "is_dynamic": 0, "is_ebo_32bit": 0,
                 "scales": [1.0, 1.0, 1.0], "vert_count": len(p), "alt_streams": [],
                 "bounding": [min(q[i] for q in p) for i in range(3)] + [max(q[i] for q in p) for i in range(3)]}
        entry["ofs_PN"] = len(static)
        for q, m in zip(p, n):
            static += struct.pack("<6h", *(norm16(x) for x in q), *(norm16(x) for x in m))
        entry["ofs_st"] = len(static)
        for s, t in uv:
            static += struct.pack("<2f", s, t)
        pad(ebo, 4)
        entry["ofs_ebo"] = len(ebo)
        ebo += struct.pack("<%dH" % len(idx), *idx)
        drawcalls.append(entry)
    blob, header = bytearray(), {"drawcalls": drawcalls, "blendshape_cnt": 0}
    for key, part in (("ofs_vbo_dyn", b""), ("ofs_vbo_static", static), ("ofs_ebo", ebo), ("ofs_bs_deltas", b""),
                      ("ofs_bs_add_ranges", b""), ("ofs_bs_padd_ranges", b"")):
        pad(blob, 16)
        header[key] = [len(blob), len(part)]
        blob += part
    return json.dumps(header), bytes(blob)


def png(width, height, rgba):
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "background":
        with open(out + "/sky.png", "wb") as f:
            f.write(png(4, 4, (40, 90, 200, 255)))
        sys.exit(0)
    header, blob = mesh()
    with open(out + "/avatar.json", "w") as f:
        f.write(header)
    with open(out + "/avatar.bin", "wb") as f:
        f.write(blob)
    with open(out + "/base.png", "wb") as f:
        f.write(png(4, 4, (200, 160, 120, 255)))
