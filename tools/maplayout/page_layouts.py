#!/usr/bin/env python3
"""The 24 path layouts of the map pages: level spots, players' heads, name labels, the two items
and the chest of every layout, written as the C++ table src/screens/pageLayouts.inc.

Layouts 1 to 6 are drawn on the pictures path_1 to path_6; 7 to 12 mirror them left to right,
13 to 18 top to bottom (spots taken in reverse order, y -> 9 - y, so the path still runs from the
top), 19 to 24 both ways. The spots of 1 to 6 and everything of layout 1 are fixed; the rest is
placed here: a head 76 to 102 units from its spot, across the trail and above it where it can be;
a name label next to its head, clear of the trail, the spots and the other heads; items and the
chest where the page is emptiest. Mirrored layouts take the placement of their originals mirrored
(heads of 7 to 12 must be those of 1 to 6 with x negated; the rest follows for the same fit).

usage: page_layouts.py --out FILE      writes the table (after checking it)
       page_layouts.py --check FILE    fails unless FILE is what --out would write and passes
"""

import argparse
import math
import sys

# Spots 1 to 10 of layouts 1 to 6 (page units, origin at the page centre, y down).
BASE_SPOTS = [
    [(-10, -485), (224, -463), (353, -275), (217, -125), (-23, -158), (-265, -146), (-351, 62),
     (-185, 224), (59, 265), (172, 438)],
    [(54, -497), (-185, -536), (-358, -384), (-363, -142), (-220, 45), (12, 17), (236, -38),
     (362, 159), (333, 392), (146, 539)],
    [(41, -510), (-189, -445), (-358, -275), (-365, -34), (-194, 101), (11, 2), (192, -136),
     (365, -7), (357, 238), (272, 460)],
    [(75, -506), (285, -404), (263, -178), (41, -126), (-195, -160), (-305, 34), (-134, 190),
     (107, 207), (307, 296), (262, 510)],
    [(-67, -520), (170, -488), (322, -317), (169, -154), (-71, -136), (-300, -61), (-322, 160),
     (-107, 224), (117, 304), (271, 461)],
    [(147, -478), (-94, -517), (-303, -423), (-281, -188), (-323, 14), (-90, 4), (137, -73),
     (323, 64), (310, 304), (182, 505)],
]
# Base scale of each path picture, in 1024ths.
PATH_SCALE = [1158, 1197, 1147, 1139, 1167, 1161]

LAYOUT1_HEADS = [(-77, -533), (157, -525), (364, -372), (283, -175), (62, -164), (-195, -204),
                 (-392, -17), (-257, 186), (-29, 235), (190, 353)]
LAYOUT1_NAMES = [(-78, -77), (-99, -58), (25, -91), (30, 83), (10, 79), (61, -80), (108, -6),
                 (-109, 27), (-41, 70), (100, -56)]
LAYOUT1_ITEMS = [(130, -300, 1.05), (-53, 53, None), (-200, 496, None)]

# Bounds over all layouts.
SPOT_X, SPOT_Y = (-365, 365), (-536, 545)
FIRST_Y, LAST_Y = (-530, -429), (438, 539)
HEAD_X, HEAD_Y = (-398, 398), (-572, 526)
HEAD_DIST = (76, 102)
NAME_DX, NAME_DY = (-120, 111), (-128, 83)
ITEM_X, ITEM_Y = (-290, 300), (-420, 540)
ITEM_SCALE = (0.9, 1.15)
# What "clear" means, in page units (a spot is about 140 across, a head tile about 100, a name
# label about 110 x 44, an item up to 240 tall).
NAME_FROM_HEAD = (70, 120)  # label centre from its head's centre
LABEL_X, LABEL_Y = 395, (-640, 600)  # where label centres stay on the page
ITEM_FROM_SPOT = 150  # item centre from any spot centre
CHEST_FROM_SPOT = 130
ITEM_FROM_HEAD = 115
ITEMS_APART = 220
MOST_ABOVE = 6        # heads above their spot, of ten
DEBUG = False


