#!/usr/bin/env python3
"""Makes the data files of the makeup example item (examples/items/makeup/): the UV files and the
face-layer textures. The face template is the photograph's own stand-in face
(examples/scenarios/astronaut_face.json) scaled into a square texture, so what is painted in that
texture lands on the same part of the face. The face mesh is a Delaunay triangulation of the
template points (our own, Bowyer-Watson). The output is the same on every run.
  scripts/makeup_assets.py [ITEM_DIR]"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from beauty_assets import write_png  # noqa: E402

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
    """Triangles (index triples) of the Delaunay triangulation of distinct points."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    r = 20.0 * max(max(xs) - min(xs), max(ys) - min(ys))
    pts = list(points) + [(cx - r, cy - r), (cx + r, cy - r), (cx, cy + r)]
    n = len(points)
    tris = [(n, n + 1, n + 2)]

    def circle(t):
        (ax, ay), (bx, by), (qx, qy) = pts[t[0]], pts[t[1]], pts[t[2]]
        d = 2 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by))
        ux = ((ax * ax + ay * ay) * (by - qy) + (bx * bx + by * by) * (qy - ay) + (qx * qx + qy * qy) * (ay - by)) / d
        uy = ((ax * ax + ay * ay) * (qx - bx) + (bx * bx + by * by) * (ax - qx) + (qx * qx + qy * qy) * (bx - ax)) / d
        return ux, uy, (ax - ux) ** 2 + (ay - uy) ** 2

    for i in range(n):
        px, py = pts[i]
        bad = []
        for t in tris:
            ux, uy, rr = circle(t)
            if (px - ux) ** 2 + (py - uy) ** 2 < rr:
                bad.append(t)
        edges = {}
        for t in bad:
            for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                k = tuple(sorted(e))
                edges[k] = edges.get(k, 0) + 1
        tris = [t for t in tris if t not in bad]
        tris += [(a, b, i) for (a, b), c in edges.items() if c == 1]
    return [t for t in tris if max(t) < n]


def face_mesh(lm):
    """The face coordinates of points 0-161 and the triangles over the face points 0-144."""
    pts = [lm[i] for i in FACE_INDEX] + forehead()
    # Landmarks that repeat another (the eye contours share points) stay out of the mesh.
    unique, seen = [], {}
    for i, p in enumerate(pts):
        if p not in seen:
            seen[p] = i
            unique.append(i)
    tris = [tuple(unique[k] for k in t) for t in delaunay([pts[i] for i in unique])]
    uv = []
    for p in pts:
        uv += to_tex(*p)
    return pts, uv, [i for t in tris for i in t]


def eye_template():
    """One eye's 42 coordinates: the opening, the ring, four tail points (the layer is not used
    by this item, but the data must fit the renderer's lists)."""
    ring_contour = [0, 0, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11, 12, 13, 13, 14, 15, 15]
    at = lambda k: 2 * math.pi * ((8 - k + 16) % 16) / 16.0
    uv = []
    for k in range(16):
        uv += [0.5 + 0.2 * math.cos(at(k)), 0.5 + 0.1 * math.sin(at(k))]
    for j in range(22):
        a = at(ring_contour[j]) + 0.05 * (j % 2)
        uv += [0.5 + 0.32 * math.cos(a), 0.5 + 0.22 * math.sin(a)]
    for a in (math.pi + 0.6, math.pi / 2, 0.0, 0.6 - math.pi / 2):
        uv += [0.5 + 0.45 * math.cos(a), 0.5 + 0.4 * math.sin(a)]
    return uv


def brow_template():
    order = [6, 5, 4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7]
    uv = []
    for k in range(13):
        t = math.pi * (1.1 + 0.8 * order[k] / 12.0)
        uv += [0.5 + 0.4 * math.cos(t), 0.7 + 0.3 * math.sin(t)]
    for k in range(4):
        uv += [0.2 + 0.2 * k, 0.15]
    return uv


def uv_files(lm, extra):
    pts, uv, tris = face_mesh(lm)
    jaw_mid = []
    for i in range(MIDPOINTS):
        jaw_mid += to_tex((pts[i][0] + pts[i + 1][0]) / 2, (pts[i][1] + pts[i + 1][1]) / 2)
    # The face layer's extra points: the first two extra landmarks and the face centre (64).
    centre = to_tex(*extra[0:2]) + to_tex(*extra[2:4]) + to_tex(*lm[64])
    layer_uv = uv + jaw_mid + centre
    assert len(layer_uv) == 2 * (len(FACE_INDEX) + FOREHEAD + MIDPOINTS + EXTRA)
    eye = eye_template()
    eye_tris = [38, 39, 40, 38, 40, 41]
    brow = brow_template()
    doc = {
        "brow_uv_new": brow, "brow_triangle_new": [13, 14, 0, 14, 15, 3, 15, 16, 6],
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


LIP_FIRST, LIP_OUTER, LIP_INNER = 133, 32, 24  # the lips: outer loop, then inner loop
LIP_TEX = 128


def inside(poly, x, y):
    hit = False
    for i in range(len(poly)):
        (ax, ay), (bx, by) = poly[i], poly[i - 1]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def lip_mesh(lm):
    """The lip-mask mesh: triangles between the outer and the inner lip loop (the open mouth stays
    out), and texture coordinates of the 56 lip points and the lip frame's four corners in the
    lip template, a square around the photograph's lips."""
    lips = lm[LIP_FIRST:LIP_FIRST + LIP_OUTER + LIP_INNER]
    outer, inner = lips[:LIP_OUTER], lips[LIP_OUTER:]
    unique, seen = [], set()
    for i, p in enumerate(lips):
        if p not in seen:
            seen.add(p)
            unique.append(i)
    tris = []
    for t in delaunay([lips[i] for i in unique]):
        t = [unique[k] for k in t]
        cx = sum(lips[k][0] for k in t) / 3
        cy = sum(lips[k][1] for k in t) / 3
        if inside(outer, cx, cy) and not inside(inner, cx, cy):
            tris += t
    xs = [p[0] for p in lips]
    ys = [p[1] for p in lips]
    side = 1.6 * max(max(xs) - min(xs), max(ys) - min(ys))
    x0, y0 = (min(xs) + max(xs) - side) / 2, (min(ys) + max(ys) - side) / 2
    uv = []
    for x, y in lips:
        uv += [(x - x0) / side, (y - y0) / side]
    uv += [0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 1.0]  # the frame's corners lie outside every triangle
    return tris, uv


def lip_texture():
    """The lip template: full lipstick over the whole lip area (the mesh gives the shape)."""
    write_png(os.path.join(ITEM, "lip_bz.png"), LIP_TEX, LIP_TEX, lambda x, y: (1.0, 1.0, 1.0, 1.0))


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


def main():
    lm, extra = landmarks()
    uv_files(lm, extra)
    blush_texture(lm)
    lip_texture()
    mesh_script(lm)


if __name__ == "__main__":
    main()
