#!/usr/bin/env python3
"""Writes the seed corpus of the item-file fuzz target under corpus/item_files/: the example
makeup item's uv.json as it is and with brow triangle indices no brow has, and animation
descriptions with frames entries that are missing, too short for one value, or short."""
import json
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "item_files")
UV = os.path.join(HERE, "..", "..", "examples", "items", "makeup", "uv.json")


def write(name, data):
    with open(os.path.join(CORPUS, name), "wb") as f:
        f.write(data)


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    with open(UV) as f:
        uv = json.load(f)
    write("uv_example", b"\x00" + json.dumps(uv).encode())
    for name, index in (("uv_brow_index_max", 2147483647), ("uv_brow_index_negative", -1), ("uv_brow_index_17", 17)):
        changed = dict(uv)
        changed["brow_triangle_new"] = [index] + uv["brow_triangle_new"][1:]
        write(name, b"\x00" + json.dumps(changed).encode())
    description = json.dumps({"cluster_num": 2, "name": "wave"}).encode()
    halves = struct.pack("<16H", *range(16))
    write("anim_frames_missing", b"\x01" + description)
    write("anim_frames_empty", b"\x01" + description + b"\x00")
    write("anim_frames_one_byte", b"\x01" + description + b"\x00\x01")
    write("anim_frames_short", b"\x01" + description + b"\x00" + halves[:6])
    write("anim_frames_two", b"\x01" + description + b"\x00" + halves)
    write("anim_no_clusters", b"\x01" + b"{}" + b"\x00" + halves)


if __name__ == "__main__":
    main()
