"""What the asset build makes: every picture (an SVG template of assets/art with its values and
size) and every image sheet (frames made the same way, then packed). The sizes the game's layouts
depend on are fixed here; the manifest (assets/manifest.json) states them independently and the
asset test compares the two.

A picture is drawn in a design box of W x H and rendered at outW x outH; a view (x, y, w, h) shows
only part of the design, which is how the pieces of a stretchable frame are cut from one drawing.
"""

import math

BOOKS = ["rune", "crystals", "nature", "mech", "islam", "cake", "military", "purse", "tech",
         "fantasy"]
# Book colours (top, bottom of the board background) and the motif of its decorative cells.
BOOK_LOOK = {
    "rune": ("#2f6f8f", "#123047", "🧭"),
    "crystals": ("#7a4fc4", "#2a1656", "💎"),
    "nature": ("#4fa35a", "#17452a", "🌿"),
    "mech": ("#8a7a66", "#35291f", "⚙"),
    "islam": ("#2e9c8c", "#0f3f3a", "🕌"),
    "cake": ("#e98aa8", "#7a2b4a", "🎂"),
    "military": ("#7d8f4a", "#2f3718", "🎖"),
    "purse": ("#c0608f", "#4d1a38", "👜"),
    "tech": ("#3f7fd1", "#14284f", "💻"),
    "fantasy": ("#a35a2e", "#3d1b0c", "🗡"),
}
# Pages whose board background is a JPEG (the others are PNG), for the books the levels reach.
JPEG_PAGES = {"rune": {2, 6, 7, 9}, "crystals": {2, 3, 6}, "nature": {2, 5, 7}, "mech": set()}

# Tile sheet order of frames and the card colour names in the card sheet's order.
TILE_FRAMES = ["WHITE", "RED", "PURPLE", "BLUE", "TURQ", "GREEN", "YELLOW", "ORANGE", "BLUE2",
               "LIME", "MAGNETA"]
CARD_COLOURS = ["Blue2", "Blue", "Green", "Lime", "Magenta", "Orange", "Purple", "Red", "Turq",
                "Yellow"]
CARD_TILE_ORDER = ["Blue", "Blue2", "Green", "Lime", "Magenta", "Orange", "Purple", "Red", "Turq",
                   "Yellow"]
CARD_TO_TILE = {"Blue2": "BLUE2", "Blue": "BLUE", "Green": "GREEN", "Lime": "LIME",
                "Magenta": "MAGNETA", "Orange": "ORANGE", "Purple": "PURPLE", "Red": "RED",
                "Turq": "TURQ", "Yellow": "YELLOW"}


def pic(out, svg, size, design=None, view=None, **values):
    w, h = size
    W, H = design or size
    vx, vy, vw, vh = view or (0, 0, W, H)
    return {"out": out, "svg": svg, "outW": w, "outH": h,
            "values": dict(values, W=W, H=H, viewBox=f"{vx} {vy} {vw} {vh}")}


def panel_values(W, H, m, r, c1, c2, edge, ew=2, hi="#ffffff", shadow=0.3, blur=None, drop=None,
                 shadowColor="#0b1d2e"):
    blur = blur if blur is not None else max(1, m / 2.5)
    drop = drop if drop is not None else m / 3
    return dict(m=m, r=r, iw=W - 2 * m, ih=H - 2 * m, m2=m + ew + 1, iw2=W - 2 * (m + ew + 1),
                ih2=H - 2 * (m + ew + 1), r2=max(0, r - ew - 1), c1=c1, c2=c2, edge=edge, ew=ew,
                hi=hi, hw=max(1, ew / 2), shadow=shadow, blur=blur, drop=drop,
                shadowColor=shadowColor)


