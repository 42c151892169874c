#!/usr/bin/env python3
"""Writes the seed corpus of the object model's fuzz target under corpus/object_model/: the scripts
of the items a handler's accessor cuts a prototype chain in (a read, `in`, `instanceof` and a name in
`with`, on the item's own object and through a view of the other item's), their controls, and byte
programs of a fixed seed. Inputs the fuzzer found (found_*) stay: each the script its program made
(the generator's current.js), so it does what it did whatever the operations table becomes."""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "object_model")

# A base whose prototype is a Proxy whose handler's trap is an accessor that cuts the chain.
CUT = """var t = { zzz: 'on the target' }, handler = {}, base;
Object.defineProperty(handler, '%(trap)s', { get: function () { %(cut)s return undefined; } });
base = Object.create(new Proxy(t, handler));
t = null;
handler = null;
"""

SCRIPTS = {
    "read": "return String(base.zzz);",
    "in": "return String('zzz' in base);",
    "instanceof": "return String(base instanceof Date);",
    "with": "with (base) { return String(zzz); }",
}
TRAPS = {"read": "get", "in": "has", "instanceof": "getPrototypeOf", "with": "has"}


def script(name, cut):
    return CUT % {"trap": TRAPS[name], "cut": cut} + SCRIPTS[name]


def main():
    os.makedirs(CORPUS, exist_ok=True)
    for name in os.listdir(CORPUS):
        if not name.startswith("found_"):
            os.remove(os.path.join(CORPUS, name))
    files = {}
    for name in SCRIPTS:
        own = script(name, "Object.setPrototypeOf(base, null);")
        files["own_%s.js" % name] = own
        files["own_%s_control.js" % name] = script(name, "")
        # The other item makes the object; this one reads it through its view.
        made = script(name, "Object.setPrototypeOf(base, null);").replace(SCRIPTS[name], "return base;")
        ask = SCRIPTS[name].replace("base", "view")
        files["view_%s.js" % name] = "var view = other.script(%r);\n%s" % (made, ask)
    for name, text in files.items():
        with open(os.path.join(CORPUS, name), "w") as f:
            f.write("//js\n" + text + "\n")
    rng = random.Random(172)
    for i in range(16):
        with open(os.path.join(CORPUS, "program_%02d.bin" % i), "wb") as f:
            f.write(bytes(rng.randrange(256) for _ in range(64 + 48 * i)))


if __name__ == "__main__":
    main()
