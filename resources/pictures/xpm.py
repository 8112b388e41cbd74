"""Writes pictures as XPM files, for the picture scripts beside this one."""

CODES = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def write(name, symbol, pixels):
    colours = sorted({c for row in pixels for c in row})
    assert len(colours) <= len(CODES)
    code = {c: CODES[i] for i, c in enumerate(colours)}
    height, width = len(pixels), len(pixels[0])
    with open(name, "w") as out:
        out.write("/* XPM */\nstatic const char* const %s[] = {\n" % symbol)
        out.write('"%d %d %d 1",\n' % (width, height, len(colours)))
        for c in colours:
            out.write('"%s c #%02X%02X%02X",\n' % ((code[c],) + c))
        out.write(",\n".join('"%s"' % "".join(code[c] for c in row) for row in pixels))
        out.write("};\n")
