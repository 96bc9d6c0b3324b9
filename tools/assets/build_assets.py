#!/usr/bin/env python3
"""Builds every resource of the game into the resource folder (build/assets) from assets/:
pictures and image sheets from the SVG templates (rsvg-convert, then assettool pack), clue
pictures from the colour emoji font, sounds with sox, fonts with their role map, particle files.

Work that is already done is skipped: an SVG is rewritten only when its text changes, and a
picture, sheet or sound is remade only when its source is newer. Rendering runs in parallel.

usage: build_assets.py --src assets --out build/assets --work build/asset-work --tool assettool
"""

import argparse
import base64
import concurrent.futures as cf
import hashlib
import json
import os
import shutil
import string
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalog  # noqa: E402
import catalog_friends  # noqa: E402
import catalog_map  # noqa: E402
import catalog_profile  # noqa: E402
import catalog_promo  # noqa: E402
import catalog_wheel  # noqa: E402
import skeletons  # noqa: E402

# The picture catalogue in its parts, in the order their pictures are made: the game's own, the
# map, shelf and menu, the friend tiles and dialog, the profile dialog and avatar picker, the
# maker's promotion, the fortune wheel.
# Each part builds on the helpers of catalog; none imports another's pictures.
PARTS = [catalog, catalog_map, catalog_friends, catalog_profile, catalog_promo, catalog_wheel]


def all_pictures(pal):
    return [p for part in PARTS for p in part.pictures(pal)]


def all_sheets(pal):
    return catalog.sheets(pal) + catalog_map.sheets(pal)

EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
# How shipped PNGs are stored (assettool png); a new value makes every picture again.
PNG_STORAGE = "unfiltered-z9"
CLUE_SIZE = 256


def fail(msg):
    print("build_assets: " + msg, file=sys.stderr)
    sys.exit(1)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)
    return True


def newer(target, *sources):
    """True when target is missing or older than any source."""
    try:
        t = os.path.getmtime(target)
    except OSError:
        return True
    return any(os.path.getmtime(s) > t for s in sources)


