#!/usr/bin/env python3
"""The 24 path layouts of the map pages: level spots, players' heads, name labels, the two items
and the chest of every layout, written as the C++ table src/screens/pageLayouts.inc.

Layouts 1 to 6 are drawn on the pictures path_1 to path_6; 7 to 12 mirror them left to right,
13 to 18 top to bottom (spots taken in reverse order, y -> 9 - y, so the path still runs from the
top), 19 to 24 both ways. The spots of 1 to 6 and everything of layout 1 are fixed; the rest is
placed here: a head 76 to 102 units from its spot, straight above it (or below where the page
ends) so that it leaves the spot's number free; a name label next to its head, clear of the
trail, the spots and the other heads; items and the chest where the page is emptiest. Mirrored
layouts take the placement of their originals mirrored (heads of 7 to 12 must be those of 1 to 6
with x negated; the rest follows for the same fit).

The map page scales the page to the screen by the book's size (bookPage_Book.json, made by
tools/assets/skeletons.py) and centres it on the book's page. Every place is checked on the screen
of every device profile too: inside the safe area, below the header and the menu button, and
clear of the two page arrows.

usage: page_layouts.py --out FILE      writes the table (after checking it)
       page_layouts.py --check FILE    fails unless FILE is what --out would write and passes
       page_layouts.py --screen        prints how the page stands on each device profile
"""

import argparse
import math
import os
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

# ---- the screen ----
# The device profiles of src/engine/device_profile.cpp: pixel size, iPad, Android screen height in
# inches (0: not Android), safe insets in pixels.
PROFILES = {
    "android-phone": (1080, 2400, False, 6.0, 118, 0),
    "android-tablet": (1536, 2048, False, 7.8, 60, 0),
    "ios-phone": (1170, 2532, False, 0, 141, 102),
    "ipad": (1668, 2388, True, 0, 48, 40),
    "simulator": (1170, 2532, False, 0, 141, 102),
}
REF_W, REF_H = 1080, 1920
# The page arrows (buttonArrow.json, drawn 151 x 169 at scale 1) stand at the screen's vertical
# centre: scaled 0.9 and 0.4 of their width from the edge on tall screens, else 1 and 0.5.
ARROW_W, ARROW_H = 151, 169
# The header's buttons (the menu button's tap area, the friends button) end 140 units below
# max(safe top - 10, 30).
HEADER_H = 140
SCREEN_MARGIN = 4     # units kept free around everything on the screen
# Sizes in page units, at their largest: the current spot (its walking mark, 1.12 times the
# widest fill frame of 160 x 132) at the top of its pulse (1.15); a head tile (120 x 115) at the
# top of its beat (1.1); a name label's line box (the guest's name is 105 x 83; room for longer
# names); an item picture (220 square, times its scale); the chest skeleton around its place.
SPOT_HALF = (103, 85)
HEAD_HALF = (66, 63.5)
NAME_BOX = (150, 84)
ITEM_HALF = 110
CHEST_BOX = (-118, -130, 118, 112)  # x min, y min, x max, y max
# A spot's number: its ink is up to 60 units tall ("100"), 1.15 times that at the top of the
# pulse. A head leaves it free when it stands this far above or below the spot.
HEAD_OVER_NUMBER_DY = 98
HEADS_CLEAR_OF_NUMBER = set(range(1, 25)) - {1, 7}  # layouts 1 and 7 keep their given heads


def book_geometry():
    """The book skeleton's size and where its page's centre lies from its origin (y down)."""
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, os.path.join(here, "..", "assets"))
    import skeletons  # the book skeleton's own numbers; only the checks need them
    return skeletons.BOOK_W, skeletons.BOOK_H, skeletons.BOOK_PAGE_X, -skeletons.BOOK_PAGE_Y


