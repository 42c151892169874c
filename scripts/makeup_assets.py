#!/usr/bin/env python3
"""Makes the data files of the makeup example item (examples/items/makeup/): the UV files and every
image the makeup controller loads. The face template is the photograph's own stand-in face
(examples/scenarios/astronaut_face.json) scaled into a square texture, so what is painted in that
texture lands on the same part of the face; the eye, brow and lip templates are made the same way.
The face mesh is a Delaunay triangulation of the template points (the beauty assets'
Bowyer-Watson). Our standard layouts are the plain ones, so each standard mask is its plain
mask again. The output is the same on every run.
  scripts/makeup_assets.py [ITEM_DIR]"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from beauty_assets import delaunay as beauty_delaunay, ellipse_weight, write_png  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ITEM = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "examples", "items", "makeup")
SCENARIO = os.path.join(ROOT, "examples", "scenarios", "astronaut_face.json")

TEX = 256                      # face texture size, pixels
BOX_X, BOX_Y, BOX = 150.0, 40.0, 150.0  # the photograph's square the texture shows
FACE_INDEX = list(range(138))  # face points: landmarks 0-137
FOREHEAD = 7                   # template points 138-144, right temple over the forehead to the left
MIDPOINTS = 14                 # midpoints of the jaw, points 145-158
EXTRA = 3                      # two extra landmarks and the face centre, points 159-161


def to_tex(x, y):
    return [(x - BOX_X) / BOX, (y - BOX_Y) / BOX]


def landmarks():
    face = json.load(open(SCENARIO))["frames"][0]["faces"][0]
    d = face["dense_landmarks"]
    return [(d[2 * i], d[2 * i + 1]) for i in range(len(d) // 2)], face["landmarks_extra"]


def forehead():
    """Above the brows, from the right temple (beside jaw point 14) to the left (beside point 0)."""
    pts = []
    for i in range(FOREHEAD):
        t = math.pi * (1.95 - 0.9 * i / (FOREHEAD - 1))
        pts.append((225.0 + 47.0 * math.cos(t), 100.0 + 48.0 * math.sin(t)))
    return pts


def delaunay(points):
    """Triangles (index triples) of the Delaunay triangulation of the points; a point repeating
    an earlier one is left out. The points are scaled into the unit square the shared
    triangulation works in."""
    first = {}
    for i, p in enumerate(points):
        first.setdefault(tuple(p), i)
    keep = sorted(first.values())
    xs = [points[i][0] for i in keep]
    ys = [points[i][1] for i in keep]
    x0, y0 = min(xs), min(ys)
    span = max(max(xs) - x0, max(ys) - y0)
    unit = [((points[i][0] - x0) / span, (points[i][1] - y0) / span) for i in keep]
    return [tuple(keep[k] for k in t) for t in beauty_delaunay(unit)]


def face_mesh(lm):
    """The face coordinates of points 0-161 and the triangles over the face points 0-144."""
    pts = [lm[i] for i in FACE_INDEX] + forehead()
    tris = delaunay(pts)  # landmarks that repeat another (the eye contours share points) stay out
    uv = []
    for p in pts:
        uv += to_tex(*p)
    return pts, uv, [i for t in tris for i in t]


EYE_W, EYE_H = 300, 200          # the eye template's size, as the renderer takes it
BROW_W, BROW_H = 200, 100
# The renderer places a template mirrored across its corner axis for this eye and brow.
EYE_FLIP, BROW_FLIP = -1, -1
EYE_CONTOUR = [8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9]  # eye landmarks, inner corner first
RING_CONTOUR = [0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11, 12, 13, 13, 14, 15, 15]
BROW_ORDER = [6, 5, 4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7]


class Frame:
    """A template's texture square: photograph pixels around a centre onto 0..1, keeping pixels
    square in a width x height template; mirrored top to bottom when flip is -1."""

    def __init__(self, cx, cy, span_x, width, height, flip=1):
        self.cx, self.cy, self.sx, self.sy = cx, cy, span_x, flip * span_x * height / width

    def uv(self, x, y):
        return [(x - self.cx) / self.sx + 0.5, (y - self.cy) / self.sy + 0.5]

    def photo(self, u, v):
        return ((u - 0.5) * self.sx + self.cx, (v - 0.5) * self.sy + self.cy)


def eye_parts(lm):
    """The eye template from the photograph's eye of landmarks 101-116 (the picture's right eye):
    its 16 contour points from the inner corner, a ring of 22 around them (above the upper lid
    up to the brow, below the lower lid), four tail points; the frame and the outward offsets."""
    contour = [lm[101 + k] for k in EYE_CONTOUR]
    cx = sum(p[0] for p in contour) / 16
    cy = sum(p[1] for p in contour) / 16
    frame = Frame(cx, cy, 3.0 * (contour[8][0] - contour[0][0]), EYE_W, EYE_H, EYE_FLIP)
    ring = []
    for j, c in enumerate(RING_CONTOUR):
        x, y = contour[c]
        if j == 0:
            ring.append((x - 3.0, y))
        elif j == 11:
            ring.append((x + 6.0, y - 1.0))
        elif j < 11:
            ring.append((x + 0.4 * (x - cx), y - 7.0))   # up to below the brow
        else:
            ring.append((x + 0.3 * (x - cx), y + 4.0))
    tails = [(contour[0][0] - 6.0, cy + 12.0), (cx, cy - 20.0), (contour[8][0] + 14.0, cy), (contour[8][0] + 6.0, cy + 14.0)]
    pts = contour + ring + tails
    uv = []
    for x, y in pts:
        uv += frame.uv(x, y)
    # Triangles over every point, the eye's opening too: a pixel the layer's mesh leaves out
    # between its points and the bridge to the outline would not be redrawn, and the pupil layer
    # draws with this mesh.
    tris = delaunay(pts)
    return uv, [k for t in tris for k in t], frame, contour


def brow_parts(lm):
    """The brow template from the photograph's brow of landmarks 75-87: its 13 outline points in
    the renderer's order and four tail points around it."""
    outline = [lm[75 + k] for k in BROW_ORDER]
    xs = [p[0] for p in outline]
    ys = [p[1] for p in outline]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    frame = Frame(cx, cy, 1.6 * (max(xs) - min(xs)), BROW_W, BROW_H, BROW_FLIP)
    # The tails in the renderer's order: inner-lower, inner-upper (the bridge between the brows
    # joins these two of each brow, so they stay off the brow), outer, lower-outer.
    tails = [(min(xs) - 3.0, cy + 4.0), (min(xs) - 2.0, cy - 7.0), (max(xs) + 4.0, cy - 2.0), (max(xs) - 3.0, cy + 6.0)]
    pts = outline + tails
    uv = []
    for x, y in pts:
        uv += frame.uv(x, y)
    tris = delaunay(pts)
    return uv, [k for t in tris for k in t], frame, outline


