"""The pictures of the friend tiles and the friends dialog (res2/friends/): the tile frames and
masks by rank, the remove icon, the request panel's nine pieces, the shadow strip over the
bottom group and the fold arrow. Included by catalog.py."""

from catalog import nine, pic

# The picture of a tile is 210 x 210, 6 units above the frame's centre.
PICTURE = 210
PICTURE_UP = 6
# The plain frame and the podium frames (ranks 1 to 3, round windows).
FRAME = 238
TOP_FRAME = 250
PODIUM = {1: ("#fff3b0", "#f2b822", "#a8720a"), 2: ("#ffffff", "#c3ccd6", "#6f7f90"),
          3: ("#ffd9b3", "#d9843f", "#8a4a14")}


def rounded(x, y, w, h, r):
    return (f"M{x + r} {y} H{x + w - r} A{r} {r} 0 0 1 {x + w} {y + r} V{y + h - r} "
            f"A{r} {r} 0 0 1 {x + w - r} {y + h} H{x + r} A{r} {r} 0 0 1 {x} {y + h - r} "
            f"V{y + r} A{r} {r} 0 0 1 {x + r} {y} Z")


def circle(cx, cy, r):
    return f"M{cx - r} {cy} A{r} {r} 0 1 0 {cx + r} {cy} A{r} {r} 0 1 0 {cx - r} {cy} Z"


def star(cx, cy, r, fill, edge):
    import math
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * math.cos(a):.2f},{cy + rr * math.sin(a):.2f}")
    return (f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="{edge}" '
            'stroke-width="2" stroke-linejoin="round"/>')


def plain_frame():
    s, c = FRAME, FRAME / 2
    win = PICTURE - 8
    wx, wy = c - win / 2, c - PICTURE_UP - win / 2
    return pic("res2/friends/friend_avatar_frame.png", "friend_frame", (s, s),
               d=rounded(2, 2, s - 4, s - 4, 46) + " " + rounded(wx, wy, win, win, 36),
               inner=rounded(wx - 1, wy - 1, win + 2, win + 2, 37), c1="#ffffff", c2="#b9c8da",
               edge="#587aa3", hi="#ffffff", extra="")


def top_frame(rank):
    s, c = TOP_FRAME, TOP_FRAME / 2
    c1, c2, edge = PODIUM[rank]
    r = PICTURE / 2 - 4
    return pic(f"res2/friends/friend_frame_top{rank}.png", "friend_frame", (s, s),
               d=circle(c, c, c - 3) + " " + circle(c, c - PICTURE_UP, r),
               inner=circle(c, c - PICTURE_UP, r + 1), c1=c1, c2=c2, edge=edge, hi="#ffffff",
               extra=star(c, 12, 11, c2, edge))


def pictures(pal):
    ui = pal["ui"]
    P = [plain_frame()] + [top_frame(r) for r in (1, 2, 3)]
    # White shows the picture: a rounded square for the plain tile, a disc for the podium.
    P.append(pic("res2/friends/friend_avatar_mask.png", "mask", (PICTURE, PICTURE), b=0,
                 iw=PICTURE, ih=PICTURE, r=38))
    P.append(pic("res2/friends/friend_avatar_top_mask.png", "mask", (PICTURE, PICTURE), b=0,
                 iw=PICTURE, ih=PICTURE, r=PICTURE / 2))
    P.append(pic("res2/friends/remove.png", "close", (80, 80), k=80 / 96, fill=ui["red"],
                 ring="#ffffff", cross="#ffffff"))
    # The fold arrow points down (the panel folds away); folded, the game flips it.
    P.append(pic("res2/friends/arrow_hide.png", "sk_icon", (96, 56), shapes=(
        '<path d="M14 22 L50 46 L86 22" fill="none" stroke="#49749a" stroke-width="13"/>')))
    P.append(pic("res2/friends/shadowEdge_side.png", "shadow_edge", (60, 36), op=0.28, fade=1))
    P.append(pic("res2/friends/shadowEdge_center.png", "shadow_edge", (8, 36), op=0.28, fade=0))
    look = dict(m=4, r=30, c1="#f4f8fb", c2="#dce8f1", edge="#a9bfd2", ew=2, shadow=0.18,
                blur=2, drop=1)
    P += nine("res2/friends/panelOnWhite_", {"corner_top": "tl", "top": "t",
                                             "center_side": "l", "center": "c",
                                             "corner_bottom": "bl", "bottom": "b"}, 44, look)
    return P
