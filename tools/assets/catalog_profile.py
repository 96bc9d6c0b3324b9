"""Pictures of the profile dialog and the avatar picker: the built-in avatars (res2/avatars/aN.png
for the male tab, bN.png for the female one), the picker's tile frames, the edit icons and the
dialog's flat white buttons."""
from catalog import pic, strip, panel_values
from catalog_map import ring

AVATAR_SIZE = 216
MALE_COUNT, FEMALE_COUNT = 32, 35

# Skin tones, light to dark; "" is the emoji's own yellow.
TONES = ["\U0001F3FB", "\U0001F3FC", "\U0001F3FD", "\U0001F3FE", "\U0001F3FF", ""]
# People that take a skin tone after their first character.
MEN = ["👨", "👨‍🦱", "🧔", "👳‍♂️", "👨‍🦳", "👨‍🦲", "👱‍♂️", "👦", "👴", "👲", "🤴",
       "👨‍🎓", "👨‍💻", "👨‍🚀", "👨‍🍳", "👨‍🔧", "👨‍🎨", "👨‍⚕️", "👨‍🏫", "👨‍🌾", "👨‍✈️",
       "👮‍♂️", "👷‍♂️", "🕵️‍♂️", "🧙‍♂️", "👨‍🔬", "👨‍🚒", "💂‍♂️", "🤵", "👨‍🦰", "👨‍💼", "🙋‍♂️"]
WOMEN = ["👩", "🧕", "👩‍🦱", "👩‍🦰", "👱‍♀️", "👩‍🦳", "👧", "👵", "👸", "👩‍🎓", "👩‍💻",
         "👩‍🚀", "👩‍🍳", "👩‍🔧", "👩‍🎨", "👩‍⚕️", "👩‍🏫", "👩‍🌾", "👩‍✈️", "👮‍♀️", "👷‍♀️",
         "🕵️‍♀️", "🧙‍♀️", "👩‍🔬", "👩‍🚒", "💂‍♀️", "👰", "🧝‍♀️", "👩‍🎤", "👩‍⚖️", "🙋‍♀️",
         "💁‍♀️", "🧚‍♀️", "🤱", "👩‍💼"]
# Grounds: (edge, centre) of the tile's radial glow.
GROUNDS = [("#2a6fb0", "#8fd0ff"), ("#b0452a", "#ffc08f"), ("#2a8f5a", "#a6f0c0"),
           ("#7a3ab0", "#e0b8ff"), ("#b08a1a", "#ffe89a"), ("#1a8f96", "#9af0f0"),
           ("#b02a6a", "#ffb0d6"), ("#4a5a7a", "#c8d4ea")]

NO_TONE = {"🕵️‍♂️", "🕵️‍♀️"}  # the tone would split the sequence in the font


def toned(person, tone):
    if not tone or person in NO_TONE:
        return person
    return person[0] + tone + person[1:]


def avatars():
    """(file, emoji, ground) of every built-in avatar; n-th of a tab takes the n-th person of its
    list with the tones and grounds turning, so neighbours in the grid differ."""
    out = []
    for prefix, people, count in (("a", MEN, MALE_COUNT), ("b", WOMEN, FEMALE_COUNT)):
        for n in range(1, count + 1):
            person = people[(n - 1) % len(people)]
            tone = TONES[(n * 5 + (0 if prefix == "a" else 2)) % len(TONES)]
            ground = GROUNDS[(n * 3 + (1 if prefix == "b" else 0)) % len(GROUNDS)]
            out.append((f"res2/avatars/{prefix}{n}.png", toned(person, tone), ground))
    return out


def emoji_pictures():
    return [(f, e, AVATAR_SIZE, g) for f, e, g in avatars()]


def pictures(pal):
    ui = pal["ui"]
    P = []
    # The picker's tile frames around a 160-unit tile: white, and gold for the selected one.
    for name, (c1, c2, edge) in {"white": ("#ffffff", "#d7e2ec", "#587aa3"),
                                 "gold": (ui["goldLight"], ui["gold"], ui["goldDark"])}.items():
        # Its window stands 9 higher, where the tile's picture is raised.
        P.append(pic(f"res2/avatars/frame_{name}_choose_avatar.png", "ring_frame", (160, 160),
                     **dict(ring(160, 160, 12, 30, c1, c2, edge), iy=3)))
    # The pencil after the name, and the camera on the head's corner.
    P.append(pic("res2/avatars/edit_name.png", "sk_icon", (40, 40), shapes=(
        '<circle cx="50" cy="50" r="46" fill="#ffffff" stroke="#587aa3" stroke-width="6"/>'
        '<path d="M30 70 L34 56 L62 28 L72 38 L44 66 Z" fill="#ffcf3f" stroke="#23344a"'
        ' stroke-width="5"/><path d="M30 70 L34 56 L44 66 Z" fill="#23344a"/>')))
    P.append(pic("res2/avatars/edit_avatar.png", "sk_icon", (64, 64), shapes=(
        '<circle cx="50" cy="50" r="46" fill="#43b320" stroke="#ffffff" stroke-width="6"/>'
        '<rect x="24" y="36" width="52" height="36" rx="7" fill="#ffffff"/>'
        '<rect x="38" y="28" width="24" height="12" rx="4" fill="#ffffff"/>'
        '<circle cx="50" cy="54" r="11" fill="#43b320"/>'
        '<circle cx="50" cy="54" r="6" fill="#ffffff"/>')))
    # The dialog's flat white two-line buttons.
    look = dict(m=3, r=26, c1="#ffffff", c2="#e8eef3", edge="#a8c5d5", ew=3, shadow=0.3,
                blur=2, drop=2)
    P += strip(["res2/popup/profile/bttn_white_L.png", "res2/popup/profile/bttn_white_M.png",
                "res2/popup/profile/bttn_white_R.png"], 110, 32, look)
    return P
