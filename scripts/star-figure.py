#!/usr/bin/env python3
"""Writes a star figure of N joints to standard output: a base segment with a root site and N
further sites around it, N segments of one site each, and N one-rotation joints joining each base
site to its segment; the figure is rooted at base.root.

    python3 scripts/star-figure.py 16000 > star.env
    time build/tarn star.env copy.env
"""
import math
import sys


def main():
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        sys.exit("usage: star-figure.py joints")
    joints = int(sys.argv[1])
    out = ["figure star {\n", "    segment base { }\n", "    site base.root { }\n"]
    for i in range(joints):
        angle = 2 * math.pi * i / max(joints, 1)
        out.append("    site base.s%d { location = trans(%.4f cm, %.4f cm, 0 cm); }\n"
                   % (i, 10 * math.cos(angle), 10 * math.sin(angle)))
    for i in range(joints):
        out.append("    segment l%d { }\n    site l%d.p { }\n" % (i, i))
    for i in range(joints):
        out.append("    joint j%d {\n        connect base.s%d to l%d.p;\n        type = R(z);\n    }\n"
                   % (i, i, i))
    out.append("    root = base.root;\n}\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
