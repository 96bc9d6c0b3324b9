"""The pictures of the map pages, the book shelf, the completion popups, the main menu and the side
panel, and the fill-mark sheet of the map path. Kept apart from catalog.py, which includes them."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "maplayout"))
import page_layouts  # noqa: E402

from catalog import BOOKS, BOOK_LOOK, frame, panel_values, pic, sheet, strip  # noqa: E402

# A path picture in pixels; drawn at its base scale (about 1.13) it covers about 840 x 1130 page
# units: the spots of every layout with their sockets.
PATH_SIZE = (780, 1060)

# The map items: one emoji per key, drawn into a 220-unit square (the map brings taller pictures
# down to 240 units).
ITEM_SIZE = 220
ITEMS = {
    "rune_map": "🗺", "rune_cup": "🏆", "rune_detectiveHat": "🕵", "rune_hourglass": "⏳",
    "rune_key": "🔑", "rune_letter": "✉", "rune_compass": "🧭", "rune_magnifier": "🔍",
    "rune_monocular": "🔭", "rune_rope": "🪢",
    "crystal_pickaxe": "⛏", "crystal_torch": "🔦", "crystal_dynamite": "🧨",
    "crystal_lantern": "🏮", "crystal_mine": "⛰", "crystal_minersHat": "⛑",
    "crystal_minecart": "🛒", "crystal_bouldeers": "🪨", "crystal_quartz": "🔮",
    "crystal_diamond": "💎",
    "nature_apples": "🍎", "nature_waterfall": "🏞", "nature_bear": "🐻", "nature_bee": "🐝",
    "nature_deer": "🦌", "nature_tiger": "🐅", "nature_dromadaire": "🐪", "nature_flower": "🌸",
    "nature_grass": "🌱", "nature_leaf": "🍃", "nature_tree": "🌳", "nature_rock": "🗿",
    "nature_snail": "🐌",
    "mech_car": "🚗", "mech_gas_mask": "😷", "mech_gears_chain": "⛓", "mech_gears": "⚙",
    "mech_hat": "🎩", "mech_hydraulic_arm": "🦾", "mech_locomotive": "🚂", "mech_plane": "✈",
    "mech_wrench": "🔧", "mech_zeppelin": "🎈",
}
# The books the level list does not reach yet.
ITEMS.update({
    "islam_beads": "📿", "islam_book": "📖", "islam_coffee": "☕", "islam_date_palm": "🌴",
    "islam_lantern": "🪔", "islam_miswak": "🪥", "islam_moon": "🌙", "islam_old_scroll": "📜",
    "islam_praying_rug": "🕌", "islam_tap": "🚰",
    "cake_balloons": "🎈", "cake_birthdayHat": "🥳", "cake_sparkler": "🎇", "cake_cake": "🎂",
    "cake_candles": "🕯", "cake_candy": "🍬", "cake_cookies": "🍪", "cake_cupcake": "🧁",
    "cake_gift": "🎁", "cake_lollipop": "🍭", "cake_ribbon": "🎀",
    "military_nuke": "☢", "military_bullets": "🔫", "military_dogTags": "🏷",
    "military_grenade": "💣", "military_flag": "🚩", "military_helmet": "🪖",
    "military_medal": "🎖", "military_crosshair": "🎯", "military_parachute": "🪂",
    "military_raisingFlag": "🏁",
    "purse_comb": "💈", "purse_glasses": "👓", "purse_hat": "👒", "purse_lipstick": "💄",
    "purse_necklace": "🦪", "purse_perfume": "🧴", "purse_ring": "💍", "purse_rose": "🌹",
    "purse_shoes": "👠", "purse_watch": "⌚",
    "tech_battery": "🔋", "tech_controller": "🎮", "tech_drone": "🛸", "tech_eye": "👁",
    "tech_gpu": "💾", "tech_hand": "🖐", "tech_mouse": "🖱", "tech_shuttle": "🚀",
    "tech_teslaCoil": "⚡", "tech_USB_stick": "💽",
    "sword_axe": "🪓", "sword_bowAndArrow": "🏹", "sword_castle": "🏰", "sword_catapult": "🪃",
    "sword_cavalry": "🏇", "sword_crown": "👑", "sword_flag": "🏳", "sword_flail": "🔨",
    "sword_helmet": "🤺", "sword_shield": "🛡", "sword_sword": "🗡",
})

# Every country of the country table, by the English name that is its flag's file stem.
COUNTRIES = [
    "afghanistan", "albania", "algeria", "argentina", "armenia", "australia", "austria", "bahrain",
    "bangladesh", "belgium", "bolivia", "bosnia", "brazil", "bulgaria", "canada", "chile", "china",
    "colombia", "costarica", "croatia", "cuba", "czechia", "denmark", "djibouti", "ecuador",
    "egypt", "eritrea", "estonia", "ethiopia", "finland", "france", "georgia", "germany", "ghana",
    "greece", "hongkong", "hungary", "india", "indonesia", "iran", "iraq", "ireland", "italy",
    "jamaica", "japan", "jordan", "kuwait", "latvia", "lebanon", "libya", "malaysia", "mexico",
    "morocco", "netherlands", "new zealand", "nigeria", "norway", "oman", "pakistan", "palestine",
    "paraguay", "poland", "portugal", "qatar", "romania", "russia", "rwanda", "saudia", "senegal",
    "serbia", "singapore", "slovakia", "slovenia", "somalia", "south africa", "south korea",
    "spain", "sudan", "sweden", "switzerland", "syria", "thailand", "tunisia", "turkey", "uae",
    "uk", "ukraine", "uruguay", "usa", "yemen", "zambia", "zimbabwe",
]
# Flags drawn in their own colours: three bands and an emblem; the other countries get bands in
# colours of their own name.
FLAGS = {
    "palestine": ("#000000", "#ffffff", "#149954", "#e4312b", "M0 0 L30 32 L0 64 Z"),
    "egypt": ("#ce1126", "#ffffff", "#000000", "#c09300", "M27 27 h10 v10 h-10 Z"),
    "saudia": ("#006c35", "#006c35", "#006c35", "#ffffff", "M14 36 h36 v4 h-36 Z"),
    "jordan": ("#000000", "#ffffff", "#007a3d", "#ce1126", "M0 0 L30 32 L0 64 Z"),
    "iraq": ("#ce1126", "#ffffff", "#000000", "#007a3d", "M24 29 h16 v6 h-16 Z"),
    "syria": ("#ce1126", "#ffffff", "#000000", "#007a3d", "M20 28 h8 v8 h-8 Z M36 28 h8 v8 h-8 Z"),
    "lebanon": ("#ed1c24", "#ffffff", "#ed1c24", "#00a651", "M32 22 L42 40 H22 Z"),
    "morocco": ("#c1272d", "#c1272d", "#c1272d", "#006233", "M32 20 L36 42 L20 28 H44 L28 42 Z"),
    "algeria": ("#006633", "#ffffff", "#ffffff", "#d21034", "M36 24 a9 9 0 1 0 0 16 a7 7 0 1 1 0 -16 Z"),
    "tunisia": ("#e70013", "#e70013", "#e70013", "#ffffff", "M32 20 a12 12 0 1 0 0.1 0 Z"),
    "libya": ("#e70013", "#000000", "#239e46", "#ffffff", "M34 26 a6 6 0 1 0 0 12 a5 5 0 1 1 0 -12 Z"),
    "sudan": ("#d21034", "#ffffff", "#000000", "#007229", "M0 0 L26 32 L0 64 Z"),
    "kuwait": ("#007a3d", "#ffffff", "#ce1126", "#000000", "M0 0 L18 22 V42 L0 64 Z"),
    "qatar": ("#8a1538", "#8a1538", "#8a1538", "#ffffff", "M0 0 H22 L28 8 L22 16 L28 24 L22 32 L28 40 L22 48 L28 56 L22 64 H0 Z"),
    "bahrain": ("#ce1126", "#ce1126", "#ce1126", "#ffffff", "M0 0 H22 L30 8 L22 16 L30 24 L22 32 L30 40 L22 48 L30 56 L22 64 H0 Z"),
    "uae": ("#00732f", "#ffffff", "#000000", "#ff0000", "M0 0 H18 V64 H0 Z"),
    "oman": ("#db161b", "#ffffff", "#008000", "#db161b", "M0 0 H20 V64 H0 Z"),
    "yemen": ("#ce1126", "#ffffff", "#000000", "#ce1126", "M0 0 Z"),
    "somalia": ("#4189dd", "#4189dd", "#4189dd", "#ffffff", "M32 20 L35 30 H45 L37 36 L40 46 L32 40 L24 46 L27 36 L19 30 H29 Z"),
}


def name_flag(name):
    """Bands in colours taken from the name, so each country keeps its own look."""
    import hashlib
    h = hashlib.sha1(name.encode()).digest()
    col = ["#%02x%02x%02x" % (h[i], h[i + 1], h[i + 2]) for i in (0, 3, 6, 9)]
    emblems = ["M32 22 a10 10 0 1 0 0.1 0 Z", "M22 26 h20 v12 h-20 Z", "M32 20 L44 42 H20 Z",
               "M0 0 L26 32 L0 64 Z"]
    return (col[0], col[1], col[2], col[3], emblems[h[12] % 4])


def fill_blob(seed):
    """A round splash outline, different for each seed."""
    pts = []
    n = 14
    for i in range(n):
        a = 2 * math.pi * i / n
        r = 50 + 7 * math.sin(3 * a + seed) + 4 * math.cos(5 * a + 2 * seed)
        pts.append((r * math.cos(a), r * math.sin(a)))
    d = f"M{pts[0][0]:.1f} {pts[0][1]:.1f} "
    for i in range(n):
        p, q = pts[i], pts[(i + 1) % n]
        mx, my = (p[0] + q[0]) / 2, (p[1] + q[1]) / 2
        d += f"Q{p[0]:.1f} {p[1]:.1f} {mx:.1f} {my:.1f} "
    return d + "Z"


def path_fill_sheet():
    # Frame places of the packed picture; 5 and 6 trimmed from 160 x 119 marks.
    rects = [(275, 135, 132, 127), (275, 264, 132, 127), (1, 135, 135, 131), (138, 135, 135, 131),
             (1, 268, 132, 119), (135, 268, 132, 119), (1, 1, 144, 132), (147, 1, 144, 132)]
    frames = []
    for i, (x, y, w, h) in enumerate(rects):
        n = i + 1
        full = (160, 119) if n in (5, 6) else (w, h)
        off = 28 if n == 6 else 0
        cx = off + w / 2
        sx, sy = (w - 8) / 100, (h - 8) / 100
        v = dict(cx=cx, cy=full[1] / 2, rot=37 * n, sx=sx, sy=sy, blob=fill_blob(n),
                 c1="#ffe9a8", c2="#f2b64a" if n % 2 else "#eaa23c", edge="#b9772a",
                 d1x=40 - 6 * n, d1y=-44 + 9 * n, d2x=-46 + 5 * n, d2y=30 - 4 * n)
        p = pic(None, "fill_mark", full, **v)
        trim = (off, 0, w, h) if n in (5, 6) else None
        frames.append(frame(f"fill_{n}", p, (x, y), trim))
    return sheet("res2/map/pathFill", (408, 392), frames)


def path_picture(n):
    """path_n: the trail through the spots of layout n, in pixels of the picture."""
    s = page_layouts.PATH_SCALE[n - 1] / 1024
    W, H = PATH_SIZE
    spots = [(x / s + W / 2, y / s + H / 2) for x, y in page_layouts.BASE_SPOTS[n - 1]]
    segs = page_layouts.bezier_segments(spots)
    d = f"M{segs[0][0][0]:.1f} {segs[0][0][1]:.1f} " + " ".join(
        f"C{c1[0]:.1f} {c1[1]:.1f} {c2[0]:.1f} {c2[1]:.1f} {p2[0]:.1f} {p2[1]:.1f}"
        for _, c1, c2, p2 in segs)
    sockets = "".join(
        f'<circle cx="{x:.1f}" cy="{y:.1f}" r="52" fill="#f7ecd0" stroke="#8b5a2b" '
        f'stroke-width="6"/><circle cx="{x:.1f}" cy="{y:.1f}" r="40" fill="none" '
        f'stroke="#c9a56a" stroke-width="3"/>' for x, y in spots)
    return pic(f"res2/map/path_{n}.png", "path_trail", PATH_SIZE, d=d, sockets=sockets)


def emoji_pictures():
    """(picture, emoji, size, ground) of the pictures drawn from the colour emoji font; ground is
    None for a picture without a ground, else (edge colour, centre colour)."""
    out = [(f"res2/map/items/{k}.png", e, ITEM_SIZE, None) for k, e in ITEMS.items()]
    # The built-in avatars a player record may name ("img"): an emoji face on a coloured ground.
    import catalog_profile
    out += catalog_profile.emoji_pictures()
    # The rate prompt's plea.
    out.append(("res/ui2/pray5.png", "🙏", 100, None))
    return out


TITLES = ["الغموض", "الكريستال", "الطبيعة", "الهندسة", "الفقه", "الحلويات", "الحرب", "الموضة",
          "التقنية", "الأساطير"]
COVER_NUMBER_AT = [(-71, 390), (-74, 394), (-41, 386), (-54, 382), (-71, 394), (-77, 386),
                   (5, 366), (-78, 391), (-50, 358), (-67, 396)]


def pictures(pal):
    ui = pal["ui"]
    P = []
    for n in range(1, 7):
        P.append(path_picture(n))
    P.append(pic("res2/map/scroll2.png", "scroll", (300, 300)))
    P.append(pic("res2/map/rect_mask.png", "mask", (64, 64), b=4, iw=56, ih=56, r=0))
    P.append(pic("res2/map/rect_mask2.png", "mask", (64, 64), b=2, iw=60, ih=60, r=6))

    # Heads: the normal tile (a 101 x 95 picture in a frame) and the big one (216 x 208).
    P.append(pic("res2/map/playerTileAvatarMask.png", "mask", (101, 95), b=4, iw=93, ih=87,
                 r=16))
    P.append(pic("res2/map/playerTileShadow.png", "panel", (120, 115),
                 **panel_values(120, 115, m=6, r=22, c1="#000000", c2="#000000",
                                edge="none", ew=0, hi="none", shadow=0.4, blur=3, drop=2)))
    P.append(pic("res2/map/lvl_bg.png", "panel", (60, 40),
                 **panel_values(60, 40, m=2, r=14, c1="#5fb4ea", c2="#2a6fb0",
                                edge="#1c4f80", ew=2, shadow=0.3, blur=1, drop=1)))
    for name, (c1, c2, edge) in {"playerTileFrame": ("#ffffff", "#b9c8da", "#587aa3"),
                                 "playerTileFrameGold": (ui["goldLight"], ui["gold"],
                                                         ui["goldDark"])}.items():
        P.append(pic(f"res2/map/{name}.png", "ring_frame", (120, 115), **ring(120, 115, 10, 12,
                                                                           c1, c2, edge)))
    for who, (bg, fg) in {"me": ("#43b320", "#e8ffd8"), "other": ("#319fb8", "#dff6fb")}.items():
        P.append(pic(f"res2/map/avatar_{who}.png", "avatar", (101, 95), **avatar(101, 95, bg, fg)))
        P.append(pic(f"res2/popup/profile/avatar_{who}_big.png", "avatar", (216, 208),
                     **avatar(216, 208, bg, fg)))
        P.append(pic(f"res2/popup/profile/avatar_{who}_big_frame.png", "ring_frame", (238, 230),
                     **ring(238, 230, 11, 22, "#ffffff" if who == "other" else ui["goldLight"],
                            "#b9c8da" if who == "other" else ui["gold"],
                            "#587aa3" if who == "other" else ui["goldDark"])))
    # Badges under a head: level, flag, book.
    for name, (c1, c2, edge) in {"level": ("#5fb4ea", "#2a6fb0", "#1c4f80"),
                                 "flag": ("#ffffff", "#d7e2ec", "#587aa3"),
                                 "book": (ui["goldLight"], ui["gold"], ui["goldDark"])}.items():
        P.append(pic(f"res2/friends/friend_info_{name}.png", "panel", (93, 99),
                     **panel_values(93, 99, m=4, r=40, c1=c1, c2=c2, edge=edge, ew=3,
                                    shadow=0.3, blur=2, drop=1)))
    # The invite dialog's flying picture: a friend with a green plus.
    P.append(pic("res2/friends/add_friend.png", "sk_icon", (200, 200), shapes=(
        '<circle cx="40" cy="34" r="17" fill="#ffe0b8" stroke="#23344a" stroke-width="3"/>'
        '<path d="M10 88 Q10 56 40 56 Q70 56 70 88 Z" fill="#8fd6ff" stroke="#23344a"'
        ' stroke-width="3"/>'
        '<circle cx="74" cy="66" r="20" fill="#43b320" stroke="#23344a" stroke-width="3"/>'
        '<path d="M74 55 V77 M63 66 H85" stroke="#ffffff" stroke-width="7"/>')))
    for country in COUNTRIES:
        a, b, c, e, emblem = FLAGS.get(country) or name_flag(country)
        P.append(pic(f"res2/friends/flags/{country}.png", "flag", (64, 64), a=a, b=b, c=c, e=e,
                     emblem=emblem))

    # Shelf: covers and the label behind a player count.
    for i, book in enumerate(BOOKS):
        c1, c2, _ = BOOK_LOOK[book]
        nx, ny = COVER_NUMBER_AT[i]
        P.append(pic(f"res2/books/{book}.png", "cover", (620, 880), c1=c1, c2=c2,
                     edge="#f3d27a", title=TITLES[i], letter=TITLES[i][2],
                     nx=310 + nx, ny=440 + ny))
    label = dict(m=1, r=20, c1="#3b4f8f", c2="#1e2c6b", edge="#0b1d2e", ew=2, shadow=0.3,
                 blur=1, drop=1)
    P += strip(["res2/books/playerNumbers_BG_side.png", "res2/books/playerNumbers_BG_center.png"],
               48, 22, label)

    # Completion popups.
    paper = dict(m=8, r=46, c1="#fffdf6", c2=ui["paper"], edge=ui["paperDark"], ew=4,
                 shadow=0.35)
    P.append(pic("res2/popup/popup_pageFinished.png", "panel", (760, 1000),
                 **panel_values(760, 1000, **paper)))
    P.append(pic("res2/popup/popup_red.png", "panel", (760, 1000),
                 **panel_values(760, 1000, m=8, r=46, c1="#ff8a8a", c2=ui["red"],
                                edge=ui["redDark"], ew=4, shadow=0.35)))
    P.append(pic("res2/popup/bookFinished/decoBottom.png", "gold_deco", (600, 130)))

    # The overtake popup: its stage glow (drawn at 4.2), the big tiles' shadow (drawn at 2),
    # mask and frames around a 202 x 174 picture, the light that sweeps over the winner's
    # picture and the rank arrow.
    P.append(pic("res2/popup/defeat/popup_friendOvertake_bg.png", "rays", (170, 170),
                 color="#ffe7a0", core=0.55, cx=85, cy=85, sx=0.85, sy=0.85, rot=8))
    P.append(pic("res2/popup/defeat/playerTileShadow_big.png", "soft_shadow", (124, 110), m=6,
                 iw=112, ih=98, r=16, op=0.9, blur=3))
    P.append(pic("res2/popup/playerTileFrame_mask_202_174.png", "mask", (202, 174), b=0,
                 iw=202, ih=174, r=26))
    for name, (c1, c2, edge) in {"playerTileFrame_big": ("#ffffff", "#b9c8da", "#587aa3"),
                                 "playerTileFrameGold_big": (ui["goldLight"], ui["gold"],
                                                             ui["goldDark"])}.items():
        P.append(pic(f"res2/popup/defeat/{name}.png", "ring_frame", (226, 198),
                     **ring(226, 198, 12, 30, c1, c2, edge)))
    P.append(pic("res2/popup/defeat/light.png", "sweep", (120, 220), bx=30, by=-40, bw=60,
                 bh=300, rot=16, cx=60, cy=110))
    P.append(pic("res2/popup/defeat/arrow-up.png", "arrow_up", (40, 40)))

    # Main menu: the logo's layers.
    tile = dict(m=10, r=60, c1="#ffe27a", c2=ui["orange"], edge="#b85d10", ew=6)
    P.append(pic("res2/home/logo_tile.png", "panel", (306, 306),
                 **panel_values(306, 306, shadow=0.45, blur=6, drop=6, **tile)))
    P.append(pic("res2/home/logo_tile_noshadow.png", "panel", (306, 306),
                 **panel_values(306, 306, shadow=0, blur=0.1, drop=0, **tile)))
    for name, (op, blur) in {"logo_shadow_t_rest": (0.45, 10), "logo_shadow_t1": (0.35, 6),
                             "logo_shadow_t2": (0.25, 14)}.items():
        P.append(pic(f"res2/home/{name}.png", "soft_shadow", (306, 306), m=30, iw=246, ih=246,
                     r=56, op=op, blur=blur))
    # The light that sweeps over the logo, and the mask that keeps it on the tile.
    P.append(pic("res/ui2/sharegame_glow.png", "sweep", (291, 309), bx=70, by=-160, bw=150,
                 bh=629, rot=18, cx=145.5, cy=154.5))
    P.append(pic("res2/home/splash_mask.png", "mask", (320, 320), b=17, iw=286, ih=286, r=52))

    # Sign-in buttons: caps and a stretchable centre, 96 high.
    for names, (c1, c2, edge) in [
            (("bttn_home_fb_signin_L", "bttn_home_fb_signin_Center", "bttn_home_fb_signin_R"),
             ("#5b86e5", "#2d4fa0", "#1b3270")),
            (("googleSignInL", "googleSignInM", "googleSignInR"), ("#ffffff", "#e4e8ee", "#9aa6b5")),
            (("bttn_home_apple_signin_L", "bttn_home_apple_signin_M", "bttn_home_apple_signin_R"),
             ("#3a3a3a", "#0d0d0d", "#000000"))]:
        P += strip([f"res2/home/{n}.png" for n in names], 96, 40,
                   dict(m=2, r=40, c1=c1, c2=c2, edge=edge, ew=2, shadow=0.3, blur=1.5,
                        drop=1.5))

    # Side panel: caps and a stretchable centre, 200 wide, and its flat burger.
    pv = panel_values(200, 132, m=4, r=40, c1="#24486a", c2=ui["frameDark"],
                      edge=ui["frameDarkEdge"], ew=3, shadow=0.4, blur=2, drop=1)
    P.append(pic("res2/panel/top.png", "panel", (200, 60), (200, 132), (0, 0, 200, 60), **pv))
    P.append(pic("res2/panel/center.png", "panel", (200, 12), (200, 132), (0, 60, 200, 12), **pv))
    P.append(pic("res2/panel/bottom.png", "panel", (200, 60), (200, 132), (0, 72, 200, 60), **pv))
    P.append(pic("res2/panel/burgerFlat.png", "burger", (100, 100)))
    return P


LETTERING_FONT = "/usr/share/fonts/truetype/noto/NotoKufiArabic-Bold.ttf"


def text_pictures(pal):
    """Pictures of Arabic lettering: (picture, size, text, font size, fill, outline)."""
    ui = pal["ui"]
    out = [("res2/popup/bookFinished/text_completed.png", (560, 120), "مكتمل", 72,
            ui["goldLight"], "#6b4300")]
    for i, t in enumerate(TITLES, 1):
        out.append((f"res2/popup/bookFinished/{i}.png", (560, 120), "كتاب " + t, 72, "#ffffff",
                    "#6b4300"))
    out.append(("res2/home/logo_text1.png", (767, 165), "فندريكس", 110, ui["goldLight"],
                "#6b2a00"))
    out.append(("res2/home/logo_text2.png", (588, 251), "كلمات وألغاز", 96, "#ffffff",
                "#1e2c95"))
    import catalog_wheel
    return out + catalog_wheel.text_pictures(pal)


def ring(w, h, border, r, c1, c2, edge):
    return dict(r=r, W2=w - 2, H2=h - 2, W2r=w - 2 - r, H2r=h - 2 - r, ix=border, iy=border,
                iw=w - 2 * border, ih=h - 2 * border, c1=c1, c2=c2, edge=edge)


def avatar(w, h, bg, fg):
    return dict(r=min(w, h) * 0.16, bg=bg, fg=fg, cx=w / 2, hy=h * 0.4, hr=h * 0.2,
                by=h * 0.95, bw=w * 0.34, bh=h * 0.3)


def sheets(pal):
    return [path_fill_sheet()]
