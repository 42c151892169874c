#!/usr/bin/env python3
"""Writes the files of the behaviour example's bundles that are made at pack time into a folder:
  make_files.py controller DIR  the seven rigging files of the controller bundle (rigging/*.json)
  make_files.py body DIR        the arm mesh (three bones, flat colours), the flip-book sheet and
                                its colour images, the bone map and the triggered clip ("raise/")
  make_files.py hat DIR         the hat "K1cap"'s mesh and colour
  make_files.py b12 DIR         the mesh "B12"'s mesh and colour
  make_files.py wave DIR        the wave clip (the hand swings) with its "uv_anim.bin"
  make_files.py camera DIR      the camera clip: holds still for three seconds, then pans right
  make_files.py data DIR        nothing: the data bundles (data, face_map) are all in their folders

The scene's default camera looks from (0, 140, 300) at (0, 140, 0) with a vertical field of view
of 8.6 degrees, so the plane z = 0 shows x in [-40.1, 40.1] and y in [117.4, 162.6] at 16:9."""
import json
import math
import os
import struct
import sys
import zlib

SCALES = (50.0, 200.0, 50.0)  # positions are stored as normalised 16-bit values of these
# The arm: bone name, parent, local position; the shoulder stands at (-30, 140, 0).
BONES = [("root", "", (0, 0, 0)), ("upperarm_l", "root", (-30, 140, 0)), ("lowerarm_l", "upperarm_l", (10, 0, 0)),
         ("hand_l", "lowerarm_l", (10, 0, 0)), ("head", "root", (0, 123, 0))]
# Internal skeleton of the stand-in retargeter, and the avatar bones' roles in it.
INTERNAL = [("LeftArm", "", (-30, 140, 0)), ("LeftForeArm", "LeftArm", (10, 0, 0)), ("LeftHand", "LeftForeArm", (10, 0, 0))]
ROLES = {"upperarm_l": "LeftArm", "lowerarm_l": "LeftForeArm", "hand_l": "LeftHand"}
# Flat colours, RGB.
RED, GREEN, BLUE, WHITE, YELLOW, MAGENTA, CYAN, SKIN = ((220, 40, 40), (40, 200, 60), (40, 60, 220), (255, 255, 255),
                                                         (240, 220, 30), (230, 40, 200), (30, 220, 230), (240, 190, 150))
# The flip-book sheet: 4 columns by 2 rows, cell k at column k % 4 of row k // 4 from the top.
SHEET = [(255, 0, 0), (255, 128, 0), (255, 255, 0), (0, 255, 0), (0, 255, 255), (0, 0, 255), (128, 0, 255),
         (255, 0, 255)]
CELL = 8  # pixels a side of one cell


def norm16(v, s):
    return max(-32767, min(32767, round(v / s * 32767)))


def quad(x0, y0, x1, y1, bone=None):
    """A quad facing +z at z = 0, each vertex skinned wholly to `bone` (an index; the root when
    None)."""
    p = [(x0, y0, 0), (x1, y0, 0), (x1, y1, 0), (x0, y1, 0)]
    uv = [(0, 1), (1, 1), (1, 0), (0, 0)]  # v = 0 at the top of the image
    # Wound clockwise: the shaders turn y over, so the quad faces the camera on screen.
    return {"p": p, "uv": uv, "idx": [0, 2, 1, 0, 3, 2], "bone": bone}


def pad(blob, align):
    blob.extend(b"\0" * (-len(blob) % align))


