#!/usr/bin/env python3
"""Writes the seed corpora of the animation fuzz targets. The bone-tree target's, under
corpus/node_trees/: a skeleton
text, a zero byte, a second skeleton text, a zero byte, a deletion text, a zero byte, then a
bone-map text. The skeletons are the test fixtures (tests/fixtures/animator) and a few texts
of the shapes the reader refuses."""
import json
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "animator")
CORPUS = os.path.join(HERE, "corpus", "node_trees")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def text(value):
    return json.dumps(value).encode()


BONE_MAP = text({"hips": {"index": 0, "parentname": ""}, "spine": {"index": "1", "parentname": "hips"},
                 "hair_03": {"index": "2x", "parentname": "hair_02"}})

SEEDS = {
    "local_twice": [fixture("skel_local.json"), fixture("skel_local.json"), b"", BONE_MAP],
    "index_extend": [fixture("skel_index.json"), fixture("extend.json"), fixture("extend.json"), BONE_MAP],
    "orphan": [fixture("skel_local.json"), fixture("orphan.json"), text({"neck": {}}), b"{}"],
    "conflict": [fixture("skel_local.json"), fixture("conflict.json"), text({"head": 1, "hips": 2}), BONE_MAP],
    "invert": [fixture("skel_local.json"), fixture("invert.json"), fixture("invert.json"), b"null"],
    "adopt": [text({"spine": {"parentname": ""}}), fixture("skel_local.json"), text(["spine"]), BONE_MAP],
    "text_cycle": [text({"a": {"parentname": "b"}, "b": {"parentname": "a"}}),
                   text({"c": {"parentname": "a"}, "a": {"parentname": "b"}, "b": {"parentname": "a"}}),
                   text({"a": 0}), text({"a": {"index": 5}})],
    "index_self": [text({"s": {"index": "3", "parent": 3}, "t": {"index": " 4", "parent": 3}}),
                   text({"u": {"index": "-1", "parent": -1, "pos": [1e30, 1e30, 1e30], "scale": [0, 0, 0]}}),
                   b"{\"s\":", b"[1"],
    "malformed": [text({"x": {"parentname": ""}, "bad": {"parentname": 3}}),
                  text({"x": {"index": "0", "parent": -1}, "bad": {"index": "one", "parent": 0}}),
                  b"3", text({"A": {"index": 9}})],
    "empty": [b"", b"{}", b"", b""],
    # A lead byte of a multi-byte sequence right before the end of a text, and names that are
    # not UTF-8.
    "truncated_utf8": [b'{"a": {"parentname": "\xe7', b'{"b\xff": {"parentname": "\xfe"}}', b'{"\xe7',
                       b'{"b\xff": {"index": 0}}'],
}


# The dynamic-bone loader's seeds, under corpus/dynamic_bone_json/: the skeleton fixture, a zero
# byte, then a description: the fixtures and broken forms of them.
DYNAMIC_BONE_CORPUS = os.path.join(HERE, "corpus", "dynamic_bone_json")


def description(name, edit=None):
    value = json.loads(fixture(name))
    if edit:
        edit(value)
    return text(value)


DYNAMIC_BONE_SEEDS = {
    "normal": [fixture("skel_local.json"), fixture("dynamic_bone_normal.json")],
    "v5": [fixture("skel_local.json"), fixture("dynamic_bone_v5.json")],
    "compatible": [fixture("skel_local.json"), fixture("dynamic_bone_compatible.json")],
    "short_center": [fixture("skel_local.json"),
                     description("dynamic_bone_normal.json", lambda d: d["colliders"][0].update(Center=[1, 2]))],
    "flag_number": [fixture("skel_local.json"),
                    description("dynamic_bone_normal.json", lambda d: d["constraints"][0].update(isCollider=1))],
    "no_root": [b"{}", fixture("dynamic_bone_v5.json")],
    "array": [fixture("skel_local.json"), b"[1, 2]"],
    "truncated": [fixture("skel_local.json"), fixture("dynamic_bone_normal.json")[:200]],
}


def write(directory, seeds):
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for name, parts in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(b"\0".join(parts))


def main():
    write(CORPUS, SEEDS)
    write(DYNAMIC_BONE_CORPUS, DYNAMIC_BONE_SEEDS)


if __name__ == "__main__":
    main()
