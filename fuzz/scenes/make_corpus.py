#!/usr/bin/env python3
"""Writes the seed corpus of the scene fuzz target under corpus/scene/: scene documents, each
followed by a zero byte, a clip description, a zero byte and the clip's frame data."""
import json
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "..", "..", "tests", "fixtures", "scenes", "basic")
CORPUS = os.path.join(HERE, "corpus", "scene")

CLIP = {"md5": "c", "total_frame_num": 4, "fps": 20, "section_desc": [
    {"section_type": 1, "offset": 0, "frame_unit_size": 4, "frame_num": 4},
    {"section_type": 2, "offset": 16, "frame_unit_size": 8, "frame_num": 2},
    {"section_type": 3, "offset": 0, "frame_unit_size": 12, "frame_num": 1}]}
FRAMES = struct.pack("<8f", 0, 0.5, 1, 1.5, 1, 2, 3, 4)


def entity(name, *components):
    return {"name": name, "components": list(components)}


def scene(*entities):
    return {"scene": list(entities)}


SPRITE = {"type": "sprite", "fps": 12, "sort_layer": 300, "order_layer": 1, "texture_frames": [
    {"v": [-1, -1, 1, 1], "vt": [0, 0, 1, 1], "bigtexidx": 0},
    {"v": [-1, -1, 1, 1], "vt": [0, 0, 1, 1], "bigtexidx": 2}]}
CURVES = {"type": "anim_curves", "anim_list": [
    {"md5": "a", "json_path": "clip.json", "bin_path": "clip.bin", "active": True, "blend_ratio": 0.5},
    {"md5": "a", "json_path": "none.json", "bin_path": "none.bin", "active": False, "blend_ratio": 1}]}
SCRIPT = {"type": "script", "path": "S.js", "script_type": "js", "properties": {"b": [1, {"c": None}], "a": "x"}}
TRANSFORM = {"type": "transform", "localtrans": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1]}

SEEDS = {
    "null_scene": {"scene": None},
    "empty_scene": {"scene": []},
    "not_scene": [1, 2],
    "all_components": scene(entity("a", TRANSFORM, SPRITE, SCRIPT, CURVES,
                                   {"type": "collidershape2d", "shapetype": "aabb", "v": [0, 0, 2, 2]}),
                            entity("", CURVES, {"type": "collidershape2d", "shapetype": "circle", "v": [0, 0, 0, 1]})),
    "short_transform": scene(entity("t", {"type": "transform", "localtrans": [1, 2, 3, 4, 5, 6, 7, 8, 9]})),
    "missing_script": scene(entity("m", {"type": "script", "path": "gone.js", "script_type": "js"})),
    "unknown_types": scene(entity("u", {"type": "Sprite"}, {"type": "light", "v": 1})),
    "bad_name": scene(entity("ok"), {"components": []}),
}


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    clip = json.dumps(CLIP).encode()
    for name, doc in SEEDS.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(json.dumps(doc).encode() + b"\0" + clip + b"\0" + FRAMES)
    with open(os.path.join(FIXTURE, "scene.json"), "rb") as f:
        fixture = f.read()
    with open(os.path.join(CORPUS, "fixture_basic"), "wb") as f:
        f.write(fixture + b"\0" + clip + b"\0" + FRAMES)


if __name__ == "__main__":
    main()