def mesh(drawcalls, skinned):
    static, ebo, entries = bytearray(), bytearray(), []
    for name, q in drawcalls:
        p, idx = q["p"], q["idx"]
        entry = {"name": name, "count": len(idx) // 3, "is_dynamic": 0, "is_ebo_32bit": 0, "scales": list(SCALES),
                 "vert_count": len(p), "alt_streams": [],
                 "bounding": [min(v[i] for v in p) for i in range(3)] + [max(v[i] for v in p) for i in range(3)]}
        entry["ofs_PN"] = len(static)
        for v in p:
            static += struct.pack("<6h", *(norm16(v[i], SCALES[i]) for i in range(3)), 0, 0, 32767)
        entry["ofs_st"] = len(static)
        for s, t in q["uv"]:
            static += struct.pack("<2f", s, t)
        if skinned:
            entry["alt_streams"].append({"name": "SKEL0", "ofs": len(static), "channels": 4})
            for _ in p:
                static += struct.pack("<4f", q["bone"] or 0, 0, 0, 0)
            entry["alt_streams"].append({"name": "WEIGHT0", "ofs": len(static), "channels": 4})
            for _ in p:
                static += struct.pack("<4f", 1, 0, 0, 0)
        pad(ebo, 4)
        entry["ofs_ebo"] = len(ebo)
        ebo += struct.pack("<%dH" % len(idx), *idx)
        entries.append(entry)
    blob, header = bytearray(), {"drawcalls": entries, "blendshape_cnt": 0}
    for key, part in (("ofs_vbo_dyn", b""), ("ofs_vbo_static", static), ("ofs_ebo", ebo), ("ofs_bs_deltas", b""),
                      ("ofs_bs_add_ranges", b""), ("ofs_bs_padd_ranges", b"")):
        pad(blob, 16)
        header[key] = [len(blob), len(part)]
        blob += part
    return json.dumps(header), bytes(blob)


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) + b"\xff" for x in range(width)) for y in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def solid(colour):
    return png(4, 4, lambda x, y: colour)


