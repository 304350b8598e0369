#!/usr/bin/env python3
"""make_icon.py -- draws Velomir's application icon and writes resources/app.ico.

The icon is a dark navy rounded tile holding a cyan picture frame (hills and a
sun) with a blue badge carrying a conversion arrow over its lower right corner.

Every shape is a signed distance function in pixel units; a pixel whose every
edge is farther than half a pixel diagonal away is painted once from its centre,
the rest are supersampled on a grid, so edges come out anti-aliased without
paying for a full supersample of the whole picture.

The file holds six 32-bit images (16, 32, 48, 64, 128 and 256 pixels), all of
them uncompressed DIBs with straight (not premultiplied) BGRA and an AND mask.
The 256 pixel image is a DIB too, not PNG: Tk's "wm iconbitmap" on Windows reads
every entry of the file as a BITMAPINFOHEADER and cannot use a PNG entry.

Only the Python 3 standard library is used.  The output is deterministic, and
the generated file is kept in the repository; the build copies it as it is.

usage: python3 scripts/make_icon.py [output.ico] [--png DIR]
  --png DIR also writes each size as DIR/icon-<size>.png, for looking at.
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 64, 128, 256)

# The program's palette (straight sRGB).
BG = (0x08, 0x13, 0x21)
CARD = (0x10, 0x21, 0x39)
CARD2 = (0x14, 0x2A, 0x47)
CYAN = (0x19, 0xD6, 0xC5)
BLUE = (0x35, 0x9C, 0xFF)
TEXT = (0xF7, 0xFB, 0xFF)

# Beyond this distance from every edge a pixel is known to be wholly inside or
# outside each shape (half the diagonal of a pixel, rounded up).
EDGE = 0.75


# --- Signed distance functions ----------------------------------------------
# Each returns f(x, y) -> distance in pixels, negative inside.  The boolean
# combinations never overstate the distance, which is all the edge test needs.

def rounded_rect(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def f(x, y):
        qx = abs(x - cx) - hx
        qy = abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return f


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def polygon(points):
    """Exact distance to a simple polygon, sign by the even-odd rule."""
    pts = list(points)
    n = len(pts)

    def f(x, y):
        best = float("inf")
        inside = False
        j = n - 1
        for i in range(n):
            ax, ay = pts[j]
            bx, by = pts[i]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = (wx * ex + wy * ey) / (ex * ex + ey * ey)
            t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
            dx, dy = wx - ex * t, wy - ey * t
            d2 = dx * dx + dy * dy
            if d2 < best:
                best = d2
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
            j = i
        d = math.sqrt(best)
        return -d if inside else d
    return f


def outline(shape, width):
    """The band of the given width centred on the shape's edge."""
    half = width / 2
    return lambda x, y: abs(shape(x, y)) - half


def inset(shape, amount):
    """The shape grown (negative amount) or shrunk; growing rounds corners."""
    return lambda x, y: shape(x, y) + amount


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


# --- Paints ---------------------------------------------------------------------

def linear(x0, y0, c0, x1, y1, c1):
    """A straight-alpha colour ramp from c0 at (x0, y0) to c1 at (x1, y1)."""
    ex, ey = x1 - x0, y1 - y0
    len2 = ex * ex + ey * ey

    def paint(x, y):
        t = ((x - x0) * ex + (y - y0) * ey) / len2
        t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
        return tuple(a + (b - a) * t for a, b in zip(c0, c1)) + (1.0,)
    return paint


def solid(rgb, alpha=1.0):
    colour = tuple(float(c) for c in rgb) + (alpha,)
    return lambda x, y: colour


# --- The design -----------------------------------------------------------------