def uv_files(lm, extra):
    pts, uv, tris = face_mesh(lm)
    jaw_mid = []
    for i in range(MIDPOINTS):
        jaw_mid += to_tex((pts[i][0] + pts[i + 1][0]) / 2, (pts[i][1] + pts[i + 1][1]) / 2)
    # The face layer's extra points: the first two extra landmarks and the face centre (64).
    centre = to_tex(*extra[0:2]) + to_tex(*extra[2:4]) + to_tex(*lm[64])
    layer_uv = uv + jaw_mid + centre
    assert len(layer_uv) == 2 * (len(FACE_INDEX) + FOREHEAD + MIDPOINTS + EXTRA)
    eye, eye_tris, _, _ = eye_parts(lm)
    brow, brow_tris, _, _ = brow_parts(lm)
    doc = {
        "brow_uv_new": brow, "brow_triangle_new": brow_tris,
        "uv_new": eye, "triangle_new": eye_tris, "triangle_new2": eye_tris,
        # Landmarks 0-74 (the anchors 24 and 37 among them), then the forehead template.
        "face_uv": uv[:150] + uv[2 * 138:],
        "face_uv2": layer_uv, "face_uv3_extra": layer_uv,
        "face_ebo3": tris, "face_ebo4_extra": tris,
        "face_interpolate": [], "eye_interpolate": [],
        "brow_interpolate": [i % 17 for i in range(88)],
        "face_img_width": TEX, "face_img_height": TEX,
        "face_index": FACE_INDEX,
    }
    v2 = dict(doc)
    v2.update({"brow_uv_new_standard": brow, "uv_new_standard": eye, "face_uv_extra_standard": layer_uv})
    for name, d in (("uv.json", doc), ("uv_v2.json", v2), ("uv_old.json", doc)):
        with open(os.path.join(ITEM, name), "w") as f:
            json.dump(d, f, separators=(",", ":"))
            f.write("\n")


