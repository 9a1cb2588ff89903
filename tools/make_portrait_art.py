"""The portraits of keStu's asset pack: head-and-shoulders pictures drawn at any size from one
description (the skin, the hair or wig, the headwear, the coat, its collar, the mood). The text
boxes' portraits (the advisors, the European leaders, the tribes' leaders and the king), the
founding fathers' niches of the continental congress and the small figures of the new game's
choice screens are drawn with it. A portrait is lit from the left: the right side of the face
and coat is a step darker. Called by tools/make_assets.py and tools/make_setup_art.py."""


class Look:
    """What a portrait shows. Ramps and steps are those of the pack's palette (shade)."""

    def __init__(self, skin=("sand", 12), hair=None, hair_style="short", hat=None,
                 hat_colour=None, coat=("wood", 5), collar="cravat", collar_colour=15,
                 mood=1, beard=None, trim=None, feather_colour=None, background=("parchment", 11),
                 sign=None):
        self.skin, self.hair, self.hair_style = skin, hair, hair_style
        self.hat, self.hat_colour = hat, hat_colour
        self.coat, self.collar, self.collar_colour = coat, collar, collar_colour
        self.mood, self.beard, self.trim = mood, beard, trim
        self.feather_colour, self.background, self.sign = feather_colour, background, sign


def ellipse(cv, cx, cy, rx, ry, c):
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0:
                cv.set(x, y, c)


def step(shade, ramp_step, delta):
    ramp, level = ramp_step
    return shade(ramp, max(0, min(15, level + delta)))


def ground(cv, shade, look, x0, y0, x1, y1):
    """The background: a soft fall of light from the upper left."""
    ramp, level = look.background
    for y in range(y0, y1):
        for x in range(x0, x1):
            t = ((x - x0) / max(1, x1 - x0) + (y - y0) / max(1, y1 - y0)) / 2
            cv.set(x, y, shade(ramp, level + 2 - int(t * 5)))