def design(size):
    """The icon's layers, bottom first, as (shape, paint) in pixel units.

    Coordinates are laid out on a 256 unit grid and scaled.  Below 48 pixels
    the strokes are thickened, the arrow is made bolder and the sun and the
    back hill are left out; at 16 pixels the frame sits on whole pixels.
    """
    k = size / 256.0

    def u(v):
        return v * k

    small = size < 48
    tiny = size <= 16

    # The tile: nearly the whole canvas, as Windows draws its own icons.
    margin = 0 if tiny else 8 if small else 6
    tile = rounded_rect(u(margin), u(margin), u(256 - margin), u(256 - margin),
                        u(40 if small else 44))
    layers = [(tile, linear(0, 0, CARD, 0, size, BG))]
    if size >= 64:
        # A faint rim lifts the tile off dark task bars.
        rim = intersect(outline(inset(tile, u(3)), max(1.0, u(4))), tile)
        layers.append((rim, solid(CARD2)))

    # The badge (centre and radius) and the gap it cuts into what lies under it.
    if tiny:
        bcx, bcy, br, gap = 11.5, 11.5, 4.25, 1.0
    elif small:
        bcx, bcy, br, gap = u(178), u(178), u(62), u(14)
    else:
        bcx, bcy, br, gap = u(176), u(176), u(58), u(12)
    cut = circle(bcx, bcy, br + gap)

    # The picture frame.
    if tiny:
        fx0, fy0, fx1, fy1, fr, stroke = 1.0, 2.0, 12.0, 11.0, 1.5, 1.0
    elif small:
        fx0, fy0, fx1, fy1, fr, stroke = u(32), u(44), u(176), u(168), u(22), u(20)
    else:
        fx0, fy0, fx1, fy1, fr, stroke = u(40), u(52), u(172), u(162), u(20), u(13)
    frame_outer = rounded_rect(fx0, fy0, fx1, fy1, fr)
    frame = subtract(outline(inset(frame_outer, stroke / 2), stroke), cut)
    layers.append((frame, linear(fx0, fy0, CYAN, fx1, fy1, BLUE)))

    # Inside the frame: hills and, where there is room, the sun.
    inner = inset(frame_outer, stroke * 0.9)
    w, h = fx1 - fx0, fy1 - fy0
    if not small:
        back = polygon([(fx0 + w * 0.18, fy1), (fx0 + w * 0.56, fy0 + h * 0.30),
                        (fx0 + w * 1.04, fy1)])
        layers.append((subtract(intersect(back, inner), cut), solid(BLUE)))
        sun = circle(fx0 + w * 0.27, fy0 + h * 0.30, u(11))
        layers.append((subtract(sun, cut), solid(TEXT)))
    if small:
        front = polygon([(fx0 - w * 0.06, fy1), (fx0 + w * 0.30, fy0 + h * 0.36),
                         (fx0 + w * 0.68, fy1)])
    else:
        front = polygon([(fx0 - w * 0.04, fy1), (fx0 + w * 0.27, fy0 + h * 0.54),
                         (fx0 + w * 0.62, fy1)])
    layers.append((subtract(intersect(front, inner), cut), solid(CYAN)))

    # The badge itself, with a right-pointing arrow cut out of it.  The arrow is
    # laid out thin and then grown, which rounds its corners.
    badge = circle(bcx, bcy, br)
    layers.append((badge, linear(bcx - br, bcy - br, CYAN, bcx + br, bcy + br, BLUE)))
    if tiny:
        grow, thick, head, x_tail, x_tip = 0.0, 0.5, 2.0, bcx - 2.5, bcx + 2.5
    else:
        a = br / 58.0
        grow = 3 * a
        thick = (10 if not small else 12) * a - grow
        head = (24 if not small else 25) * a - grow
        x_tail, x_tip = bcx - 30 * a + grow, bcx + 30 * a - grow * 1.6
    x_neck = x_tip - head * (0.9 if tiny else 1.05)
    arrow = polygon([
        (x_tail, bcy - thick), (x_neck, bcy - thick), (x_neck, bcy - head),
        (x_tip, bcy), (x_neck, bcy + head), (x_neck, bcy + thick), (x_tail, bcy + thick),
    ])
    layers.append((intersect(inset(arrow, -grow), badge), solid(BG)))
    return layers


# --- Rasterising ----------------------------------------------------------------

def composite(paints, x, y):
    """Paints the given layers at one point: premultiplied (r, g, b, a)."""
    r = g = b = a = 0.0
    for paint in paints:
        pr, pg, pb, pa = paint(x, y)
        keep = 1.0 - pa
        r = pr * pa + r * keep
        g = pg * pa + g * keep
        b = pb * pa + b * keep
        a = pa + a * keep
    return r, g, b, a


def render(size):
    """The icon at one size: rows top first, each pixel straight (r, g, b, a) bytes."""
    layers = design(size)
    grid = 16 if size <= 32 else 8
    offsets = [(i + 0.5) / grid for i in range(grid)]
    count = grid * grid
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            cx, cy = px + 0.5, py + 0.5
            # Which layers cover the whole pixel, and which only part of it.
            fixed = []
            partial = False
            for shape, paint in layers:
                d = shape(cx, cy)
                if d <= -EDGE:
                    fixed.append((None, paint))
                elif d < EDGE:
                    fixed.append((shape, paint))
                    partial = True
            if not partial:
                r, g, b, a = composite([p for _, p in fixed], cx, cy)
            else:
                r = g = b = a = 0.0
                for oy in offsets:
                    sy = py + oy
                    for ox in offsets:
                        sx = px + ox
                        paints = [p for s, p in fixed if s is None or s(sx, sy) < 0.0]
                        sr, sg, sb, sa = composite(paints, sx, sy)
                        r += sr
                        g += sg
                        b += sb
                        a += sa
                r, g, b, a = r / count, g / count, b / count, a / count
            alpha = round(a * 255)
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((min(255, round(r / a)), min(255, round(g / a)),
                            min(255, round(b / a)), alpha))
        rows.append(row)
    return rows


# --- File formats ---------------------------------------------------------------

def dib(rows):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, AND mask."""
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack(
        "<IiiHHIIiiII",
        40,                      # biSize
        size, size * 2,          # biWidth, biHeight (colour plus mask)
        1, 32,                   # biPlanes, biBitCount
        0,                       # biCompression: BI_RGB
        len(pixels) + len(mask), # biSizeImage
        0, 0, 0, 0)              # resolution, colours used, colours important
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """An ICO file from (size, image bytes) pairs."""
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return bytes(out)


def png(rows):
    """An RGBA PNG of the image, only for looking at the result."""
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_path = os.path.join(here, os.pardir, "resources", "app.ico")
    png_dir = None
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--png" and args:
            png_dir = args.pop(0)
        elif arg.startswith("-"):
            sys.exit(__doc__.split("usage:")[1].strip())
        else:
            out_path = arg
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, dib(rows)))
        if png_dir:
            os.makedirs(png_dir, exist_ok=True)
            with open(os.path.join(png_dir, "icon-%d.png" % size), "wb") as f:
                f.write(png(rows))
    data = ico(images)
    with open(out_path, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes, sizes %s)" % (os.path.normpath(out_path), len(data),
                                             ", ".join(str(s) for s in SIZES)))


if __name__ == "__main__":
    main(sys.argv[1:])
