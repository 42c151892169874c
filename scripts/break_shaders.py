#!/usr/bin/env python3
"""Shows that the golden images see every shader of the example items: each shader of an example
(a .glsl file, or a shader an item's script.js hands over as a string) is broken in turn in a
scratch copy of the example, the way its kind can be broken (a colour snippet returns its colour,
a sampling snippet its texture there, a warp snippet its position, a fragment shader or a
post-processing program the first texture it reads, where it reads it, and a mesh's vertex shader
its positions untransformed), and every golden case of that example is rendered from the copy by
scripts/golden_render.sh and checked as tests/golden/ checks it (cases.txt and contained.txt).
Prints one row per shader with the cases that then fail, a summary per example, and exits 1 when
some shader that could be broken fails no case. A shader the library picks by a limit of the GL
alone (GL_ONLY) is not broken: its row says why no case can draw it.
  scripts/break_shaders.py KELO_RENDER KELO_PACK KELO_GOLDEN PHOTO [--jobs N] [SHADER...]
A SHADER is a file name (f1.glsl), a path under its example (controller/complete_shader/x.glsl)
or an inline shader (invert/script.js#1); with none, every shader is broken. Run it through
scripts/break_shaders.sh, which builds the tools and fetches the photograph."""
import argparse
import concurrent.futures
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ITEMS = os.path.join(ROOT, "examples", "items")
GOLDEN = os.path.join(ROOT, "tests", "golden")
TOLERANCE = 3  # of 255: what the golden images let through in a channel, a pixel or two at 3

# The examples that carry shaders and where: shader files by pattern under the example's folder,
# and the scripts that hand shaders over as strings.
EXAMPLES = (
    ("beauty", ("*.glsl",), ()),
    ("makeup", ("*.glsl",), ()),
    ("invert", (), ("script.js",)),
    ("color_filter", (), ("script.js",)),
    ("animated_tint", (), ("script.js",)),
    ("physics_drop", (), ("script.js",)),
    ("avatar", ("controller/complete_shader/*.glsl",), ()),
    ("avatar_behaviour", ("controller/complete_shader/*.glsl",), ()),
)

# Shaders that the library picks by a limit of the GL alone, which no parameter or scenario sets:
# not broken, and named in their rows with the reason.
GL_ONLY = {
    ("beauty", "surfaceblur.low.fs.glsl"): "drawn where the GL has fewer than 30 varying vectors; "
                                           "llvmpipe has 32 on its 2.1, 3.3 compatibility and core contexts",
}

VARYINGS = ("st", "stf", "texc", "vUV", "uv", "st1", "st2", "maskCoordOut", "v_uv")
READ = re.compile(r"\btexture(?:2D)?\s*\(")
# A string literal, or several joined by "+" (with line comments between them).
JS_STRING = re.compile(r'"(?:[^"\\]|\\.)*"(?:(?:\s|//[^\n]*)*\+(?:\s|//[^\n]*)*"(?:[^"\\]|\\.)*")*')


def body_end(text, open_brace):
    """The index just past the brace that closes the one at open_brace."""
    depth = 0
    for i in range(open_brace, len(text)):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        if depth == 0 and text[i] == "}":
            return i + 1
    raise ValueError("unbalanced braces")


def reads(text, start, end):
    """(sampler, coordinate) of every texture read between start and end, in order."""
    out = []
    for m in READ.finditer(text, start, end):
        depth, args, current = 1, [], ""
        for ch in text[m.end():end]:
            depth += {"(": 1, ")": -1}.get(ch, 0)
            if depth == 0:
                args.append(current.strip())
                break
            if ch == "," and depth == 1:
                args.append(current.strip())
                current = ""
                continue
            current += ch
        if len(args) >= 2:
            out.append((args[0], args[1]))
    return out


def input_read(text, start, end):
    """The entry's input: the texture of the first read whose coordinate works from a varying, at
    that varying; else the first texture at the first varying the entry names."""
    declared = re.findall(r"(?:varying|\bin)\s+vec2\s+(\w+)", text)
    # The library's own names only where the shader declares none: a local may reuse one.
    varying = lambda name: name in (declared or VARYINGS)
    found = reads(text, start, end)
    for sampler, coordinate in found:
        for name in re.findall(r"[A-Za-z_]\w*", coordinate):
            if varying(name):
                return sampler, name
    names = [n for n in re.findall(r"[A-Za-z_]\w*", text[start:end]) if varying(n)]
    return (found[0][0], names[0]) if found and names else None


def sampler_call(text):
    return "texture" if re.search(r"#version\s+3", text) else "texture2D"


# Each kind of entry: its pattern, and the body that returns its input (None: it has none).
def colour_body(text, m):
    return "{ return %s; }" % m.group(3)


def sampling_body(text, m):
    return "{ return %s(%s, %s); }" % (sampler_call(text), m.group(2), m.group(3))


def warp_body(text, m):
    return "{ return %s; }" % m.group(2)


def reading_body(text, m, assign):
    start = m.end() - 1
    read = input_read(text, start, body_end(text, start))
    return "{ %s%s(%s, %s); }" % (assign, sampler_call(text), *read) if read else None


