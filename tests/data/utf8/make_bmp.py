#!/usr/bin/env python3
"""Writes bmp.txt: every BMP character encoded by Python's utf-8 codec.

One line per 256-code-point page that holds characters (the surrogate pages
D8-DF hold none): the page number as two hex digits, a tab, then the UTF-8
of the page's code points in order. U+0000, LF and CR are left out so that
the lines stay whole lines of a terminated text.

Run from anywhere: python3 make_bmp.py
"""
import os

LEFT_OUT = {0x00, 0x0A, 0x0D}


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bmp.txt")
    with open(path, "wb") as f:
        for page in range(0x100):
            if 0xD8 <= page <= 0xDF:
                continue
            text = "".join(chr(c) for c in range(page * 0x100, page * 0x100 + 0x100)
                           if c not in LEFT_OUT)
            f.write(b"%02X\t" % page + text.encode("utf-8") + b"\n")


if __name__ == "__main__":
    main()