def mirror_x(p):
    return (-p[0], p[1])


def layout_spots(k):
    """Spots of layout k (1 to 24)."""
    base = BASE_SPOTS[(k - 1) % 6]
    group = (k - 1) // 6
    if group in (2, 3):
        base = [(x, 9 - y) for x, y in reversed(base)]
    if group in (1, 3):
        base = [mirror_x(p) for p in base]
    return base


def catmull_rom(points, steps=10):
    """The trail through the spots as a dense polyline (the path pictures draw the same curve)."""
    pts = [points[0]] + list(points) + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        for s in range(steps):
            t = s / steps
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t +
                                    (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2 +
                                    (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3)
                             for j in range(2)))
    out.append(tuple(points[-1]))
    return out


def bezier_segments(points):
    """The same curve as cubic Bezier control points: [(p1, c1, c2, p2), ...]."""
    pts = [points[0]] + list(points) + [points[-1]]
    segs = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        segs.append((p1, c1, c2, p2))
    return segs


def dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def seg_dist(p, a, b):
    ax, ay = b[0] - a[0], b[1] - a[1]
    L = ax * ax + ay * ay
    t = 0 if L == 0 else max(0, min(1, ((p[0] - a[0]) * ax + (p[1] - a[1]) * ay) / L))
    return dist(p, (a[0] + t * ax, a[1] + t * ay))


def trail_dist(p, trail):
    return min(seg_dist(p, trail[i], trail[i + 1]) for i in range(len(trail) - 1))


def inside(v, lim):
    return lim[0] <= v <= lim[1]


def place_heads(spots, trail):
    heads = []
    for i, s in enumerate(spots):
        best = None
        for a in range(0, 360, 5):
            for r in (82, 88, 94):
                h = (round(s[0] + r * math.cos(math.radians(a))),
                     round(s[1] + r * math.sin(math.radians(a))))
                if not (inside(h[0], (HEAD_X[0] + 8, HEAD_X[1] - 8)) and inside(h[1], HEAD_Y)):
                    continue
                d = dist(h, s)
                if not inside(d, (HEAD_DIST[0] + 2, HEAD_DIST[1] - 2)):
                    continue
                others = [dist(h, o) - 90 for j, o in enumerate(spots) if j != i]
                placed = [dist(h, o) - 100 for o in heads]
                score = min([trail_dist(h, trail)] + others + placed)
                score += 30 * (s[1] - h[1]) / r  # above the spot where it can be
                if best is None or score > best[0]:
                    best = (score, h)
        heads.append(best[1])
    return heads


def label_box_dist(c, p):
    """Distance from point p to a name label centred at c (about 110 x 44)."""
    dx = max(abs(p[0] - c[0]) - 55, 0)
    dy = max(abs(p[1] - c[1]) - 22, 0)
    return math.hypot(dx, dy)


def place_names(spots, heads, trail):
    names, labels = [], []
    for i, h in enumerate(heads):
        best = None
        for dx in range(NAME_DX[0], NAME_DX[1] + 1, 6):
            for dy in range(NAME_DY[0], NAME_DY[1] + 1, 6):
                c = (h[0] + dx, h[1] + dy)
                if (not NAME_FROM_HEAD[0] + 6 <= math.hypot(dx, dy) <= NAME_FROM_HEAD[1] - 4 or
                        abs(c[0]) > LABEL_X or
                        not LABEL_Y[0] <= c[1] <= LABEL_Y[1]):
                    continue
                t = min(label_box_dist(c, q) for q in trail[::2]) - 20
                sp = min(label_box_dist(c, s) for s in spots) - 70
                hd = min(label_box_dist(c, o) for j, o in enumerate(heads) if j != i) - 50
                lb = min([dist(c, o) - 100 for o in labels] + [999])
                score = min(t, sp, hd, lb) - 0.3 * math.hypot(dx, dy)
                if best is None or score > best[0]:
                    best = (score, (dx, dy), c)
        names.append(best[1])
        labels.append(best[2])
    return names