def snippet_body(text, m):
    return reading_body(text, m, "return ")


def fragment_body(text, m):
    out = re.search(r"\bout\s+vec4\s+(\w+)\s*;", text)
    return reading_body(text, m, (out.group(1) if out else "gl_FragColor") + " = ")


def mesh_body(text, m):
    position = re.search(r"\bin\s+vec3\s+(\w+)\s*;", text)
    if not position:
        return None
    start = m.end() - 1
    end = body_end(text, start)
    return text[start:end - 1] + "  gl_Position = vec4(%s, 1.0);\n}" % position.group(1)


BREAKS = (
    ("colour", re.compile(r"vec4\s+(shader_main\w*)\s*\(\s*vec2\s+(\w+)\s*,\s*vec4\s+(\w+)\s*\)\s*\{"), colour_body),
    ("sampling", re.compile(r"vec4\s+(shader_main\w*)\s*\(\s*sampler2D\s+(\w+)\s*,\s*vec2\s+(\w+)\s*\)\s*\{"),
     sampling_body),
    ("warp", re.compile(r"vec2\s+(shader_main\w*)\s*\(\s*vec2\s+(\w+)\s*\)\s*\{"), warp_body),
    ("snippet", re.compile(r"vec4\s+(shader_main\w*)\s*\(\s*\)\s*\{"), snippet_body),
    ("fragment", re.compile(r"void\s+main\s*\(\s*\)\s*\{"), fragment_body),
)
MESH = ("mesh", re.compile(r"void\s+main\s*\(\s*\)\s*\{"), mesh_body)
# A vertex shader whose position goes through the camera's matrices draws a mesh; the others
# place a screen quad, which has nothing to break.
UNBUILT = -1  # the change of a broken shader that failed to build
BUILD_FAILED = re.compile(r"fail compile shader|program link error")
CAMERA = re.compile(r"gl_Position\s*=[^;]*\bprojection\b")


def broken(text):
    """(the shader returning its input, the kind), or (None, why it cannot be broken)."""
    if "gl_Position" in text:
        kinds = (MESH,) if CAMERA.search(text) else ()
        if not kinds:
            return None, "places a screen quad"
    else:
        kinds = BREAKS
    for form, pattern, body in kinds:
        m = pattern.search(text)
        if not m:
            continue
        start = m.end() - 1
        new = body(text, m)
        if new is None:
            return None, "reads no texture at a varying"
        out = text[:start] + new + text[body_end(text, start):]
        if re.sub(r"\s+", "", out) == re.sub(r"\s+", "", text):
            return None, "passes its input through already"
        return out, form
    return None, "no entry"


def glsl_texts(source):
    """The shaders of one source file: (name suffix, text, writer of a broken text into a copy)."""
    with open(source) as f:
        text = f.read()
    if not source.endswith(".js"):
        return [("", text, lambda t: t)]
    out = []
    for m in JS_STRING.finditer(text):
        glsl = "".join(json.loads(s) for s in re.findall(r'"(?:[^"\\]|\\.)*"', m.group(0)))
        if "main(" in glsl:
            splice = lambda t, m=m: text[:m.start()] + json.dumps(t) + text[m.end():]
            out.append(("#%d" % (len(out) + 1), glsl, splice))
    return out


def shaders(example, patterns, scripts):
    """(name under the example, file, text, splice) of each of the example's shaders."""
    folder = os.path.join(ITEMS, example)
    out = []
    for pattern in patterns + scripts:
        for path in sorted(glob.glob(os.path.join(folder, pattern))):
            name = os.path.relpath(path, folder)
            for suffix, text, splice in glsl_texts(path):
                out.append((name + suffix, name, text, splice))
    return out


def read_table(path, fields):
    out = []
    for line in open(path):
        parts = line.split()
        if parts and not parts[0].startswith("#"):
            out.append(parts[:fields] + [parts[fields:]])
    return out


def example_cases(example):
    """The lines of cases.txt whose item is the example or one of its bundles."""
    lines = [line for line in open(os.path.join(GOLDEN, "cases.txt"))
             if line.split() and not line.startswith("#") and line.split()[1].split("/")[0] == example]
    return lines


