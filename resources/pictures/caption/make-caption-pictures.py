#!/usr/bin/env python3
"""Writes the caption band's two pictures as XPM: 343, the emblem at its left
(black is drawn transparent), and 327, the stacked archives at its right
(white is drawn transparent); each also at twice the size, drawn from the same
shapes, for displays scaled by two."""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xpm import mix, write  # noqa: E402


BLACK, WHITE = (0, 0, 0), (255, 255, 255)
NAVY, BLUE = (30, 58, 138), (59, 130, 246)
GOLD, BROWN = (250, 204, 21), (161, 98, 7)
PAPER, FOLD = (248, 250, 252), (203, 213, 225)


def rounded(x, y, left, top, right, bottom, radius):
    """Whether x, y lies in the box with rounded corners."""
    if not (left <= x <= right and top <= y <= bottom):
        return False
    dx = max(left + radius - x, 0, x - (right - radius))
    dy = max(top + radius - y, 0, y - (bottom - radius))
    return dx * dx + dy * dy <= radius * radius


def on(a, b):
    """Whether a lies on the line b (one pixel wide at the picture's own size)."""
    return abs(a - b) < 0.5


def emblem(scale):
    """343: a blue box closed by a golden zip, on black."""
    rows = []
    for py in range(40 * scale):
        row = []
        y = (py + 0.5) / scale - 0.5
        for px in range(40 * scale):
            x = (px + 0.5) / scale - 0.5
            if not rounded(x, y, 2, 2, 37, 37, 5):
                row.append(BLACK)
                continue
            colour = tuple(c // 16 * 16 + 1 for c in mix(BLUE, NAVY, (y - 2) / 35))
            if 6.5 <= y < 34.5 and 16.5 <= x < 22.5:
                tooth = math.floor((y + 0.5) / 3) % 2
                if (tooth and x < 19.5) or (not tooth and x >= 19.5):
                    colour = GOLD
                elif 18.5 <= x < 20.5:
                    colour = BROWN
            if 3.5 <= y < 7.5 and 14.5 <= x < 24.5:
                colour = GOLD
            row.append(colour)
        rows.append(row)
    return rows


def sheets(scale):
    """327: three archive sheets fanned out, on white."""
    rows = []
    for py in range(46 * scale):
        row = []
        y = (py + 0.5) / scale - 0.5
        for px in range(96 * scale):
            x = (px + 0.5) / scale - 0.5
            colour = WHITE
            for i, (left, top) in enumerate(((6, 10), (30, 5), (54, 0))):
                if rounded(x, y, left, top, left + 30, top + 40, 3):
                    colour = mix(PAPER, FOLD, (2 - i) / 3)
                    if left + 11.5 <= x < left + 17.5 and top + 3.5 <= y < top + 35.5:
                        stripe = math.floor((y + 0.5) / 3) + math.floor(x + 0.5)
                        colour = GOLD if stripe % 2 else BROWN
                    if on(x, left) or on(x, left + 30) or on(y, top) or on(y, top + 40):
                        colour = NAVY
            row.append(colour)
        rows.append(row)
    return rows


write("caption_343.xpm", "kCaptionPicture343_xpm", emblem(1))
write("caption_343_2x.xpm", "kCaptionPicture343_2x_xpm", emblem(2))
write("caption_327.xpm", "kCaptionPicture327_xpm", sheets(1))
write("caption_327_2x.xpm", "kCaptionPicture327_2x_xpm", sheets(2))