def bust(cv, shade, look, x0, y0, w, h):
    """Draws the head and shoulders into the rectangle (x0, y0, w, h) of the canvas."""
    cx = x0 + w / 2.0
    head_cy = y0 + h * 0.42
    rx, ry = w * 0.2, h * 0.2
    skin = step(shade, look.skin, 0)
    skin_dark = step(shade, look.skin, -2)
    skin_light = step(shade, look.skin, 2)
    coat = step(shade, look.coat, 0) if isinstance(look.coat, tuple) else look.coat
    coat_dark = step(shade, look.coat, -2) if isinstance(look.coat, tuple) else 0
    bottom = y0 + h
    shoulder_y = head_cy + ry * 1.15
    # The hair that falls behind the shoulders (long hair, a wig's queue, braids).
    if look.hair is not None and look.hair_style in ("long", "wig", "braids"):
        hair = look.hair
        ellipse(cv, cx, head_cy + ry * 0.3, rx * 1.3, ry * 1.25, hair)
        if look.hair_style == "braids":
            for side in (-1, 1):
                bx = cx + side * rx * 1.05
                cv.rect(int(bx - w * 0.04), int(head_cy), int(bx + w * 0.04) + 1,
                        int(shoulder_y + h * 0.12), hair)
    # The coat: shoulders sloping out to the picture's edges.
    sw = w * 0.46
    cv.polygon([(cx - sw, bottom), (cx - sw * 0.82, shoulder_y + h * 0.05),
                (cx - rx * 0.8, shoulder_y - h * 0.02), (cx + rx * 0.8, shoulder_y - h * 0.02),
                (cx + sw * 0.82, shoulder_y + h * 0.05), (cx + sw, bottom)], coat)
    cv.polygon([(cx + sw * 0.35, bottom), (cx + rx * 0.8, shoulder_y), (cx + sw * 0.82,
                shoulder_y + h * 0.05), (cx + sw, bottom)], coat_dark)
    if look.trim is not None:  # facings down the front, epaulettes, a sash
        tw = max(1, int(w * 0.05))
        cv.rect(int(cx - rx * 0.55) - tw, int(shoulder_y + h * 0.02), int(cx - rx * 0.55),
                bottom, look.trim)
        cv.rect(int(cx + rx * 0.55), int(shoulder_y + h * 0.02), int(cx + rx * 0.55) + tw,
                bottom, look.trim)
        if w >= 30:
            for side in (-1, 1):
                ex = cx + side * sw * 0.72
                ellipse(cv, ex, shoulder_y + h * 0.07, w * 0.09, h * 0.03, look.trim)
    # The neck.
    cv.rect(int(cx - rx * 0.45), int(head_cy + ry * 0.6), int(cx + rx * 0.45) + 1,
            int(shoulder_y + 1), skin_dark)
    # The collar.
    col = look.collar_colour
    if look.collar == "cravat":
        cv.polygon([(cx - rx * 0.6, shoulder_y - 1), (cx + rx * 0.6, shoulder_y - 1),
                    (cx + rx * 0.25, shoulder_y + h * 0.16), (cx - rx * 0.25,
                    shoulder_y + h * 0.16)], col)
    elif look.collar == "ruff":
        for k in range(-3, 4):
            ellipse(cv, cx + k * rx * 0.32, shoulder_y, rx * 0.3, h * 0.045, col)
    elif look.collar == "bands":  # a cleric's white bands
        cv.rect(int(cx - rx * 0.3), int(shoulder_y), int(cx + rx * 0.3) + 1,
                int(shoulder_y + h * 0.14), col)
        cv.rect(int(cx), int(shoulder_y), int(cx) + 1, int(shoulder_y + h * 0.14), coat_dark)
    elif look.collar == "ermine":  # the king's white fur with black tails
        cv.polygon([(cx - sw * 0.9, shoulder_y + h * 0.1), (cx - rx * 0.8, shoulder_y - 1),
                    (cx + rx * 0.8, shoulder_y - 1), (cx + sw * 0.9, shoulder_y + h * 0.1),
                    (cx + sw * 0.9, shoulder_y + h * 0.17), (cx - sw * 0.9,
                    shoulder_y + h * 0.17)], 15)
        for k in range(-3, 4):
            cv.set(int(cx + k * w * 0.1), int(shoulder_y + h * 0.12), 0)
    elif look.collar == "necklace":  # beads or claws on bare shoulders
        for k in range(-4, 5):
            a = k / 5.0
            bx = cx + a * rx * 1.4
            by = shoulder_y + h * 0.04 + (a * a) * -h * 0.03 + h * 0.05 * (1 - a * a)
            cv.set(int(bx), int(by), col if k % 2 == 0 else 15)
    # The head: the face, lit from the left, ears at the sides.
    ellipse(cv, cx - rx * 0.98, head_cy + ry * 0.05, rx * 0.22, ry * 0.25, skin_dark)
    ellipse(cv, cx + rx * 0.98, head_cy + ry * 0.05, rx * 0.22, ry * 0.25, skin_dark)
    ellipse(cv, cx, head_cy, rx, ry, skin)
    for y in range(int(head_cy - ry), int(head_cy + ry) + 1):
        for x in range(int(cx + rx * 0.35), int(cx + rx) + 1):
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - head_cy) / ry) ** 2 <= 1.0:
                cv.set(x, y, skin_dark)
    if w >= 24:
        ellipse(cv, cx - rx * 0.45, head_cy - ry * 0.2, rx * 0.22, ry * 0.2, skin_light)
    # The hair or wig over the head.
    if look.hair is not None:
        hair = look.hair
        if look.hair_style == "wig":  # powdered, with rolled curls over the ears
            ellipse(cv, cx, head_cy - ry * 0.55, rx * 1.05, ry * 0.6, hair)
            for side in (-1, 1):
                for k in range(2):
                    ellipse(cv, cx + side * rx * 1.02, head_cy - ry * 0.05 + k * ry * 0.38,
                            rx * 0.3, ry * 0.2, hair)
            ellipse(cv, cx, head_cy - ry * 0.15, rx * 0.78, ry * 0.42, skin)
        elif look.hair_style == "bald":
            for side in (-1, 1):
                ellipse(cv, cx + side * rx * 0.92, head_cy - ry * 0.1, rx * 0.2, ry * 0.4, hair)
        else:  # short, long, braids: a cap of hair above the brow
            ellipse(cv, cx, head_cy - ry * 0.6, rx * 1.02, ry * 0.55, hair)
            ellipse(cv, cx, head_cy - ry * 0.18, rx * 0.82, ry * 0.4, skin)
            cv.rect(int(cx - rx), int(head_cy - ry * 0.45), int(cx - rx * 0.75) + 1,
                    int(head_cy + ry * 0.2), hair)
            cv.rect(int(cx + rx * 0.78), int(head_cy - ry * 0.45), int(cx + rx) + 1,
                    int(head_cy + ry * 0.2), hair)
    face(cv, shade, look, cx, head_cy, rx, ry, skin_dark)
    if look.beard is not None:
        beard = look.beard
        cv.polygon([(cx - rx * 0.85, head_cy + ry * 0.2), (cx - rx * 0.5, head_cy + ry * 0.95),
                    (cx, head_cy + ry * 1.15), (cx + rx * 0.5, head_cy + ry * 0.95),
                    (cx + rx * 0.85, head_cy + ry * 0.2), (cx + rx * 0.5, head_cy + ry * 0.55),
                    (cx - rx * 0.5, head_cy + ry * 0.55)], beard)
        mouth_y = head_cy + ry * 0.55
        cv.rect(int(cx - rx * 0.3), int(mouth_y), int(cx + rx * 0.3) + 1, int(mouth_y) + 1,
                skin_dark)
    hat(cv, shade, look, cx, head_cy, rx, ry, w, h)


