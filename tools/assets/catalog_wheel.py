"""The pictures of the fortune wheel (res2/wheel/) and of the menu's mini wheel (res2/home/), with
their masks. Built on the helpers of catalog.py.

Painted sectors: at a rotation v of a disc the pointer on top shows the disc's own direction
270 - v (directions clockwise from +x, y down, as in SVG), so the sector the pointer names for
rotations around (k - 1) x step is painted centred on 270 - (k - 1) x step: the sectors follow
each other anticlockwise on the picture.
"""

import math

from catalog import pic

# The pointer's colours, the same paint on both discs, so the tinted diamond matches the sector.
PAINT = {"YELLOW": "#f5b514", "BLUE": "#2f7de0", "GREEN": "#3aa82c", "RED": "#e8472c",
         "BLACK": "#2a2a2e", "PURP": "#9246d6", "CYAN": "#22bfe0"}
# Sector order of the big wheel (seven sectors) and of the mini wheel (six), from sector 1.
WHEEL_SECTORS = ["YELLOW", "BLUE", "GREEN", "RED", "BLACK", "PURP", "CYAN"]
HOME_SECTORS = ["CYAN", "BLUE", "PURP", "RED", "BLACK", "GREEN"]

DIAMOND = (116, 138)
DISC, HOME_DISC = 762, 440


def art(out, size, shapes, design=None, drop=None):
    """A wheel part; drop = (blur, offset) gives it a soft shadow."""
    return pic(out, "wheel_art", size, design, shapes=shapes,
               filter="url(#drop)" if drop else "none", blur=drop[0] if drop else 0,
               drop=drop[1] if drop else 0)


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def sector(cx, cy, r, a0, a1, fill):
    x0, y0 = polar(cx, cy, r, a0)
    x1, y1 = polar(cx, cy, r, a1)
    large = 1 if a1 - a0 > 180 else 0
    return (f'<path d="M{cx:.2f} {cy:.2f} L{x0:.2f} {y0:.2f} A{r} {r} 0 {large} 1 {x1:.2f} '
            f'{y1:.2f} Z" fill="{fill}"/>')