LIP_FIRST, LIP_OUTER, LIP_INNER = 133, 28, 28  # the lips: outer loop, then inner loop
LIP_TEX = 128


def inside(poly, x, y):
    hit = False
    for i in range(len(poly)):
        (ax, ay), (bx, by) = poly[i], poly[i - 1]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def lip_square(lm):
    """The lip template's square in the photograph: its corner and side."""
    lips = lm[LIP_FIRST:LIP_FIRST + LIP_OUTER + LIP_INNER]
    xs = [p[0] for p in lips]
    ys = [p[1] for p in lips]
    side = 1.6 * max(max(xs) - min(xs), max(ys) - min(ys))
    return (min(xs) + max(xs) - side) / 2, (min(ys) + max(ys) - side) / 2, side


def lip_mesh(lm):
    """The lip-mask mesh: triangles between the outer and the inner lip loop (the open mouth stays
    out), and texture coordinates of the 56 lip points and the lip frame's four corners in the
    lip template, a square around the photograph's lips."""
    lips = lm[LIP_FIRST:LIP_FIRST + LIP_OUTER + LIP_INNER]
    outer, inner = lips[:LIP_OUTER], lips[LIP_OUTER:]
    tris = []
    for t in delaunay(lips):
        cx = sum(lips[k][0] for k in t) / 3
        cy = sum(lips[k][1] for k in t) / 3
        if inside(outer, cx, cy) and not inside(inner, cx, cy):
            tris += t
    x0, y0, side = lip_square(lm)
    uv = []
    for x, y in lips:
        uv += [(x - x0) / side, (y - y0) / side]
    uv += [0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 1.0]  # the frame's corners lie outside every triangle
    return tris, uv


LIP_FEATHER = 1.5  # template pixels


def lip_texture(lm):
    """The lip templates (closed and open mouth): full lipstick over the lips, its alpha falling to
    0 over the last LIP_FEATHER pixels before the outer and the inner lip loop. The mask's edge
    then comes from the template, not from where the lip mesh's triangles cover the crop's pixels,
    so it is soft and lands the same whatever the crop's placement on the frame."""
    _, uv = lip_mesh(lm)
    ring = [(uv[2 * k] * LIP_TEX, uv[2 * k + 1] * LIP_TEX) for k in range(LIP_OUTER + LIP_INNER)]
    outer, inner = ring[:LIP_OUTER], ring[LIP_OUTER:]

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        d = min(-polygon_distance(outer, px, py), polygon_distance(inner, px, py))
        return (1.0, 1.0, 1.0, clamp01(d / LIP_FEATHER))

    for name in ("lip_bz.png", "lip_zz.png"):
        write_png(os.path.join(ITEM, name), LIP_TEX, LIP_TEX, pixel)


def mesh_script(lm):
    """The lip-mask mesh, written into script.js's "var lipMesh = ...;" line (a package script is
    one file)."""
    tris, uv = lip_mesh(lm)
    uv = [round(v, 5) for v in uv]
    mesh = json.dumps({"ebo_mouth2": tris, "uv_mouth": uv, "uv_mouth_standard": uv}, separators=(",", ":"))
    path = os.path.join(ITEM, "script.js")
    lines = open(path).read().split("\n")
    at = [i for i, line in enumerate(lines) if line.startswith("  var lipMesh = ")]
    assert len(at) == 1, "script.js has no lipMesh line"
    lines[at[0]] = "  var lipMesh = " + mesh + ";"
    with open(path, "w") as f:
        f.write("\n".join(lines))