def face(cv, shade, look, cx, cy, rx, ry, skin_dark):
    eye_y = cy - ry * 0.05
    ex = rx * 0.42
    big = rx >= 6
    for side in (-1, 1):
        x = cx + side * ex
        if big:
            cv.rect(int(x - 1), int(eye_y), int(x + 1) + 1, int(eye_y) + 1, 15)
            cv.set(int(x), int(eye_y), 0)
        else:
            cv.set(int(x), int(eye_y), 0)
        # The brows, drawn down toward the nose when cross.
        brow_y = eye_y - max(2, ry * 0.22)
        if look.mood >= 2:
            cv.set(int(x - side), int(brow_y), 0)
            cv.set(int(x), int(brow_y + 0.5), 0)
            cv.set(int(x), int(brow_y + 1), 0)
        elif big:
            cv.rect(int(x - 1), int(brow_y), int(x + 1) + 1, int(brow_y) + 1,
                    look.hair if look.hair is not None else skin_dark)
    # The nose: a shadow down its right side.
    if big:
        cv.rect(int(cx + 1), int(eye_y + 1), int(cx + 1) + 1, int(cy + ry * 0.35), skin_dark)
        cv.set(int(cx), int(cy + ry * 0.35), skin_dark)
    mouth_y = int(cy + ry * 0.58)
    half = max(1, int(rx * 0.35))
    mouth = 4 if look.mood != 3 else 0
    if look.mood == 0:  # a smile
        cv.rect(int(cx) - half + 1, mouth_y + 1, int(cx) + half, mouth_y + 2, mouth)
        cv.set(int(cx) - half, mouth_y, mouth)
        cv.set(int(cx) + half, mouth_y, mouth)
    elif look.mood == 1:  # calm
        cv.rect(int(cx) - half + 1, mouth_y, int(cx) + half, mouth_y + 1, mouth)
    else:  # a frown, open in anger
        cv.rect(int(cx) - half + 1, mouth_y, int(cx) + half, mouth_y + 1, mouth)
        cv.set(int(cx) - half, mouth_y + 1, mouth)
        cv.set(int(cx) + half, mouth_y + 1, mouth)
        if look.mood == 3:
            cv.rect(int(cx) - half + 1, mouth_y + 1, int(cx) + half, mouth_y + 2, 4)
            for side in (-1, 1):  # war paint on the cheeks
                x = int(cx + side * rx * 0.6)
                cv.rect(x, int(cy + ry * 0.2), x + 1, int(cy + ry * 0.5), 12)


