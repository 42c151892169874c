#!/usr/bin/env python3
"""Writes the files of the minimal avatar's bundles that are made at pack time into a folder:
  make_files.py body DIR        one box skinned to one bone in one colour: the mesh ("avatar.json"
                                header, "avatar.bin" blob), its bone map "boneMap.json", its
                                "materials.json" and the colour image "colour.png"
  make_files.py controller DIR  the scene texture "white.png", and the fragment shaders of the
                                kinds of mesh the box is not (frag_body.glsl under their names)

The box stands on its bone at the origin, 10 units wide, deep and high; the README's "Writing avatar
packages" walks through each file."""
import json
import struct
import sys
import zlib

LOW, HIGH = (-5.0, 0.0, -5.0), (5.0, 10.0, 5.0)
SCALE = 10.0  # positions are stored as normalised 16-bit values of position / SCALE
COLOUR = (40, 170, 90)
OTHER_SHADERS = ("frag_default", "frag_eye", "frag_head", "frag_hair", "frag_facepup", "frag_cartoon")


def box_faces():
    """Per vertex a position, normal and UV, four vertices a face; two triangles per face."""
    vertices, triangles = [], []
    for axis in range(3):
        u, v = (axis + 1) % 3, (axis + 2) % 3
        for side, sign in ((LOW, -1.0), (HIGH, 1.0)):
            first = len(vertices)
            for a, b in ((0, 0), (1, 0), (1, 1), (0, 1)):
                position = [0.0] * 3
                position[axis], position[u], position[v] = side[axis], (LOW, HIGH)[a][u], (LOW, HIGH)[b][v]
                normal = [0.0] * 3
                normal[axis] = sign
                vertices.append((position, normal, (float(a), float(b))))
            triangles += [first, first + 1, first + 2, first, first + 2, first + 3]
    return vertices, triangles


def norm16(value):
    return max(-32767, min(32767, round(value * 32767)))


def mesh():
    vertices, triangles = box_faces()
    # The static array holds the draw call's blocks one after another: positions and normals, UVs,
    # then the two bone streams (bone 0 at full weight for every vertex).
    pn = b"".join(struct.pack("<6h", *(norm16(c / SCALE) for c in p), *(norm16(c) for c in n)) for p, n, _ in vertices)
    st = b"".join(struct.pack("<2f", *uv) for _, _, uv in vertices)
    skel = struct.pack("<4f", 0, 0, 0, 0) * len(vertices)
    weight = struct.pack("<4f", 1, 0, 0, 0) * len(vertices)
    static = pn + st + skel + weight
    ebo = struct.pack("<%dH" % len(triangles), *triangles)
    drawcall = {"name": "box", "count": len(triangles) // 3, "vert_count": len(vertices),
                "ofs_PN": 0, "ofs_st": len(pn), "ofs_ebo": 0, "scales": [SCALE] * 3,
                "bounding": list(LOW + HIGH),
                "alt_streams": [{"name": "SKEL0", "ofs": len(pn + st), "channels": 4},
                                {"name": "WEIGHT0", "ofs": len(pn + st + skel), "channels": 4}]}
    header = {"drawcalls": [drawcall], "blendshape_cnt": 0,
              "ofs_vbo_static": [0, len(static)], "ofs_ebo": [len(static), len(ebo)],
              # No dynamic draw call and no blendshapes: empty regions, still named.
              "ofs_vbo_dyn": [0, 0], "ofs_bs_deltas": [0, 0], "ofs_bs_add_ranges": [0, 0],
              "ofs_bs_padd_ranges": [0, 0]}
    return json.dumps(header), static + ebo


def png(rgb):
    """A 1 x 1 image of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes((0,) + rgb))) + chunk(b"IEND", b""))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def body(out):
    header, blob = mesh()
    write(out + "/avatar.json", header)
    write(out + "/avatar.bin", blob)
    write(out + "/boneMap.json", json.dumps({"root": {"index": 0, "parentname": "NULL", "localpos": [0, 0, 0],
                                                      "localrot": [0, 0, 0, 1], "localscale": [1, 1, 1]}}))
    # Double-sided: the vertex shader turns y over, which turns the winding.
    write(out + "/materials.json", json.dumps({"box": {"tex_base_color": "colour.png", "enable_doubleside": 1}}))
    write(out + "/colour.png", png(COLOUR))


def controller(out):
    write(out + "/white.png", png((255, 255, 255)))
    with open(out + "/complete_shader/frag_body.glsl") as f:
        source = f.read()
    for name in OTHER_SHADERS:
        write(out + "/complete_shader/" + name + ".glsl",
              source.replace("#define SHADER_NAME frag_body", "#define SHADER_NAME " + name))


if __name__ == "__main__":
    kind, folder = sys.argv[1], sys.argv[2]
    makers = {"body": body, "controller": controller}
    if kind not in makers:
        sys.exit("make_files.py: no bundle " + kind)
    makers[kind](folder)
