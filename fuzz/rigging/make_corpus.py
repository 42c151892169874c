#!/usr/bin/env python3
"""Writes the seed corpus of the rigging-file fuzz target under corpus/rigging_files/: each of the
seven rigging files as the target holds them, a bone map that is no JSON, and the bone map whose
first bone's "localpos" is an array nested 200,000 deep, which once ended the host."""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "rigging_files")
BONEMAP = ('{"Hips": {"index": 0, "parentname": "", "localpos": %s, "localrot": [0, 0, 0, 1], '
           '"localscale": [1, 1, 1]}}')


def write(name, choice, text):
    with open(os.path.join(CORPUS, name), "wb") as f:
        f.write(bytes([choice]) + text.encode())


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    write("config", 0, '{"follow_mode": 1}')
    write("bonemap", 1, BONEMAP % "[0, 1, 0]")
    write("bonemap_not_json", 1, '{"Hips": ')
    write("bonemap_array_200000_deep", 1, BONEMAP % ("[" * 200000 + "]" * 200000))
    write("retarget_config", 3, '{"map": {"Hips": "Hips"}}')
    write("mirror_info", 4, '{"pairs": [["Hips", "Hips"]]}')


if __name__ == "__main__":
    main()