def hat(cv, shade, look, cx, cy, rx, ry, w, h):
    kind = look.hat
    c = look.hat_colour if look.hat_colour is not None else 0
    top = cy - ry
    if kind == "tricorn":
        cv.polygon([(cx - rx * 1.5, top + ry * 0.35), (cx, top - ry * 0.55),
                    (cx + rx * 1.5, top + ry * 0.35), (cx, top + ry * 0.05)], c)
        cv.polygon([(cx - rx * 1.5, top + ry * 0.35), (cx + rx * 1.5, top + ry * 0.35),
                    (cx + rx * 1.2, top + ry * 0.5), (cx - rx * 1.2, top + ry * 0.5)], c)
        if look.trim is not None:
            cv.rect(int(cx - rx * 1.3), int(top + ry * 0.33), int(cx + rx * 1.3) + 1,
                    int(top + ry * 0.33) + 1, look.trim)
    elif kind == "bicorne":
        cv.polygon([(cx - rx * 1.7, top + ry * 0.2), (cx - rx * 0.2, top - ry * 0.6),
                    (cx + rx * 0.2, top - ry * 0.6), (cx + rx * 1.7, top + ry * 0.2),
                    (cx, top + ry * 0.4)], c)
        if look.trim is not None:
            ellipse(cv, cx + rx * 0.5, top - ry * 0.1, rx * 0.18, ry * 0.15, look.trim)
    elif kind == "brimmed":  # a wide brim and a tall crown: a merchant's or a settler's hat
        cv.rect(int(cx - rx * 0.85), int(top - ry * 0.7), int(cx + rx * 0.85) + 1,
                int(top + ry * 0.3), c)
        cv.rect(int(cx - rx * 1.6), int(top + ry * 0.2), int(cx + rx * 1.6) + 1,
                int(top + ry * 0.42) + 1, c)
        if look.trim is not None:
            cv.rect(int(cx - rx * 0.85), int(top + ry * 0.05), int(cx + rx * 0.85) + 1,
                    int(top + ry * 0.2), look.trim)
    elif kind == "fur":  # a fur cap with a tail
        ellipse(cv, cx, top + ry * 0.05, rx * 1.1, ry * 0.5, c)
        cv.rect(int(cx + rx * 0.9), int(top), int(cx + rx * 1.2) + 1, int(cy + ry * 0.4), c)
    elif kind == "skullcap":
        ellipse(cv, cx, top + ry * 0.15, rx * 0.7, ry * 0.28, c)
    elif kind == "morion":  # a crested steel helmet with a curved brim
        steel = shade("grey", 11)
        ellipse(cv, cx, top + ry * 0.15, rx * 1.0, ry * 0.6, steel)
        cv.polygon([(cx - rx * 1.7, top + ry * 0.15), (cx + rx * 1.7, top + ry * 0.15),
                    (cx + rx * 1.2, top + ry * 0.45), (cx - rx * 1.2, top + ry * 0.45)], steel)
        cv.polygon([(cx - rx * 0.6, top - ry * 0.25), (cx, top - ry * 0.8),
                    (cx + rx * 0.6, top - ry * 0.25)], shade("grey", 8))
        ellipse(cv, cx - rx * 0.4, top - ry * 0.05, rx * 0.25, ry * 0.15, 15)
    elif kind == "crown":
        gold = shade("gold", 13)
        band_y0, band_y1 = top - ry * 0.05, top + ry * 0.3
        cv.rect(int(cx - rx * 1.0), int(band_y0), int(cx + rx * 1.0) + 1, int(band_y1), gold)
        for k in range(-2, 3):
            px = cx + k * rx * 0.48
            cv.polygon([(px - rx * 0.2, band_y0 + 1), (px, band_y0 - ry * 0.55),
                        (px + rx * 0.2, band_y0 + 1)], gold)
            ellipse(cv, px, band_y0 - ry * 0.58, max(0.8, rx * 0.09), max(0.8, ry * 0.08),
                    shade("gold", 15))
        for k in (-1, 0, 1):  # jewels in the band
            cv.set(int(cx + k * rx * 0.55), int((band_y0 + band_y1) / 2), 12 if k else 9)
    elif kind == "feathers":  # a headband and a crest of feathers in the tribe's colour
        band = look.hat_colour if look.hat_colour is not None else 4
        cv.rect(int(cx - rx * 1.02), int(top + ry * 0.3), int(cx + rx * 1.02) + 1,
                int(top + ry * 0.52), band)
        n = 5
        for k in range(n):
            a = (k - (n - 1) / 2) / n
            fx = cx + a * rx * 2.0
            tip_x = cx + a * rx * 3.2
            tip_y = top - ry * (0.9 - abs(a) * 0.8)
            colour = look.feather_colour if k % 2 == 0 else 15
            cv.polygon([(fx - rx * 0.13, top + ry * 0.32), (tip_x, tip_y),
                        (fx + rx * 0.13, top + ry * 0.32)], colour)
            cv.set(int(tip_x), int(tip_y), 0)
    elif kind == "feather":  # a single feather at the back of the head
        cv.rect(int(cx - rx * 1.0), int(top + ry * 0.35), int(cx + rx * 1.0) + 1,
                int(top + ry * 0.5), look.hat_colour if look.hat_colour is not None else 4)
        cv.polygon([(cx + rx * 0.5, top + ry * 0.35), (cx + rx * 1.0, top - ry * 0.6),
                    (cx + rx * 0.8, top + ry * 0.35)], look.feather_colour or 15)
    elif kind == "straw":
        straw = shade("sand", 13)
        ellipse(cv, cx, top + ry * 0.3, rx * 1.7, ry * 0.2, straw)
        ellipse(cv, cx, top + ry * 0.05, rx * 0.85, ry * 0.4, straw)
        cv.rect(int(cx - rx * 0.85), int(top + ry * 0.15), int(cx + rx * 0.85) + 1,
                int(top + ry * 0.25), shade("sand", 8))