def render(tools, photo, example, lines, out, replace=None):
    """Renders the cases' lines from a scratch tree whose example folder is a copy, with one file
    replaced by (name, text) when given."""
    scratch = os.path.join(out, "tree")
    os.makedirs(os.path.join(scratch, "tests", "golden"))
    os.makedirs(os.path.join(scratch, "examples", "items"))
    os.symlink(os.path.join(ROOT, "scripts"), os.path.join(scratch, "scripts"))
    os.symlink(os.path.join(ROOT, "examples", "scenarios"), os.path.join(scratch, "examples", "scenarios"))
    shutil.copytree(os.path.join(ITEMS, example), os.path.join(scratch, "examples", "items", example))
    if replace:
        with open(os.path.join(scratch, "examples", "items", example, replace[0]), "w") as f:
            f.write(replace[1])
    with open(os.path.join(scratch, "tests", "golden", "cases.txt"), "w") as f:
        f.writelines(lines)
    subprocess.run(["bash", os.path.join(scratch, "scripts", "golden_render.sh"), tools[0], tools[1], photo,
                    os.path.join(out, "pictures"), "compat"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(out, "pictures")


def quiet(command):
    return subprocess.run(command, capture_output=True, text=True)


def failing(golden, pictures, lines):
    """The cases whose pictures the golden test would refuse."""
    inside = {name: rects for name, _, rects in read_table(os.path.join(GOLDEN, "contained.txt"), 2)}
    out = []
    for line in lines:
        name, item, region, least = line.split()[:4]
        picture = os.path.join(pictures, name + ".png")
        none = os.path.join(pictures, item + "_none.png")
        checks = [[golden, "compare", os.path.join(GOLDEN, name + ".png"), picture]]
        if region != "-":
            checks[0] += region.split(",")
            checks.append([golden, "region", none, picture] + region.split(",") + [least])
        if name in inside:
            checks.append([golden, "within", none, picture] + inside[name])
        if not os.path.exists(picture) or any(quiet(c).returncode != 0 for c in checks):
            out.append(name)
    return out


def size(png):
    with open(png, "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])


def largest_change(golden, pictures, reference, lines):
    """The largest channel difference of any case's picture from the unbroken example's."""
    largest = 0
    for line in lines:
        name = line.split()[0]
        a, b = os.path.join(reference, name + ".png"), os.path.join(pictures, name + ".png")
        width, height = size(a)
        said = quiet([golden, "same", a, b, "0", "0", str(width), str(height)]).stdout
        m = re.search(r"largest difference (\d+)", said)
        largest = max(largest, int(m.group(1)) if m else 255)
    return largest


def break_one(tools, photo, references, example, shader):
    name, file, text, splice = shader
    if (example, name) in GL_ONLY:
        return example, name, "selected by the GL only: " + GL_ONLY[(example, name)], None, 0
    lines = example_cases(example)
    new, form = broken(text)
    if new is None:
        return example, name, form, None, 0
    with tempfile.TemporaryDirectory() as work:
        pictures = render(tools, photo, example, lines, work, (file, splice(new)))
        if any(BUILD_FAILED.search(open(log, errors="replace").read())
               for log in glob.glob(os.path.join(pictures, "*.log"))):
            return example, name, form, [], UNBUILT
        failed = failing(tools[2], pictures, lines)
        change = 0 if failed else largest_change(tools[2], pictures, references[example], lines)
        return example, name, form, failed, change


def verdict(failed, change):
    """The row's last column, and whether the shader was seen."""
    if failed:
        return ", ".join(failed), True
    if change == UNBUILT:
        return "NONE: broken, it does not build", False
    if change == 0:
        return "NONE: drawn in no case", False
    if change <= TOLERANCE:
        return "NONE: changes no picture beyond %d/255" % change, False
    return "NONE, though pictures change by up to %d/255" % change, False


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("render")
    ap.add_argument("pack")
    ap.add_argument("golden")
    ap.add_argument("photo")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("only", nargs="*")
    a = ap.parse_intermixed_args()
    tools = (a.render, a.pack, a.golden)
    every = [(example, s) for example, patterns, scripts in EXAMPLES for s in shaders(example, patterns, scripts)]
    names = lambda example, s: (s[0], os.path.basename(s[0]), example + "/" + s[0])
    jobs = [j for j in every if not a.only or set(a.only) & set(names(*j))]
    unknown = [o for o in a.only if not any(o in names(*j) for j in every)]
    if unknown:
        sys.exit("break_shaders.py: no example shader " + ", ".join(unknown))
    with tempfile.TemporaryDirectory() as work:
        references = {}
        for example in sorted({e for e, _ in jobs}):
            if not example_cases(example):
                continue
            references[example] = render(tools, a.photo, example, example_cases(example),
                                          os.path.join(work, example))
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            results = list(pool.map(lambda j: break_one(tools, a.photo, references, *j)
                                    if j[0] in references else (j[0], j[1][0], "", [], 0), jobs))
    print("| example | shader | broken as | cases that fail |")
    print("|---|---|---|---|")
    summary = {}
    for example, name, form, failed, change in results:
        row = summary.setdefault(example, [0, 0, 0, 0, 0])
        row[0] += 1
        if failed is None:
            row[4 if (example, name) in GL_ONLY else 3] += 1
            print("| %s | %s | (%s) | - |" % (example, name, form))
            continue
        said, seen = verdict(failed, change)
        row[1 if seen else 2] += 1
        print("| %s | %s | %s | %s |" % (example, name, form or "-", said))
    print()
    print("| example | shaders | seen | not seen | nothing to break | selected by the GL only |")
    print("|---|---|---|---|---|---|")
    for example, (count, seen, unseen, left, gl_only) in summary.items():
        print("| %s | %d | %d | %d | %d | %d |" % (example, count, seen, unseen, left, gl_only))
    unseen = sum(r[2] for r in summary.values())
    print("%d shaders broken, %d seen by no case" % (sum(r[1] + r[2] for r in summary.values()), unseen))
    return 1 if unseen else 0


if __name__ == "__main__":
    sys.exit(main())
