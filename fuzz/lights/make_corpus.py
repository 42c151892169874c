#!/usr/bin/env python3
"""Writes the seed corpus of the light.bin fuzz target under corpus/light_bin/: complete files
(an environment, a spot, a directional and a point clip), files without lights, and the shapes the
reader refuses (short tracks, offsets outside the file, overlapping channels, wrong magic or
version, truncated and malformed headers)."""
import json
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "light_bin")


class Writer:
    def __init__(self):
        self.data = b""

    def floats(self, values):
        at = 20 + len(self.data)
        self.data += struct.pack("<%df" % len(values), *values)
        return {"ByteOffset": at, "ByteLength": 4 * len(values)}

    def vectors(self, values):
        return self.floats([c for v in values for c in v])

    def light(self, name, kind, frames, base=0.0):
        ramp = [base + i for i in range(frames)]
        light = {"Name": name, "Type": kind, "Intensity": self.floats(ramp)}
        for key in ("Scale", "Rotate", "Translate", "Color"):
            light[key] = self.vectors([(v, v * 2, v * 3) for v in ramp])
        if kind == 2:
            light["InnerConeAngle"] = self.floats([10 + v for v in ramp])
            light["OuterConeAngle"] = self.floats([20 + v for v in ramp])
        return light

    def finish(self, header, magic=b"LIGT", version=b"\0\0\0\1", offset=None):
        text = header if isinstance(header, (bytes, str)) else json.dumps(header)
        if isinstance(text, str):
            text = text.encode()
        json_offset = 20 + len(self.data) if offset is None else offset
        return magic + version + b"\0\0\0\0" + struct.pack("<I", json_offset) + b"\0\0\0\0" + self.data + text


def anim(fps, frames, lights):
    return {"SourceFile": "seed", "LightAnim": {"Fps": fps, "FrameNum": frames, "LightArray": lights}}


def seeds():
    out = {}
    w = Writer()
    lights = [w.light("VK_ENV", 0, 10, 100), w.light("spot", 2, 10), w.light("sun", 0, 10), w.light("lamp", 1, 10)]
    out["four_clips"] = w.finish(anim(30, 10, lights))
    out["no_lights"] = Writer().finish(anim(30, 5, None))
    out["empty_object_lights"] = Writer().finish(anim(0, 1, {}))
    w = Writer()
    out["environment_only"] = w.finish(anim(24, 3, [{"Name": "VK_ENV", "Intensity": w.floats([1, 2, 3])}]))
    w = Writer()
    spot = w.light("spot", 2, 4)
    spot["OuterConeAngle"] = w.floats([1, 2, 3])
    out["short_cone"] = w.finish(anim(30, 4, [w.light("sun", 0, 4), spot]))
    w = Writer()
    env = {"Name": "VK_ENV", "Intensity": {"ByteOffset": 4294967280, "ByteLength": 32}}
    out["offset_wraps"] = w.finish(anim(30, 8, [env]))
    w = Writer()
    shared = w.floats([1.0] * 64)
    out["overlapping_channels"] = w.finish(anim(30, 64, [{"Name": "VK_ENV", "Intensity": shared}] * 200))
    out["json_offset_low"] = Writer().finish(anim(30, 1, None), offset=4)
    out["json_offset_past_end"] = Writer().finish(anim(30, 1, None), offset=100000)
    out["version_reversed"] = Writer().finish(anim(30, 1, None), version=b"\1\0\0\0")
    out["nineteen_bytes"] = Writer().finish(anim(30, 1, None))[:19]
    out["truncated_json"] = Writer().finish('{"LightAnim": {"Fps": 30, ')
    out["negative_fps"] = Writer().finish(anim(-0.5, 10, None))
    out["huge_frame_count"] = Writer().finish(anim(30, 2147483647, [{"Name": "VK_ENV", "Intensity": {"ByteOffset": 20, "ByteLength": 0}}]))
    return out


if __name__ == "__main__":
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    for name, data in seeds().items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)