def nine(base, pieces, corner, look, stretch=4, top=None, bottom=None, side=None):
    """Pieces of one rounded box. corner = the corner size; top/bottom = row heights and side = the
    column width when they differ from it. pieces maps a file name to one of tl, t, tr, l, c, r,
    bl, b, br (the window onto the drawing)."""
    th, bh, sw = top or corner, bottom or corner, side or corner
    W, H = 2 * sw + stretch, th + stretch + bh
    vals = panel_values(W, H, **look)
    cols = {"l": (0, sw), "m": (sw, stretch), "r": (sw + stretch, sw)}
    rows = {"t": (0, th), "m": (th, stretch), "b": (th + stretch, bh)}
    where = {"tl": ("l", "t"), "t": ("m", "t"), "tr": ("r", "t"), "l": ("l", "m"),
             "c": ("m", "m"), "r": ("r", "m"), "bl": ("l", "b"), "b": ("m", "b"), "br": ("r", "b")}
    out = []
    for name, part in pieces.items():
        (x, w), (y, h) = cols[where[part][0]], rows[where[part][1]]
        out.append(pic(base + name + ".png", "panel", (w, h), (W, H), (x, y, w, h), **vals))
    return out


def strip(files, height, end, look, stretch=4, right_end=None):
    """Three-part strip: files = (left, centre[, right]) with the left end `end` wide."""
    re_ = right_end or end
    W = end + stretch + re_
    vals = panel_values(W, height, **look)
    out = [pic(files[0], "panel", (end, height), (W, height), (0, 0, end, height), **vals),
           pic(files[1], "panel", (stretch, height), (W, height), (end, 0, stretch, height),
               **vals)]
    if len(files) > 2:
        out.append(pic(files[2], "panel", (re_, height), (W, height),
                       (end + stretch, 0, re_, height), **vals))
    return out


