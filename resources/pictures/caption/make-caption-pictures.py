#!/usr/bin/env python3
"""Writes the caption band's two pictures as XPM: 343, the emblem at its left
(black is drawn transparent), and 327, the stacked archives at its right
(white is drawn transparent)."""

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


# 343: a blue box closed by a golden zip, on black.
emblem = []
for y in range(40):
    row = []
    for x in range(40):
        if not rounded(x, y, 2, 2, 37, 37, 5):
            row.append(BLACK)
            continue
        colour = tuple(c // 16 * 16 + 1 for c in mix(BLUE, NAVY, (y - 2) / 35))
        if 7 <= y < 35 and 17 <= x < 23:
            tooth = (y // 3) % 2
            if (tooth and x < 20) or (not tooth and x >= 20):
                colour = GOLD
            elif 19 <= x < 21:
                colour = BROWN
        if 4 <= y < 8 and 15 <= x < 25:
            colour = GOLD
        row.append(colour)
    emblem.append(row)
write("caption_343.xpm", "kCaptionPicture343_xpm", emblem)

# 327: three archive sheets fanned out, on white.
sheets = []
for y in range(46):
    row = []
    for x in range(96):
        colour = WHITE
        for i, (left, top) in enumerate(((6, 10), (30, 5), (54, 0))):
            if rounded(x, y, left, top, left + 30, top + 40, 3):
                colour = mix(PAPER, FOLD, (2 - i) / 3)
                if left + 12 <= x < left + 18 and top + 4 <= y < top + 36:
                    colour = GOLD if (y // 3 + x) % 2 else BROWN
                if x in (left, left + 30) or y in (top, top + 40):
                    colour = NAVY
        row.append(colour)
    sheets.append(row)
write("caption_327.xpm", "kCaptionPicture327_xpm", sheets)
