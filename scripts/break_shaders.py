#!/usr/bin/env python3
"""Shows that the golden images see every effect shader of the example items: for each fragment
shader or snippet of an example that has golden cases, a scratch copy of the example whose shader
returns its input instead (a colour snippet its colour, a warp snippet its position, a sampling
snippet its texture there, a main function the first texture it reads, where it reads it), all of
that example's cases rendered from the copy and checked as tests/golden/ checks them (cases.txt
and contained.txt). Prints one table row per shader with the cases that then fail; a shader whose
break changes no picture is drawn by no case, one that changes them by no more than the golden
images' tolerance shows no effect in them, and one whose break changes pictures more while every
case still accepts them is marked as missed (the exit status is then 1).
  scripts/break_shaders.py KELO_RENDER KELO_PACK KELO_GOLDEN PHOTO [--jobs N] [SHADER_NAME...]
Run through scripts/break_shaders.sh, which builds the tools and fetches the photograph."""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = os.path.join(ROOT, "tests", "golden", "cases.txt")
CONTAINED = os.path.join(ROOT, "tests", "golden", "contained.txt")
SCENARIO = os.path.join(ROOT, "examples", "scenarios", "astronaut_face.json")
TOLERANCE = 3  # of 255: below the golden images' 2/255 a channel, or a pixel or two at 3

COLOUR = re.compile(r"vec4\s+(shader_main\w*)\s*\(\s*vec2\s+(\w+)\s*,\s*vec4\s+(\w+)\s*\)\s*\{")
SAMPLING = re.compile(r"vec4\s+(shader_main\w*)\s*\(\s*sampler2D\s+(\w+)\s*,\s*vec2\s+(\w+)\s*\)\s*\{")
WARP = re.compile(r"vec2\s+(shader_main\w*)\s*\(\s*vec2\s+(\w+)\s*\)\s*\{")
MAIN = re.compile(r"void\s+main\s*\(\s*\)\s*\{")
READ = re.compile(r"texture2D\s*\(")


def cases():
    """(name, item, region, least, params) of every case, in file order."""
    out = []
    for line in open(CASES):
        parts = line.split()
        if not parts or parts[0].startswith("#"):
            continue
        out.append((parts[0], parts[1], parts[2], parts[3], parts[4:]))
    return out


def contained():
    """The rectangles each case of contained.txt must keep its change inside, by case name."""
    out = {}
    for line in open(CONTAINED):
        parts = line.split()
        if parts and not parts[0].startswith("#"):
            out[parts[0]] = parts[2:]
    return out