def framed(Canvas, shade, look, w, h, frame_outer=0, frame_inner=None):
    """A whole portrait picture: the ground, the bust and a frame."""
    cv = Canvas(w, h, 0)
    ground(cv, shade, look, 0, 0, w, h)
    bust(cv, shade, look, 2, 3, w - 4, h - 3)
    cv.frame(0, 0, w, h, frame_outer)
    if frame_inner is not None:
        cv.frame(1, 1, w - 1, h - 1, frame_inner)
    return cv


# ---- The portraits of the text boxes -----------------------------------------------------------

# The advisors (MSS0-MSS9), each in the dress of his office: 0 the chief secretary (a grey wig,
# a black coat), 1 the army's officer (a tricorn, a red coat with gold), 2 the envoy for foreign
# affairs (a ruff, a plum coat), 3 the scout (a fur cap, buckskin), 4 the merchant of trade (a
# brimmed hat, a green coat), 5 the settlers' surveyor (a straw hat, a plain coat), 6 the chaplain
# (a skullcap, black with white bands), 7 the interpreter of the native affairs (long hair, a
# feather, a fringed shirt), 8 the navy's captain (a bicorne, a blue coat) and 9 the treasurer (a
# bald head, a brown coat).
def advisor_look(n, shade):
    looks = [
        Look(hair=shade("grey", 13), hair_style="wig", coat=("grey", 2), collar="cravat",
             background=("parchment", 10)),
        Look(hair=shade("grey", 12), hair_style="wig", hat="tricorn", hat_colour=0,
             coat=("red", 8), trim=shade("gold", 12), background=("sea", 12)),
        Look(hair=shade("earth", 4), hair_style="short", coat=("red", 4), collar="ruff",
             beard=shade("earth", 4), background=("gold", 11)),
        Look(skin=("sand", 10), hair=shade("earth", 3), hair_style="long", hat="fur",
             hat_colour=shade("grey", 5), coat=("earth", 10), collar="none",
             background=("forest", 10)),
        Look(hair=shade("earth", 3), hair_style="short", hat="brimmed", hat_colour=0,
             trim=shade("gold", 10), coat=("forest", 6), background=("sand", 11)),
        Look(skin=("sand", 11), hair=shade("sand", 5), hair_style="short", hat="straw",
             coat=("earth", 7), collar="cravat", collar_colour=shade("parchment", 12),
             mood=0, background=("grass", 11)),
        Look(hair=shade("grey", 9), hair_style="bald", hat="skullcap", hat_colour=0,
             coat=("grey", 1), collar="bands", background=("rock", 10)),
        Look(skin=("sand", 10), hair=shade("earth", 2), hair_style="long", hat="feather",
             hat_colour=shade("red", 6), feather_colour=15, coat=("sand", 8),
             collar="necklace", collar_colour=4, background=("marsh", 11)),
        Look(hair=shade("earth", 5), hair_style="short", hat="bicorne", hat_colour=0,
             trim=shade("gold", 12), coat=("sea", 4), beard=shade("earth", 5),
             background=("sea", 13)),
        Look(hair=shade("grey", 10), hair_style="bald", coat=("wood", 4), collar="cravat",
             background=("parchment", 12)),
    ]
    return looks[n % len(looks)]


