#!/usr/bin/env python3
"""Writes the EUC-JP reference files that euc_test.cpp compares against.

Both files hold what Python's own codecs make of each character, one
character per line, bytes in upper-case hex, "-" where the codec refuses:

  jisx0213.txt   SHIFT_JIS EUC
      Every input that Python's shift_jisx0213 codec decodes: the bytes
      0x01-0x7F, the half-width katakana 0xA1-0xDF and every double-byte code
      with lead 0x81-0x9F/0xE0-0xFC and trail 0x40-0x7E/0x80-0xFC that is
      assigned in JIS X 0213:2000. EUC is euc_jisx0213's encoding of the
      decoded character(s).

  x0212.txt      EUC SHIFT_JIS
      Every SS3 character 0x8F r c with r in 0xB0-0xED (the kanji rows of
      JIS X 0212) and c in 0xA1-0xFE that Python's euc_jp codec decodes;
      SHIFT_JIS is shift_jisx0213's encoding of that character.

Run it from anywhere: python3 make_fixtures.py
"""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent


def hexbytes(data):
    return data.hex().upper() if data is not None else "-"


def encode_or_none(text, codec):
    try:
        return text.encode(codec)
    except UnicodeEncodeError:
        return None


def decode_or_none(data, codec):
    try:
        return data.decode(codec)
    except UnicodeDecodeError:
        return None


def shift_jis_inputs():
    for byte in list(range(0x01, 0x80)) + list(range(0xA1, 0xE0)):
        yield bytes([byte])
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    trails = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
    for lead in leads:
        for trail in trails:
            yield bytes([lead, trail])


def jisx0213_lines():
    for sjis in shift_jis_inputs():
        text = decode_or_none(sjis, "shift_jisx0213")
        if text is None:
            continue  # unassigned in JIS X 0213:2000
        yield f"{hexbytes(sjis)} {hexbytes(encode_or_none(text, 'euc_jisx0213'))}"


def x0212_lines():
    for row in range(0xB0, 0xEE):
        for cell in range(0xA1, 0xFF):
            euc = bytes([0x8F, row, cell])
            text = decode_or_none(euc, "euc_jp")
            if text is None:
                continue  # unassigned in JIS X 0212
            yield f"{hexbytes(euc)} {hexbytes(encode_or_none(text, 'shift_jisx0213'))}"


def write(name, lines):
    (HERE / name).write_text("\n".join(lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    write("jisx0213.txt", jisx0213_lines())
    write("x0212.txt", x0212_lines())
