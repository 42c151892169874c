#!/usr/bin/env python3
"""Writes the seed corpus of the decoder fuzz targets under corpus/<target>/ from the test
fixtures (tests/fixtures/images, made by the scripts beside them) and a few block seeds."""
import os
import random
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "images")
CORPUS = os.path.join(HERE, "corpus")


def target(name):
    path = os.path.join(CORPUS, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def copy(names, dest):
    for n in names:
        shutil.copy(os.path.join(FIXTURES, n), dest)


def main():
    files = sorted(os.listdir(FIXTURES))
    small = [f for f in files if os.path.getsize(os.path.join(FIXTURES, f)) <= 4096]
    copy([f for f in small if f.endswith((".png", ".jpg", ".webp"))]
         + ["ktx_rgba8_cube.ktx", "dds_dx10_rgba8.dds"], target("image"))
    copy([f for f in small if f.endswith(".ktx")], target("ktx"))
    copy([f for f in small if f.endswith(".dds")], target("dds"))

    rng = random.Random(7)
    etc = target("etc")
    blocks = open(os.path.join(FIXTURES, "etc_blocks.bin"), "rb").read()
    colour, rgba, at = [], [], 0
    while at < len(blocks):
        kind = blocks[at]
        n = 16 if kind else 8
        (rgba if kind else colour).append(blocks[at + 2:at + 2 + n])
        at += 2 + n + 64
    for i, (w, h) in enumerate([(4, 4), (6, 6), (8, 5), (1, 9)]):
        count = ((w + 3) // 4) * ((h + 3) // 4)
        open(os.path.join(etc, "etc_%d" % i), "wb").write(bytes([w, h, 0]) + b"".join(colour[:count]))
        open(os.path.join(etc, "eac_%d" % i), "wb").write(bytes([w, h, 1]) + b"".join(rgba[:count]))

    astc = target("astc")
    # Void-extent blocks: one constant colour each (RGBA as 16-bit values).
    for i, colour16 in enumerate([(0xFFFF, 0, 0, 0xFFFF), (0x1234, 0x5678, 0x9ABC, 0xFFFF)]):
        block = bytes([0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF]) + struct.pack("<4H", *colour16)
        open(os.path.join(astc, "void_%d" % i), "wb").write(bytes([7, 7, 0]) + block * 4)
    for i, footprint in enumerate([0, 4, 7, 14]):
        data = bytes(rng.getrandbits(8) for _ in range(16 * 9))
        open(os.path.join(astc, "random_%d" % i), "wb").write(bytes([11, 11, footprint]) + data)


if __name__ == "__main__":
    main()