def smooth(d, edge):
    """1 inside (d <= 0), falling to 0 at d = edge."""
    t = clamp01(1.0 - d / edge)
    return t * t * (3 - 2 * t)


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def polygon_distance(poly, x, y):
    """Signed distance to a closed polygon: negative inside."""
    best = 1e9
    for i in range(len(poly)):
        (ax, ay), (bx, by) = poly[i - 1], poly[i]
        dx, dy = bx - ax, by - ay
        t = clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy or 1.0))
        best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return -best if inside(poly, x, y) else best


def eye_textures(lm):
    """eye.png: shadow over the upper lid, strongest at the lid, fading up to the brow and out to
    the corner. eyeLiner.png: a thin line along the upper lid thickening to a wing. eyeLash.png:
    fine strokes above the upper lid. Painted in the eye template (photograph pixels)."""
    _, _, frame, contour = eye_parts(lm)
    lid = contour[0:9]  # inner corner, upper lid, outer corner

    def lid_y(x):
        for (ax, ay), (bx, by) in zip(lid, lid[1:]):
            if ax <= x <= bx:
                return ay + (by - ay) * (x - ax) / (bx - ax)
        return None

    x_in, x_out = lid[0][0], lid[-1][0]

    def shadow(px, py):
        x, y = frame.photo((px + 0.5) / EYE_W, (py + 0.5) / EYE_H)
        ly = lid_y(min(max(x, x_in), x_out))
        above = ly - y
        if above < -1.0:
            return (1, 1, 1, 0)
        along = clamp01((x - x_in + 2.0) / (x_out - x_in + 8.0))
        height = 5.0 + 2.0 * along
        a = smooth(above - 1.0, height) * smooth(max(0.0, x_in - x), 3.0) * smooth(max(0.0, x - x_out - 2.0), 4.0)
        return (1, 1, 1, a * (0.55 + 0.45 * along))

    def liner(px, py):
        x, y = frame.photo((px + 0.5) / EYE_W, (py + 0.5) / EYE_H)
        if x < x_in + 1.0:
            return (1, 1, 1, 0)
        if x <= x_out:
            ly = lid_y(x)
            width = 0.6 + 1.2 * (x - x_in) / (x_out - x_in)
            d = abs(y - (ly - width * 0.5))
        else:  # the wing: up and out from the outer corner
            t = x - x_out
            if t > 5.0:
                return (1, 1, 1, 0)
            d = abs(y - (lid[-1][1] - 1.0 - 0.5 * t))
            width = 1.8 * (1.0 - t / 5.0) + 0.3
        return (1, 1, 1, smooth(d - width * 0.5, 0.7))

    def lashes(px, py):
        x, y = frame.photo((px + 0.5) / EYE_W, (py + 0.5) / EYE_H)
        if x < x_in + 2.0 or x > x_out + 1.0:
            return (1, 1, 1, 0)
        ly = lid_y(min(x, x_out))
        above = ly - y
        if above < 0.0 or above > 3.5:
            return (1, 1, 1, 0)
        # Strokes every 1.2 pixels, leaning outwards with height.
        phase = (x - 0.35 * above) / 1.2
        stroke = abs(phase - round(phase))
        return (1, 1, 1, smooth(stroke - 0.12, 0.12) * (1.0 - above / 3.5))

    write_png(os.path.join(ITEM, "eye.png"), EYE_W, EYE_H, shadow)
    write_png(os.path.join(ITEM, "eyeLiner.png"), EYE_W, EYE_H, liner)
    write_png(os.path.join(ITEM, "eyeLash.png"), EYE_W, EYE_H, lashes)


def brow_texture(lm):
    """brow.png: the brow filled in, soft at its edges and lighter at its inner end."""
    _, _, frame, outline = brow_parts(lm)
    x_in, x_out = min(p[0] for p in outline), max(p[0] for p in outline)

    def pixel(px, py):
        x, y = frame.photo((px + 0.5) / BROW_W, (py + 0.5) / BROW_H)
        d = polygon_distance(outline, x, y)
        along = clamp01((x - x_in) / (x_out - x_in))
        return (1, 1, 1, smooth(d + 0.4, 1.0) * (0.6 + 0.4 * along))

    write_png(os.path.join(ITEM, "brow.png"), BROW_W, BROW_H, pixel)


