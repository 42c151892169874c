#!/usr/bin/env python3
"""Writes the files of the example's bundles that are made at pack time into a folder:
  make_files.py body DIR        a head and shoulders ("avatar.json" header, "avatar.bin" blob),
                                its skeleton "boneMap.json", one flat colour image per part and
                                "materials.json", whose skin, shirt and hair take the instance's
                                colours
  make_files.py background DIR  the background's "sky.png", a vertical gradient
  make_files.py controller DIR  nothing (and the same for light): those bundles are all in their
                                folders

The avatar stands at the scene camera's default centre (about 140 units up, the camera 300 units
in front). The head, eyes, brows, nose and mouth are skinned to the head bone, the neck blends from
the neck bone to the head bone, the shoulders to the root, so a tracked head turn moves the head and
bends the neck. Its blendshapes follow the tracker's expression order where the tracker names it
(0 and 1: the left and right eye blinks) and our own layout past it: 16 both brows up, 21 the jaw
open, 27 and 28 the left and right mouth corners up (the smile)."""
import json
import math
import struct
import sys
import zlib

SCALE = 200.0  # positions are stored as normalised 16-bit values of position / SCALE
BLENDSHAPES = 29
BLINK_L, BLINK_R, BROWS_UP, JAW_OPEN, SMILE_L, SMILE_R = 0, 1, 16, 21, 27, 28

ROOT, NECK, HEAD = 0, 1, 2
BONES = {"Root_M": (ROOT, "NULL", (0.0, 0.0, 0.0)),
         "Neck_M": (NECK, "Root_M", (0.0, 124.0, 0.0)),
         "Head_M": (HEAD, "Neck_M", (0.0, 12.0, 0.0))}
HEAD_CENTRE, HEAD_RADII = (0.0, 148.0, 0.0), (8.6, 11.0, 9.6)
# The whole avatar is drawn this much smaller about the camera's centre, so the shoulders show.
FIT, FIT_CENTRE = 0.62, (0.0, 140.0, 0.0)

COLOURS = {"skin": (236, 188, 150), "shirt": (232, 110, 48), "hair": (128, 84, 44), "eye": (40, 30, 28),
           "brow": (92, 60, 34), "lips": (196, 70, 78), "nose": (226, 172, 136)}


def head_surface_z(x, y):
    """The front of the head's ellipsoid at (x, y)."""
    cx, cy, _ = HEAD_CENTRE
    a, b, c = HEAD_RADII
    return c * math.sqrt(max(0.0, 1.0 - ((x - cx) / a) ** 2 - ((y - cy) / b) ** 2))


def spow(v, e):
    return math.copysign(abs(v) ** e, v)


def grid_indices(rings, segments):
    """Two triangles per cell of a (rings + 1) x (segments + 1) vertex grid."""
    idx = []
    for r in range(rings):
        for s in range(segments):
            a = r * (segments + 1) + s
            b, c = a + segments + 1, a + 1
            idx += [a, c, b, c, b + 1, b]
    return idx


def superellipsoid(centre, radii, e=1.0, rings=24, segments=32, y_from=-1.0, y_to=1.0):
    """Positions, normals and triangles of a closed (or y-clipped) superellipsoid; e = 1 is an
    ellipsoid, below 1 it is boxier."""
    p, n = [], []
    lo, hi = math.asin(y_from), math.asin(y_to)
    for r in range(rings + 1):
        phi = lo + (hi - lo) * r / rings
        for s in range(segments + 1):
            theta = 2 * math.pi * s / segments
            cp, sp, ct, st = math.cos(phi), math.sin(phi), math.cos(theta), math.sin(theta)
            x, y, z = spow(cp, e) * spow(st, e), spow(sp, e), spow(cp, e) * spow(ct, e)
            p.append((centre[0] + radii[0] * x, centre[1] + radii[1] * y, centre[2] + radii[2] * z))
            # The gradient of the implicit surface gives the normal.
            g = (spow(cp, 2 - e) * spow(st, 2 - e) / radii[0], spow(sp, 2 - e) / radii[1],
                 spow(cp, 2 - e) * spow(ct, 2 - e) / radii[2])
            length = math.sqrt(sum(v * v for v in g)) or 1.0
            n.append(tuple(v / length for v in g))
    idx = grid_indices(rings, segments)
    return p, n, idx


def cylinder(centre, radius, y0, y1, rings=6, segments=24):
    p, n = [], []
    for r in range(rings + 1):
        y = y0 + (y1 - y0) * r / rings
        for s in range(segments + 1):
            t = 2 * math.pi * s / segments
            p.append((centre[0] + radius * math.sin(t), y, centre[2] + radius * math.cos(t)))
            n.append((math.sin(t), 0.0, math.cos(t)))
    idx = grid_indices(rings, segments)
    return p, n, idx


