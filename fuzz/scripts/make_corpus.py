#!/usr/bin/env python3
"""Writes the seed corpus of the script-call fuzz target under corpus/script_calls/: together the
seeds call every function index up to 1023 (the table is smaller; indices wrap) in both callbacks,
with every argument count and assorted argument shapes."""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus", "script_calls")
CALLS = 64


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    os.makedirs(CORPUS)
    state = 12345
    for group in range(1024 // CALLS):
        for mode in (0, 1):
            out = bytearray([mode])
            for k in range(CALLS):
                index = group * CALLS + k
                count = (index + mode) % 9
                out += bytes([index & 0xFF, index >> 8, count])
                for _ in range(count):
                    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                    out.append((state >> 16) & 0xFF)
            name = "calls_%02d_%s.bin" % (group, "frame" if mode == 0 else "param")
            with open(os.path.join(CORPUS, name), "wb") as f:
                f.write(out)


if __name__ == "__main__":
    main()
