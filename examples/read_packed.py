#!/usr/bin/python3
"""Packs a text file with the Python module, then reads the packed file back
line by line in bounded memory and checks it.

    read_packed.py FILE [PACKED]

With the module installed under a prefix outside the system's paths:
    PYTHONPATH=<prefix>/lib/python3/dist-packages python3 read_packed.py FILE
"""
import sys

import zarvopak


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source = argv[1]
    packed = argv[2] if len(argv) > 2 else source + ".ZarvoPak"
    with open(source, "rb") as f, zarvopak.open(packed, "wb") as out:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            out.write(chunk)
    lines = 0
    with open(source, "rb") as f, zarvopak.open(packed, "rb") as back:
        for line in back:
            if line != f.readline():
                print("read_packed: line %d differs" % (lines + 1), file=sys.stderr)
                return 1
            lines += 1
    print("%s: %d lines, %d bytes packed" % (packed, lines, zarvopak.content_size(open(packed, "rb").read(8)) or 0))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except zarvopak.Error as e:
        print("read_packed:", e, file=sys.stderr)
        sys.exit(1)
