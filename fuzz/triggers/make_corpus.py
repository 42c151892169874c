#!/usr/bin/env python3
"""Writes the seed corpus of the trigger file fuzz target under corpus/trigger_json/: the fixture
package's trigger.json (tests/fixtures/triggers) and each of its bad variants, the fixture with
the variant's JSON patch applied, or the variant's own text."""
import json
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "..", "tests", "fixtures", "triggers")
CORPUS = os.path.join(HERE, "corpus", "trigger_json")


def parent_and_key(doc, path):
    """The container a JSON pointer ends in, and the last token (an index for arrays)."""
    tokens = [t.replace("~1", "/").replace("~0", "~") for t in path.split("/")[1:]]
    node = doc
    for token in tokens[:-1]:
        node = node[int(token)] if isinstance(node, list) else node[token]
    last = tokens[-1]
    if isinstance(node, list):
        last = len(node) if last == "-" else int(last)
    return node, last


def apply(doc, patch):
    """The add, replace and remove operations of a JSON patch."""
    for op in patch:
        if op["path"] == "":
            doc = op["value"]
            continue
        node, key = parent_and_key(doc, op["path"])
        if op["op"] == "remove":
            del node[key]
        elif op["op"] == "add" and isinstance(node, list):
            node.insert(key, op["value"])
        else:
            node[key] = op["value"]
    return doc


if __name__ == "__main__":
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    with open(os.path.join(FIXTURES, "package", "trigger.json")) as f:
        fixture = f.read()
    with open(os.path.join(CORPUS, "fixture"), "w", newline="\n") as f:
        f.write(fixture)
    with open(os.path.join(FIXTURES, "bad_variants.json")) as f:
        variants = json.load(f)
    for variant in variants:
        if "text" in variant:
            text = variant["text"]
        else:
            text = json.dumps(apply(json.loads(fixture), variant["patch"]), separators=(",", ":"))
        with open(os.path.join(CORPUS, variant["name"]), "w", newline="\n") as f:
            f.write(text)
