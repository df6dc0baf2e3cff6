#!/usr/bin/env python3
"""Draws the pictures of the resource bundle "shared" into resources/shared/icons.

Only the standard library is used, so the PNGs can be redrawn anywhere; they are committed so that the
build does not need Python. Shapes are tested per sample on a supersampled grid and painted in order.
"""
import math
import os
import struct
import sys
import zlib

SS = 3  # samples per pixel along each axis


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def segment(ax, ay, bx, by, width):
    """A thick line with round ends."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= width * width / 4
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def vertical_gradient(top, bottom, height):
    def colour(_x, y):
        t = max(0.0, min(1.0, y / height))
        return tuple(a + (b - a) * t for a, b in zip(top, bottom))
    return colour


def render(width, height, layers):
    """layers: (inside(x, y), colour or colour(x, y), alpha); later layers paint over earlier ones."""
    rows = []
    n = SS * SS
    for py in range(height):
        row = bytearray([0])
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                y = py + (sy + 0.5) / SS
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    r = g = b = a = 0.0
                    for inside, colour, alpha in layers:
                        if not inside(x, y):
                            continue
                        c = colour(x, y) if callable(colour) else colour
                        r = c[0] * alpha + r * (1 - alpha)
                        g = c[1] * alpha + g * (1 - alpha)
                        b = c[2] * alpha + b * (1 - alpha)
                        a = alpha + a * (1 - alpha)
                    acc[0] += r * 1.0
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [min(255, round(c / n / alpha)) for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def write_png(path, width, height, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = zlib.compress(b"".join(rows), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def everywhere(_x, _y):
    return True


def toolkit_icon():
    """The toolkit's badge: a ring with a tail on a teal tile."""
    s = 128
    return s, s, [
        (rounded_rect(4, 4, 124, 124, 22), vertical_gradient((38, 166, 154), (0, 105, 92), s), 1.0),
        (ring(60, 60, 24, 38), (255, 255, 255), 1.0),
        (segment(74, 74, 100, 100, 14), (255, 255, 255), 1.0),
    ]


def designer_icon():
    """The interface designer: a pencil over a layout grid."""
    s = 128
    layers = [(rounded_rect(4, 4, 124, 124, 22), vertical_gradient((255, 167, 38), (230, 81, 0), s), 1.0)]
    for i in (44, 84):
        layers.append((segment(i, 20, i, 108, 3), (255, 255, 255), 0.55))
        layers.append((segment(20, i, 108, i, 3), (255, 255, 255), 0.55))
    # Pencil along the diagonal from the lower left to the upper right.
    angle = math.radians(-45)
    ux, uy = math.cos(angle), math.sin(angle)
    vx, vy = -uy, ux

    def along(t, w):
        return (34 + ux * t + vx * w, 94 + uy * t + vy * w)

    layers.append((polygon([along(14, -9), along(80, -9), along(80, 9), along(14, 9)]), (66, 66, 66), 1.0))
    layers.append((polygon([along(80, -9), along(92, -9), along(92, 9), along(80, 9)]), (239, 154, 154), 1.0))
    layers.append((polygon([along(0, 0), along(14, -9), along(14, 9)]), (255, 224, 178), 1.0))
    layers.append((polygon([along(0, 0), along(5, -3.2), along(5, 3.2)]), (33, 33, 33), 1.0))
    return s, s, layers


def splash():
    """A panel of lamps, a slider and a switch on a dark gradient."""
    w, h = 480, 270
    layers = [(everywhere, vertical_gradient((26, 35, 66), (8, 12, 28), h), 1.0)]
    layers.append((rounded_rect(24, 24, 456, 246, 18), (255, 255, 255), 0.06))
    for i, colour in enumerate(((255, 202, 40), (102, 187, 106), (239, 83, 80))):
        cx = 110 + i * 70
        layers.append((circle(cx, 92, 30), colour, 0.25))
        layers.append((circle(cx, 92, 20), colour, 1.0))
        layers.append((circle(cx - 6, 86, 6), (255, 255, 255), 0.5))
    layers.append((rounded_rect(318, 66, 414, 118, 26), (102, 187, 106), 1.0))
    layers.append((circle(388, 92, 21), (245, 245, 245), 1.0))
    layers.append((segment(80, 188, 400, 188, 10), (255, 255, 255), 0.25))
    layers.append((segment(80, 188, 290, 188, 10), (66, 165, 245), 1.0))
    layers.append((circle(290, 188, 16), (245, 245, 245), 1.0))
    return w, h, layers


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "shared", "icons")
    out = sys.argv[1] if len(sys.argv) > 1 else root
    os.makedirs(out, exist_ok=True)
    for name, draw in (("qt.png", toolkit_icon), ("ZV_designer.png", designer_icon), ("splash.png", splash)):
        width, height, layers = draw()
        write_png(os.path.join(out, name), width, height, render(width, height, layers))


if __name__ == "__main__":
    main()