# The European leaders (MYR0-MYR3): a coat in the power's colour (red, blue, gold, green, as
# the powers' flags) with gold facings, and the hat and hair of the power's fashion.
LEADER_COATS = [("red", 8), ("sea", 6), ("gold", 9), ("forest", 7)]


def leader_look(nation, shade):
    hats = [("tricorn", 0), ("brimmed", 0), ("morion", None), ("brimmed", 0)]
    kind, colour = hats[nation % 4]
    return Look(hair=[shade("earth", 3), shade("grey", 13), shade("earth", 2),
                      shade("sand", 8)][nation % 4],
                hair_style=["long", "wig", "short", "long"][nation % 4], hat=kind,
                hat_colour=colour, coat=LEADER_COATS[nation % 4], trim=shade("gold", 12),
                collar=["cravat", "cravat", "ruff", "ruff"][nation % 4],
                beard=shade("earth", 2) if nation in (2, 3) else None,
                background=("wood", 11))


# The tribes' leaders (IND<t>A<mood>): a headdress of feathers in the tribe's colour over long
# dark hair or braids, a necklace on bare shoulders or a painted robe; the mood from content (0)
# to angry (3).
def tribe_look(tribe, mood, shade, colours):
    robe = [("earth", 9), ("earth", 7), ("sand", 7), ("earth", 10), ("red", 6), ("earth", 8),
            ("sand", 9), ("earth", 6)][tribe % 8]
    return Look(skin=("earth", 11), hair=shade("grey", 1),
                hair_style="braids" if tribe % 2 else "long", hat="feathers",
                hat_colour=shade("red", 5) if tribe % 3 == 0 else shade("sea", 6),
                feather_colour=colours[tribe], coat=robe, collar="necklace",
                collar_colour=colours[tribe], mood=mood,
                background=[("sand", 12), ("grass", 11), ("sea", 12), ("forest", 10),
                            ("gold", 11), ("sand", 10), ("rock", 11), ("marsh", 11)][tribe % 8])


# The king (KING, 64 x 80): a crown, a long wig, ermine over a red robe.
def king_look(shade, mood=1):
    return Look(hair=shade("earth", 3), hair_style="long", hat="crown", coat=("red", 9),
                collar="ermine", mood=mood, background=("gold", 9))


# The founding fathers' niches: a wig and the coat in the colour of the father's field.
def father_look(father, field_ramp, shade):
    return Look(skin=("sand", 11 + father % 3),
                hair=shade("grey", 14 - 2 * (father % 3)) if father % 4 else shade("earth", 4),
                hair_style="wig" if father % 4 else "short", coat=(field_ramp, 6 + father % 3),
                collar="cravat", mood=father % 2, background=("parchment", 9 + father % 4),
                beard=None)


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
