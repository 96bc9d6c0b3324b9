#!/usr/bin/env python3
"""The game's skeletons: the pictures of their atlas pages (drawn from the SVG templates of
assets/art and packed by assettool with an atlas text) and the skeleton files (JSON, format 4.0)
made from the compact tables below.

Every button is built the same way: a "root" bone, a "buttonBase" bone holding the dark side and
shadow, and a "buttonTop" bone holding the face (and any icon); pressing moves the face down and
squashes it, releasing lets it spring back. Labels ride on "buttonTop".

usage: skeletons.py [--check]   writes assets/data/*.json and the manifest's "skeletons" section;
                                --check only reports whether they are up to date.
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalog  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets"))
VERSION = "4.0.64"
MAIN, X_ONLY = "vendrix.atlas", "vendrix_X_only.atlas"
# Each atlas's pages (picture, size) in order; a region goes on the first page unless SECOND_PAGE
# names it.
PAGES = {MAIN: [("data/vendrix", (2048, 1536)), ("data/vendrix2", (1024, 768))],
         X_ONLY: [("data/vendrix_X_only", (512, 256))]}
# The get-coins offers' buttons, by skin: the colour of a 418-wide face (red and blue take the
# stock faces of that width).
GET_COINS = {"Rate": "gold", "Fb": "facebook", "Share": "blue", "Kelvaro": "purple", "Red": "red"}
WIDE_OWN = sorted({c for c in GET_COINS.values() if c not in ("red", "blue")})
SECOND_PAGE = {"big_green_face", "big_red_base"} | {f"wide_{c}_{part}" for c in WIDE_OWN
                                                    for part in ("face", "base")}

# Class widths of the stock buttons, and their colours: face top, face bottom, edge, side.
CLASS_WIDTHS = [216, 332, 418, 576]
STOCK_H, LIP, PAD = 100, 12, 8
BIG_W, BIG_H = 370, 136  # the wheel's spin button
DOUBLE_W, DOUBLE_H = 470, 136  # the prize popup's double button: two lines and an icon  # face height, side showing under the face, shadow below
COLOURS = {
    "green": ("#9af25a", "#43b320", "#2c7f14", "#2c7f14", "#1d5a0c"),
    "red": ("#ff8f8f", "#e14b59", "#a8303c", "#a8303c", "#74202a"),
    "blue": ("#8fd6ff", "#2f8fd8", "#1c5f9c", "#1c5f9c", "#123f6b"),
    "orange": ("#ffd36a", "#f7872d", "#b85d10", "#b85d10", "#7d3e08"),
    "gold": ("#fff3a0", "#f2b90f", "#a87a05", "#a87a05", "#6e5003"),
    "purple": ("#d6a8ff", "#8a56d8", "#5b2fa0", "#5b2fa0", "#3b1d6b"),
    "magenta": ("#ffa8ec", "#d94fb8", "#9c2a82", "#9c2a82", "#6b1a58"),
    "ocean": ("#8aeaff", "#319fb8", "#1e6974", "#1e6974", "#124850"),
    "whatsapp": ("#7ff0a8", "#25b35a", "#177a3c", "#177a3c", "#0e5228"),
    "facebook": ("#8fb8ff", "#1f63d8", "#143f8f", "#143f8f", "#0c2a63"),
    "slate": ("#c9d6e3", "#7a8ca0", "#4c5d70", "#4c5d70", "#33404f"),
    "card": ("#ffffff", "#dfeaf3", "#9fb4c8", "#9fb4c8", "#6f869c"),
    "x": ("#5a5a5a", "#141414", "#000000", "#000000", "#000000"),
}


def face_pic(w, h, colour, r):
    c1, c2, edge, _, _ = COLOURS[colour]
    ew = 2
    x = y = ew / 2 + 0.5
    fw, fh = w - 2 * x, h - 2 * y
    r = min(r, fh / 2)
    return catalog.pic(None, "sk_face", (w, h), x=x, y=y, w=fw, h=fh, r=r, c1=c1, c2=c2,
                       edge=edge, ew=ew, gx=x + 6, gy=y + 4, gw=fw - 12, gh=fh * 0.42,
                       gr=max(0, min(r - 4, fh * 0.21)), ix=x + 3, iy=y + 3, iw=fw - 6,
                       ih=fh - 6, ir=max(0, r - 3))


def base_pic(w, h, face_h, colour, r):
    _, _, _, side, side2 = COLOURS[colour]
    ew = 2
    x = ew / 2 + 0.5
    top = LIP
    bh = face_h - 1
    r = min(r, bh / 2)
    return catalog.pic(None, "sk_base", (w, h), x=x, y=top, w=w - 2 * x, h=bh, r=r, c1=side,
                       c2=side2, edge=side2, ew=ew, sx=x + 4, sy=top + 6, sw=w - 2 * x - 8,
                       sh=h - top - 7, sr=r, shadow=0.45, blur=3)



def gear_path(teeth=8, outer=42, inner=32, cx=50, cy=50):
    """A cog wheel: flat-topped teeth round a disc."""
    pts = []
    for i in range(teeth):
        a = 2 * math.pi * i / teeth
        for da, r in ((-0.2, inner), (-0.12, outer), (0.12, outer), (0.2, inner)):
            pts.append((cx + r * math.cos(a + da * 2), cy + r * math.sin(a + da * 2)))
    return "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in pts) + " Z"


GEAR = gear_path()

# Icons in a 100 x 100 box; white with a dark outline unless they bring their own colours.
OUT = 'stroke="#23344a" stroke-width="3"'
ICONS = {
    "speaker": f'<path d="M14 38 H32 L56 18 V82 L32 62 H14 Z" fill="#ffffff" {OUT}/>'
               '<path d="M66 36 Q76 50 66 64 M74 26 Q92 50 74 74" fill="none" stroke="#ffffff"'
               ' stroke-width="7"/>',
    "mute": '<path d="M20 84 L84 18" stroke="#23344a" stroke-width="15"/>'
            '<path d="M20 84 L84 18" stroke="#ff5a5f" stroke-width="9"/>',
    "flashlight": '<path d="M58 12 L88 42 L70 52 L48 30 Z" fill="#fff3a8" stroke="#23344a"'
                  ' stroke-width="3"/>'
                  f'<path d="M48 30 L70 52 L34 88 Q24 92 16 84 Q10 76 14 66 Z" fill="#ffffff"'
                  f' {OUT}/><circle cx="40" cy="64" r="5" fill="#ff5a5f"/>',
    "bulb": '<path d="M50 10 C26 10 16 32 24 50 C30 62 36 64 36 74 H64 C64 64 70 62 76 50'
            ' C84 32 74 10 50 10 Z" fill="#ffe46b" stroke="#23344a" stroke-width="3"/>'
            f'<rect x="36" y="74" width="28" height="14" rx="4" fill="#ffffff" {OUT}/>'
            '<path d="M40 42 Q50 56 60 42" fill="none" stroke="#e59a10" stroke-width="4"/>'
            '<path d="M34 28 Q38 20 46 18" fill="none" stroke="#ffffff" stroke-width="5"/>',
    "paintbrush": f'<path d="M80 10 L90 20 L54 62 L44 52 Z" fill="#ffffff" {OUT}/>'
                  '<path d="M44 52 L54 62 Q54 80 36 88 Q22 92 10 90 Q22 80 24 70 Q28 54 44 52 Z"'
                  ' fill="#ff6fcf" stroke="#23344a" stroke-width="3"/>',
    "play": f'<rect x="10" y="22" width="80" height="56" rx="12" fill="#ffffff" {OUT}/>'
            '<path d="M42 36 L64 50 L42 64 Z" fill="#43b320" stroke="#2c7f14" stroke-width="3"/>',
    "arrow": f'<path d="M16 40 H52 V20 L86 50 L52 80 V60 H16 Z" fill="#ffffff" {OUT}/>',
    "whatsapp": f'<path d="M50 12 A38 38 0 1 1 26 80 L10 88 L18 72 A38 38 0 0 1 50 12 Z"'
                f' fill="#ffffff" {OUT}/>'
                '<path d="M36 32 Q32 44 42 56 Q54 70 66 68 L68 60 L58 54 L54 60 Q44 54 40 44'
                ' L46 40 L42 30 Z" fill="#25b35a"/>',
    "facebook": f'<path d="M56 90 V56 H68 L70 42 H56 V34 Q56 28 62 28 H71 V15 Q64 13 57 13'
                f' Q40 13 40 32 V42 H29 V56 H40 V90 Z" fill="#ffffff" {OUT}/>',
    "more": '<circle cx="22" cy="50" r="10" fill="#ffffff" stroke="#23344a" stroke-width="3"/>'
            '<circle cx="50" cy="50" r="10" fill="#ffffff" stroke="#23344a" stroke-width="3"/>'
            '<circle cx="78" cy="50" r="10" fill="#ffffff" stroke="#23344a" stroke-width="3"/>',
    "x": '<path d="M18 16 H38 L84 84 H64 Z" fill="#ffffff"/>'
         '<path d="M80 16 L24 84" stroke="#ffffff" stroke-width="8"/>',
    "box": '<rect x="14" y="42" width="72" height="46" rx="6" fill="#ff7a5c" stroke="#23344a"'
           ' stroke-width="3"/><rect x="10" y="28" width="80" height="18" rx="5" fill="#ff9a7c"'
           ' stroke="#23344a" stroke-width="3"/>'
           '<rect x="44" y="28" width="12" height="60" fill="#ffe46b" stroke="#23344a"'
           ' stroke-width="2"/>'
           '<path d="M50 28 Q30 6 26 20 Q24 28 50 28 Q70 6 74 20 Q76 28 50 28 Z" fill="#ffe46b"'
           ' stroke="#23344a" stroke-width="3"/>',
    "friends": f'<circle cx="66" cy="34" r="14" fill="#ffe0b8" {OUT}/>'
               f'<path d="M44 82 Q44 54 66 54 Q88 54 88 82 Z" fill="#8fd6ff" {OUT}/>'
               f'<circle cx="36" cy="38" r="16" fill="#ffe0b8" {OUT}/>'
               f'<path d="M10 88 Q10 58 36 58 Q62 58 62 88 Z" fill="#ffd36a" {OUT}/>',
    "calendar": f'<rect x="12" y="18" width="76" height="70" rx="10" fill="#ffffff" {OUT}/>'
                '<path d="M12 28 Q12 18 22 18 H78 Q88 18 88 28 V40 H12 Z" fill="#ff5a5f"'
                ' stroke="#23344a" stroke-width="3"/>'
                '<rect x="28" y="10" width="8" height="18" rx="4" fill="#23344a"/>'
                '<rect x="64" y="10" width="8" height="18" rx="4" fill="#23344a"/>'
                '<path d="M26 52 H36 M45 52 H55 M64 52 H74 M26 64 H36 M45 64 H55 M26 76 H36'
                ' M45 76 H55" stroke="#8a9bb0" stroke-width="6"/>'
                '<path d="M70 60 L74 68 L83 69 L76 75 L78 84 L70 79 L62 84 L64 75 L57 69 L66 68 Z"'
                ' fill="#ffd23a" stroke="#23344a" stroke-width="2"/>',
    "share": '<path d="M28 50 L70 24 M28 50 L70 76" stroke="#23344a" stroke-width="13"/>'
             '<path d="M28 50 L70 24 M28 50 L70 76" stroke="#ffffff" stroke-width="7"/>'
             f'<circle cx="28" cy="50" r="14" fill="#ffffff" {OUT}/>'
             f'<circle cx="72" cy="24" r="14" fill="#ffffff" {OUT}/>'
             f'<circle cx="72" cy="76" r="14" fill="#ffffff" {OUT}/>',
    "report": '<path d="M50 10 L92 84 H8 Z" fill="#ffd23a" stroke="#23344a" stroke-width="4"/>'
              '<rect x="44" y="34" width="12" height="30" rx="6" fill="#23344a"/>'
              '<circle cx="50" cy="73" r="6.5" fill="#23344a"/>',
    "gear": f'<path d="{GEAR}" fill="#ffffff" {OUT}/>'
            '<circle cx="50" cy="50" r="13" fill="#7a8ca0" stroke="#23344a" stroke-width="3"/>',
    "back": f'<path d="M40 18 L10 48 L40 78 V60 H62 Q78 60 78 44 V30 H90 V44 Q90 72 62 72'
            f' H40 Z" fill="#ffffff" {OUT} transform="translate(0 -4)"/>',
    "podium": f'<rect x="36" y="30" width="28" height="58" fill="#ffd23a" {OUT}/>'
              f'<rect x="8" y="50" width="28" height="38" fill="#dfe6ee" {OUT}/>'
              f'<rect x="64" y="62" width="28" height="26" fill="#e59a5a" {OUT}/>'
              '<path d="M50 8 L54 17 L63 18 L56 24 L58 33 L50 28 L42 33 L44 24 L37 18 L46 17 Z"'
              ' fill="#ffffff" stroke="#23344a" stroke-width="2"/>',
    "trophy": '<path d="M28 14 H72 V40 Q72 64 50 64 Q28 64 28 40 Z" fill="#ffd23a"'
              ' stroke="#23344a" stroke-width="3"/>'
              '<path d="M28 22 H14 Q14 46 32 50 M72 22 H86 Q86 46 68 50" fill="none"'
              ' stroke="#23344a" stroke-width="9"/>'
              '<path d="M28 22 H14 Q14 46 32 50 M72 22 H86 Q86 46 68 50" fill="none"'
              ' stroke="#ffd23a" stroke-width="4"/>'
              f'<rect x="44" y="62" width="12" height="14" fill="#e59a10" {OUT}/>'
              f'<rect x="28" y="76" width="44" height="12" rx="4" fill="#ffffff" {OUT}/>'
              '<path d="M40 24 Q38 40 46 50" fill="none" stroke="#fff6c8" stroke-width="5"/>',
    "gamepad": '<path d="M28 30 H72 Q92 30 94 60 Q96 82 80 80 Q72 78 66 66 H34 Q28 78 20 80'
               f' Q4 82 6 60 Q8 30 28 30 Z" fill="#ffffff" {OUT}/>'
               '<path d="M20 50 H38 M29 41 V59" stroke="#23344a" stroke-width="7"/>'
               '<circle cx="66" cy="46" r="6" fill="#ff5a5f"/><circle cx="78" cy="56" r="6"'
               ' fill="#43b320"/>',
    "megaphone": '<path d="M18 40 H34 L78 16 V84 L34 60 H18 Q10 60 10 50 Q10 40 18 40 Z"'
                 f' fill="#ffffff" {OUT}/>'
                 f'<path d="M26 60 L34 86 H46 L42 62" fill="#ffd23a" {OUT}/>'
                 '<path d="M86 38 Q94 50 86 62" fill="none" stroke="#ffffff" stroke-width="6"/>'
                 '<rect x="74" y="14" width="10" height="72" rx="5" fill="#ff5a5f"'
                 ' stroke="#23344a" stroke-width="3"/>',
    "spins": '<circle cx="50" cy="52" r="38" fill="#ffffff" stroke="#23344a" stroke-width="4"/>'
             '<path d="M50 52 L50 14 A38 38 0 0 1 83 33 Z" fill="#ff5a5f"/>'
             '<path d="M50 52 L83 33 A38 38 0 0 1 83 71 Z" fill="#ffd23a"/>'
             '<path d="M50 52 L83 71 A38 38 0 0 1 50 90 Z" fill="#43b320"/>'
             '<path d="M50 52 L50 90 A38 38 0 0 1 17 71 Z" fill="#3a8ee6"/>'
             '<path d="M50 52 L17 71 A38 38 0 0 1 17 33 Z" fill="#b05ce6"/>'
             '<path d="M50 52 L17 33 A38 38 0 0 1 50 14 Z" fill="#ff9a3c"/>'
             '<circle cx="50" cy="52" r="9" fill="#ffffff" stroke="#23344a" stroke-width="3"/>'
             '<path d="M42 4 H58 L50 20 Z" fill="#ffffff" stroke="#23344a" stroke-width="3"/>',
    "coins": '<ellipse cx="38" cy="72" rx="28" ry="12" fill="#e59a10" stroke="#23344a"'
             ' stroke-width="3"/><rect x="10" y="54" width="56" height="18" fill="#e59a10"/>'
             '<ellipse cx="38" cy="54" rx="28" ry="12" fill="#ffd23a" stroke="#23344a"'
             ' stroke-width="3"/><path d="M10 54 V72 M66 54 V72" stroke="#23344a"'
             ' stroke-width="3"/>'
             '<circle cx="64" cy="44" r="28" fill="#ffd23a" stroke="#23344a" stroke-width="4"/>'
             '<circle cx="64" cy="44" r="19" fill="none" stroke="#e59a10" stroke-width="4"/>'
             '<path d="M58 34 Q64 28 70 34 V56" fill="none" stroke="#e59a10" stroke-width="5"/>',
}
ICON_PX = 160


def icon_pic(name):
    return catalog.pic(None, "sk_icon", (ICON_PX, ICON_PX), shapes=ICONS[name])


def glow_pic():
    return catalog.pic(None, "rays", (256, 256), color="#fff1a8", core=0.75, cx=128, cy=128,
                       sx=1.28, sy=1.28, rot=0)


# ---- the skeleton files ----

def key(t, **v):
    k = {"time": round(t, 4)} if t else {}
    k.update(v)
    return k


def eased(keys):
    """Gives every key but the last an ease-in-out curve (bezier, four numbers per value)."""
    out = []
    for i, k in enumerate(keys):
        k = dict(k)
        if i + 1 < len(keys):
            t0, t1 = k.get("time", 0), keys[i + 1].get("time", 0)
            vals = [n for n in ("x", "y", "value") if n in k]
            curve = []
            for n in vals:
                v0, v1 = k[n], keys[i + 1].get(n, 1 if n != "value" else 0)
                curve += [t0 + (t1 - t0) * 0.4, v0, t0 + (t1 - t0) * 0.6, v1]
            k["curve"] = [round(c, 4) for c in curve]
        out.append(k)
    return out


# Every one-shot animation ends on a short hold: an idle view does not draw the frame its
# animation completes on, so the frame before must already show the final pose.
HOLD = 0.05


def press_anims(lip_drop=8):
    press_in = {"bones": {"buttonTop": {
        "translate": eased([key(0, x=0, y=0), key(0.08, x=0, y=-lip_drop),
                            key(0.08 + HOLD, x=0, y=-lip_drop)]),
        "scale": eased([key(0, x=1, y=1), key(0.08, x=1.015, y=0.95),
                        key(0.08 + HOLD, x=1.015, y=0.95)])}}}
    press_out = {"bones": {"buttonTop": {
        "translate": eased([key(0, x=0, y=-lip_drop), key(0.1, x=0, y=3), key(0.2, x=0, y=0),
                            key(0.2 + HOLD, x=0, y=0)]),
        "scale": eased([key(0, x=1.015, y=0.95), key(0.1, x=0.99, y=1.03), key(0.2, x=1, y=1),
                        key(0.2 + HOLD, x=1, y=1)])}}}
    return {"pressIn": press_in, "pressOut": press_out}


def breathe(bone="root", period=1.6, amount=0.03):
    return {"bones": {bone: {"scale": eased([key(0, x=1, y=1),
                                             key(period / 2, x=1 + amount, y=1 + amount),
                                             key(period, x=1, y=1)])}}}


def wiggle(bone, period=1.0, angle=12):
    q = period / 6
    return {"bones": {bone: {"rotate": eased(
        [key(0, value=0), key(q, value=angle), key(2 * q, value=-angle), key(3 * q, value=angle),
         key(4 * q, value=-angle / 2), key(5 * q, value=0), key(period, value=0)]),
        "scale": eased([key(0, x=1, y=1), key(period / 2, x=1.12, y=1.12),
                        key(period, x=1, y=1)])}}}


def pop(bone, period=0.6):
    return {"bones": {bone: {"scale": eased([key(0, x=1, y=1), key(period * 0.3, x=1.3, y=1.3),
                                             key(period * 0.6, x=0.9, y=0.9),
                                             key(period, x=1, y=1),
                                             key(period + HOLD, x=1, y=1)])}}}


class Button:
    """A push button: w x (face_h + LIP + PAD) with region names for its face and base."""

    def __init__(self, w, face_h, face, base, radius, atlas=MAIN):
        self.w, self.face_h, self.face, self.base, self.radius = w, face_h, face, base, radius
        self.h = face_h + LIP + PAD
        self.atlas = atlas
        self.scale = 1
        self.bones = [{"name": "root"}, {"name": "buttonBase", "parent": "root"},
                      {"name": "buttonTop", "parent": "root", "y": self.top_y()}]
        self.slots = [{"name": "base", "bone": "buttonBase", "attachment": base},
                      {"name": "top", "bone": "buttonTop", "attachment": face}]
        self.attachments = {"base": {base: self.region(base, 0, 0, self.w, self.h)},
                            "top": {face: self.region(face, 0, 0, self.w, self.face_h)}}
        self.animations = press_anims()

    def top_y(self):
        # The face sits at the top of the whole picture; the skeleton's origin is its centre.
        return round(self.h / 2 - self.face_h / 2, 2)

    @staticmethod
    def region(name, x, y, w, h):
        return {"x": x, "y": y, "width": w, "height": h}

    def add_icon(self, slot, icon, size, x=0, y=0, bone="buttonTop"):
        if bone not in [b["name"] for b in self.bones]:
            self.bones.append({"name": bone, "parent": "buttonTop", "x": x, "y": y})
            x = y = 0
        self.slots.append({"name": slot, "bone": bone, "attachment": icon})
        self.attachments.setdefault(slot, {})[icon] = self.region(icon, x, y, size, size)

    def json(self):
        w, h = self.w * self.scale, self.h * self.scale
        return {"skeleton": {"hash": "", "spine": VERSION, "x": -w / 2, "y": -h / 2,
                             "width": w, "height": h, "images": "", "audio": ""},
                "bones": self.bones, "slots": self.slots,
                "skins": [{"name": "default", "attachments": self.attachments}],
                "animations": self.animations}


def stock(cls, colour):
    w = CLASS_WIDTHS[cls - 1]
    b = Button(w, STOCK_H, f"stock{cls}_{colour}_face", f"stock{cls}_{colour}_base", 34)
    b.animations["idle"] = breathe()
    return b


ROUND = 150


def round_button(colour, icon=None, icon_size=96, atlas=MAIN, scale=1):
    b = Button(ROUND, ROUND, f"round_{colour}_face", f"round_{colour}_base", ROUND / 2, atlas)
    if scale != 1:
        b.bones[0]["scaleX"] = b.bones[0]["scaleY"] = b.scale = scale
    if icon:
        b.add_icon("icon", "icon_" + icon, icon_size, bone="icon")
    b.animations["idle"] = breathe(amount=0.04)
    return b


def hop(bone="buttonTop", period=0.55):
    """The face jumps and settles; a label riding the bone follows it."""
    return {"bones": {bone: {"translate": eased(
        [key(0, x=0, y=0), key(period * 0.25, x=0, y=14), key(period * 0.5, x=0, y=-5),
         key(period * 0.75, x=0, y=5), key(period, x=0, y=0), key(period + HOLD, x=0, y=0)])}}}


def get_coins_button(colour):
    """An offer of the get-coins popup: a 418-wide face of its colour; "idle" is its shake."""
    own = colour in WIDE_OWN
    face = f"wide_{colour}_face" if own else f"stock3_{colour}_face"
    base = f"wide_{colour}_base" if own else f"stock3_{colour}_base"
    b = Button(418, STOCK_H, face, base, 34)
    b.animations["idle"] = hop()
    return b


def hint_button(colour, icon):
    b = round_button(colour, icon, 104)
    b.animations["idle"] = wiggle("icon")
    if icon == "paintbrush":
        b.animations["idle2"] = pop("icon")
    return b


def toggle(scale):
    """The sound switch: green face when on, red with a slashed speaker when off."""
    b = Button(ROUND, ROUND, "round_green_face", "round_green_base", ROUND / 2)
    b.bones[0]["scaleX"] = b.bones[0]["scaleY"] = b.scale = scale
    b.attachments["base"]["round_red_base"] = b.region("round_red_base", 0, 0, b.w, b.h)
    b.attachments["top"]["round_red_face"] = b.region("round_red_face", 0, 0, b.w, b.face_h)
    b.add_icon("icon", "icon_speaker", 92, bone="icon")
    b.add_icon("mute", "icon_mute", 92, bone="icon")
    b.slots[-1]["attachment"] = None
    del b.slots[-1]["attachment"]

    def looks(green, t=0):
        c = "green" if green else "red"
        return {"base": {"attachment": [key(t, name=f"round_{c}_base")]},
                "top": {"attachment": [key(t, name=f"round_{c}_face")]},
                "mute": {"attachment": [key(t, name=None if green else "icon_mute")]}}

    press = press_anims()

    def anim(which, green, switch=None):
        a = {"bones": press[which]["bones"], "slots": looks(green)}
        if switch is not None:
            a["slots"] = {k: {"attachment": v["attachment"] + looks(switch, 0.1)[k]["attachment"]}
                          for k, v in looks(green).items()}
        return a

    b.animations = {"pressInGreen": anim("pressIn", True), "pressInRed": anim("pressIn", False),
                    "pressOutGreen": anim("pressOut", True),
                    "pressOutRed": anim("pressOut", False),
                    "pressOutRedToGreen": anim("pressOut", False, True),
                    "pressOutGreenToRed": anim("pressOut", True, False)}
    return b


def purchase(icon, count):
    """A pack button of the hint shop: a light card with one, two or three icons in its upper
    part; the shop writes the count under them and hangs the price tag at the bottom."""
    b = Button(300, 300, "card_face", "card_base", 30)
    places = {1: [(0, 55, 150)], 2: [(-38, 48, 126), (38, 64, 126)],
              3: [(-56, 44, 110), (56, 44, 110), (0, 70, 122)]}[count]
    for i, (x, y, s) in enumerate(places, 1):
        b.add_icon(f"icon{i}", "icon_" + icon, s, bone=f"icon{i}", x=x, y=y)
    b.animations["idle"] = breathe()
    return b


def purchase_box():
    """The box button of the hint shop: a wide card with the box at its left and one small icon
    of each hint kind over the place of its count (flash, bulb, paint from left to right)."""
    b = Button(640, 300, "card_face", "card_base", 30)
    b.add_icon("icon1", "icon_box", 150, bone="icon1", x=-200, y=30)
    for i, (x, name) in enumerate(((-25, "flashlight"), (95, "bulb"), (215, "paintbrush")), 2):
        b.add_icon(f"icon{i}", "icon_" + name, 96, bone=f"icon{i}", x=x, y=62)
    b.animations["idle"] = breathe()
    return b


class Prize:
    """A prize: a turning glow behind an icon; "win" pops it in, "idle" bobs it."""

    def __init__(self, icon):
        self.icon = icon

    def json(self):
        size = 200
        pop_in = eased([key(0, x=0.2, y=0.2), key(0.25, x=1.25, y=1.25), key(0.45, x=0.92, y=0.92),
                        key(0.6, x=1, y=1), key(0.6 + HOLD, x=1, y=1)])
        glow_in = {"glow": {"rgba": [key(0, color="ffffff00"), key(0.4, color="ffffffff")]}}
        return {
            "skeleton": {"hash": "", "spine": VERSION, "x": -128, "y": -128, "width": 256,
                         "height": 256, "images": "", "audio": ""},
            "bones": [{"name": "root"}, {"name": "glow", "parent": "root"},
                      {"name": "icon", "parent": "root"}],
            "slots": [{"name": "glow", "bone": "glow", "attachment": "glow", "blend": "additive"},
                      {"name": "icon", "bone": "icon", "attachment": "icon_" + self.icon}],
            "skins": [{"name": "default", "attachments": {
                "glow": {"glow": {"width": 256, "height": 256}},
                "icon": {"icon_" + self.icon: {"width": size, "height": size}}}}],
            "animations": {
                "win": {"slots": glow_in, "bones": {
                    "icon": {"scale": pop_in,
                             "rotate": eased([key(0, value=-30), key(0.45, value=8),
                                              key(0.6, value=0)])},
                    "glow": {"rotate": [key(0, value=0), key(0.6, value=-60)]}}},
                "win_on_popup": {"slots": glow_in, "bones": {
                    "icon": {"scale": pop_in,
                             "translate": eased([key(0, x=0, y=-60), key(0.3, x=0, y=16),
                                                 key(0.6, x=0, y=0)])},
                    "glow": {"rotate": [key(0, value=0), key(0.6, value=-60)]}}},
                "idle": {"bones": {
                    "icon": {"translate": eased([key(0, x=0, y=0), key(1, x=0, y=8),
                                                 key(2, x=0, y=0)])},
                    "glow": {"rotate": [key(0, value=0), key(2, value=-90)]}}},
                # The resting pose the figure returns to after a win: upright, full size, the
                # glow turning slowly.
                "reset": {"slots": {"glow": {"rgba": [key(0, color="ffffffff")]}}, "bones": {
                    "icon": {"scale": [key(0, x=1, y=1)], "rotate": [key(0, value=0)],
                             "translate": [key(0, x=0, y=0)]},
                    "glow": {"rotate": [key(0, value=0), key(4, value=-180)]}}},
            }}

    atlas = MAIN


# ---- the map page's book, its page turn, the chest and the completion badge ----

def art_pic(size, shapes, design=None):
    return catalog.pic(None, "sk_art", size, design, shapes=shapes)


def nine_mesh(region, rw, rh, c, w, h, corner, x=0, y=0, color=None):
    """A mesh that stretches a rw x rh picture to w x h units keeping its c px corners whole
    (corner units): four columns and rows of vertices, the twelve of the rim first."""
    xs = [x - w / 2, x - w / 2 + corner, x + w / 2 - corner, x + w / 2]
    ys = [y + h / 2, y + h / 2 - corner, y - h / 2 + corner, y - h / 2]
    us = [0, c / rw, 1 - c / rw, 1]
    vs = [0, c / rh, 1 - c / rh, 1]
    rim = [(0, 0), (1, 0), (2, 0), (3, 0), (3, 1), (3, 2), (3, 3), (2, 3), (1, 3), (0, 3),
           (0, 2), (0, 1)]
    order = rim + [(1, 1), (2, 1), (2, 2), (1, 2)]
    index = {p: k for k, p in enumerate(order)}
    tris = []
    for j in range(3):
        for i in range(3):
            a, b = index[(i, j)], index[(i + 1, j)]
            cc, d = index[(i + 1, j + 1)], index[(i, j + 1)]
            tris += [a, b, cc, cc, d, a]
    m = {"type": "mesh", "path": region, "hull": len(rim), "width": w, "height": h,
         "uvs": [round(v, 5) for i, j in order for v in (us[i], vs[j])],
         "triangles": tris,
         "vertices": [round(v, 3) for i, j in order for v in (xs[i], ys[j])]}
    if color:
        m["color"] = color
    return m


def skeleton_head(x, y, w, h):
    return {"hash": "", "spine": VERSION, "x": x, "y": y, "width": w, "height": h, "images": "",
            "audio": ""}


# The open book: a leather board, the page block's edges on the right, one cream page and a
# bookmark ribbon that swings when a page turns. The map page sets the book's origin at 0.3576 of
# the screen's width when the book is width-bound, and scales it by the book's width: the page's
# centre (the "page" bone, where the map page draws its content) lies right of the origin by the
# share of the width that centres it on the screen, and the width is what brings the map's
# spots, heads and items clear of the page arrows on phones (tools/maplayout/page_layouts.py
# checks every device profile). The height keeps tablets at the scale they had.
BOOK_W, BOOK_H = 1620, 1502
BOOK_PAGE_X = round((0.5 - 0.3576) * 0.825 * BOOK_W)
BOOK_PAGE_Y = 0
PAPER_W, PAPER_H = 1000, 1380
COVER_PX, COVER_C = 240, 64
PAPER_PX, PAPER_C = 160, 40


def book_cover_pic():
    n = COVER_PX
    return art_pic((n, n), f'<rect x="2" y="2" width="{n - 4}" height="{n - 4}" rx="34"'
                   ' fill="url(#leather)" stroke="#3e0f08" stroke-width="3"/>'
                   f'<rect x="22" y="22" width="{n - 44}" height="{n - 44}" rx="18" fill="none"'
                   ' stroke="#e8b84a" stroke-width="4"/>'
                   f'<rect x="30" y="30" width="{n - 60}" height="{n - 60}" rx="12" fill="none"'
                   ' stroke="#e8b84a" stroke-opacity="0.5" stroke-width="2"/>')


def book_paper_pic():
    n = PAPER_PX
    rims = "".join(f'<rect x="{3 + k * 2.5}" y="{3 + k * 2.5}" width="{n - 6 - k * 5}"'
                   f' height="{n - 6 - k * 5}" rx="{max(2, 12 - k)}" fill="none"'
                   f' stroke="#c9a86a" stroke-opacity="{0.34 - k * 0.05:.2f}" stroke-width="3"/>'
                   for k in range(6))
    return art_pic((n, n), f'<rect x="2" y="2" width="{n - 4}" height="{n - 4}" rx="12"'
                   ' fill="#fbf3dc" stroke="#b08850" stroke-width="2"/>' + rims)


def book_spine_pic():
    return art_pic((96, 64), '<rect x="0" y="0" width="96" height="64" fill="url(#spine)"/>'
                   '<path d="M70 0 V64" stroke="#e8b84a" stroke-width="3"'
                   ' stroke-dasharray="8 6"/>')


def book_edges_pic():
    lines = "".join(f'<path d="M{4 + k * 5} 0 V64" stroke="#b59b6a" stroke-width="1.4"/>'
                    for k in range(8))
    return art_pic((48, 64), '<rect x="0" y="0" width="48" height="64" fill="#efe2c2"/>' + lines)


def book_ribbon_pic():
    return art_pic((48, 240), '<path d="M6 0 H42 V232 L24 212 L6 232 Z" fill="url(#red)"'
                   ' stroke="#6e1416" stroke-width="2"/>'
                   '<path d="M16 0 V206" stroke="#ffffff" stroke-opacity="0.35"'
                   ' stroke-width="4"/>')


def book_shade_pic():
    return art_pic((64, 32), '<rect x="0" y="0" width="64" height="32" fill="url(#shade)"/>')


def swing(angle, period=1.2):
    q = period / 5
    return eased([key(0, value=0), key(q, value=angle), key(2 * q, value=-angle * 0.6),
                  key(3 * q, value=angle * 0.3), key(4 * q, value=0), key(period, value=0),
                  key(period + HOLD, value=0)])


class Book:
    atlas = MAIN

    def json(self):
        px = PAPER_W / 2
        edges_x = px + 18
        # The board is centred on the page; "book" carries both, "page" marks the page's centre.
        return {
            "skeleton": skeleton_head(BOOK_PAGE_X - BOOK_W / 2, BOOK_PAGE_Y - BOOK_H / 2, BOOK_W,
                                      BOOK_H),
            "bones": [{"name": "root"}, {"name": "book", "parent": "root"},
                      {"name": "page", "parent": "book", "x": BOOK_PAGE_X, "y": BOOK_PAGE_Y},
                      {"name": "pageEdges", "parent": "page", "x": edges_x},
                      {"name": "ribbon", "parent": "page", "x": 0.35 * PAPER_W,
                       "y": PAPER_H / 2 + 20}],
            "slots": [{"name": "cover", "bone": "page", "attachment": "book_cover"},
                      {"name": "spine", "bone": "page", "attachment": "book_spine"},
                      {"name": "pageEdges", "bone": "pageEdges", "attachment": "book_edges"},
                      {"name": "paper", "bone": "page", "attachment": "book_paper"},
                      {"name": "ribbon", "bone": "ribbon", "attachment": "book_ribbon"}],
            "skins": [{"name": "default", "attachments": {
                "cover": {"book_cover": nine_mesh("book_cover", COVER_PX, COVER_PX, COVER_C,
                                                  BOOK_W, BOOK_H, COVER_C)},
                "spine": {"book_spine": {"x": -BOOK_W / 2 + 62, "width": 96,
                                         "height": BOOK_H - 60}},
                "pageEdges": {"book_edges": {"width": 48, "height": PAPER_H - 24}},
                "paper": {"book_paper": nine_mesh("book_paper", PAPER_PX, PAPER_PX, PAPER_C,
                                                  PAPER_W, PAPER_H, PAPER_C)},
                "ribbon": {"book_ribbon": {"y": -120, "width": 48, "height": 240}}}}],
            "animations": {name: {"bones": {
                "ribbon": {"rotate": swing(sign * 9)},
                "pageEdges": {"translate": eased([key(0, x=0, y=0), key(0.3, x=sign * 6, y=0),
                                                  key(0.9, x=0, y=0),
                                                  key(0.9 + HOLD, x=0, y=0)])}}}
                for name, sign in (("nextPage", 1), ("previousPage", -1))}}


class PageTurn:
    """The turning leaf: hinged at the page's spine side, nothing drawn at rest. A forward turn
    lifts it off the page and folds it over to the left, a backward one brings it in from the
    left and lays it on the page; both end with the leaf gone."""

    atlas = MAIN

    def json(self):
        px = PAPER_W / 2
        leaf = {k: nine_mesh("book_paper", PAPER_PX, PAPER_PX, PAPER_C, PAPER_W, PAPER_H, PAPER_C,
                             x=px, color=c)
                for k, c in (("leaf_front", None), ("leaf_back", "e9dcbcff"))}
        end = 0.9

        def turn(forward):
            first, second = ("leaf_front", "leaf_back") if forward else ("leaf_back", "leaf_front")
            s0, s1 = (1, -1) if forward else (-1, 1)
            fade = ([key(0, color="ffffff00"), key(0.2, color="ffffffff"),
                     key(0.75, color="ffffffff"), key(end, color="ffffff00")] if forward else
                    [key(0, color="ffffff00"), key(0.15, color="ffffffff"),
                     key(0.7, color="ffffffff"), key(end, color="ffffff00")])
            return {"bones": {"leaf": {"scale": eased([key(0, x=s0, y=1),
                                                       key(end / 2, x=0, y=1.03),
                                                       key(end, x=s1, y=1),
                                                       key(end + HOLD, x=s1, y=1)])}},
                    "slots": {"leaf": {"attachment": [key(0, name=first),
                                                      key(end / 2, name=second),
                                                      key(end, name=None)],
                                       "rgba": fade},
                              "shade": {"attachment": [key(0, name="book_shade"),
                                                       key(end, name=None)],
                                        "rgba": [key(0, color="ffffff00"),
                                                 key(end / 2, color="ffffffff"),
                                                 key(end, color="ffffff00")]}}}

        return {
            "skeleton": skeleton_head(-px, -PAPER_H / 2, PAPER_W, PAPER_H),
            "bones": [{"name": "root"}, {"name": "leaf", "parent": "root", "x": -px}],
            "slots": [{"name": "leaf", "bone": "leaf"}, {"name": "shade", "bone": "leaf"}],
            "skins": [{"name": "default", "attachments": {
                "leaf": leaf,
                "shade": {"book_shade": {"x": px, "width": PAPER_W, "height": PAPER_H}}}}],
            "animations": {"nextPage": turn(True), "previousPage": turn(False)}}


# The chest: a wooden box whose lid is hinged on its left; inside, a heap of gold and a glow
# that show once it opens.
def chest_body_pic():
    return art_pic((224, 144), '<rect x="4" y="4" width="216" height="136" rx="14"'
                   ' fill="url(#wood)" stroke="#3d1f08" stroke-width="4"/>'
                   '<path d="M4 52 H220" stroke="#5e3010" stroke-width="3"/>'
                   '<rect x="30" y="4" width="22" height="136" fill="url(#gold)"'
                   ' stroke="#7a4a08" stroke-width="3"/>'
                   '<rect x="172" y="4" width="22" height="136" fill="url(#gold)"'
                   ' stroke="#7a4a08" stroke-width="3"/>'
                   '<rect x="88" y="26" width="48" height="58" rx="8" fill="url(#gold)"'
                   ' stroke="#7a4a08" stroke-width="3"/>'
                   '<path d="M112 44 A8 8 0 1 1 111.9 44 Z M108 52 H116 L118 72 H106 Z"'
                   ' fill="#3d1f08"/>')


def chest_lid_pic():
    return art_pic((236, 104), '<path d="M4 100 V50 Q4 6 118 6 Q232 6 232 50 V100 Z"'
                   ' fill="url(#woodDark)" stroke="#3d1f08" stroke-width="4"/>'
                   '<path d="M30 100 V22 M52 100 V14 M184 100 V14 M206 100 V22" fill="none"'
                   ' stroke="#7a4a08" stroke-width="3"/>'
                   '<path d="M41 100 V18 M195 100 V18" stroke="url(#gold)" stroke-width="20"/>'
                   '<path d="M20 40 Q60 18 110 16" fill="none" stroke="#ffffff"'
                   ' stroke-opacity="0.3" stroke-width="6"/>'
                   '<rect x="96" y="76" width="32" height="24" rx="5" fill="url(#gold)"'
                   ' stroke="#7a4a08" stroke-width="3"/>')


def chest_gold_pic():
    coins = "".join(f'<ellipse cx="{x}" cy="{y}" rx="20" ry="12" fill="url(#gold)"'
                    f' stroke="#a0650c" stroke-width="2.5"/>'
                    for x, y in ((40, 66), (80, 58), (120, 52), (160, 58), (196, 66), (60, 44),
                                 (104, 34), (146, 40), (124, 18)))
    return art_pic((236, 84), '<path d="M10 84 Q30 40 118 28 Q206 40 226 84 Z" fill="#f5c02c"'
                   ' stroke="#a0650c" stroke-width="3"/>' + coins)


class Chest:
    atlas = MAIN
    LID_OPEN = 28

    def json(self):
        lid_open = [key(0, value=self.LID_OPEN), key(2, value=self.LID_OPEN)]
        glow_show = [key(0, name="glow")]
        claim = {
            "bones": {
                "chest": {
                    "translate": eased([key(0, x=0, y=0), key(0.15, x=0, y=-6),
                                        key(0.32, x=0, y=34), key(0.5, x=0, y=0),
                                        key(1.3, x=0, y=0)]),
                    "scale": eased([key(0, x=1, y=1), key(0.15, x=1.12, y=0.86),
                                    key(0.32, x=0.94, y=1.08), key(0.5, x=1.08, y=0.92),
                                    key(0.62, x=1, y=1), key(1.3, x=1, y=1)])},
                "lid": {"rotate": eased([key(0, value=0), key(0.5, value=0), key(0.58, value=9),
                                         key(0.66, value=0), key(0.74, value=12),
                                         key(0.82, value=0), key(1.0, value=self.LID_OPEN + 8),
                                         key(1.15, value=self.LID_OPEN),
                                         key(1.3, value=self.LID_OPEN)])},
                "glow": {"rotate": [key(0, value=0), key(1.3, value=-40)],
                         "scale": eased([key(0, x=0.3, y=0.3), key(0.9, x=0.3, y=0.3),
                                         key(1.15, x=1.1, y=1.1), key(1.3, x=1, y=1)])}},
            "slots": {"glow": {"attachment": [key(0.9, name="glow")],
                               "rgba": [key(0.9, color="ffffff00"),
                                        key(1.15, color="ffffffff")]}}}
        idle = {
            "bones": {
                "chest": {"scale": eased([key(0, x=1, y=1), key(1, x=1.03, y=1.03),
                                          key(2, x=1, y=1)])},
                "lid": {"rotate": lid_open},
                "glow": {"rotate": [key(0, value=0), key(2, value=-60)],
                         "scale": eased([key(0, x=1, y=1), key(1, x=1.12, y=1.12),
                                         key(2, x=1, y=1)])}},
            "slots": {"glow": {"attachment": glow_show,
                               "rgba": [key(0, color="ffffffff"), key(1, color="ffffffaa"),
                                        key(2, color="ffffffff")]}}}
        # Root space: the body spans y -112..32, the lid 26..130 hinged at its lower left
        # corner; the chest bone sits at the bottom so that squashes keep it on the ground.
        base = -112
        return {
            "skeleton": skeleton_head(-118, base, 236, 130 - base),
            "bones": [{"name": "root"}, {"name": "chest", "parent": "root", "y": base},
                      {"name": "glow", "parent": "chest", "y": 70 - base},
                      {"name": "lid", "parent": "chest", "x": -118, "y": 26 - base}],
            "slots": [{"name": "glow", "bone": "glow", "blend": "additive"},
                      {"name": "gold", "bone": "chest", "attachment": "chest_gold"},
                      {"name": "body", "bone": "chest", "attachment": "chest_body"},
                      {"name": "lid", "bone": "lid", "attachment": "chest_lid"}],
            "skins": [{"name": "default", "attachments": {
                "glow": {"glow": {"width": 300, "height": 300}},
                "gold": {"chest_gold": {"y": 52 - base, "width": 236, "height": 84}},
                "body": {"chest_body": {"y": -40 - base, "width": 224, "height": 144}},
                "lid": {"chest_lid": {"x": 118, "y": 52, "width": 236, "height": 104}}}}],
            "animations": {"claim": claim, "idle": idle}}


# The badge of a completed book: a gold rosette with a green disc and a white tick, two
# ribbon tails under it and a glow that turns behind it.
def badge_medal_pic():
    pts = []
    for i in range(48):
        a = 2 * math.pi * i / 48
        r = 116 if i % 2 == 0 else 104
        pts.append(f"{120 + r * math.cos(a):.1f} {120 + r * math.sin(a):.1f}")
    rosette = "M" + " L".join(pts) + " Z"
    return art_pic((240, 240), f'<path d="{rosette}" fill="url(#gold)" stroke="#8a5a0a"'
                   ' stroke-width="3"/>'
                   '<circle cx="120" cy="120" r="84" fill="url(#green)" stroke="#1d5a0c"'
                   ' stroke-width="4"/>'
                   '<circle cx="120" cy="120" r="74" fill="none" stroke="#ffffff"'
                   ' stroke-opacity="0.45" stroke-width="3"/>'
                   '<path d="M78 122 L108 150 L162 90" fill="none" stroke="#1d5a0c"'
                   ' stroke-width="26"/>'
                   '<path d="M78 122 L108 150 L162 90" fill="none" stroke="#ffffff"'
                   ' stroke-width="16"/>')


def badge_ribbon_pic():
    return art_pic((200, 150), '<path d="M70 4 L20 120 L46 112 L58 142 L104 30 Z"'
                   ' fill="url(#red)" stroke="#6e1416" stroke-width="3"/>'
                   '<path d="M130 4 L180 120 L154 112 L142 142 L96 30 Z" fill="url(#red)"'
                   ' stroke="#6e1416" stroke-width="3"/>')


class Badge:
    atlas = MAIN

    def json(self):
        appear = {
            "bones": {"badge": {"scale": eased([key(0, x=0.1, y=0.1), key(0.35, x=1.3, y=1.3),
                                                key(0.55, x=0.9, y=0.9), key(0.75, x=1, y=1),
                                                key(0.75 + HOLD, x=1, y=1)]),
                                "rotate": eased([key(0, value=-40), key(0.35, value=10),
                                                 key(0.6, value=0)])},
                      "glow": {"rotate": [key(0.3, value=0), key(0.8, value=-45)]}},
            "slots": {"glow": {"attachment": [key(0.3, name="glow")],
                               "rgba": [key(0.3, color="ffffff00"), key(0.5, color="ffffffff"),
                                        key(0.8, color="ffffff99")]}}}
        idle = {
            "bones": {"badge": {"scale": eased([key(0, x=1, y=1), key(1.2, x=1.04, y=1.04),
                                                key(2.4, x=1, y=1)]),
                                "rotate": eased([key(0, value=0), key(0.6, value=-4),
                                                 key(1.8, value=4), key(2.4, value=0)])},
                      "glow": {"rotate": [key(0, value=0), key(2.4, value=-90)]}},
            "slots": {"glow": {"attachment": [key(0, name="glow")],
                               "rgba": [key(0, color="ffffff99"), key(1.2, color="ffffffdd"),
                                        key(2.4, color="ffffff99")]}}}
        return {
            "skeleton": skeleton_head(-120, -175, 240, 295),
            "bones": [{"name": "root"}, {"name": "glow", "parent": "root"},
                      {"name": "badge", "parent": "root"}],
            "slots": [{"name": "glow", "bone": "glow", "blend": "additive"},
                      {"name": "ribbon", "bone": "badge", "attachment": "badge_ribbon"},
                      {"name": "medal", "bone": "badge", "attachment": "badge_medal"}],
            "skins": [{"name": "default", "attachments": {
                "glow": {"glow": {"width": 340, "height": 340}},
                "ribbon": {"badge_ribbon": {"y": -100, "width": 200, "height": 150}},
                "medal": {"badge_medal": {"width": 240, "height": 240}}}}],
            "animations": {"appear": appear, "idle": idle}}


# The overtake popup's stage: each skeleton carries one player's tile on its bone ("Player1" the
# winner, "Player2" the friend) through one pass. The winner starts lower right and small, rises
# past the friend (its scale crossing 0.9 a little before the two meet) and ends upper left; the
# friend goes the other way and shrinks. A glow behind the winner flares while it passes.
class Overtake:
    atlas = MAIN
    END = 1.2
    GLOW = 330

    def __init__(self, bone, start, path, scales, glow):
        self.bone, self.start, self.path, self.scales, self.glow = bone, start, path, scales, glow

    def json(self):
        x0, y0, s0 = self.start
        side = round(self.GLOW * s0, 3)  # what the setup pose draws: the glow at the bone's scale
        end = self.END + HOLD
        move = eased([key(t, x=x, y=y) for t, x, y in self.path] + [key(end, x=self.path[-1][1],
                                                                        y=self.path[-1][2])])
        grow = eased([key(t, x=v, y=v) for t, v in self.scales] + [key(end, x=self.scales[-1][1],
                                                                      y=self.scales[-1][1])])
        glow = [key(t, color=c) for t, c in self.glow] + [key(end, color=self.glow[-1][1])]
        return {
            "skeleton": skeleton_head(x0 - side / 2, y0 - side / 2, side, side),
            "bones": [{"name": "root"},
                      {"name": self.bone, "parent": "root", "x": x0, "y": y0, "scaleX": s0,
                       "scaleY": s0}],
            "slots": [{"name": "glow", "bone": self.bone, "attachment": "glow",
                       "color": self.glow[0][1], "blend": "additive"}],
            "skins": [{"name": "default", "attachments": {
                "glow": {"glow": {"width": self.GLOW, "height": self.GLOW}}}}],
            "animations": {"animation": {"bones": {self.bone: {"translate": move, "scale": grow}},
                                         "slots": {"glow": {"rgba": glow}}}}}


SPECIAL_PICS = {"book_cover": book_cover_pic, "book_paper": book_paper_pic,
                "book_spine": book_spine_pic, "book_edges": book_edges_pic,
                "book_ribbon": book_ribbon_pic, "book_shade": book_shade_pic,
                "chest_body": chest_body_pic, "chest_lid": chest_lid_pic,
                "chest_gold": chest_gold_pic, "badge_medal": badge_medal_pic,
                "badge_ribbon": badge_ribbon_pic}

# The round icon buttons of the side panel (full size) and of the settings grid (0.8), by name:
# face colour and icon.
MENU_BUTTONS = {"Share": ("blue", "share"), "Report": ("red", "report"),
                "Settings": ("slate", "gear"), "Back": ("orange", "back"),
                "Leaderboards": ("purple", "podium"), "Achievements": ("magenta", "trophy"),
                "MoreGames": ("ocean", "gamepad"), "Kelvaro": ("facebook", "megaphone")}
SIDE_ONLY = {"Settings", "Back"}


def files():
    """File name -> skeleton object (with .json() and .atlas)."""
    F = {}
    for cls in range(1, 5):
        for colour in ("green", "red", "blue"):
            F[f"buttonDefault{cls}_{colour}.json"] = stock(cls, colour)
    F["buttonSideSound.json"] = toggle(1.0)
    F["buttonSettingsSound.json"] = toggle(0.8)
    F["buttonVideo.json"] = hint_button("green", "play")
    F["buttonArrow.json"] = round_button("orange", "arrow", 100)
    F["buttonFlashlight.json"] = hint_button("ocean", "flashlight")
    F["buttonBulb.json"] = hint_button("orange", "bulb")
    F["buttonPaintbrush.json"] = hint_button("magenta", "paintbrush")
    buy = Button(418, STOCK_H, "buy_face", "buy_base", 34)
    buy.animations["idle"] = breathe()
    F["buttonGetCoinsBuy.json"] = buy
    for skin, colour in GET_COINS.items():
        F[f"buttonGetCoins{skin}.json"] = get_coins_button(colour)
    # The buy button's pictures stretched a little: the atlas has no room for another face.
    double = Button(DOUBLE_W, DOUBLE_H, "buy_face", "buy_base", 34)
    double.animations["idle"] = breathe()
    F["buttonDoublePrize.json"] = double
    F["buttonShareWhatsApp.json"] = round_button("whatsapp", "whatsapp", 100)
    F["buttonShareFacebook.json"] = round_button("facebook", "facebook", 100)
    F["buttonShareMore.json"] = round_button("slate", "more", 100)
    F["buttonShareX.json"] = round_button("x", "x", 92, atlas=X_ONLY)
    # The wheel's spin button: a big green face over a red side.
    big = Button(BIG_W, BIG_H, "big_green_face", "big_red_base", 44)
    big.animations["idle"] = breathe()
    F["buttonBigGreenShRed.json"] = big
    for word, icon in (("Clue", "flashlight"), ("Level", "bulb"), ("Paint", "paintbrush")):
        for n in (1, 2, 3):
            F[f"buttonPurchaseHint{word}{n}.json"] = purchase(icon, n)
    F["buttonPurchaseHintBox.json"] = purchase_box()
    F["prizeClueHint.json"] = Prize("flashlight")
    F["prizeLevelHint.json"] = Prize("bulb")
    F["prizePaintHint.json"] = Prize("paintbrush")
    F["prizeBox.json"] = Prize("box")
    F["prizeSpins.json"] = Prize("spins")
    F["prizeCoins.json"] = Prize("coins")
    F["bookPage_Book.json"] = Book()
    F["bookPage_Page.json"] = PageTurn()
    F["chest.json"] = Chest()
    F["bookComplete.json"] = Badge()
    F["friendOvertake1b.json"] = Overtake(
        "Player1", (90, -85, 0.75),
        [(0, 0, 0), (0.45, -50, 80), (0.85, -170, 160), (Overtake.END, -180, 170)],
        [(0, 1), (0.45, 1.15), (0.8, 1.45), (Overtake.END, 1.25)],
        [(0, "ffffff00"), (0.4, "ffffffff"), (0.9, "ffffffcc"), (Overtake.END, "ffffff66")])
    F["friendOvertake2b.json"] = Overtake(
        "Player2", (-90, 85, 0.92),
        [(0, 0, 0), (0.5, 70, -80), (0.9, 170, -160), (Overtake.END, 180, -170)],
        [(0, 1), (0.5, 0.9), (Overtake.END, 0.8)],
        [(0, "ffffff55"), (0.5, "ffffff22"), (Overtake.END, "ffffff00")])
    F["buttonFriends.json"] = round_button("purple", "friends", 100)
    # The friends dialog's invite button: the widest blue face, its label laid on by the game.
    invite = Button(CLASS_WIDTHS[3], STOCK_H, "stock4_blue_face", "stock4_blue_base", 34)
    invite.animations["idle"] = breathe()
    F["buttonInviteFriend.json"] = invite
    F["buttonWeeklyMap.json"] = round_button("magenta", "calendar", 100)
    for word, (colour, icon) in MENU_BUTTONS.items():
        F[f"buttonSide{word}.json"] = round_button(colour, icon, 96)
        if word not in SIDE_ONLY:
            F[f"buttonSettings{word}.json"] = round_button(colour, icon, 96, scale=0.8)
    return F


def regions(pal=None):
    """Atlas file -> {region name: picture}: every region the skeleton files attach."""
    R = {MAIN: {}, X_ONLY: {}}
    for cls, w in enumerate(CLASS_WIDTHS, 1):
        for colour in ("green", "red", "blue"):
            R[MAIN][f"stock{cls}_{colour}_face"] = face_pic(w, STOCK_H, colour, 34)
            R[MAIN][f"stock{cls}_{colour}_base"] = base_pic(w, STOCK_H + LIP + PAD, STOCK_H,
                                                            colour, 34)
    for colour in ("green", "red", "orange", "ocean", "magenta", "whatsapp", "facebook",
                   "slate", "blue", "purple"):
        R[MAIN][f"round_{colour}_face"] = face_pic(ROUND, ROUND, colour, ROUND / 2)
        R[MAIN][f"round_{colour}_base"] = base_pic(ROUND, ROUND + LIP + PAD, ROUND, colour,
                                                   ROUND / 2)
    R[X_ONLY]["round_x_face"] = face_pic(ROUND, ROUND, "x", ROUND / 2)
    R[X_ONLY]["round_x_base"] = base_pic(ROUND, ROUND + LIP + PAD, ROUND, "x", ROUND / 2)
    R[MAIN]["big_green_face"] = face_pic(BIG_W, BIG_H, "green", 44)
    R[MAIN]["big_red_base"] = base_pic(BIG_W, BIG_H + LIP + PAD, BIG_H, "red", 44)
    for colour in WIDE_OWN:
        R[MAIN][f"wide_{colour}_face"] = face_pic(418, STOCK_H, colour, 34)
        R[MAIN][f"wide_{colour}_base"] = base_pic(418, STOCK_H + LIP + PAD, STOCK_H, colour, 34)
    R[MAIN]["buy_face"] = face_pic(418, STOCK_H, "orange", 34)
    R[MAIN]["buy_base"] = base_pic(418, STOCK_H + LIP + PAD, STOCK_H, "orange", 34)
    # Drawn once at pack size; the wider box stretches the same card.
    R[MAIN]["card_face"] = face_pic(250, 230, "card", 30)
    R[MAIN]["card_base"] = base_pic(250, 230 + LIP + PAD, 230, "card", 30)
    for name in ICONS:
        R[X_ONLY if name == "x" else MAIN]["icon_" + name] = icon_pic(name)
    R[MAIN]["glow"] = glow_pic()
    for name, make in SPECIAL_PICS.items():
        R[MAIN][name] = make()
    return R


def sheets(pal=None):
    """The atlas pages as sheets for assettool (an atlas text each, no frame table); the build
    joins the pages of one atlas into its atlas text in page order."""
    out = []
    for atlas, picture_set in regions(pal).items():
        for page, (base, size) in enumerate(PAGES[atlas]):
            frames = [catalog.frame(name, p) for name, p in picture_set.items()
                      if (page == 1) == (name in SECOND_PAGE)]
            s = catalog.sheet(base, size, frames, padding=2, atlas=True)
            s["table"] = False
            s["atlasName"], s["atlasPage"] = atlas, page
            out.append(s)
    return out


def file_text(obj):
    return json.dumps(obj.json(), indent=1, ensure_ascii=False) + "\n"


def summary(name, obj):
    j = obj.json()
    return {"atlas": obj.atlas, "size": [j["skeleton"]["width"], j["skeleton"]["height"]],
            "bones": [b["name"] for b in j["bones"]], "slots": [s["name"] for s in j["slots"]],
            "animations": sorted(j["animations"])}


def manifest_section():
    return {"_": "Skeleton files in data/ with the atlas each uses, its size and the names of its "
                 "bones, slots and animations; the atlases with their page pictures.",
            "atlases": {a: {"pages": [{"page": os.path.basename(base) + ".png",
                                       "size": list(size)} for base, size in PAGES[a]]}
                        for a in PAGES},
            "files": {name: summary(name, obj) for name, obj in sorted(files().items())}}


def with_section(text):
    """The manifest text with its "skeletons" section (kept last, one line per file) replaced."""
    mark = '\n  "skeletons": {'
    head = text[:text.index(mark)].rstrip(",") if mark in text else text.rstrip()[:-1].rstrip()
    sec = manifest_section()
    dump = lambda v: json.dumps(v, ensure_ascii=False)  # noqa: E731
    lines = [f'  "_": {dump(sec["_"])},', '  "atlases": {']
    lines += [f'   {dump(a)}: {dump(v)},' for a, v in sec["atlases"].items()]
    lines[-1] = lines[-1].rstrip(",")
    lines += ["  },", '  "files": {']
    lines += [f'   {dump(n)}: {dump(v)},' for n, v in sec["files"].items()]
    lines[-1] = lines[-1].rstrip(",")
    lines += ["  }"]
    body = "\n".join("  " + ln for ln in lines)
    out = head + ',\n  "skeletons": {\n' + body + "\n  }\n}\n"
    json.loads(out)
    return out


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    folder = os.path.join(ASSETS, "data")
    os.makedirs(folder, exist_ok=True)
    want = {name: file_text(obj) for name, obj in files().items()}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json") and name not in want:
            stale.append(name + " (not made by the tables)")
            if not check:
                os.remove(os.path.join(folder, name))
    for name, text in want.items():
        path = os.path.join(folder, name)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            stale.append(name)
            if not check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    mpath = os.path.join(ASSETS, "manifest.json")
    with open(mpath, encoding="utf-8") as f:
        mtext = f.read()
    if json.loads(mtext).get("skeletons") != manifest_section():
        stale.append("manifest.json skeletons")
        if not check:
            text = with_section(mtext)
            with open(mpath + ".tmp", "w", encoding="utf-8") as f:
                f.write(text)
            os.replace(mpath + ".tmp", mpath)
    if check:
        if stale:
            print("skeletons out of date (run tools/assets/skeletons.py): " + ", ".join(stale))
            sys.exit(1)
    else:
        print(f"skeletons: {len(want)} files, {len(stale)} rewritten")


if __name__ == "__main__":
    main()
