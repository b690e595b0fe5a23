#!/usr/bin/env python3
"""Writes python_iso2022jp3.txt: what Python's iso2022_jp_3 codec makes of
valid JIS X 0213:2000 text, for comparison with the compatible encoder.

Run from anywhere: python3 make_fixtures.py (the output lands beside this
script). The file is committed, so the tests do not need Python.

Line formats (hex without spaces):
  char SJIS ISO   one character: SJIS is its Shift_JIS code, ISO is the
                  encoding of "A" + character + "B"
  text SJIS ISO   a generated text that mixes characters, ASCII and line
                  ends; it ends in ASCII, so no closing escape is involved

Shift_JIS input comes from Python's shift_jisx0213 codec. Every well-formed
double-byte code that it decodes is listed as a char. Texts leave out the
characters that Python writes as ASCII (its JIS X 0201 reading of 0x5C and
0x7E moves the reverse solidus and the tilde onto double-byte codes).
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAILS = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))


def characters():
    for lead in LEADS:
        for trail in TRAILS:
            sjis = bytes([lead, trail])
            try:
                text = sjis.decode("shift_jisx0213")
                encoded = ("A" + text + "B").encode("iso2022_jp_3")
            except UnicodeError:
                continue
            yield sjis, text, encoded


def main():
    lines = []
    usable = []
    for sjis, text, encoded in characters():
        lines.append("char %s %s" % (sjis.hex(), encoded.hex()))
        if all(ord(c) >= 0x80 for c in text):
            usable.append(sjis)

    rng = random.Random(20240613)
    ascii_pieces = [b"A", b"z", b" ", b"0", b"\n", b"\r\n", b"\t", b"."]
    for _ in range(300):
        parts = []
        for _ in range(rng.randint(1, 24)):
            if rng.random() < 0.7:
                parts.append(rng.choice(usable))
            else:
                parts.append(rng.choice(ascii_pieces))
        parts.append(b"E")
        sjis = b"".join(parts)
        encoded = sjis.decode("shift_jisx0213").encode("iso2022_jp_3")
        lines.append("text %s %s" % (sjis.hex(), encoded.hex()))

    with open(os.path.join(HERE, "python_iso2022jp3.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
