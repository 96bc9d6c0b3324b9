"""The pictures of the maker's promotion: the news button's tag and the header strip's card, the
icons of the maker's games with the slider's frame, tag and arrow, and the share dialog's splash,
share picture and mask. Built on the helpers of catalog.py."""

import math

from catalog import panel_values, pic

# The maker's other games (their icon word, letter and colours), then the maker's own row.
APP_ICONS = {
    "hexa": ("خ", "#ffc279", "#e4712a"),
    "quiz": ("؟", "#92d9fb", "#2a6fb0"),
    "pics": ("ص", "#b0ea8b", "#2c7f14"),
    "cross": ("ت", "#c495fb", "#6a3fb8"),
    "proverbs": ("م", "#ff8f78", "#a8303c"),
    "kelvaro": ("ك", "#5cc6dc", "#1e2c95"),
}
ICON_SIZE = 256

# The splash picture is 1024 x 503 (the share dialog draws it 330 high); its tile sits where the
# splash mask, scaled by the dialog, lets the glow through.
SPLASH = (1024, 503)
SPLASH_TILE = 290


def rays(cx, cy, n=16, r=900):
    out = []
    for i in range(n):
        a0 = 2 * math.pi * i / n
        a1 = a0 + math.pi / n
        out.append(f'<path d="M{cx} {cy} L{cx + r * math.cos(a0):.1f} {cy + r * math.sin(a0):.1f} '
                   f'L{cx + r * math.cos(a1):.1f} {cy + r * math.sin(a1):.1f} Z"/>')
    return "".join(out)


def hex_cells(size, r=26):
    """Hexagon cells over a square of size, a little apart."""
    out = []
    h = r * math.sqrt(3)
    y, row = 0.0, 0
    while y < size + r:
        x = h / 2 if row % 2 else 0.0
        while x < size + h:
            pts = " ".join(f"{x + 0.86 * r * math.cos(math.pi / 6 + k * math.pi / 3):.1f},"
                           f"{y + 0.86 * r * math.sin(math.pi / 6 + k * math.pi / 3):.1f}"
                           for k in range(6))
            out.append(f'<polygon points="{pts}"/>')
            x += h
        y += 1.5 * r
        row += 1
    return "".join(out)


def pictures(pal):
    ui = pal["ui"]
    P = []
    # The news button's tag and the header strip's card.
    P.append(pic("res2/home/kelvaro_tag.png", "promo_tag", (192, 206), c1="#5cc6dc",
                 c2=ui["navy"], edge=ui["navy"]))
    # The header strip's card hangs from above the screen's top edge, so the text it carries
    # clears the safe area of any phone.
    P.append(pic("res/ui/white_card.png", "panel", (1080, 260),
                 **panel_values(1080, 260, m=10, r=40, c1="#ffffff", c2="#eef3f8",
                                edge="#c9d6ea", ew=3, shadow=0.35, blur=4, drop=3)))
    # The maker's games: their icons, the slider's frame, corner tag and arrow.
    for word, (letter, c1, c2) in APP_ICONS.items():
        P.append(pic(f"res/ui/ad_{word}.png", "app_icon", (ICON_SIZE, ICON_SIZE),
                     (ICON_SIZE, ICON_SIZE), letter=letter, c1=c1, c2=c2,
                     fs=132 if letter != "؟" else 150,
                     motif="M0 186 L186 0 H256 V36 L36 256 H0 Z"))
    P.append(pic("res2/home/gameIconFrame.png", "ring_frame", (196, 201),
                 r=40, W2=194, H2=199, W2r=154, H2r=159, ix=14, iy=14, iw=168, ih=173,
                 c1="#ffffff", c2="#c9d6ea", edge=ui["textBlue"]))
    P.append(pic("res/ui/tag.png", "small_tag", (128, 128)))
    P.append(pic("res2/home/bttn_arrow_otherGames.png", "slider_arrow", (80, 80)))
    # The share dialog: the splash with the logo's tile, the share picture and its mask.
    W, H = SPLASH
    t, t2 = SPLASH_TILE, SPLASH_TILE - 24
    P.append(pic("res2/home/splash.png", "promo_splash", SPLASH, rays=rays(W / 2, H / 2),
                 tx=(W - t) / 2, ty=(H - t) / 2, ts=t, tx2=(W - t2) / 2, ty2=(H - t2) / 2, ts2=t2,
                 c1="#ffe27a", c2=ui["orange"], edge="#b85d10"))
    P.append(pic("share_icon.jpg.txt", "share_picture", (306, 306), cells=hex_cells(306)))
    P.append(pic("res/ui2/sharegame_icon_mask.png", "mask", (320, 320), b=7, iw=306, ih=306,
                 r=64))
    return P