def blush_texture(lm):
    """Soft round blush on each cheek, below the outer eye corner and beside the nose."""
    cheeks = []
    for eye, jaw in ((117, 2), (101, 12)):
        x = 0.6 * lm[eye][0] + 0.4 * lm[jaw][0]
        y = 0.5 * (lm[eye][1] + lm[jaw][1]) + 2.0
        cheeks.append(to_tex(x, y))
    radius = 15.0 / BOX

    def pixel(px, py):
        u, v = (px + 0.5) / TEX, (py + 0.5) / TEX
        a = 0.0
        for cx, cy in cheeks:
            d = math.hypot(u - cx, (v - cy) * 1.3) / radius
            a = max(a, max(0.0, 1.0 - d * d) ** 1.5)
        return (1.0, 1.0, 1.0, a)

    write_png(os.path.join(ITEM, "zhuangrong_sh.png"), TEX, TEX, pixel)


def segment_distance(x, y, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = clamp01(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy or 1.0))
    return math.hypot(x - a[0] - t * dx, y - a[1] - t * dy)


def face_image(name, weight):
    """A face-template texture (white, alpha weight(x, y) of photograph pixels)."""
    def pixel(px, py):
        x = BOX_X + (px + 0.5) / TEX * BOX
        y = BOX_Y + (py + 0.5) / TEX * BOX
        return (1.0, 1.0, 1.0, clamp01(weight(x, y)))
    write_png(os.path.join(ITEM, name), TEX, TEX, pixel)


def face_layer_textures(lm):
    """zhuangrong_sh2.png: a flush across the nose and the cheeks below the eyes.
    zhuangrong_fd.png: foundation over the face's skin, the eyes, brows and lips left out.
    zhuangrong_gg.png: highlight on the forehead, the nose bridge, the cheekbones, the chin and the
    cupid's bow. zhuangrong_yy.png: contour under the cheekbones, along the jaw and beside the
    nose."""
    face_image("zhuangrong_sh2.png", lambda x, y: 0.8 * ellipse_weight(x, y, (225.0, 113.0), 24.0, 4.5))

    outline = [lm[i] for i in range(15)] + forehead()
    holes = [[lm[i] for i in range(101, 117)], [lm[i] for i in range(117, 133)],
             [lm[i] for i in range(75, 88)], [lm[i] for i in range(88, 101)],
             [lm[i] for i in range(LIP_FIRST, LIP_FIRST + LIP_OUTER)]]

    def foundation(x, y):
        # Gone at the outline itself: past the jaw and the hairline there is no skin to even out.
        a = smooth(polygon_distance(outline, x, y) + 5.0, 5.0)
        for hole in holes:
            if a > 0.0:
                a *= 1.0 - smooth(polygon_distance(hole, x, y) - 1.0, 2.0)
        return a
    face_image("zhuangrong_fd.png", foundation)

    spots = [((224.0, 78.0), 9.0, 6.0), ((224.0, 114.0), 2.2, 9.0), ((200.0, 116.0), 8.0, 3.5),
             ((250.0, 118.0), 8.0, 3.5), ((226.0, 168.0), 3.5, 2.0), ((224.0, 136.5), 3.0, 1.2)]
    face_image("zhuangrong_gg.png", lambda x, y: 0.8 * max(ellipse_weight(x, y, c, rx, ry) for c, rx, ry in spots))

    strokes = [((186.0, 124.0), (207.0, 137.0), 3.5), ((264.0, 126.0), (243.0, 139.0), 3.5),
               ((219.0, 106.0), (218.0, 124.0), 1.3), ((230.0, 106.0), (231.0, 124.0), 1.3)]
    jaw = [((lm[i][0] + 3.0 * (1 if i < 7 else -1), lm[i][1] - 2.0), (lm[i + 1][0] + 3.0 * (1 if i < 7 else -1),
            lm[i + 1][1] - 2.0)) for i in (2, 3, 4, 9, 10, 11)]
    strokes += [(a, b, 3.5) for a, b in jaw]
    face_image("zhuangrong_yy.png",
               lambda x, y: max(0.7 * smooth(segment_distance(x, y, a, b) - w * 0.3, 1.4 * w) for a, b, w in strokes))


