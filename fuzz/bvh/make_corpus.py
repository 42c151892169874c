#!/usr/bin/env python3
"""Writes the seed corpus of the BVH parser fuzz target under corpus/bvh_parser/: the two BVH
test fixtures (tests/fixtures/bvh) and texts of the shapes the parser refuses."""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "bvh")
CORPUS = os.path.join(HERE, "corpus", "bvh_parser")

HEADER = ("HIERARCHY\nROOT a\n{\n OFFSET 0 0 0\n CHANNELS 3 Zrotation Xrotation Yrotation\n"
          " JOINT b\n {\n  OFFSET 0 1 0\n  CHANNELS 0\n  End Site\n  {\n   OFFSET 0 1 0\n  }\n }\n}\n")


def nested(depth):
    opening = "".join(f"{'ROOT' if i == 0 else 'JOINT'} j{i} {{ OFFSET 0 0 0 CHANNELS 1 Xrotation\n"
                      for i in range(depth))
    return "HIERARCHY\n" + opening + " }" * depth


SEEDS = {
    "header_only": HEADER,
    "zero_frames": HEADER + "MOTION\nFrames: 0\nFrame Time: 0.1\n",
    "two_frames": HEADER + "MOTION\nFrames: 2\nFrame Time: 0.1\n1 2 3\n4 5 6\n",
    "huge_channel_count": "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 2147483647 Xrotation }",
    "cut_channel_list": "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 3 Xrotation",
    "negative_frames": HEADER + "MOTION\nFrames: -5\nFrame Time: 0.1\n",
    "frames_beyond_text": HEADER + "MOTION\nFrames: 99999\nFrame Time: 0.1\n1 2 3\n",
    "missing_values": HEADER + "MOTION\nFrames: 2\nFrame Time: 0.1\n1 2 3 4 x 6\n",
    "duplicate_names": "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 0 JOINT a { OFFSET 0 0 0 CHANNELS 0 } }",
    "misspelt_joint": "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 0 JIONT b { OFFSET 0 0 0 CHANNELS 0 } }",
    "bad_brace": "HIERARCHY\nROOT a ( OFFSET 0 0 0 CHANNELS 0 }",
    "end_site_unclosed": "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 0 End Site { OFFSET 0 0 0 ]",
    "no_root": "HIERARCHY\n",
    "deep": nested(140),
    "channel_less_parent": "HIERARCHY\nROOT a { OFFSET 0 0 0 CHANNELS 0 JOINT b { OFFSET 0 1 0 CHANNELS 1 Zrotation } }",
}

if __name__ == "__main__":
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    for name in ("arm.bvh", "body.bvh"):
        shutil.copy(os.path.join(FIXTURES, name), os.path.join(CORPUS, name.replace(".bvh", "")))
    for name, text in SEEDS.items():
        with open(os.path.join(CORPUS, name), "w", newline="\n") as f:
            f.write(text)