def sheet():
    return png(4 * CELL, 2 * CELL, lambda x, y: SHEET[(y // CELL) * 4 + x // CELL])


def floats(values):
    return struct.pack("<%df" % len(values), *values)


def bonemap(bones):
    return {name: {"index": i, "parentname": parent, "localpos": list(pos), "localrot": [0, 0, 0, 1],
                   "localscale": [1, 1, 1]} for i, (name, parent, pos) in enumerate(bones)}


def zrot(degrees):
    a = math.radians(degrees) / 2
    return [0, 0, math.sin(a), math.cos(a)]


def clip(out, rotations, fps, globals_, loop=1):
    """A split-layout clip of the arm: rotations[f][bone] a quaternion, translations at rest."""
    t, r, s = [], [], []
    for frame in rotations:
        for (name, _, pos), q in zip(BONES, frame):
            t += list(pos)
            r += q
            s += [1, 1, 1]
    write(out, "anim.json", json.dumps({"frame_num": len(rotations), "cluster_num": len(BONES), "bs_num": 0,
                                         "fps": fps, "isLoop": loop}))
    write(out, "globals.json", json.dumps(globals_))
    write(out, "boneMap_new.json", json.dumps(bonemap(BONES)))
    write(out, "anim_translate.bin", floats(t))
    write(out, "anim_rotate.bin", floats(r))
    write(out, "anim_scale.bin", floats(s))


def write(out, name, data):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


def uv_anim(fps, frames, clips):
    """An "ANUV" container: the magic, the version, four zero bytes, the JSON offset, four zero
    bytes, each clip's frame indices as 32-bit integers, then the JSON that names them."""
    body, array = bytearray(), []
    for name, ids in clips:
        array.append({"Name": name, "IndexArray": {"ByteOffset": 20 + len(body), "ByteLength": 4 * len(ids)}})
        body += struct.pack("<%di" % len(ids), *ids)
    text = json.dumps({"UVAnim": {"Fps": fps, "FrameNum": frames, "Array": array}}).encode()
    head = b"ANUV" + bytes([0, 0, 0, 1]) + bytes(4) + struct.pack("<I", 20 + len(body)) + bytes(4)
    return head + bytes(body) + text


def controller(out):
    write(out, "rigging/config.json", json.dumps({"follow_mode": 0}))
    write(out, "rigging/internal_bonemap_A.json", json.dumps(bonemap(INTERNAL)))
    write(out, "rigging/internal_retarget_config.json", json.dumps({"map": {}}))
    write(out, "rigging/default_target_retarget_config.json", json.dumps({"map": ROLES}))
    write(out, "rigging/default_target_mirror_info.json", json.dumps({"pairs": []}))
    write(out, "rigging/default_target_twist_info.json", json.dumps({"twist": []}))
    write(out, "rigging/default_target_twohands_gestures.json", json.dumps({"gestures": []}))


def body(out):
    header, blob = mesh([("upperarm", quad(-30, 138, -20, 142, 1)), ("forearm", quad(-20, 138, -10, 142, 2)),
                         ("hand", quad(-10, 137, -6, 143, 3)), ("screen", quad(10, 145, 26, 157)),
                         ("ticker", quad(28, 145, 36, 157)), ("badge", quad(10, 124, 18, 132)),
                         ("flag", quad(22, 124, 30, 132)), ("face", quad(-4, 119, 4, 127, 4))], True)
    write(out, "avatar.json", header)
    write(out, "avatar.bin", blob)
    write(out, "boneMap_new.json", json.dumps(bonemap(BONES)))
    for name, colour in (("red", RED), ("green", GREEN), ("blue", BLUE), ("white", WHITE), ("yellow", YELLOW),
                         ("skin", SKIN)):
        write(out, name + ".png", solid(colour))
    write(out, "sheet.png", sheet())
    # The triggered clip: the forearm swings up about the elbow, 0 to 90 degrees in a second.
    rest = [0, 0, 0, 1]
    clip(os.path.join(out, "raise"), [[rest, rest, zrot(90.0 * k / 10), rest, rest] for k in range(11)], 10,
         {"anim_type": 0, "anim_id": 0, "is_trigger_animation": 1, "trigger_animation_id": "raise"}, loop=0)


def rigid(out, rect, colour):
    header, blob = mesh([("shell", quad(*rect))], False)
    write(out, "avatar.json", header)
    write(out, "avatar.bin", blob)
    write(out, "colour.png", solid(colour))


def wave(out):
    rest = [0, 0, 0, 1]
    # The hand swings by 20 degrees either way, twice a second.
    frames = [[rest, rest, rest, zrot(20 * math.sin(2 * math.pi * k / 5)), rest] for k in range(5)]
    clip(out, frames, 10, {"anim_type": 0, "anim_id": 0})
    write(out, "uv_anim.bin", uv_anim(10, 8, [("ticker", [7, 6, 5, 4, 3, 2, 1, 0])]))


def camera(out):
    positions, lookats = [], []
    for k in range(51):  # 10 frames a second; still for three seconds, then 20 units right in two
        x = 0.0 if k <= 30 else 20.0 * (k - 30) / 20
        positions += [x, 140, 300]
        lookats += [x, 140, 0]
    write(out, "anim_camera_position.bin", floats(positions))
    write(out, "anim_lookat_position.bin", floats(lookats))
    write(out, "anim_camera_up.bin", floats([0, 1, 0] * 51))
    write(out, "anim_camera_fov.bin", floats([8.6] * 51))
    write(out, "anim.json", json.dumps({"frame_num": 51, "fps": 10, "isLoop": False, "projectMode": 0}))


if __name__ == "__main__":
    kind, folder = sys.argv[1], sys.argv[2]
    makers = {"controller": controller, "body": body, "wave": wave, "camera": camera, "data": lambda o: None,
              "face_map": lambda o: None,
              "hat": lambda o: rigid(o, (-5, 150, 5, 158), CYAN), "b12": lambda o: rigid(o, (-30, 150, -20, 158), MAGENTA)}
    if kind not in makers:
        sys.exit("make_files.py: no bundle " + kind)
    makers[kind](folder)