def run(cmd):
    """Runs a command, or a list of commands one after another up to the first that fails."""
    for c in cmd if cmd and isinstance(cmd[0], list) else [cmd]:
        r = subprocess.run(c, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if r.returncode != 0:
            return f"{' '.join(c)}\n{r.stderr.strip()}"
    return None


class Builder:
    def __init__(self, args):
        self.src, self.out, self.work, self.tool = args.src, args.out, args.work, args.tool
        self.templates = {}
        with open(os.path.join(self.src, "palette.json"), encoding="utf-8") as f:
            self.palette = json.load(f)
        self.pool = cf.ThreadPoolExecutor(max_workers=os.cpu_count() or 4)

    def template(self, name):
        if name not in self.templates:
            path = os.path.join(self.src, "art", name + ".svg")
            with open(path, encoding="utf-8") as f:
                self.templates[name] = string.Template(f.read())
        return self.templates[name]

    def svg_text(self, p):
        values = dict(p["values"], outW=p["outW"], outH=p["outH"])
        try:
            return self.template(p["svg"]).substitute(values)
        except KeyError as e:
            fail(f"template {p['svg']} needs a value for {e} ({p.get('out')})")

    def render_job(self, p, png):
        """Writes the picture's SVG and returns the rsvg command when the PNG is out of date; a
        picture that ships is then stored again as assettool stores PNGs, to decode fast."""
        key = hashlib.sha1((p["svg"] + json.dumps(p["values"], sort_keys=True) +
                            f"{p['outW']}x{p['outH']}").encode()).hexdigest()[:16]
        svg = os.path.join(self.work, "svg", key + ".svg")
        # Outputs made before pictures were stored to decode fast are made again once.
        made = key + "/" + PNG_STORAGE
        changed = write_if_changed(svg, self.svg_text(p))
        # The same output may come from another drawing after an edit (and the old one back
        # after a revert), so each output remembers which drawing made it.
        made_by = os.path.join(self.work, "made-by",
                               hashlib.sha1(png.encode()).hexdigest()[:16] + ".txt")
        if write_if_changed(made_by, made) and os.path.exists(png):
            os.remove(png)
        if changed or newer(png, svg):
            os.makedirs(os.path.dirname(png), exist_ok=True)
            render = ["rsvg-convert", "-w", str(p["outW"]), "-h", str(p["outH"]), svg, "-o", png]
            if os.path.commonpath([os.path.abspath(png), os.path.abspath(self.out)]) == \
                    os.path.abspath(self.out):
                return [render, [self.tool, "png", png]]
            return render
        return None

    def run_all(self, cmds, what):
        errors = [e for e in self.pool.map(run, cmds) if e]
        if errors:
            fail(f"{len(errors)} {what} failed:\n" + "\n".join(errors[:5]))
        return len(cmds)

    def pictures(self):
        jobs, jpegs = [], []
        for p in all_pictures(self.palette):
            out = os.path.join(self.out, p["out"])
            # A JPEG may ship under another name ("share_icon.jpg.txt").
            if out.endswith(".jpg") or out.endswith(".jpg.txt"):
                png = os.path.join(self.work, "jpg", p["out"] + ".png")
                jpegs.append((png, out))
            else:
                png = out
            cmd = self.render_job(p, png)
            if cmd:
                jobs.append(cmd)
        n = self.run_all(jobs, "pictures")
        todo = [[self.tool, "jpeg", png, out] for png, out in jpegs if newer(out, png)]
        for _, out in jpegs:
            os.makedirs(os.path.dirname(out), exist_ok=True)
        return n + self.run_all(todo, "JPEG conversions")

    def sheets(self):
        specs, jobs = [], []
        for s in all_sheets(self.palette) + skeletons.sheets(self.palette):
            frames = []
            for i, f in enumerate(s["frames"]):
                png = os.path.join(self.work, "frames", s["out"], f"{i + 1:02d}.png")
                cmd = self.render_job(f["pic"], png)
                if cmd:
                    jobs.append(cmd)
                fr = {k: v for k, v in f.items() if k != "pic"}
                fr["png"] = png
                frames.append(fr)
            spec = dict(s, out=os.path.join(self.out, s["out"]), frames=frames)
            if spec.get("atlas"):
                # Each page's atlas text is kept aside and joined into its atlas afterwards.
                spec["atlasFile"] = os.path.join(self.work, "atlas",
                                                 os.path.basename(s["out"]) + ".atlas")
                os.makedirs(os.path.dirname(spec["atlasFile"]), exist_ok=True)
            specs.append(spec)
        n = self.run_all(jobs, "sheet frames")
        packs = []
        for spec in specs:
            path = os.path.join(self.work, "sheets", os.path.basename(spec["out"]) + ".json")
            changed = write_if_changed(path, json.dumps(spec, indent=1))
            os.makedirs(os.path.dirname(spec["out"]), exist_ok=True)
            target = spec["out"] + (".json" if spec.get("table", True) else ".png")
            if changed or newer(target, path, self.tool, *[f["png"] for f in spec["frames"]]):
                packs.append([self.tool, "pack", path])
        n += self.run_all(packs, "sheet packs")
        self.join_atlases(specs)
        return n

    def join_atlases(self, specs):
        """Writes each atlas text from its pages' texts, first page first, a blank line apart."""
        atlases = {}
        for spec in specs:
            if not spec.get("atlas"):
                continue
            folder = os.path.dirname(spec["out"])
            name = spec.get("atlasName", os.path.basename(spec["out"]) + ".atlas")
            atlases.setdefault(os.path.join(folder, name), []).append(
                (spec.get("atlasPage", 0), spec["atlasFile"]))
        for path, pages in atlases.items():
            texts = []
            for _, part in sorted(pages):
                with open(part, encoding="utf-8") as f:
                    texts.append(f.read().rstrip("\n") + "\n")
            write_if_changed(path, "\n".join(texts))

    def clue_pictures(self):
        entries, drawings = [], []
        with open(os.path.join(self.src, "x2", "pictures.txt"), encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                line, eq, names = line.partition(" = ")
                name, _, emoji = line.partition(" ")
                if not eq or not names.strip():
                    fail(f"x2/pictures.txt: {name} has no Arabic name (\"{name} ... = <name>\")")
                if emoji.startswith("art:"):
                    drawing = emoji[4:].strip()
                    if not os.path.exists(os.path.join(self.src, "art", "clues", drawing + ".svg")):
                        fail(f"x2/pictures.txt: {name}: no drawing art/clues/{drawing}.svg")
                    drawings.append((name, drawing))
                    continue
                emoji, _, place = emoji.partition("@")
                if not emoji.strip():
                    fail(f"x2/pictures.txt: no emoji for {name}")
                try:
                    # "@x,y,size": the emoji drawn small at that place (fractions of the picture)
                    # on a transparent picture, e.g. the overlay of a find-the-difference card.
                    at = [float(v) for v in place.split(",")] if place.strip() else None
                except ValueError:
                    at = []
                if at is not None and (len(at) != 3 or not all(0 <= v <= 1 for v in at)):
                    fail(f"x2/pictures.txt: {name}: the place is @x,y,size in fractions")
                entries.append((name, emoji.strip(), at))
        glyphs = []
        for name, emoji, _ in entries:
            raw = os.path.join(self.work, "emoji", name + ".png")
            os.makedirs(os.path.dirname(raw), exist_ok=True)
            stamp = raw + ".txt"
            if write_if_changed(stamp, emoji) or newer(raw, stamp):
                glyphs.append([self.tool, "emoji", EMOJI_FONT, emoji, raw])
        n = self.run_all(glyphs, "emoji glyphs")
        jobs = []
        for name, _, at in entries:
            raw = os.path.join(self.work, "emoji", name + ".png")
            with open(raw, "rb") as f:
                href = "data:image/png;base64," + base64.b64encode(f.read()).decode()
            m = CLUE_SIZE * 0.06
            x, y, size = m, m, CLUE_SIZE - 2 * m
            if at:
                size = (CLUE_SIZE - 2 * m) * at[2]
                x = m + (CLUE_SIZE - 2 * m) * at[0] - size / 2
                y = m + (CLUE_SIZE - 2 * m) * at[1] - size / 2
            p = catalog.pic(f"x2/{name}.png", "emoji", (CLUE_SIZE, CLUE_SIZE), x=x, y=y,
                            iw=size, ih=size, href=href)
            cmd = self.render_job(p, os.path.join(self.out, p["out"]))
            if cmd:
                jobs.append(cmd)
        # Drawn pictures: a drawing of the same 256-unit square, in the emoji's manner.
        for name, drawing in drawings:
            p = catalog.pic(f"x2/{name}.png", "clues/" + drawing, (CLUE_SIZE, CLUE_SIZE))
            cmd = self.render_job(p, os.path.join(self.out, p["out"]))
            if cmd:
                jobs.append(cmd)
        return n + self.run_all(jobs, "clue pictures")

    def emoji_pictures(self):
        """Pictures drawn from one emoji each (the map items), at their size."""
        entries = catalog_map.emoji_pictures()
        glyphs, seen = [], set()
        for _, emoji, _, _ in entries:
            key = hashlib.sha1(emoji.encode()).hexdigest()[:12]
            raw = os.path.join(self.work, "emoji-map", key + ".png")
            if key in seen:
                continue
            seen.add(key)
            os.makedirs(os.path.dirname(raw), exist_ok=True)
            stamp = raw + ".txt"
            if write_if_changed(stamp, emoji) or newer(raw, stamp):
                glyphs.append([self.tool, "emoji", EMOJI_FONT, emoji, raw])
        n = self.run_all(glyphs, "emoji glyphs")
        jobs = []
        for out, emoji, size, ground in entries:
            raw = os.path.join(self.work, "emoji-map",
                               hashlib.sha1(emoji.encode()).hexdigest()[:12] + ".png")
            with open(raw, "rb") as f:
                href = "data:image/png;base64," + base64.b64encode(f.read()).decode()
            if ground:
                m = size * 0.14
                p = catalog.pic(out, "emoji_tile", (size, size), x=m, y=m * 1.2,
                                iw=size - 2 * m, ih=size - 2 * m, href=href, r=size * 0.16,
                                bg=ground[0], fg=ground[1])
            else:
                m = size * 0.04
                p = catalog.pic(out, "emoji", (size, size), x=m, y=m, iw=size - 2 * m,
                                ih=size - 2 * m, href=href)
            cmd = self.render_job(p, os.path.join(self.out, out))
            if cmd:
                jobs.append(cmd)
        return n + self.run_all(jobs, "emoji pictures")

    def text_pictures(self):
        """Arabic lettering shaped and drawn by assettool, then coloured by its drawing."""
        jobs, pictures = [], []
        for out, size, text, font_px, fill, outline in catalog_map.text_pictures(self.palette):
            pad = max(6, font_px // 8)
            key = hashlib.sha1(f"{text}|{font_px}|{pad}".encode()).hexdigest()[:12]
            raw = os.path.join(self.work, "lettering", key + ".png")
            os.makedirs(os.path.dirname(raw), exist_ok=True)
            stamp = raw + ".txt"
            if (write_if_changed(stamp, f"{text}|{font_px}|{pad}") or newer(raw, stamp) or
                    newer(raw, self.tool)):
                jobs.append([self.tool, "text", catalog_map.LETTERING_FONT, str(font_px), text,
                             raw, str(pad)])
            pictures.append((out, size, raw, fill, outline, pad))
        n = self.run_all(jobs, "lettering")
        renders = []
        for out, size, raw, fill, outline, pad in pictures:
            with open(raw, "rb") as f:
                href = "data:image/png;base64," + base64.b64encode(f.read()).decode()
            p = catalog.pic(out, "text_art", size, href=href, fill=fill, outline=outline,
                            ow=max(3, pad // 2))
            cmd = self.render_job(p, os.path.join(self.out, out))
            if cmd:
                renders.append(cmd)
        return n + self.run_all(renders, "lettering pictures")

    def sounds(self):
        jobs = []
        folder = os.path.join(self.out, "res2", "sounds")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(self.src, "sounds.txt"), encoding="utf-8") as f:
            for line in f:
                if not line.strip() or line.startswith("#"):
                    continue
                name, channels, effects = [x.strip() for x in line.split("|")]
                out = os.path.join(folder, name)
                stamp = os.path.join(self.work, "sounds", name + ".txt")
                os.makedirs(os.path.dirname(stamp), exist_ok=True)
                if write_if_changed(stamp, channels + "|" + effects) or newer(out, stamp):
                    jobs.append(["sox", "-r", "44100", "-c", channels, "-n", out] +
                                effects.split())
        return self.run_all(jobs, "sounds")

    def fonts(self):
        with open(os.path.join(self.src, "fonts.json"), encoding="utf-8") as f:
            spec = json.load(f)
        folder = os.path.join(self.out, "fonts")
        os.makedirs(folder, exist_ok=True)
        copied, names = 0, set()
        for source in spec["sources"]:
            if not os.path.exists(source):
                fail(f"font {source} is missing (scripts/deps installs the font packages)")
            dest = os.path.join(folder, os.path.basename(source))
            names.add(os.path.basename(source))
            if newer(dest, source):
                shutil.copyfile(source, dest)
                copied += 1
        for role, file in spec["roles"].items():
            if file not in names:
                fail(f"font role {role} names {file}, which is not among the sources")
        fontmap = {"roles": {r: "fonts/" + f for r, f in spec["roles"].items()},
                   "fallback": ["fonts/" + f for f in spec["fallback"]]}
        write_if_changed(os.path.join(folder, "fontmap.json"),
                         json.dumps(fontmap, indent=1, ensure_ascii=False) + "\n")
        return copied

    def skeleton_files(self):
        """Copies the skeleton files of assets/data, which must match the generator's tables."""
        want = {name: skeletons.file_text(obj) for name, obj in skeletons.files().items()}
        folder = os.path.join(self.src, "data")
        n = 0
        for name, text in sorted(want.items()):
            src, dest = os.path.join(folder, name), os.path.join(self.out, "data", name)
            try:
                with open(src, encoding="utf-8") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                fail(f"assets/data/{name} differs from its table: run tools/assets/skeletons.py")
            if write_if_changed(dest, text):
                n += 1
        return n

    def texts(self):
        """Copies the game's text tables (assets/texts), each checked to be a JSON object."""
        n = 0
        folder = os.path.join(self.src, "texts")
        for name in sorted(os.listdir(folder)):
            src, dest = os.path.join(folder, name), os.path.join(self.out, "texts", name)
            with open(src, encoding="utf-8") as f:
                if not isinstance(json.load(f), dict):
                    fail(f"assets/texts/{name} is not a JSON object")
            if newer(dest, src):
                os.makedirs(os.path.dirname(dest), exist_ok=True)
                shutil.copyfile(src, dest)
                n += 1
        return n

    def particles(self):
        n = 0
        folder = os.path.join(self.src, "particles")
        for name in sorted(os.listdir(folder)):
            src, dest = os.path.join(folder, name), os.path.join(self.out, name)
            with open(src, encoding="utf-8") as f:
                json.load(f)  # a broken particle file stops the build here, not in the game
            if newer(dest, src):
                shutil.copyfile(src, dest)
                n += 1
        return n


    def trivia(self):
        """The first-run copy of the map items' facts, checked for the form the game reads."""
        src = os.path.join(self.src, "trivia", "triv.json")
        dest = os.path.join(self.out, "trivia", "triv.json")
        with open(src, encoding="utf-8") as f:
            doc = json.load(f)
        books = doc.get("books") if isinstance(doc, dict) else None
        if not isinstance(books, dict) or not books:
            fail("trivia/triv.json: no books")
        for key, book in books.items():
            items = book.get("items") if isinstance(book, dict) else None
            if not isinstance(items, list) or len(items) != 20 or not all(
                    isinstance(i, dict) and isinstance(i.get("text"), str) and i["text"].strip()
                    for i in items):
                fail(f"trivia/triv.json: book {key} needs 20 facts, each with a text")
        if newer(dest, src):
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            shutil.copyfile(src, dest)
            return 1
        return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--src", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--tool", required=True)
    ap.add_argument("--stamp")
    args = ap.parse_args()
    for exe in ("rsvg-convert", "sox"):
        if not shutil.which(exe):
            fail(f"{exe} is missing (scripts/deps installs it)")
    b = Builder(args)
    made = {"pictures": b.pictures(), "sheet steps": b.sheets(), "clue steps": b.clue_pictures(),
            "emoji picture steps": b.emoji_pictures(), "lettering steps": b.text_pictures(),
            "sounds": b.sounds(), "fonts": b.fonts(), "particle files": b.particles(),
            "text files": b.texts(),
            "skeleton files": b.skeleton_files(), "trivia files": b.trivia()}
    print("assets: " + ", ".join(f"{v} {k}" for k, v in made.items()))
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write("done\n")


if __name__ == "__main__":
    main()