def eye_layer_textures(lm):
    """eye2.png: a smudge under the lower lid. eye3.png: a glint at the inner corner. eye4.png: a
    line in the crease above the upper lid. eye_mask.png (and its standard twin): the eye's
    opening, where the pupil layer may draw."""
    _, _, frame, contour = eye_parts(lm)
    lower = contour[8:] + contour[:1]  # outer corner, lower lid, inner corner
    upper = contour[0:9]

    def below(poly, x):
        for (ax, ay), (bx, by) in zip(poly, poly[1:]):
            lo, hi = min(ax, bx), max(ax, bx)
            if lo <= x <= hi and hi > lo:
                return ay + (by - ay) * (x - ax) / (bx - ax)
        return None

    def in_template(f):
        def pixel(px, py):
            x, y = frame.photo((px + 0.5) / EYE_W, (py + 0.5) / EYE_H)
            return (1.0, 1.0, 1.0, clamp01(f(x, y)))
        return pixel

    x_in, x_out = contour[0][0], contour[8][0]

    def smudge(x, y):
        ly = below(lower, min(max(x, x_in), x_out))
        if ly is None:
            return 0.0
        d = y - ly
        return 0.7 * smooth(abs(d - 1.5) - 0.8, 1.5) * smooth(max(0.0, x_in + 2.0 - x), 3.0) * \
            smooth(max(0.0, x - x_out), 3.0)

    def crease(x, y):
        ly = below(upper, min(max(x, x_in), x_out))
        if ly is None or x < x_in - 1.0 or x > x_out + 2.0:
            return 0.0
        return 0.6 * smooth(abs(y - (ly - 4.5)) - 0.5, 1.0)

    def opening(x, y):
        return smooth(polygon_distance(contour, x, y) + 0.3, 0.8)

    write_png(os.path.join(ITEM, "eye2.png"), EYE_W, EYE_H, in_template(smudge))
    write_png(os.path.join(ITEM, "eye3.png"), EYE_W, EYE_H,
              in_template(lambda x, y: ellipse_weight(x, y, (contour[0][0] + 1.5, contour[0][1]), 1.6, 1.2)))
    write_png(os.path.join(ITEM, "eye4.png"), EYE_W, EYE_H, in_template(crease))
    for name in ("eye_mask.png", "eye_mask_standard.png"):
        write_png(os.path.join(ITEM, name), EYE_W, EYE_H, in_template(opening))


PUPIL_TEX = 128
IRIS_IN_QUAD = 0.5 / 1.32  # the iris radius in the pupil quad, which spans 1.32 iris radii out


def pupil_texture():
    """eyepupil.png: an iris in the pupil quad's coordinates, fibres around a clear pupil, a darker
    ring at its edge; alpha 0 outside the iris and over the pupil."""
    def pixel(px, py):
        u, v = (px + 0.5) / PUPIL_TEX - 0.5, (py + 0.5) / PUPIL_TEX - 0.5
        d = math.hypot(u, v) / IRIS_IN_QUAD
        t = math.atan2(v, u)
        fibres = 0.5 + 0.5 * math.cos(18.0 * t + 3.0 * d)
        grey = clamp01(0.55 + 0.3 * fibres * d - 0.35 * clamp01((d - 0.75) / 0.2))
        a = smooth(d - 0.95, 0.08) * (1.0 - smooth(d - 0.3, 0.06))
        return (grey, grey, grey, a)
    write_png(os.path.join(ITEM, "eyepupil.png"), PUPIL_TEX, PUPIL_TEX, pixel)


