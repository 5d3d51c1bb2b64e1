#!/usr/bin/python3
"""Draws Tarvik's artwork into resources/img.

Every picture the program shows is made here from plain shapes and the DejaVu
fonts, so the repository holds no third-party artwork. The generated files are
committed, so building Tarvik does not need this script; run it again (it needs
Debian's python3-pil and fonts-dejavu-core) after changing a drawing.

    scripts/make-artwork.py [output-dir]    (default: resources/img)
"""

import io
import math
import struct
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")
SANS_BOLD = FONT_DIR / "DejaVuSans-Bold.ttf"

# Drawings are made at SCALE times their size and reduced, which smooths edges.
SCALE = 4

ICON_SIZE = 64
LOGO_SIZE = 96
# The program's icon for Windows (tarvik.ico): the sizes Explorer, the task bar
# and the Start menu ask for at the usual display scales.
PROGRAM_ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
LOADER_SIZE = 32
LOADER_FRAMES = 12

# Vendor tiles: an invented abbreviation in plain bold type on a coloured tile.
# (file name, text, tile colour)
VENDOR_LOGOS = [
    ("tektronix.png", "TEK", (0, 105, 120)),
    ("lecroy.png", "LCY", (88, 60, 140)),
    ("rohde.png", "R&S", (30, 110, 60)),
    ("agilent.png", "AGT", (190, 90, 20)),
]

GREEN = (46, 160, 67)
RED = (200, 40, 40)
AMBER = (235, 170, 20)
BLUE = (40, 110, 200)
GREY = (120, 124, 130)
WHITE = (255, 255, 255)


def canvas(size):
    """A transparent drawing surface SCALE times the final size."""
    image = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
    return image, ImageDraw.Draw(image)


def finish(image, size):
    return image.resize((size, size), Image.LANCZOS)


def font(pixels):
    return ImageFont.truetype(str(SANS_BOLD), pixels)


def centred_text(draw, box, text, pixels, fill):
    """Draws text centred in box = (left, top, right, bottom), shrinking it to fit."""
    left, top, right, bottom = box
    while True:
        face = font(pixels)
        x0, y0, x1, y1 = draw.textbbox((0, 0), text, font=face)
        if x1 - x0 <= (right - left) or pixels <= 8:
            break
        pixels -= 2
    x = left + ((right - left) - (x1 - x0)) / 2 - x0
    y = top + ((bottom - top) - (y1 - y0)) / 2 - y0
    draw.text((x, y), text, font=face, fill=fill)


def disc(draw, size, colour):
    s = size * SCALE
    margin = 2 * SCALE
    draw.ellipse((margin, margin, s - margin, s - margin), fill=colour)


def tick(draw, size, width_ratio=0.11):
    s = size * SCALE
    points = [(0.27 * s, 0.52 * s), (0.44 * s, 0.69 * s), (0.74 * s, 0.34 * s)]
    draw.line(points, fill=WHITE, width=int(width_ratio * s), joint="curve")
    r = width_ratio * s / 2
    for x, y in (points[0], points[-1]):
        draw.ellipse((x - r, y - r, x + r, y + r), fill=WHITE)


def icon_valid(size):
    """Green disc with a white tick: a check that passed."""
    image, draw = canvas(size)
    disc(draw, size, GREEN)
    tick(draw, size)
    return finish(image, size)


def icon_failed(size):
    """Red disc with a white cross: a check that failed."""
    image, draw = canvas(size)
    disc(draw, size, RED)
    s = size * SCALE
    width = int(0.11 * s)
    a, b = 0.32 * s, 0.68 * s
    draw.line([(a, a), (b, b)], fill=WHITE, width=width)
    draw.line([(a, b), (b, a)], fill=WHITE, width=width)
    return finish(image, size)


def icon_check_tick(size):
    """A green tick on a light rounded square: a completed step."""
    image, draw = canvas(size)
    s = size * SCALE
    margin = 3 * SCALE
    draw.rounded_rectangle((margin, margin, s - margin, s - margin), radius=0.18 * s,
                           fill=(232, 245, 234), outline=GREEN, width=int(0.05 * s))
    points = [(0.25 * s, 0.52 * s), (0.43 * s, 0.70 * s), (0.78 * s, 0.27 * s)]
    draw.line(points, fill=GREEN, width=int(0.12 * s), joint="curve")
    return finish(image, size)


def icon_update(size):
    """Blue disc with a white downward arrow onto a bar: get a newer version."""
    image, draw = canvas(size)
    disc(draw, size, BLUE)
    s = size * SCALE
    shaft = 0.10 * s
    draw.rectangle((0.5 * s - shaft / 2, 0.22 * s, 0.5 * s + shaft / 2, 0.52 * s), fill=WHITE)
    draw.polygon([(0.30 * s, 0.48 * s), (0.70 * s, 0.48 * s), (0.5 * s, 0.68 * s)], fill=WHITE)
    draw.rectangle((0.28 * s, 0.72 * s, 0.72 * s, 0.79 * s), fill=WHITE)
    return finish(image, size)


def icon_warning(size):
    """Amber triangle with an exclamation mark."""
    image, draw = canvas(size)
    s = size * SCALE
    m = 3 * SCALE
    draw.polygon([(s / 2, m + 0.04 * s), (s - m, s - m - 0.06 * s), (m, s - m - 0.06 * s)],
                 fill=AMBER)
    bar = 0.09 * s
    draw.rounded_rectangle((s / 2 - bar / 2, 0.32 * s, s / 2 + bar / 2, 0.64 * s),
                           radius=bar / 2, fill=(40, 40, 40))
    r = bar * 0.6
    draw.ellipse((s / 2 - r, 0.74 * s - r, s / 2 + r, 0.74 * s + r), fill=(40, 40, 40))
    return finish(image, size)