def place_items(spots, heads, names, trail):
    labels = [(h[0] + n[0], h[1] + n[1]) for h, n in zip(heads, names)]
    # Item 1 in the upper part of the page, item 2 lower, the chest near the path's end; the
    # chest has the least room, so it is placed first.
    regions = {2: (150, ITEM_Y[1]), 0: (ITEM_Y[0], 150), 1: (-150, 400)}
    items = {}
    for n, (y0, y1) in regions.items():
        best = None
        for x in range(ITEM_X[0], ITEM_X[1] + 1, 10):
            for y in range(max(y0, ITEM_Y[0]), min(y1, ITEM_Y[1]) + 1, 10):
                p = (x, y)
                need = CHEST_FROM_SPOT if n == 2 else ITEM_FROM_SPOT
                sp = min(dist(p, s) for s in spots) - need
                hd = min(dist(p, h) for h in heads) - ITEM_FROM_HEAD
                lb = min(label_box_dist(o, p) for o in labels) - 70
                tr = trail_dist(p, trail) - 90
                it = min([dist(p, o[:2]) - ITEMS_APART for o in items.values()] + [999])
                score = min(sp, hd, lb, tr, it)
                if best is None or score > best[0]:
                    best = (score, p)
        score, p = best
        if DEBUG:
            print("item", n + 1, p, round(score), file=sys.stderr)
        scale = None
        if n < 2:
            s = round(max(ITEM_SCALE[0], min(ITEM_SCALE[1], 0.95 + score / 250)) * 20) / 20
            scale = None if s == 1 else s
        items[n] = (p[0], p[1], scale)
    return [items[0], items[1], items[2]]


def build():
    layouts = {}
    for k in range(1, 25):
        spots = layout_spots(k)
        if k == 1:
            layouts[k] = dict(spots=spots, heads=LAYOUT1_HEADS, names=LAYOUT1_NAMES,
                              items=LAYOUT1_ITEMS)
        elif k in range(2, 7) or k in range(13, 19):
            trail = catmull_rom(spots)
            heads = place_heads(spots, trail)
            names = place_names(spots, heads, trail)
            items = place_items(spots, heads, names, trail)
            layouts[k] = dict(spots=spots, heads=heads, names=names, items=items)
        else:
            o = layouts[k - 6]
            layouts[k] = dict(spots=spots, heads=[mirror_x(h) for h in o["heads"]],
                              names=[mirror_x(n) for n in o["names"]],
                              items=[(-x, y, s) for x, y, s in o["items"]])
            # Item places may lean to one side of the page; a mirror keeps them inside.
            layouts[k]["items"] = [(max(ITEM_X[0], min(ITEM_X[1], x)), y, s)
                                   for x, y, s in layouts[k]["items"]]
            layouts[k]["names"] = [(max(NAME_DX[0], min(NAME_DX[1], dx)), dy)
                                   for dx, dy in layouts[k]["names"]]
    return layouts