def body_end(text, open_brace):
    """The index just past the brace that closes the one at open_brace."""
    depth = 0
    for i in range(open_brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    raise ValueError("unbalanced braces")


def reads(text, start, end):
    """(sampler, coordinate) of every texture2D call between start and end, in order."""
    out = []
    for m in READ.finditer(text, start, end):
        depth, args, current = 1, [], ""
        for ch in text[m.end():end]:
            if ch == "(":
                depth += 1
            elif ch == ")":
                depth -= 1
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


# Names the example shaders' vertex stages hand on, where a shader does not declare its own.
VARYINGS = ("st", "stf", "texc", "vUV", "uv", "st1", "st2", "maskCoordOut")


def input_read(text, start, end):
    """The main function's input: the texture of the first read whose coordinate works from a
    varying, at that varying."""
    declared = re.findall(r"varying\s+vec2\s+(\w+)", text)
    varying = lambda name: name in declared or name in VARYINGS
    found = reads(text, start, end)
    for sampler, coordinate in found:
        for name in re.findall(r"[A-Za-z_]\w*", coordinate):
            if varying(name):
                return sampler, name
    # A coordinate worked out in the function: the first texture at the varying it starts from.
    names = [n for n in re.findall(r"[A-Za-z_]\w*", text[start:end]) if varying(n)]
    return (found[0][0], names[0]) if found and names else None


def identity(text):
    """The shader with its entry returning its input, and a note of the form; None for a shader
    that is no effect (a vertex shader) or already passes its input through."""
    if "gl_Position" in text:
        return None, "vertex shader"
    for pattern, form in ((COLOUR, "colour"), (SAMPLING, "sampling"), (WARP, "warp")):
        m = pattern.search(text)
        if m:
            if form == "colour":
                arg = m.group(3)
            elif form == "sampling":
                arg = "texture2D(%s, %s)" % (m.group(2), m.group(3))
            else:
                arg = m.group(2)
            start = m.end() - 1
            broken = text[:start] + "{ return %s; }" % arg + text[body_end(text, start):]
            if re.sub(r"\s+", "", broken) == re.sub(r"\s+", "", text):
                return None, "passes its input through already"
            return broken, form
    m = MAIN.search(text)
    if not m:
        return None, "no entry"
    start = m.end() - 1
    end = body_end(text, start)
    if re.fullmatch(r"\{gl_FragColor=texture2D\([^;]*\);\}", re.sub(r"\s+", "", text[start:end])):
        return None, "passes its input through already"
    read = input_read(text, start, end)
    if not read:
        return None, "reads no texture at a varying"
    return text[:start] + "{ gl_FragColor = texture2D(%s, %s); }" % read + text[end:], "main"


def render_item(tools, work, folder, item_cases, photo_input):
    """Packs folder, renders its cases into work; the exit status of the last failure or 0."""
    render, pack, _ = tools
    package = os.path.join(work, "item.zip")
    subprocess.run([pack, "zip", folder, package], check=True, stdout=subprocess.DEVNULL)
    for name, _, _, _, params in item_cases:
        args = [render, "--input", photo_input, "--output", os.path.join(work, name + ".png"), "--frames", "2",
                "--gl", "compat", "--scenario", SCENARIO]
        for p in params:
            args += ["--param", p]
        args.append(package)
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def failing(tools, work, item, item_cases):
    """The cases whose pictures the golden test would refuse."""
    golden = tools[2]
    inside = contained()
    out = []
    for name, _, region, least, _ in item_cases:
        picture = os.path.join(work, name + ".png")
        if not os.path.exists(picture):
            out.append(name)
            continue
        checks = [[golden, "compare", os.path.join(ROOT, "tests", "golden", name + ".png"), picture]]
        if region != "-":
            box = region.split(",")
            checks[0] += box
            checks.append([golden, "region", os.path.join(work, item + "_none.png"), picture] + box + [least])
        if name in inside:
            checks.append([golden, "within", os.path.join(work, item + "_none.png"), picture] + inside[name])
        if any(subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0
               for c in checks):
            out.append(name)
    return out


def pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout


def largest_change(work, reference, item_cases):
    """The largest channel difference of any case's picture from the unbroken example's."""
    largest = 0
    for c in item_cases:
        now = pixels(os.path.join(work, c[0] + ".png"))
        if now != reference[c[0]]:
            largest = max(largest, max(abs(x - y) for x, y in zip(now, reference[c[0]])))
    return largest


def break_one(tools, photo_input, references, item, shader, item_cases):
    source = os.path.join(ROOT, "examples", "items", item)
    text = open(os.path.join(source, shader)).read()
    broken, form = identity(text)
    if broken is None:
        return item, shader, form, None, 0
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, item)
        shutil.copytree(source, folder)
        with open(os.path.join(folder, shader), "w") as f:
            f.write(broken)
        render_item(tools, work, folder, item_cases, photo_input)
        failed = failing(tools, work, item, item_cases)
        return item, shader, form, failed, 0 if failed else largest_change(work, references[item], item_cases)


def reference_pictures(tools, photo_input, item, item_cases):
    """The unbroken example's pictures of its cases, as raw pixels by case name."""
    with tempfile.TemporaryDirectory() as work:
        render_item(tools, work, os.path.join(ROOT, "examples", "items", item), item_cases, photo_input)
        return {c[0]: pixels(os.path.join(work, c[0] + ".png")) for c in item_cases}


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
    all_cases = cases()
    items = sorted({c[1] for c in all_cases})
    with tempfile.TemporaryDirectory() as work:
        photo_input = os.path.join(work, "input.png")
        subprocess.run(["convert", a.photo, "-crop", "512x288+0+0", "+repage", "-resize", "640x360",
                        "PNG24:" + photo_input], check=True)
        jobs, references = [], {}
        for item in items:
            item_cases = [c for c in all_cases if c[1] == item]
            references[item] = reference_pictures(tools, photo_input, item, item_cases)
            for shader in sorted(os.listdir(os.path.join(ROOT, "examples", "items", item))):
                if shader.endswith(".glsl") and (not a.only or shader in a.only):
                    jobs.append((item, shader, item_cases))
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            results = list(pool.map(lambda j: break_one(tools, photo_input, references, *j), jobs))
    print("| example | shader | its input | cases that fail |")
    print("|---|---|---|---|")
    uncaught = 0
    for item, shader, form, failed, change in results:
        if failed is None:
            print("| %s | %s | (%s) | - |" % (item, shader, form))
        elif failed:
            print("| %s | %s | %s | %s |" % (item, shader, form, ", ".join(failed)))
        elif change == 0:
            print("| %s | %s | %s | (not drawn in these cases) |" % (item, shader, form))
        elif change <= TOLERANCE:
            print("| %s | %s | %s | (changes no picture beyond %d/255) |" % (item, shader, form, change))
        else:
            uncaught += 1
            print("| %s | %s | %s | NONE, though pictures change by up to %d/255 |" % (item, shader, form, change))
    print("%d shaders broken, %d drawn and caught by no case" % (sum(r[3] is not None for r in results), uncaught))
    return 1 if uncaught else 0


if __name__ == "__main__":
    sys.exit(main())