class Screen:
    """One device profile's content area and where the map page stands on it."""

    def __init__(self, name, book):
        pw, ph, ipad, inches, top_px, bottom_px = PROFILES[name]
        self.name = name
        r = ph / pw
        if ipad or r >= 2 or inches >= 3.9:
            self.H = REF_H
            self.W = round(REF_H / r)
        else:
            self.W, self.H = REF_W, REF_W * r
        k = min(pw / self.W, ph / self.H)
        self.top = top_px / k
        self.bottom = self.H - bottom_px / k
        self.header = max(self.top - 10, 30) + HEADER_H
        # The book: scaled to fit below the header, its origin at 0.43 of its scaled width from
        # the left, or at W - 0.53 of it when it is at least 1.1 W wide; the page's centre lies
        # where the skeleton puts it.
        bw, bh, px, py = book
        self.s = min(self.W / (0.825 * bw), 0.9 * (self.H - 166) / bh)
        scaled = bw * self.s
        ox = self.W - 0.53 * scaled if scaled >= 1.1 * self.W else 0.43 * scaled
        self.cx, self.cy = ox + self.s * px, 0.55 * self.H + self.s * py
        tall = r >= 2
        a = 0.9 if tall else 1
        edge = 0.4 if tall else 0.5
        aw, ah = ARROW_W * a, ARROW_H * a
        c = edge * aw
        self.arrows = [(c - aw / 2, self.H / 2 - ah / 2, c + aw / 2, self.H / 2 + ah / 2),
                       (self.W - c - aw / 2, self.H / 2 - ah / 2, self.W - c + aw / 2,
                        self.H / 2 + ah / 2)]

    def box(self, b):
        """A box of page units (x min, y min, x max, y max) on this screen."""
        return (self.cx + self.s * b[0], self.cy + self.s * b[1], self.cx + self.s * b[2],
                self.cy + self.s * b[3])

    def fault(self, b):
        """Why the page box b is not clear on this screen, or None."""
        x0, y0, x1, y1 = self.box(b)
        m = SCREEN_MARGIN
        if x0 < m or x1 > self.W - m:
            return "off the screen's side"
        if y1 > self.bottom - m:
            return "below the safe area"
        if y0 < self.header + m:
            return "under the header"
        for a in self.arrows:
            if x0 < a[2] + m and x1 > a[0] - m and y0 < a[3] + m and y1 > a[1] - m:
                return "under an arrow"
        return None


_SCREENS = None


def screens():
    global _SCREENS
    if _SCREENS is None:
        book = book_geometry()
        _SCREENS = [Screen(n, book) for n in PROFILES]
    return _SCREENS


def around(p, half):
    return (p[0] - half[0], p[1] - half[1], p[0] + half[0], p[1] + half[1])


def on_screens(b):
    """The first profile on which page box b is not clear, as a text, or None."""
    for sc in screens():
        why = sc.fault(b)
        if why:
            return f"{why} on {sc.name}"
    return None


def label_box(head, offset, width=NAME_BOX[0]):
    """A name label's line box: at its offset, moved out by half of what it is wider than 82."""
    dx = offset[0]
    shift = (width - 82) / 2
    if dx < -20:
        dx -= shift
    elif dx > 20:
        dx += shift
    c = (head[0] + dx, head[1] + offset[1])
    return around(c, (width / 2, NAME_BOX[1] / 2))


def item_boxes(item):
    """An item's picture at its place, and where an item key's own offset may move it."""
    x, y, s = item
    out = [around((x, y), (ITEM_HALF * (s or 1),) * 2)]
    out.append(around((x - 50, y + 5), (ITEM_HALF * 0.9,) * 2))  # "sword_castle"
    return out


def chest_box(c):
    return (c[0] + CHEST_BOX[0], c[1] + CHEST_BOX[1], c[0] + CHEST_BOX[2], c[1] + CHEST_BOX[3])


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
    """Heads straight above their spots (below where the page leaves no room), far enough to
    leave the number free, on every screen as placed and mirrored."""
    heads = []
    for i, s in enumerate(spots):
        best = None
        for dy in range(HEAD_OVER_NUMBER_DY, HEAD_DIST[1] - 1):
            for sign in (-1, 1):
                for dx in range(-40, 41, 2):
                    h = (s[0] + dx, s[1] + sign * dy)
                    if not (inside(h[0], HEAD_X) and inside(h[1], HEAD_Y)):
                        continue
                    if not inside(dist(h, s), (HEAD_DIST[0] + 2, HEAD_DIST[1] - 2)):
                        continue
                    box = around(h, HEAD_HALF)
                    if on_screens(box) or on_screens(around(mirror_x(h), HEAD_HALF)):
                        continue
                    others = [dist(h, o) - 90 for j, o in enumerate(spots) if j != i]
                    placed = [dist(h, o) - 100 for o in heads]
                    score = min([trail_dist(h, trail)] + others + placed)
                    score += 30 if sign < 0 else 0  # above the spot where it can be
                    if best is None or score > best[0]:
                        best = (score, h)
        if best is None:
            raise SystemExit(f"page_layouts: no place for the head of spot {i + 1} at {s}")
        heads.append(best[1])
    return heads


def label_box_dist(c, p):
    """Distance from point p to a name label centred at c (about 110 x 44)."""
    dx = max(abs(p[0] - c[0]) - 55, 0)
    dy = max(abs(p[1] - c[1]) - 22, 0)
    return math.hypot(dx, dy)