def painted_disc(size, names, border):
    """A disc of len(names) sectors, sector 1 on top, with gold dividers, studs and a rim."""
    c = size / 2
    r = c - border / 2 - 1
    step = 360 / len(names)
    out = []
    for k, name in enumerate(names):
        mid = 270 - k * step
        out.append(sector(c, c, r, mid - step / 2, mid + step / 2, PAINT[name]))
    out.append(f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#shine)"/>')
    for k in range(len(names)):
        edge = 270 - (k + 0.5) * step
        x, y = polar(c, c, r, edge)
        out.append(f'<path d="M{c} {c} L{x:.2f} {y:.2f}" stroke="#ffe9a0" '
                   f'stroke-width="{border * 0.35:.1f}"/>')
        sx, sy = polar(c, c, r - border * 1.1, edge)
        out.append(f'<circle cx="{sx:.2f}" cy="{sy:.2f}" r="{border * 0.45:.1f}" '
                   'fill="url(#bulb)" stroke="#8a5a10" stroke-width="1.5"/>')
    out.append(f'<circle cx="{c}" cy="{c}" r="{r}" fill="none" stroke="url(#gold)" '
               f'stroke-width="{border}"/>')
    out.append(f'<circle cx="{c}" cy="{c}" r="{r * 0.11:.1f}" fill="url(#gold)" '
               'stroke="#7d4a0c" stroke-width="3"/>')
    return "".join(out)


def rim(cx, cy, r, width, bulbs, start=0, span=360):
    """The red rim with its gold edges and a ring of lamps."""
    out = [f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#rim)" stroke="url(#gold)" '
           f'stroke-width="8"/>',
           f'<circle cx="{cx}" cy="{cy}" r="{r - width}" fill="#6b1216" stroke="url(#goldDark)" '
           'stroke-width="8"/>']
    for i in range(bulbs):
        a = start + span * (i + 0.5) / bulbs
        x, y = polar(cx, cy, r - width / 2, a)
        out.append(f'<circle cx="{x:.2f}" cy="{y:.2f}" r="{width * 0.22:.1f}" fill="url(#bulb)"'
                   ' stroke="#8a5a10" stroke-width="1.5"/>')
    return "".join(out)


def outside():
    """The frame round the big disc: rim and lamps centred 30 units above the picture's middle
    (where the disc turns), and the stand under it."""
    w, h = 898, 899
    cx, cy = w / 2, h / 2 - 30
    stand = (f'<path d="M{cx - 120} {cy + 300} L{cx + 120} {cy + 300} L{cx + 215} {h - 14} '
             f'Q{cx + 222} {h - 6} {cx + 205} {h - 6} L{cx - 205} {h - 6} Q{cx - 222} {h - 6} '
             f'{cx - 215} {h - 14} Z" fill="url(#gold)" stroke="#7d4a0c" stroke-width="5"/>'
             f'<rect x="{cx - 235}" y="{h - 40}" width="470" height="30" rx="14" '
             'fill="url(#goldDark)" stroke="#7d4a0c" stroke-width="4"/>')
    return art("res2/wheel/wheel_outside.png", (w, h), stand + rim(cx, cy, 408, 34, 24),
               drop=(6, 7))


def gem(light, mid, dark, deep, shine="#ffffff"):
    """A cut gem filling the diamond's box: table, crown and pavilion facets."""
    t, r, b, l = (58, 4), (110, 48), (58, 134), (6, 48)
    ml, mr = (32, 48), (84, 48)

    def poly(points, fill):
        return ('<path d="M' + " L".join(f"{x} {y}" for x, y in points) + f' Z" fill="{fill}"/>')

    return (poly([l, t, ml], mid) + poly([ml, t, mr], light) + poly([mr, t, r], mid) +
            poly([l, ml, b], dark) + poly([ml, mr, b], mid) + poly([mr, r, b], deep) +
            poly([l, t, r, b], "none").replace('fill="none"', 'fill="none" stroke="#ffffff" '
                                               'stroke-opacity="0.7" stroke-width="3"') +
            f'<path d="M40 22 L52 14 L46 34 Z" fill="{shine}" fill-opacity="0.85"/>')


def pointer():
    """The fixed hub with the tip that points up at the winning segment; the diamond sits in the
    hub (its centre 13 units above the picture's)."""
    cx, cy = 119.5, 122
    shapes = (f'<path d="M{cx} 4 L{cx + 46} 74 L{cx - 46} 74 Z" fill="url(#gold)" '
              'stroke="#7d4a0c" stroke-width="5"/>'
              f'<circle cx="{cx}" cy="{cy}" r="98" fill="url(#gold)" stroke="#7d4a0c" '
              'stroke-width="6"/>'
              f'<circle cx="{cx}" cy="{cy}" r="80" fill="url(#goldDark)" stroke="#fff3a6" '
              'stroke-width="3"/>')
    return art("res2/wheel/wheel_pointer.png", (239, 270), shapes, drop=(4, 6))


def diamond_mask():
    """White where the gem is: its glow shows only there."""
    shapes = ('<rect width="116" height="138" fill="#000000"/>'
              '<path d="M58 4 L110 48 L58 134 L6 48 Z" fill="#ffffff"/>')
    return art("res2/wheel/wheel_pointer_diamond_mask.png", (108, 129), shapes, design=DIAMOND)


def home_pictures():
    P = [art("res2/home/home_wheel.png", (HOME_DISC, HOME_DISC),
             painted_disc(HOME_DISC, HOME_SECTORS, 12))]
    # The plate behind the disc's upper half: a rim round the disc's centre, 12 above its foot.
    P.append(art("res2/home/home_wheel_bg.png", (500, 262),
                 rim(250, 250, 246, 24, 11, start=180, span=180)))
    P.append(art("res2/home/home_wheel_overlay.png", (560, 70),
                 '<rect x="6" y="4" width="548" height="52" rx="22" fill="url(#gold)" '
                 'stroke="#7d4a0c" stroke-width="5"/>'
                 '<rect x="26" y="14" width="508" height="10" rx="5" fill="#ffffff" '
                 'fill-opacity="0.35"/>', drop=(3, 4)))
    return P


def pictures(pal):
    P = [outside(),
         art("res2/wheel/wheel_inside.png", (DISC, DISC), painted_disc(DISC, WHEEL_SECTORS, 16)),
         pointer(),
         art("res2/wheel/wheel_pointer_diamond.png", DIAMOND,
             gem("#bff6ff", "#3fd6f0", "#1496b4", "#0c6f88")),
         art("res2/wheel/wheel_pointer_diamond_black.png", DIAMOND,
             gem("#6a6a70", "#2e2e33", "#18181b", "#050506", "#d8d8d8")),
         diamond_mask(),
         # A short soft streak; the wheels stretch it 2 x 100 into a band of light.
         art("res2/wheel/wheel_diamond_glow.png", (32, 4),
             '<rect width="32" height="4" fill="url(#streak)"/>'),
         pic("res2/mask/rect_248.png", "mask", (248, 248), b=4, iw=240, ih=240, r=0),
         art("res/ui2/icon_video_w.png", (84, 60),
             '<rect x="4" y="10" width="54" height="40" rx="9" fill="#ffffff" stroke="#1d5a0c"'
             ' stroke-width="3"/><path d="M58 24 L80 12 V48 L58 36 Z" fill="#ffffff" '
             'stroke="#1d5a0c" stroke-width="3"/><circle cx="22" cy="30" r="7" '
             'fill="#43b320"/>')]
    return P + home_pictures()


def text_pictures(pal):
    """Lettering: (picture, size, text, font size, fill, outline)."""
    return [("res2/home/home_wheel_text.png", (380, 100), "دولاب الحظ", 64,
             pal["ui"]["goldLight"], "#6b2a00")]