def merge(*parts):
    p, n, idx = [], [], []
    for pp, nn, ii in parts:
        base = len(p)
        p += pp
        n += nn
        idx += [base + i for i in ii]
    return p, n, idx


def feature(x, y, radii, lift=0.0):
    """A small ellipsoid sitting on the front of the head at (x, y)."""
    return superellipsoid((x, y, head_surface_z(x, y) - radii[2] * 0.3 + lift), radii, rings=10, segments=16)


def fit(q):
    return tuple(c + FIT * (v - c) for v, c in zip(q, FIT_CENTRE))


def rigid(count, bone):
    return [(bone, 0, 0, 0)] * count, [(1.0, 0.0, 0.0, 0.0)] * count


def parts():
    """Draw calls: name, material, positions, normals, triangles, bone indices, bone weights and
    per blendshape the position deltas (a list of (dx, dy, dz) per vertex, or None)."""
    out = []

    def add(name, material, mesh, bones, targets=None):
        p, n, idx = mesh
        skel, weight = bones(p) if callable(bones) else rigid(len(p), bones)
        targets = {t: [tuple(FIT * v for v in d) for d in deltas] for t, deltas in (targets or {}).items()}
        out.append((name, material, [fit(q) for q in p], n, idx, skel, weight, targets))

    add("shoulders", "shirt", superellipsoid((0.0, 108.0, -1.0), (23.0, 22.0, 11.0), e=0.6, y_from=-0.9, y_to=1.0),
        ROOT)

    def neck_weights(p):
        skel, weight = [], []
        for _, y, _ in p:
            t = min(1.0, max(0.0, (y - 128.0) / 10.0))
            skel.append((NECK, HEAD, 0, 0))
            weight.append((1.0 - t, t, 0.0, 0.0))
        return skel, weight

    add("neck", "skin", cylinder((0.0, 0.0, -0.5), 5.0, 124.0, 140.0), neck_weights)
    add("head", "skin", superellipsoid(HEAD_CENTRE, HEAD_RADII), HEAD)
    add("hair", "hair", superellipsoid((0.0, 151.0, -1.6), (9.3, 9.4, 10.0), y_from=0.25, y_to=1.0), HEAD)
    add("nose", "nose", feature(0.0, 146.0, (1.1, 2.0, 1.6), lift=0.4), HEAD)

    def closing(mesh, y_centre):
        return [(0.0, -(y - y_centre) * 0.9, 0.0) for _, y, _ in mesh[0]]

    for side, x, blink in (("left", 3.3, BLINK_L), ("right", -3.3, BLINK_R)):
        # The avatar faces +z, so its left is +x.
        eye = feature(x, 149.5, (1.4, 1.7, 0.9))
        add("eye_" + side, "eye", eye, HEAD, {blink: closing(eye, 149.5)})
    brows = merge(feature(3.5, 152.9, (2.2, 0.55, 0.7), 0.2), feature(-3.5, 152.9, (2.2, 0.55, 0.7), 0.2))
    add("brows", "brow", brows, HEAD, {BROWS_UP: [(0.0, 1.3, 0.0)] * len(brows[0])})

    mouth = feature(0.0, 141.2, (3.0, 0.75, 0.8), 0.1)
    smile_l = [(0.4 * max(x, 0) / 3.0, 2.2 * (max(x, 0) / 3.0) ** 2, 0.0) for x, _, _ in mouth[0]]
    smile_r = [(0.4 * min(x, 0) / 3.0, 2.2 * (min(x, 0) / 3.0) ** 2, 0.0) for x, _, _ in mouth[0]]
    jaw = [(0.0, -1.6 * max(0.0, 141.2 - y) / 0.75, 0.0) for _, y, _ in mouth[0]]
    add("mouth", "lips", mouth, HEAD, {SMILE_L: smile_l, SMILE_R: smile_r, JAW_OPEN: jaw})
    return out


def norm16(v):
    return max(-32767, min(32767, round(v * 32767)))


def pad(blob, align):
    blob.extend(b"\0" * (-len(blob) % align))