def label_clear_of_head(offset):
    """Whether a name label at this offset leaves its own head's tile free. The label grows with
    its head when the head beats, so the head's size at rest counts. A label beside its head has
    its near edge 41 units in from its offset whatever its width (a wide label moves out by half
    of what it has over 82); above or below, its letters are about 42 units tall."""
    dx, dy = offset
    return abs(dx) - 41 >= 60 + SCREEN_MARGIN or abs(dy) >= 57.5 + 21 + SCREEN_MARGIN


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
                if not label_clear_of_head((dx, dy)):
                    continue
                if (on_screens(label_box(h, (dx, dy))) or
                        on_screens(label_box(mirror_x(h), (-dx, dy)))):
                    continue
                t = min(label_box_dist(c, q) for q in trail[::2]) - 20
                sp = min(label_box_dist(c, s) for s in spots) - 70
                hd = min(label_box_dist(c, o) for j, o in enumerate(heads) if j != i) - 50
                lb = min([dist(c, o) - 100 for o in labels] + [999])
                score = min(t, sp, hd, lb) - 0.3 * math.hypot(dx, dy)
                if best is None or score > best[0]:
                    best = (score, (dx, dy), c)
        if best is None:
            raise SystemExit(f"page_layouts: no place for the name label of head {i + 1} at {h}")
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
                if n == 2:
                    boxes = [chest_box(p)]
                else:
                    boxes = item_boxes((x, y, 1.0)) + item_boxes((-x, y, 1.0))
                if any(on_screens(b) for b in boxes):
                    continue
                need = CHEST_FROM_SPOT if n == 2 else ITEM_FROM_SPOT
                sp = min(dist(p, s) for s in spots) - need
                hd = min(dist(p, h) for h in heads) - ITEM_FROM_HEAD
                lb = min(label_box_dist(o, p) for o in labels) - 70
                tr = trail_dist(p, trail) - 90
                it = min([dist(p, o[:2]) - ITEMS_APART for o in items.values()] + [999])
                score = min(sp, hd, lb, tr, it)
                if best is None or score > best[0]:
                    best = (score, p)
        if best is None:
            raise SystemExit(f"page_layouts: no place for {'the chest' if n == 2 else 'an item'}")
        score, p = best
        if DEBUG:
            print("item", n + 1, p, round(score), file=sys.stderr)
        scale = None
        if n < 2:
            s = round(max(ITEM_SCALE[0], min(ITEM_SCALE[1], 0.95 + score / 250)) * 20) / 20
            # A larger picture still has to fit every screen, as placed and mirrored.
            while s > 1 and any(on_screens(b) for b in item_boxes((p[0], p[1], s)) +
                                item_boxes((-p[0], p[1], s))):
                s = round(s - 0.05, 2)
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
            if k in HEADS_CLEAR_OF_NUMBER and abs(hy - sy) < HEAD_OVER_NUMBER_DY:
                bad.append(f"{where}: head over the spot's number")
            if k not in (1, 7) and not label_clear_of_head(N[i]):
                bad.append(f"{where}: name label under its head")
            for what, box in (("spot", around(S[i], SPOT_HALF)), ("head", around(H[i], HEAD_HALF)),
                              ("name label", label_box(H[i], N[i]))):
                why = on_screens(box)
                if why:
                    bad.append(f"{where}: {what} {why}")
        if above < MOST_ABOVE:
            bad.append(f"layout {k}: only {above} heads above their spots")
        for n, (x, y, s) in enumerate(I):
            where = f"layout {k} {'chest' if n == 2 else f'item {n + 1}'}"
            if not (inside(x, ITEM_X) and inside(y, ITEM_Y)):
                bad.append(f"{where}: out of bounds")
            if s is not None and (n == 2 or not inside(s, ITEM_SCALE)):
                bad.append(f"{where}: scale {s}")
            for box in [chest_box((x, y))] if n == 2 else item_boxes((x, y, s)):
                why = on_screens(box)
                if why:
                    bad.append(f"{where}: {why}")
                    break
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
    g.add_argument("--screen", action="store_true")
    args = ap.parse_args()
    if args.screen:
        for sc in screens():
            print(f"{sc.name}: {sc.W} x {sc.H}, page scale {sc.s:.4f}, page centre "
                  f"({sc.cx:.1f}, {sc.cy:.1f}), safe {sc.top:.1f} to {sc.bottom:.1f}, "
                  f"header to {sc.header:.1f}, arrows {[tuple(round(v) for v in a) for a in sc.arrows]}")
        return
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