def title(out, size, text, fill="#ffffff", outline="#7a2b00", font="Noto Kufi Arabic"):
    w, h = size
    fs = int(h * 0.55)
    return pic(out, "title", size, text=text, font=font, fs=fs, cx=w / 2, by=h * 0.68,
               fill=fill, outline=outline, ow=max(4, fs // 7))


def pictures(pal):
    ui = pal["ui"]
    paper = dict(m=6, r=34, c1="#fffdf6", c2=ui["paper"], edge=ui["paperDark"], ew=3,
                 shadow=0.35)
    dark = dict(m=3, r=14, c1="#24486a", c2=ui["frameDark"], edge=ui["frameDarkEdge"], ew=2,
                hi="#6fa6c9", shadow=0.4, blur=2, drop=1)
    card = dict(m=2, r=14, c1="#ffffff", c2=ui["cardBg"], edge="#c7d3de", ew=2, shadow=0.25,
                blur=1.2, drop=1)
    P = []
    P.append(pic("res2/bg.png", "bg_tile", (512, 512)))
    # The common dialog frame and the paper background.
    P += nine("res2/popup/popup_simple_", {"corner_top": "tl", "top": "t", "side": "l",
                                           "center": "c", "corner_bottom": "bl", "bottom": "b"},
              64, dict(paper, m=8, r=40))
    pv = panel_values(831, 104, m=3, r=30, c1="#fffdf6", c2=ui["paper"], edge=ui["paperDark"],
                      ew=3, shadow=0.3)
    P.append(pic("res2/popup/popupSimple_top.png", "panel", (827, 48), (831, 104),
                 (2, 0, 827, 48), **pv))
    P.append(pic("res2/popup/popupSimple_center.png", "panel", (825, 4), (831, 104),
                 (3, 48, 825, 4), **pv))
    P.append(pic("res2/popup/popupSimple_bottom.png", "panel", (831, 52), (831, 104),
                 (0, 52, 831, 52), **pv))
    P.append(pic("res2/popup/bttnClose.png", "close", (96, 96), k=1, fill=ui["red"],
                 ring="#ffffff", cross="#ffffff"))
    P.append(pic("res/ui2/popup/common/popup_close.png", "close", (88, 88), k=88 / 96,
                 fill="none", ring="#ffffff", cross="#ffffff"))
    # The waiting spinner of the progress restore, turned by the game.
    P.append(pic("res/ui2/geometry752.png", "geometry", (250, 250), c=ui["textBlue"]))
    P.append(pic("res/uii/dialog_close.png", "close", (96, 96), k=1, fill=ui["darkBlue"],
                 ring="#ffffff", cross="#ffffff"))
    for i, h in enumerate([284, 360, 439, 556, 625, 725, 760], 1):
        P.append(pic(f"res/uii/dialog_bg_{i}.png", "panel", (605, h),
                     **panel_values(605, h, **paper)))
    P.append(pic("res/uii/dialog_line.png", "panel", (540, 2), (540, 2), m=0, r=0, iw=540, ih=2,
                 m2=0, iw2=0, ih2=0, r2=0, c1=ui["paperDark"], c2=ui["paperDark"], edge="none",
                 ew=0, hi="none", hw=0, shadow=0, blur=0, drop=0, shadowColor="#000"))
    P.append(pic("res2/gameplay/header/burger.png", "burger", (100, 100)))
    blue = dict(m=1, r=9, c1="#5fb4ea", c2="#2a6fb0", edge="#1c4f80", ew=1.5, shadow=0.25,
                blur=1, drop=0.5)
    P += strip(["res2/gameplay/header/hintCountBadge_side.png",
                "res2/gameplay/header/hintCountBadge_center.png"], 40, 10, blue)
    green = dict(m=1, r=8, c1="#8eed3c", c2=ui["green"], edge=ui["greenDark"], ew=2, shadow=0.3,
                 blur=1, drop=1)
    P += strip(["res2/gameplay/header/tagGreenL.png", "res2/gameplay/header/tagGreenC.png",
                "res2/gameplay/header/tagGreenR.png"], 69, 8, green, right_end=7)
    # One corner and one edge are turned into all four places: the look must be the same on
    # every side (a flat fill, a shadow with no offset).
    for base in ["res2/gameplay/", "res2/gameplay/twoImages/"]:
        P += nine(base, {"img_corner": "tr", "img_side": "t", "img_center": "c"}, 24,
                  dict(card, m=2, r=16, c1=ui["cardBg"], drop=0))
    P.append(pic("res/ui/hint_number_tag.png", "badge", (64, 64)))
    # The tab switch's track is light: the unselected tab's label is drawn on it in dark blue.
    track = dict(m=1, r=30, c1="#f4f7f9", c2="#d9e2e9", edge="#b3c3cf", ew=2, shadow=0.2,
                 blur=1, drop=0.5)
    P += strip(["res2/popup/daily_tab_bg_side.png", "res2/popup/daily_tab_bg_center.png"], 72,
               10, dict(track, r=9))
    plate = dict(m=1, r=18, c1="#ffe27a", c2=ui["orange"], edge="#b85d10", ew=2, shadow=0.3,
                 blur=1, drop=1)
    P += strip(["res2/popup/daily_tab_side.png", "res2/popup/daily_tab_center.png"], 60, 20,
               plate)
    P.append(pic("res2/popup/tab_mask.png", "mask", (256, 64), b=4, iw=248, ih=56, r=24))
    for prefix in ["fill_board_", "cross_panel_"]:
        look = dark if prefix == "fill_board_" else dict(dark, c1="#3b4f8f", c2="#1e2c6b")
        P += nine("res/ui2/DarkFrame/" + prefix, {"corner": "tl", "side": "t", "center": "c"},
                  32, look, stretch=32)
    # The message bubble's frame is light under its dark blue text, edged in the dark frames' blue.
    P += nine("res/ui2/DarkFrame/hint_", {"corner_top": "tl", "corner_bottom": "bl",
                                          "side": "l", "side_right": "r", "top": "t",
                                          "bottom": "b", "center": "c"},
              32, dict(dark, c1="#f7fafc", c2="#d6e4ee", edge="#2b5a80"), stretch=32)
    P.append(pic("res2/clock/face.png", "clock_face", (80, 80)))
    P.append(pic("res2/clock/hand.png", "clock_hand", (40, 8), fill=ui["red"]))
    P.append(pic("res2/clock/hand_shadow.png", "clock_hand", (40, 8), fill="#000000"))

    # Board.
    for book in BOOKS:
        c1, c2, motif = BOOK_LOOK[book]
        P.append(pic(f"res2/gameplay/specTile/{book}.png", "hex_pattern", (151, 140), c1=c1,
                     c2="#ffffff", motif=motif))
    for book in ["rune", "crystals", "nature", "mech"]:
        c1, c2, motif = BOOK_LOOK[book]
        for page in range(1, 11):
            ext = "jpg" if page in JPEG_PAGES[book] else "png"
            P.append(pic(f"res2/bgs/{book}{page}.{ext}", "board_bg", (720, 960), c1=c1, c2=c2,
                         motif=motif,
                         bx1=90 + 55 * page, by1=180 + 23 * page, bx2=640 - 40 * page,
                         by2=720 - 31 * page))
    P.append(pic("res/daily/timer_field.png", "timer_field", (100, 46)))
    P.append(pic("res/daily/star_small.png", "star", (40, 40), c=20, k=1.8, blur=1))
    P.append(pic("res/daily/star_big.png", "star", (120, 120), c=60, k=5.4, blur=3))
    P.append(pic("res/daily/star_big_rays.png", "rays", (256, 256), color="#fff1a8", core=0.7,
                 cx=128, cy=128, sx=1.28, sy=1.28, rot=0))
    P.append(pic("res2/gameplay/header/coin.png", "coin", (108, 107), **coin_values(108, 107, 1)))
    P.append(pic("res2/gameplay/header/plus.png", "plus", (48, 48), c=24, r=21, sw=3, a=13, b=35,
                 pw=6))
    P.append(pic("res2/gameplay/plus.png", "plus", (40, 40), c=20, r=17, sw=2.5, a=11, b=29,
                 pw=5))
    P.append(pic("res2/gameplay/training/arrow.png", "arrow", (100, 120)))
    P.append(pic("res/ui2/popup/level_completed/levelcomplete_glow.png", "rays", (512, 512),
                 color="#fff6c0", core=0.8, cx=256, cy=256, sx=2.56, sy=2.56, rot=15))
    P.append(pic("res2/popup/popup_levelFinished_goldDeco.png", "gold_deco", (600, 130)))
    P.append(pic("res2/popup/stamp.png", "stamp", (200, 200)))
    for colour, (c1, c2, c3) in {"red": ("#ff6b6b", "#c42a3a", "#8a1a26"),
                                 "gold": ("#ffe27a", "#e0a21a", "#9c6a08")}.items():
        P.append(pic(f"res2/popup/popupRibbon_{colour}.png", "ribbon", (700, 150), c1=c1, c2=c2,
                     c3=c3, W10=690, Wm110=590, Wm40=660, Wm70=630, Wm80=620))
    P.append(title("res2/popup/popupText_levelCompleted.png", (560, 110), "المرحلة مكتملة"))
    P.append(title("res2/popup/popupText_getHints.png", (560, 110), "احصل على تلميحات",
                   outline="#6b4300"))
    P.append(title("res2/popup/popupText_congrats.png", (400, 110), "مبروك", outline="#6b4300"))
    P.append(title("res2/popup/popupText_freeCoins.png", (460, 110), "ذهب مجاني",
                   outline="#6b4300"))
    # The double button's icons: a video's clapperboard and a share's game controller.
    P.append(pic("res2/popup/clapperboard.png", "sk_icon", (90, 90), shapes=(
        '<rect x="12" y="40" width="76" height="48" rx="6" fill="#ffffff" stroke="#23344a"'
        ' stroke-width="4"/><path d="M12 24 L84 12 L88 32 L16 44 Z" fill="#23344a"/>'
        '<path d="M26 22 L38 40 M46 18 L58 36 M66 15 L78 33" stroke="#ffffff" stroke-width="6"/>'
        '<path d="M42 52 L62 64 L42 76 Z" fill="#ff5a5f"/>')))
    P.append(pic("res2/popup/icon_controller.png", "sk_icon", (90, 90), shapes=(
        '<path d="M28 30 H72 Q92 30 94 60 Q96 82 80 80 Q72 78 66 66 H34 Q28 78 20 80'
        ' Q4 82 6 60 Q8 30 28 30 Z" fill="#ffffff" stroke="#23344a" stroke-width="4"/>'
        '<path d="M20 50 H38 M29 41 V59" stroke="#23344a" stroke-width="7"/>'
        '<circle cx="66" cy="46" r="6" fill="#ff5a5f"/>'
        '<circle cx="78" cy="56" r="6" fill="#43b320"/>')))
    P.append(pic("mask_gradient.png", "hgradient", (256, 64)))
    # Particle textures.
    P.append(pic("fireworks.png", "softdot", (64, 64), cx=32, cy=32, core=0.35))
    P.append(pic("greatEmit.png", "sparkle", (64, 64)))
    P.append(pic("colorTrail.png", "softdot", (32, 32), cx=16, cy=16, core=0.55))

    # Cards.
    P.append(pic("res2/gameplay/flip3.png", "flip", (90, 96), (84, 90)))
    P.append(pic("res2/gameplay/twoImages/sep.png", "sep", (18, 240), m1=108, mid=120, m2=132))
    P.append(pic("x2/operator_common.png", "link", (104, 92)))
    P.append(pic("x2/operator_plus.png", "plus", (80, 80), c=40, r=36, sw=4, a=22, b=58, pw=10))
    P.append(pic("mask_rect_248.png", "mask", (248, 248), b=4, iw=240, ih=240, r=0))
    P.append(pic("glowMask2.png", "mask", (16, 16), b=1, iw=14, ih=14, r=0))

    import catalog_map  # the map, shelf and menu pictures; it builds on the helpers above
    import catalog_friends  # the friend tiles and the friends dialog
    import catalog_profile  # the profile dialog and the avatar picker
    import catalog_promo  # the maker's promotion: news, games, share dialog
    import catalog_wheel  # the fortune wheel and the menu's mini wheel
    return (P + catalog_map.pictures(pal) + catalog_friends.pictures(pal) +
            catalog_profile.pictures(pal) +
            catalog_promo.pictures(pal) + catalog_wheel.pictures(pal))


def coin_values(w, h, sx):
    rad = min(w, h) / 2 - max(2, w / 18)
    return dict(cx=w / 2, cy=h / 2 - max(1, h / 50), sx=max(0.08, sx), rad=rad, rad2=rad * 0.9,
                rad3=rad * 0.72, ring=max(1, w / 30), star=rad / 16, blur=max(0.8, w / 40),
                drop=max(0.8, w / 45))


def sheet(out, size, frames, padding=1, atlas=False):
    return {"out": out, "width": size[0], "height": size[1], "padding": padding, "atlas": atlas,
            "frames": frames}


def frame(name, picture, at=None, trim=None):
    f = {"name": name, "pic": picture}
    if at:
        f["x"], f["y"] = at
    if trim:
        f["trim"] = list(trim)
    return f


def sheets(pal):
    S = []
    # The letter tiles: eleven hexagons trimmed 151x140 at y 3 of 151x146, and the shadow.
    at = [(1, 1), (1, 143), (1, 285), (154, 1), (154, 143), (154, 285), (307, 1), (307, 143),
          (307, 285), (460, 1), (460, 143)]
    frames = []
    for colour, pos in zip(TILE_FRAMES, at):
        t = pal["tile"][colour]
        frames.append(frame(colour, pic(None, "hexagon", (151, 146), dy=3, **t), pos,
                            (0, 3, 151, 140)))
    frames.append(frame("shadow", pic(None, "hex_shadow", (151, 146)), (460, 285),
                        (0, 8, 151, 138)))
    S.append(sheet("res2/gameplay/tiles_sheet", (612, 426), frames))

    # The card sheet: 54 named frames in their fixed order.
    ui, card = pal["ui"], pal["card"]
    F = {}
    for c in CARD_COLOURS:
        vals = panel_values(46, 104, m=1, r=20, c1=pal["tile"][CARD_TO_TILE[c]]["hi"],
                            c2=card[c], edge=pal["tile"][CARD_TO_TILE[c]]["edge"], ew=2,
                            shadow=0.2, blur=1, drop=0.5)
        F[f"aSol{c}Center"] = pic(None, "panel", (2, 104), (46, 104), (22, 0, 2, 104), **vals)
        F[f"aSol{c}Side"] = pic(None, "panel", (22, 104), (46, 104), (0, 0, 22, 104), **vals)
    F["aTWhite"] = pic(None, "rtile", (72, 76), **tile_values(72, 76, "#ffffff", "#b9c8da",
                                                              "#ffffff"))
    for c in CARD_TILE_ORDER:
        t = pal["tile"][CARD_TO_TILE[c]]
        F[f"aT{c}"] = pic(None, "rtile", (80, 84), **tile_values(80, 84, card[c], t["edge"],
                                                                 t["hi"]))
    track = {False: dict(c1="#1f4e63", c2="#2f6f86", edge="#173a4a"),
             True: dict(c1="#8a5a08", c2="#c98a10", edge="#6b4300")}
    for gold, look in track.items():
        sfx = "_gold" if gold else ""
        v = panel_values(59, 64, m=1, r=28, ew=2, shadow=0.2, blur=1, drop=0.5, **look)
        F["bar_bg_center" + sfx] = pic(None, "panel", (1, 64), (59, 64), (29, 0, 1, 64), **v)
        F["bar_bg_side" + sfx] = pic(None, "panel", (29, 64), (59, 64), (0, 0, 29, 64), **v)
    fill = dict(c1="#b6f56a", c2=ui["green"], edge=ui["greenDark"], ew=2, shadow=0, blur=0,
                drop=0)
    F["bar_center"] = pic(None, "panel", (1, 64), (63, 64), (31, 0, 1, 64),
                          **panel_values(63, 64, m=2, r=28, **fill))
    F["bar_side"] = pic(None, "panel", (31, 62), (63, 62), (0, 0, 31, 62),
                        **panel_values(63, 62, m=1, r=28, **fill))
    F["glow"] = pic(None, "vstripe", (4, 252), gh=240)
    for gold in (False, True):
        sfx = "_gold" if gold else ""
        look = (dict(c1="#fff8d8", c2="#fff1b8", edge=ui["goldDark"], hi=ui["goldLight"])
                if gold else dict(c1="#ffffff", c2=ui["cardBg"], edge="#b9c8da", hi="#ffffff"))
        v = panel_values(296, 57, m=2, r=16, ew=3, shadow=0.25, blur=1.2, drop=1, **look)
        views = {"qBottom": (20, 33, 256, 24), "qCenter": (20, 31, 256, 2),
                 "qCornerBottom": (276, 33, 20, 24), "qCornerTop": (276, 0, 20, 31),
                 "qSide": (276, 31, 20, 2), "qTop": (20, 0, 256, 31)}
        for name, view in views.items():
            F[name + sfx] = pic(None, "panel", view[2:], (296, 57), view, **v)
    F["qDotCurrent"] = pic(None, "disc", (20, 20), cx=10, cy=10, rad=8, fill="#ffffff",
                           stroke="none", sw=0)
    F["qDotEmpty"] = pic(None, "disc", (20, 20), cx=10, cy=10, rad=7, fill="none",
                         stroke="#a8c5d5", sw=3)
    F["qDotEmpty_gold"] = pic(None, "disc", (20, 20), cx=10, cy=10, rad=7, fill="none",
                              stroke=ui["goldDark"], sw=3)
    F["qDotSolved"] = pic(None, "disc", (20, 20), cx=10, cy=10, rad=8, fill=ui["textBlue"],
                          stroke="none", sw=0)
    order = ([n for c in CARD_COLOURS for n in (f"aSol{c}Center", f"aSol{c}Side")] +
             ["aTWhite"] + [f"aT{c}" for c in CARD_TILE_ORDER] +
             ["bar_bg_center", "bar_bg_center_gold", "bar_bg_side", "bar_bg_side_gold",
              "bar_center", "bar_side", "glow", "qBottom", "qBottom_gold", "qCenter",
              "qCenter_gold", "qCornerBottom", "qCornerBottom_gold", "qCornerTop",
              "qCornerTop_gold", "qSide", "qSide_gold", "qTop", "qTop_gold", "qDotCurrent",
              "qDotEmpty", "qDotEmpty_gold", "qDotSolved"])
    frames = [frame(n, F[n], trim=(0, 0, 4, 240) if n == "glow" else None) for n in order]
    S.append(sheet("res2/gameplay/qa_sheet", (393, 409), frames))

    # Cover digits: fixed places; some trimmed one pixel from the left of a wider frame.
    digits = [(30, 1, 26, 28, 1), (80, 83, 15, 17, 1), (1, 42, 25, 25, 0), (1, 83, 25, 25, 0),
              (1, 1, 27, 29, 1), (58, 1, 26, 26, 0), (28, 83, 24, 26, 1), (54, 83, 24, 26, 1),
              (55, 42, 24, 26, 1), (28, 42, 25, 27, 1)]
    frames = []
    for d, (x, y, w, sw, ox) in enumerate(digits):
        p = pic(None, "digit", (sw, 39), d=d, cx=sw / 2)
        frames.append(frame(f"digit_{d}", p, (x, y), (ox, 0, w, 39) if sw != w else None))
    S.append(sheet("res2/books/numbers_sheet", (96, 123), frames))

    # Spinner, tutorial hand, map glow and the turning coin.
    frames = [frame(f"loading_{i + 1}", pic(None, "spinner", (64, 64), rot=90 * i),
                    (1 + 66 * i, 1)) for i in range(4)]
    S.append(sheet("loading", (264, 66), frames))
    # Frame 1 is the hand at rest, 2 pressing, 3 pressed down onto its fingertip.
    hand = [((174, 2), (0, 0, 172, 232), 0, 0, 1.0), ((2, 2), (1, 1, 170, 235), 1, 1, 0.985),
            ((348, 2), (1, 7, 169, 229), 1, 7, 0.95)]
    frames = [frame(f"hand_{i + 1}", pic(None, "hand", (172, 236), dx=dx, dy=dy, sc=sc), pos, trim)
              for i, (pos, trim, dx, dy, sc) in enumerate(hand)]
    S.append(sheet("res/ui2/hand_tap", (519, 239), frames))
    frames = [frame(f"glow_{i + 1}", pic(None, "rays", (223, 163), color="#fff6c0",
                                         core=0.5 + 0.1 * i, cx=111.5, cy=81.5, sx=1.1,
                                         sy=0.8, rot=6 * i), (1, 1 + 165 * i))
              for i in range(5)]
    S.append(sheet("res/ui2/map/glow", (225, 825), frames))
    # The turning coin: two rows, filled column by column, top frame first.
    frames = [frame(f"coin_{i + 1}", pic(None, "coin", (50, 51),
                                         **coin_values(50, 51, abs(math.cos(i * math.pi / 8)))),
                    (1 + 52 * (i // 2), 1 + 53 * (i % 2))) for i in range(8)]
    S.append(sheet("res/ui2/coins_flip", (208, 106), frames))

    import catalog_map
    return S + catalog_map.sheets(pal)


def tile_values(w, h, fill, edge, hi):
    r = round(w * 0.18)
    return dict(fill=fill, edge=edge, hi=hi, r=r, r3=r - 3, w4=w - 4, h6=h - 6, h8=h - 8,
                w10=w - 10, h14=h - 16)
