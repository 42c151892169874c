#!/usr/bin/env python3
"""Makes the data files of the beauty example item (examples/items/beauty/): the colour lookup
tables and filter_config.json, the face-region templates and face_mask.json, the tone curves, the
feature-warp templates and face_warp.json; and fills the shader parts several package shaders
share (a package shader is compiled on its own, so each carries its copy). Plain Python (zlib for PNG, ImageMagick's convert for
the three JPEG files), so it runs on a fresh machine; the output is the same on every run.
  scripts/beauty_assets.py [ITEM_DIR]"""
import json
import math
import os
import re
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ITEM = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "examples", "items", "beauty")
SCENARIO = os.path.join(ROOT, "examples", "scenarios", "astronaut_face.json")


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def write_png(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b, a) floats in 0..1; rows from the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(int(round(clamp01(c) * 255.0)) for c in pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def write_jpeg(path, width, height, pixel):
    png = path[:-4] + ".tmp.png"
    write_png(png, width, height, pixel)
    subprocess.run(["convert", png, "-quality", "95", "-strip", path], check=True)
    os.remove(png)


def rel(name):
    return os.path.join(ITEM, name)


# Lookup tables: raw x col tiles of dim x dim texels, red along x and green along y in a tile,
# blue by tile (col tiles to a row), as the package's colour snippets read them.
def write_lut(name, raw, col, dim, grade):
    def pixel(x, y):
        d = float(dim - 1)
        r, g, b = (x % dim) / d, (y % dim) / d, ((y // dim) * col + x // dim) / d
        return tuple(grade(r, g, b)) + (1.0,)

    write_png(rel(name), col * dim, raw * dim, pixel)


LUMA = (0.299, 0.587, 0.114)


def luma(r, g, b):
    return LUMA[0] * r + LUMA[1] * g + LUMA[2] * b


def identity(r, g, b):
    return (r, g, b)


def lift(v, k):
    """Brightens the mid-tones and keeps black and white: log(v (k - 1) + 1) / log(k)."""
    return math.log(v * (k - 1.0) + 1.0) / math.log(k)


def whiten(r, g, b):
    # Lighter and a little cooler, the shadows kept.
    return (lift(r, 2.6), lift(g, 2.8), lift(b, 3.0))


def whiten_v2(r, g, b):
    y = luma(r, g, b)
    t = lift(y, 3.2) / max(y, 1e-4)
    return tuple(clamp01(c * t) for c in (r, g, b))


def redden(r, g, b):
    m = 4.0 * g * (1.0 - g)
    return (clamp01(r + 0.10 * m), clamp01(g - 0.01 * m), clamp01(b - 0.04 * m))


def clarity(r, g, b):
    # A gentle S-curve around the mean level: more local contrast, the ends kept.
    s = lambda v: clamp01(v - 0.12 * math.sin(2.0 * math.pi * v) / (2.0 * math.pi))
    return (s(r), s(g), s(b))


def natural(r, g, b):
    # A soft film look: lifted blacks, warmer highlights, slightly less saturation.
    y = luma(r, g, b)
    out = [0.04 + 0.94 * (y + 0.85 * (c - y)) for c in (r, g, b)]
    return (clamp01(out[0] + 0.02 * y), out[1], clamp01(out[2] - 0.02 * y))


def teeth(r, g, b):
    # Whiter, less yellow: blue lifted to the others' level, everything a little brighter.
    y = luma(r, g, b)
    return (clamp01(lift(r, 1.8)), clamp01(lift(g, 1.9)), clamp01(lift(max(b, 0.92 * y), 2.2)))


CUSTOM = {"type": 1, "filter_raw": 4, "filter_col": 8, "filter_dim": 32}


def tables():
    write_lut("filters/origin.png", 4, 8, 32, identity)
    write_lut("filters/natural.png", 4, 8, 32, natural)
    write_lut("filters/red.png", 4, 8, 32, redden)
    write_lut("filters/whiten.png", 4, 8, 32, whiten)
    write_lut("filters/whiten_v2.png", 4, 8, 32, whiten_v2)
    write_lut("filters/qingxi_pos.png", 4, 8, 32, clarity)
    # The combined table custom whitening and clarity read: the whitening one.
    write_lut("filters/white_sharpen_red.png", 4, 8, 32, whiten)
    write_lut("lut2.png", 4, 8, 32, teeth)
    config = {
        "origin": dict(path="filters/origin.png", **CUSTOM),
        "natural": dict(path="filters/natural.png", **CUSTOM),
        "red": dict(path="filters/red.png", **CUSTOM),
        "whiten": dict(path="filters/whiten.png", **CUSTOM),
        "whiten_v2": dict(path="filters/whiten_v2.png", **CUSTOM),
        "qingxi_pos": dict(path="filters/qingxi_pos.png", **CUSTOM),
        "white_sharpen_red": dict(path="filters/white_sharpen_red.png", **CUSTOM),
    }
    with open(rel("filter_config.json"), "w") as f:
        json.dump(config, f, indent=1, sort_keys=True)
        f.write("\n")


def curves():
    # Tone curves, 256 x 1: the eyes' brightening lift and the 3-D look's highlight curve.
    write_png(rel("curve1.png"), 256, 1, lambda x, y: (lift(x / 255.0, 2.2),) * 3 + (1.0,))
    write_jpeg(rel("eye_curve.jpg"), 256, 1, lambda x, y: (lift(x / 255.0, 2.6),) * 3 + (1.0,))
    write_jpeg(rel("threed_curve.jpg"), 256, 1, lambda x, y: (lift(x / 255.0, 1.6),) * 3 + (1.0,))
    write_png(rel("black.png"), 4, 4, lambda x, y: (0.0, 0.0, 0.0, 1.0))
    write_jpeg(rel("white.jpg"), 4, 4, lambda x, y: (1.0, 1.0, 1.0, 1.0))


# The standard face: the stand-in face of the photograph, its 73 outline and feature points laid
# into the unit square (room above the brows for the forehead), then seven forehead points from
# the left temple to the right one; the templates are drawn in that square.
FOREHEAD = 7  # template points: the mask mesh's ring reads the first seven


def standard_face():
    with open(SCENARIO) as f:
        face = json.load(f)["frames"][0]["faces"][0]["landmarks"]
    pts = [(face[2 * i], face[2 * i + 1]) for i in range(75)]
    xs, ys = [p[0] for p in pts[:73]], [p[1] for p in pts[:73]]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    side = max(x1 - x0, y1 - y0)
    top, left = 0.3, (1.0 - (x1 - x0) / side * 0.6) / 2  # the face fills 0.6 of the square across
    scale = 0.6 / side
    std = [(left + (x - x0) * scale, top + (y - y0) * scale) for x, y in pts]
    # The forehead: an arc over the brows, as high above them as the eyes are below.
    brow = min(p[1] for p in std[15:27])
    rise = 1.6 * (std[73][1] - brow)
    cx, half = (std[0][0] + std[14][0]) / 2, (std[14][0] - std[0][0]) / 2
    arc = [(cx + half * math.cos(a), brow - rise * math.sin(a))
           for a in (math.pi * (1 - i / (FOREHEAD - 1)) for i in range(FOREHEAD))]
    arc = [(x, y + (0.35 * rise if i in (0, FOREHEAD - 1) else 0.0)) for i, (x, y) in enumerate(arc)]
    return std[:73], arc, std


# The ring the mask mesh adds around the face: rows of (point, scale) about the centre of points
# 29, 33, 37 and 41; points from 73 on are the forehead points.
RING = [(i, 1.1) for i in range(13)] + [(13, 1.3), (14, 1.3)] + \
       list(zip(range(73, 80), (1.6, 1.5, 1.4, 1.3, 1.4, 1.5, 1.6))) + \
       list(zip(range(4, 11), (1.5, 1.6, 1.7, 1.7, 1.7, 1.6, 1.5)))


def ring(points):
    cx = sum(points[i][0] for i in (29, 33, 37, 41)) / 4
    cy = sum(points[i][1] for i in (29, 33, 37, 41)) / 4
    return [(clamp01(cx + f * (points[i][0] - cx)), clamp01(cy + f * (points[i][1] - cy))) for i, f in RING]


def delaunay(points):
    """Bowyer-Watson triangulation of a few points: index triples, counter-clockwise."""
    big = [(-10.0, -10.0), (10.0, -10.0), (0.0, 10.0)]
    pts = list(points) + big
    n = len(points)
    tris = [(n, n + 1, n + 2)]

    def circum(t):
        (ax, ay), (bx, by), (cx, cy) = (pts[i] for i in t)
        d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by))
        ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d
        uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d
        return ux, uy, (ax - ux) ** 2 + (ay - uy) ** 2

    for i, (px, py) in enumerate(points):
        bad = [t for t in tris if (lambda c: (px - c[0]) ** 2 + (py - c[1]) ** 2 < c[2])(circum(t))]
        edges = {}
        for t in bad:
            for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                key = tuple(sorted(e))
                edges[key] = edges.get(key, 0) + 1
        tris = [t for t in tris if t not in bad]
        for (a, b), count in sorted(edges.items()):
            if count == 1:
                tris.append((a, b, i))
    out = []
    for t in tris:
        if max(t) >= n:
            continue
        (ax, ay), (bx, by), (cx, cy) = (points[j] for j in t)
        area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        if abs(area) < 1e-9:
            continue
        out.append(t if area > 0 else (t[0], t[2], t[1]))
    return sorted(out)


def ellipse_weight(x, y, centre, rx, ry):
    """1 inside the ellipse, falling to 0 over a soft edge of half its size."""
    d = math.hypot((x - centre[0]) / rx, (y - centre[1]) / ry)
    return clamp01((1.5 - d) / 0.5)


def polygon_weight(x, y, poly, feather):
    """1 inside the polygon, 0 outside, a linear edge of the feather's width just inside it."""
    inside = False
    nearest = 1e9
    for (ax, ay), (bx, by) in zip(poly, poly[1:] + poly[:1]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
        dx, dy = bx - ax, by - ay
        t = clamp01(((x - ax) * dx + (y - ay) * dy) / max(dx * dx + dy * dy, 1e-12))
        nearest = min(nearest, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return clamp01(nearest / feather) if inside else 0.0


def face_templates(std, forehead):
    mid = lambda a, b: ((std[a][0] + std[b][0]) / 2, (std[a][1] + std[b][1]) / 2)
    eyes = [(std[73], abs(std[29][0] - std[27][0]) * 0.75), (std[74], abs(std[31][0] - std[33][0]) * 0.75)]
    brows = [(mid(21, 24), abs(std[24][0] - std[21][0]) * 0.6), (mid(15, 18), abs(std[15][0] - std[18][0]) * 0.6)]
    mouth = (mid(46, 52), abs(std[52][0] - std[46][0]) * 0.62)
    nose = (std[64], abs(std[41][0] - std[37][0]) * 0.8)
    under_eyes = [((c[0], c[1] + 0.9 * r), r * 1.1) for c, r in eyes]
    folds = [(mid(37, 46), mouth[1] * 0.35), (mid(41, 52), mouth[1] * 0.35)]
    outline = std[0:15] + forehead[::-1]
    feather = 0.04

    # The eyes as the eye-brightening pass boxes them: each lid point pushed from the pupil, the
    # corners by a quarter and the lids by a half; the region fills the middle of that box and
    # is gone at three quarters of the way to its sides, so the brightening fades out inside it.
    def eye_box(corner_a, lid_a, corner_b, lid_b, pupil):
        pushed = [(p[0] + k * (p[0] - std[pupil][0]), p[1] + k * (p[1] - std[pupil][1]))
                  for p, k in ((std[corner_a], 0.25), (std[lid_a], 0.5), (std[corner_b], 0.25), (std[lid_b], 0.5))]
        xs, ys = [p[0] for p in pushed], [p[1] for p in pushed]
        return ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2), (max(xs) - min(xs)) / 2, (max(ys) - min(ys)) / 2

    eye_boxes = [eye_box(27, 28, 29, 30, 73), eye_box(31, 32, 33, 34, 74)]

    def eye_region(u, v):
        weight = 0.0
        for (cx, cy), hx, hy in eye_boxes:
            d = math.hypot((u - cx) / (0.75 * hx), (v - cy) / (0.75 * hy))
            weight = max(weight, clamp01((1.0 - d) / 0.4))
        return weight

    def features(u, v):
        keep = 0.0
        for c, r in eyes:
            keep = max(keep, ellipse_weight(u, v, c, r, r * 0.55))
        for c, r in brows:
            keep = max(keep, ellipse_weight(u, v, c, r, r * 0.35))
        return keep

    cache = {}

    def face(x, y, size=256):
        if (x, y) not in cache:
            u, v = (x + 0.5) / size, (y + 0.5) / size
            cache[(x, y)] = (u, v, polygon_weight(u, v, outline, feather))
        return cache[(x, y)]

    def mask(x, y):
        u, v, inside = face(x, y)
        sharp = features(u, v)
        lips = ellipse_weight(u, v, mouth[0], mouth[1], mouth[1] * 0.42)
        # red: where skin is smoothed; green: the eyes and brows, kept sharp; blue: the mouth;
        # alpha: the eyes, brightened.
        return (inside * clamp01(1.0 - max(sharp, lips)), sharp, lips, eye_region(u, v))

    def mask_v2(x, y):
        r, g, b, a = mask(x, y)
        u, v, inside = face(x, y)
        # The nose's sides get a little less.
        return (r * (1.0 - 0.3 * ellipse_weight(u, v, nose[0], nose[1], nose[1] * 1.4)), g, b, a)

    def hairline(x, y):
        u, v, inside = face(x, y)
        # alpha: 0 from the forehead's top on, where hair and ears begin.
        return (1.0, 1.0, 1.0, clamp01(inside * 3.0))

    def fold_pouch(x, y):
        u, v, inside = face(x, y)
        bags = max(ellipse_weight(u, v, c, r, r * 0.4) for c, r in under_eyes)
        lines = max(ellipse_weight(u, v, c, r * 0.6, r * 1.6) for c, r in folds)
        return (bags * inside, lines * inside, lines * inside, 1.0)

    def threed(x, y):
        u, v, inside = face(x, y)
        light = max(ellipse_weight(u, v, nose[0], nose[1] * 0.5, nose[1] * 1.6),
                    ellipse_weight(u, v, (nose[0][0], forehead[3][1] + 0.05), 0.12, 0.05))
        shade = max(ellipse_weight(u, v, std[3], 0.05, 0.12), ellipse_weight(u, v, std[11], 0.05, 0.12))
        return (light * inside, shade * inside, 0.0, 1.0)

    def delspot(x, y):
        r = mask(x, y)[0]
        return (r, r, r, 1.0)

    for suffix in ("", "_standard"):
        write_png(rel("face_mask%s.png" % suffix), 256, 256, mask)
        write_png(rel("face_mask_v2%s.png" % suffix), 256, 256, fold_pouch)
        write_png(rel("face_mask_ertou%s.png" % suffix), 256, 256, hairline)
        write_png(rel("threed_mask%s.png" % suffix), 256, 256, threed)
    write_png(rel("delspot_mask.png"), 256, 256, delspot)


def face_mask_json(std, forehead):
    points = std + forehead  # the mesh's landmarks and template points, then the ring
    around = ring(points)
    uv = [round(c, 5) for p in points for c in p]
    tris = delaunay(points + around)
    ebo = [i for t in tris for i in t]
    doc = {"face_uv": uv, "face_uv_standard": uv + [round(c, 5) for p in around for c in p], "face_ebo": ebo,
           "face_ebo2": [], "face_ebo3": ebo}
    with open(rel("face_mask.json"), "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")


# The feature warps' displacement templates: red and green carry the push across and along the
# feature, a smooth bump in the middle; face_warp.json lays the mask mesh on them. No push is
# 127/255, the colour the masks are cleared to where the mesh does not reach, so the frame
# outside the mesh stays where it is. The eye and mouth templates push away from the middle, so
# the feature grows (or, at a negative intensity, shrinks), and reach no push inside the mesh's
# ring (0.35 from the middle), so the face does not tear at its edge; the others push one way.
WARP_NEUTRAL = 127.0 / 255.0
RADIAL_TEMPLATES = {"mouth_template_gs.png": 0.9, "eye_template.png": 0.9}
WARP_TEMPLATES = {
    "meimao_space.png": (0.9, 0.5, 0.7),
    "meimao_space_fu.png": (0.1, 0.5, 0.7),
    "meimao_hight.png": (0.5, 0.9, 0.7),
    "eye_height_fu.png": (0.5, 0.1, 0.7),
    "lip_thick.png": (0.5, 0.9, 0.6),
    "lip_thick_fu.png": (0.5, 0.1, 0.6),
    "brow_thick.png": (0.5, 0.85, 0.6),
    "eye_lid.png": (0.5, 0.85, 0.5),
}
MESH = 283  # vertices of the feature-warp mask mesh
EYE_MESH = 109


def warp_templates():
    for name, (r, g, strength) in WARP_TEMPLATES.items():
        def pixel(x, y, r=r, g=g, strength=strength):
            w = ellipse_weight((x + 0.5) / 64, (y + 0.5) / 64, (0.5, 0.5), 0.3, 0.3) * strength
            return (WARP_NEUTRAL + (r - 0.5) * w, WARP_NEUTRAL + (g - 0.5) * w, w, 1.0)

        write_png(rel(name), 64, 64, pixel)
    for name, strength in RADIAL_TEMPLATES.items():
        def pixel(x, y, strength=strength):
            u, v = (x + 0.5) / 64 - 0.5, (y + 0.5) / 64 - 0.5
            w = ellipse_weight(u + 0.5, v + 0.5, (0.5, 0.5), 0.2, 0.2) * strength
            return (WARP_NEUTRAL + u * w, WARP_NEUTRAL + v * w, w, 1.0)

        write_png(rel(name), 64, 64, pixel)


def face_warp_json():
    # Every mesh vertex on a ring around the template's middle, by its place in the mesh.
    def ring(count, radius):
        out = []
        for i in range(count):
            a = 2 * math.pi * i / count
            out += [round(0.5 + radius * math.cos(a), 4), round(0.5 + radius * math.sin(a), 4)]
        return out

    fan = []
    for i in range(1, 116):
        fan += [0, i, i + 1]
    doc = {
        "face_uv": ring(MESH, 0.35),
        "face_ebo": fan,
        "face_uv_standard_bz": ring(MESH, 0.35),
        "brow_uv_standard": ring(MESH, 0.35),
        "face_uv_eye_standard_bz": ring(EYE_MESH, 0.35),
        "face_uv_eye": [0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5],
    }
    with open(rel("face_warp.json"), "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")


# Shader parts: a block "// part: KIND NAME" ... "// end of part" in a package shader is filled
# with the part of that kind, its function named NAME.
SHADER_PARTS = {
    "lookup": """// A colour through a lookup table of dim levels a channel: dim tiles of dim x dim texels (red
// along x, green along y), col to a row and raw rows, a tile for each blue level; tables stacked
// in a strip, each strip of its height, the index-th one read.
vec3 NAME(sampler2D table, vec3 c, float raw, float col, float dim, float strip, float index) {
  float b = clamp(c.b, 0.0, 1.0) * (dim - 1.0);
  float b0 = floor(b);
  float b1 = min(b0 + 1.0, dim - 1.0);
  vec2 size = vec2(col, raw) * dim;
  vec2 inTile = clamp(c.rg, 0.0, 1.0) * (dim - 1.0) + 0.5;
  float row0 = floor(b0 / col + 0.001), row1 = floor(b1 / col + 0.001);
  vec2 uv0 = (vec2(b0 - row0 * col, row0) * dim + inTile) / size;
  vec2 uv1 = (vec2(b1 - row1 * col, row1) * dim + inTile) / size;
  uv0.y = (uv0.y + index) * strip;
  uv1.y = (uv1.y + index) * strip;
  return mix(texture2D(table, uv0).rgb, texture2D(table, uv1).rgb, b - b0);
}
""",
    "surface_sample": """void NAME(vec2 at, float yc, inout vec3 sum, inout float total) {
  vec3 c = texture2D(tex_input, at).rgb;
  float w = exp(-yFactor * abs(dot(c, vec3(0.299, 0.587, 0.114)) - yc));
  sum += c * w;
  total += w;
}
""",
    "warp_push": """vec2 NAME(sampler2D mask, vec2 p) {
  vec2 m = (p - offset) / wh;
  if (m.x < 0.0 || m.y < 0.0 || m.x > 1.0 || m.y > 1.0) return vec2(0.0);
  return texture2D(mask, m).rg - 127.0 / 255.0;
}
""",
}
PART_RE = re.compile(r"(// part: (\w+) (\w+)\n)(.*?)(// end of part\n)", re.S)


def shader_parts():
    for name in sorted(os.listdir(ITEM)):
        if not name.endswith(".glsl"):
            continue
        with open(rel(name)) as f:
            text = f.read()
        filled = PART_RE.sub(lambda m: m.group(1) + SHADER_PARTS[m.group(2)].replace("NAME", m.group(3)) + m.group(5),
                             text)
        if filled != text:
            with open(rel(name), "w") as f:
                f.write(filled)


def main():
    shader_parts()
    outline, forehead, std = standard_face()
    tables()
    curves()
    face_templates(std, forehead)
    face_mask_json(outline, forehead)
    warp_templates()
    face_warp_json()


if __name__ == "__main__":
    main()