def mesh():
    dyn, static, ebo, deltas, add, padd = (bytearray() for _ in range(6))
    drawcalls = []
    triples = 0
    for name, _, p, n, idx, skel, weight, targets in parts():
        dynamic = bool(targets)
        pn = dyn if dynamic else static
        entry = {"name": name, "count": len(idx) // 3, "is_dynamic": int(dynamic), "is_ebo_32bit": 0,
                 "scales": [SCALE] * 3, "vert_count": len(p),
                 "bounding": [min(q[i] for q in p) for i in range(3)] + [max(q[i] for q in p) for i in range(3)]}
        entry["ofs_PN"] = len(pn)
        for q, m in zip(p, n):
            pn += struct.pack("<6h", *(norm16(x / SCALE) for x in q), *(norm16(x) for x in m))
        entry["ofs_st"] = len(static)
        for _ in p:
            static += struct.pack("<2f", 0.5, 0.5)
        entry["alt_streams"] = []
        for stream, values in (("SKEL0", skel), ("WEIGHT0", weight)):
            entry["alt_streams"].append({"name": stream, "ofs": len(static), "channels": 4})
            for v in values:
                static += struct.pack("<4f", *v)
        pad(ebo, 4)
        entry["ofs_ebo"] = len(ebo)
        ebo += struct.pack("<%dH" % len(idx), *idx)
        if dynamic:
            # Per blendshape: where its blocks start in the block list; one block covers the
            # positions and normals of every vertex of the draw call.
            entry["p_bs_padd_ranges"] = len(padd) // 4
            for t in range(BLENDSHAPES + 1):
                padd += struct.pack("<i", 3 * triples)
                if t == BLENDSHAPES or t not in targets:
                    continue
                add += struct.pack("<3i", entry["ofs_PN"], len(deltas), 6 * len(p))
                for d in targets[t]:
                    deltas += struct.pack("<6h", *(norm16(x / SCALE) for x in d), 0, 0, 0)
                pad(deltas, 16)
                triples += 1
        drawcalls.append(entry)
    blob, header = bytearray(), {"drawcalls": drawcalls, "blendshape_cnt": BLENDSHAPES}
    for key, part in (("ofs_vbo_dyn", dyn), ("ofs_vbo_static", static), ("ofs_ebo", ebo), ("ofs_bs_deltas", deltas),
                      ("ofs_bs_add_ranges", add), ("ofs_bs_padd_ranges", padd)):
        pad(blob, 16)
        header[key] = [len(blob), len(part)]
        blob += part
    return json.dumps(header), bytes(blob)


def bone_map():
    # Local positions: the fitted global ones less the parent's.
    fitted = {name: fit(pos) if parent == "NULL" else None for name, (_, parent, pos) in BONES.items()}
    for name, (_, parent, pos) in BONES.items():
        if parent != "NULL":
            fitted[name] = tuple(a + FIT * b for a, b in zip(fitted[parent], pos))
    local = {name: [a - b for a, b in zip(fitted[name], fitted[parent])] if parent != "NULL" else list(fitted[name])
             for name, (_, parent, _) in BONES.items()}
    return json.dumps({name: {"index": index, "parentname": parent, "localpos": local[name],
                              "localrot": [0.0, 0.0, 0.0, 1.0], "localscale": [1.0, 1.0, 1.0]}
                       for name, (index, parent, pos) in BONES.items()})


def recolouring(material):
    """The instance colour a material takes: the skin and the nose scale by the skin colour (the
    skin's own method), the shirt and the hair move from their colour to the one set."""
    if material in ("skin", "nose"):
        return {"color_from": "skin_color", "enable_change_color": 1}
    if material in ("shirt", "hair"):
        return {"color_from": material + "_color", "enable_change_color": 1, "color_change_type": "hsv_bright_shift",
                "average_color": [c / 255.0 for c in COLOURS[material]]}
    return {}


def materials():
    # Double-sided: the shaders turn y over (the frame's top row first), which turns the winding.
    return json.dumps({name: {"tex_base_color": material + ".png", "cast_shadow": 1, "receive_shadow": 1.0,
                              "enable_doubleside": 1, **recolouring(material)}
                       for name, material, *_ in parts()}, indent=1)


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def background(out):
    top, bottom = (70, 120, 210), (190, 214, 240)
    write(out + "/sky.png", png(4, 32, lambda x, y: tuple(
        round(a + (b - a) * y / 31) for a, b in zip(top, bottom)) + (255,)))


def body(out):
    header, blob = mesh()
    write(out + "/avatar.json", header)
    write(out + "/avatar.bin", blob)
    write(out + "/boneMap.json", bone_map())
    write(out + "/materials.json", materials())
    for name, rgb in COLOURS.items():
        write(out + "/" + name + ".png", png(4, 4, lambda x, y, c=rgb: c + (255,)))


if __name__ == "__main__":
    kind, folder = sys.argv[1], sys.argv[2]
    makers = {"body": body, "background": background, "controller": lambda o: None, "light": lambda o: None}
    if kind not in makers:
        sys.exit("make_files.py: no bundle " + kind)
    makers[kind](folder)