def lip_layer_textures(lm):
    """lip_bz2.png (and its standard twin): the gloss's shape, on the middle of the lower lip and
    the two peaks of the upper. lip_highlight_bz.png, lip_highlight_zz.png: the same shape as the
    lips' highlight masks. lip_bite_bz.png, lip_bite_zz.png: the inner lips of a bitten-lip look.
    lip_top2.png: the lip layer's texture, the whole template. mouth_highlight.png: the highlight
    of the lookup-table lip style. lip_level.png: an even blend weight and level. shimmer.png: a
    fixed noise."""
    x0, y0, side = lip_square(lm)

    def lip_image(name, weight, alpha_is_weight=True):
        def pixel(px, py):
            x = x0 + (px + 0.5) / LIP_TEX * side
            y = y0 + (py + 0.5) / LIP_TEX * side
            w = clamp01(weight(x, y))
            return (w, w, w, w if alpha_is_weight else 1.0)
        write_png(os.path.join(ITEM, name), LIP_TEX, LIP_TEX, pixel)

    gloss = [((224.0, 149.5), 8.0, 2.2), ((219.0, 139.6), 3.0, 1.0), ((229.0, 139.8), 3.0, 1.0)]
    gloss_weight = lambda x, y: max(ellipse_weight(x, y, c, rx, ry) for c, rx, ry in gloss)
    bite = lambda x, y: ellipse_weight(x, y, (224.0, 144.5), 13.0, 4.0)
    for suffix in ("", "_standard"):
        lip_image("lip_bz2%s.png" % suffix, gloss_weight)
        for mouth in ("bz", "zz"):
            lip_image("lip_highlight_%s%s.png" % (mouth, suffix), gloss_weight, False)
            lip_image("lip_bite_%s%s.png" % (mouth, suffix), bite)
    lip_image("mouth_highlight.png", gloss_weight)
    write_png(os.path.join(ITEM, "lip_top2.png"), LIP_TEX, LIP_TEX, lambda x, y: (1.0, 1.0, 1.0, 1.0))
    write_png(os.path.join(ITEM, "lip_level.png"), 16, 16, lambda x, y: (0.5, 0.5, 0.5, 1.0))

    def noise(px, py):
        h = ((px * 73856093) ^ (py * 19349663)) & 0xFFFF
        v = 0.5 + 0.5 * ((h * 2654435761) % 1000) / 1000.0 - 0.25
        return (v, v, v, 1.0)
    write_png(os.path.join(ITEM, "shimmer.png"), 64, 64, noise)


def tone_tables():
    """4.png, l2.png, l3.png: tone tables that keep every level (the layers' lookup tables, which
    our layer shaders read as they are). gloss_lut.png: a gentle S-curve that deepens the glossy
    lipstick's shading, which its shader mixes in by the colour-mix strength."""
    def table(name, curve):
        write_png(os.path.join(ITEM, name), 256, 1, lambda x, y: (curve(x / 255.0),) * 3 + (1.0,))
    for name in ("4.png", "l2.png", "l3.png"):
        table(name, lambda t: t)
    table("gloss_lut.png", lambda t: t * t * (3.0 - 2.0 * t) * 0.7 + t * 0.3)


def occlusion_texture():
    """face_occu_blur.png: an even occlusion blur of nothing covered."""
    write_png(os.path.join(ITEM, "face_occu_blur.png"), 16, 16, lambda x, y: (1.0, 1.0, 1.0, 1.0))


def standard_lip_masks():
    """The standard-layout lip masks, each its plain mask again."""
    for name in ("lip_bz", "lip_zz"):
        with open(os.path.join(ITEM, name + ".png"), "rb") as f:
            data = f.read()
        with open(os.path.join(ITEM, name + "_standard.png"), "wb") as f:
            f.write(data)


def main():
    lm, extra = landmarks()
    uv_files(lm, extra)
    blush_texture(lm)
    face_layer_textures(lm)
    lip_texture(lm)
    standard_lip_masks()
    lip_layer_textures(lm)
    eye_textures(lm)
    eye_layer_textures(lm)
    pupil_texture()
    brow_texture(lm)
    tone_tables()
    occlusion_texture()
    mesh_script(lm)


if __name__ == "__main__":
    main()