def oscilloscope(draw, size, body, screen, trace):
    """A front view of a bench DSO: body, screen with a sine trace, knobs."""
    s = size * SCALE
    m = 3 * SCALE
    top, bottom = 0.17 * s, 0.83 * s
    draw.rounded_rectangle((m, top, s - m, bottom), radius=0.07 * s, fill=body)
    sx0, sy0, sx1, sy1 = 0.12 * s, top + 0.08 * s, 0.64 * s, bottom - 0.08 * s
    draw.rectangle((sx0, sy0, sx1, sy1), fill=screen)
    mid = (sy0 + sy1) / 2
    amp = (sy1 - sy0) * 0.32
    steps = 60
    points = [(sx0 + (sx1 - sx0) * i / steps,
               mid - amp * math.sin(2 * math.pi * 1.5 * i / steps)) for i in range(steps + 1)]
    draw.line(points, fill=trace, width=int(0.03 * s))
    for row in range(3):
        cy = sy0 + (sy1 - sy0) * (row + 0.5) / 3
        r = 0.05 * s
        draw.ellipse((0.80 * s - r, cy - r, 0.80 * s + r, cy + r), fill=screen)


def icon_dso_grey(size):
    """Grey oscilloscope: a DSO of no known vendor family."""
    image, draw = canvas(size)
    oscilloscope(draw, size, GREY, (225, 228, 232), (90, 94, 100))
    return finish(image, size)


def icon_dso_setup(size):
    """Oscilloscope with a small document corner: a stored DSO setup."""
    image, draw = canvas(size)
    oscilloscope(draw, size, (70, 90, 120), (220, 235, 250), BLUE)
    s = size * SCALE
    x0, y0, x1, y1 = 0.56 * s, 0.50 * s, 0.96 * s, 0.98 * s
    fold = 0.12 * s
    draw.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)],
                 fill=WHITE, outline=(70, 90, 120), width=int(0.03 * s))
    for i in range(3):
        y = y0 + 0.17 * s + i * 0.09 * s
        draw.line([(x0 + 0.07 * s, y), (x1 - 0.07 * s, y)], fill=(70, 90, 120),
                  width=int(0.025 * s))
    return finish(image, size)


def vendor_logo(size, text, colour):
    image, draw = canvas(size)
    s = size * SCALE
    m = 2 * SCALE
    draw.rounded_rectangle((m, m, s - m, s - m), radius=0.16 * s, fill=colour)
    centred_text(draw, (0.08 * s, 0.08 * s, 0.92 * s, 0.92 * s), text, int(0.36 * s), WHITE)
    return finish(image, size)


def loader_frames(size, count):
    """A ring of dots whose brightest dot walks round: the busy indicator."""
    frames = []
    for frame in range(count):
        image = Image.new("RGBA", (size * SCALE, size * SCALE), (255, 255, 255, 0))
        draw = ImageDraw.Draw(image)
        s = size * SCALE
        centre = s / 2
        ring = 0.36 * s
        r = 0.085 * s
        for dot in range(count):
            age = (frame - dot) % count
            shade = int(60 + 170 * age / (count - 1))
            angle = 2 * math.pi * dot / count - math.pi / 2
            x = centre + ring * math.cos(angle)
            y = centre + ring * math.sin(angle)
            draw.ellipse((x - r, y - r, x + r, y + r), fill=(shade, shade, shade, 255))
        frames.append(image.resize((size, size), Image.LANCZOS))
    return frames


def save_ico(images, path):
    """Saves images as a Windows icon whose entries are PNG files (Vista and later):
    the icon directory, one entry per image, then the PNG bytes."""
    pngs = []
    for image in images:
        data = io.BytesIO()
        image.save(data, "PNG", optimize=True)
        pngs.append(data.getvalue())
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    offset = len(header) + 16 * len(images)
    for image, png in zip(images, pngs):
        width, height = image.size
        # 0 stands for 256 in the one-byte size fields.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    path.write_bytes(header + entries + b"".join(pngs))


def save_gif(frames, path):
    """Saves frames as a looping GIF with a transparent background."""
    paletted = []
    for frame in frames:
        alpha = frame.getchannel("A")
        rgb = Image.new("RGB", frame.size, (255, 255, 255))
        rgb.paste(frame, mask=alpha)
        p = rgb.convert("P", palette=Image.ADAPTIVE, colors=255)
        # Palette index 255 marks the background as transparent.
        p.paste(255, mask=alpha.point(lambda a: 255 if a < 96 else 0))
        paletted.append(p)
    paletted[0].save(path, save_all=True, append_images=paletted[1:], duration=80, loop=0,
                     transparency=255, disposal=2, optimize=False)


def main():
    root = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "resources" / "img"
    (out / "icons").mkdir(parents=True, exist_ok=True)

    icons = {
        "valid.png": icon_valid,
        "failed.png": icon_failed,
        "check_tick.png": icon_check_tick,
        "update.png": icon_update,
        "warning.png": icon_warning,
        "dso_setup.png": icon_dso_setup,
    }
    for name, draw in icons.items():
        draw(ICON_SIZE).save(out / "icons" / name, optimize=True)

    icon_dso_grey(LOGO_SIZE).save(out / "icon_dso_grey.png", optimize=True)
    # The program's icon: the grey DSO, as the Linux package's icon.
    save_ico([icon_dso_grey(size) for size in PROGRAM_ICON_SIZES], out / "tarvik.ico")
    for name, text, colour in VENDOR_LOGOS:
        vendor_logo(LOGO_SIZE, text, colour).save(out / name, optimize=True)

    save_gif(loader_frames(LOADER_SIZE, LOADER_FRAMES), out / "loader2.gif")


if __name__ == "__main__":
    main()