def check(layouts):
    """Every rule a layout must keep; returns the list of faults."""
    bad = []
    for k, L in sorted(layouts.items()):
        S, H, N, I = L["spots"], L["heads"], L["names"], L["items"]
        if not (len(S) == len(H) == len(N) == 10 and len(I) == 3):
            bad.append(f"layout {k}: wrong list lengths")
            continue
        if S != layout_spots(k):
            bad.append(f"layout {k}: spots do not follow the mirror rules")
        if k in range(7, 13) and H != [mirror_x(h) for h in layouts[k - 6]["heads"]]:
            bad.append(f"layout {k}: heads are not those of layout {k - 6} mirrored")
        if not inside(S[0][1], FIRST_Y) or not inside(S[9][1], LAST_Y):
            bad.append(f"layout {k}: the path does not run from the top to the bottom")
        above = 0
        for i in range(10):
            sx, sy = S[i]
            hx, hy = H[i]
            dx, dy = N[i]
            where = f"layout {k} spot {i + 1}"
            if not (inside(sx, SPOT_X) and inside(sy, SPOT_Y)):
                bad.append(f"{where}: spot out of bounds")
            if not (inside(hx, HEAD_X) and inside(hy, HEAD_Y)):
                bad.append(f"{where}: head out of bounds")
            if not inside(dist(S[i], H[i]), HEAD_DIST):
                bad.append(f"{where}: head {dist(S[i], H[i]):.1f} from its spot")
            above += hy < sy
            if not (inside(dx, NAME_DX) and inside(dy, NAME_DY)):
                bad.append(f"{where}: name offset out of bounds")
            if not inside(math.hypot(dx, dy), NAME_FROM_HEAD):
                bad.append(f"{where}: name label over its head or away from it")
            if abs(hx + dx) > LABEL_X or not inside(hy + dy, LABEL_Y):
                bad.append(f"{where}: name label off the page")
        if above < MOST_ABOVE:
            bad.append(f"layout {k}: only {above} heads above their spots")
        for n, (x, y, s) in enumerate(I):
            where = f"layout {k} {'chest' if n == 2 else f'item {n + 1}'}"
            if not (inside(x, ITEM_X) and inside(y, ITEM_Y)):
                bad.append(f"{where}: out of bounds")
            if s is not None and (n == 2 or not inside(s, ITEM_SCALE)):
                bad.append(f"{where}: scale {s}")
            need = CHEST_FROM_SPOT if n == 2 else ITEM_FROM_SPOT
            if min(dist((x, y), p) for p in S) < need:
                bad.append(f"{where}: on a spot")
            if min(dist((x, y), p) for p in H) < ITEM_FROM_HEAD:
                bad.append(f"{where}: on a head")
        for a in range(3):
            for b in range(a + 1, 3):
                if dist(I[a][:2], I[b][:2]) < ITEMS_APART:
                    bad.append(f"layout {k}: items {a + 1} and {b + 1} overlap")
    return bad


def fmt(v):
    return str(int(v)) if float(v).is_integer() else repr(v)


def write(layouts):
    out = ["// The 24 path layouts of the map pages. Made by tools/maplayout/page_layouts.py,",
           "// which also checks them; change the generator, not this file.",
           "// {spots 1-10}, {heads 1-10}, {name offsets 1-10}, {item 1, item 2, chest}"]
    for k, L in sorted(layouts.items()):
        def pts(ps):
            return "{{" + "}, {".join(f"{fmt(x)}, {fmt(y)}" for x, y in ps) + "}}"
        items = ", ".join("{" + f"{fmt(x)}, {fmt(y)}, " +
                          ("std::nullopt" if s is None else fmt(s)) + "}" for x, y, s in L["items"])
        out.append(f"{{ // layout {k}")
        out.append(f"    {{{pts(L['spots'])}}},")
        out.append(f"    {{{pts(L['heads'])}}},")
        out.append(f"    {{{pts(L['names'])}}},")
        out.append(f"    {{{{{items}}}}},")
        out.append("},")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    g = ap.add_mutually_exclusive_group(required=True)
    g.add_argument("--out")
    g.add_argument("--check")
    args = ap.parse_args()
    layouts = build()
    bad = check(layouts)
    if bad:
        print("page_layouts: the layouts break their rules:\n  " + "\n  ".join(bad),
              file=sys.stderr)
        sys.exit(1)
    text = write(layouts)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
        return
    try:
        with open(args.check, encoding="utf-8") as f:
            committed = f.read()
    except OSError as e:
        print(f"page_layouts: {e}", file=sys.stderr)
        sys.exit(1)
    if committed != text:
        print(f"page_layouts: {args.check} is not what the generator makes; run it with --out",
              file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
