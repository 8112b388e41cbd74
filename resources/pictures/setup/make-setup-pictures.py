#!/usr/bin/env python3
"""Writes the setup wizard's header pictures as XPM (white is drawn transparent)."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xpm import mix, write  # noqa: E402


WHITE = (255, 255, 255)
NAVY, BLUE, PALE, PAPER = (30, 58, 138), (59, 130, 246), (219, 234, 254), (248, 250, 252)
GOLD, BROWN = (250, 204, 21), (161, 98, 7)

# 174: the emblem, a blue box closed by a zip.
logo = []
for y in range(56):
    row = []
    for x in range(56):
        inside = 4 <= x < 52 and 4 <= y < 52
        corner = min(x - 4, 51 - x) < 4 and min(y - 4, 51 - y) < 4
        if inside and corner:
            dx = 4 - min(x - 4, 51 - x) - 0.5
            dy = 4 - min(y - 4, 51 - y) - 0.5
            inside = dx * dx + dy * dy <= 16
        if not inside:
            row.append(WHITE)
            continue
        colour = mix(BLUE, NAVY, (y - 4) / 47)
        colour = tuple(c // 16 * 16 for c in colour)
        if 10 <= y < 48 and 25 <= x < 31:
            tooth = (y // 3) % 2
            if (tooth and x < 28) or (not tooth and x >= 28):
                colour = GOLD
            elif 27 <= x < 29:
                colour = BROWN
        if 8 <= y < 14 and 23 <= x < 33:
            colour = GOLD
        row.append(colour)
    logo.append(row)
write("setup_174.xpm", "kSetupPicture174_xpm", logo)

# 178: the band behind the page's title, pale blue fading to paper.
band = []
for y in range(56):
    band.append([tuple(c // 4 * 4 for c in mix(PALE, PAPER, x / 699)) for x in range(700)])
write("setup_178.xpm", "kSetupPicture178_xpm", band)

# 175 and 173: the rules under the band.
write("setup_175.xpm", "kSetupPicture175_xpm", [[NAVY] * 760] * 2)
write("setup_173.xpm", "kSetupPicture173_xpm", [[(147, 197, 253)] * 760])
