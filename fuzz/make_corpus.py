#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/:
typical texts of each encoding and their broken forms (cut short, stray
bytes, bad escapes). Deterministic; run it again after changing it."""
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))

TEXTS = [
    "Hello, world.\r\n",
    "日本語のテキスト、かなカナ漢字。",
    "ｱｲｳｴｵ ｶﾞｷﾞﾊﾟ ｳﾞ ﾜﾞ",
    "JIS X 0213: 𠀋 ㇰ か゚ 鷗 ① ㋐",
    "mixed: abc ＡＢＣ ¥ ~ \\ + - 1+1=2 a+b@c.d",
    "",
]


def encode(text, codec):
    return text.encode(codec, errors="replace")


def utf16(text):
    # The converters read UCS-2 little endian, terminated by a 0 unit.
    return "".join(c if ord(c) < 0x10000 else "?" for c in text).encode("utf-16-le")


def broken(data):
    """The text and a few broken forms of it."""
    forms = [data]
    if len(data) > 1:
        forms.append(data[:-1])            # cut inside the last character
        forms.append(data[: len(data) // 2])
        forms.append(data[1:])             # starting inside a character
    forms.append(data + b"\x81")           # lone lead byte at the end
    forms.append(data + b"\x1b$")          # cut-short escape
    forms.append(b"\x8f" + data + b"\x8e")  # stray EUC single shifts
    return forms


def corpus():
    sjis = [encode(t, "shift_jisx0213") for t in TEXTS]
    win = [encode(t, "cp932") for t in TEXTS] + [b"\x87\x90\xed\x40\xfa\x40\xfa\x55\xfb\xfc\xee"]
    euc = [encode(t, "euc_jisx0213") for t in TEXTS] + [b"\x8f\xb0\xa1\x8f\xa2\x8e\xb1"]
    iso = [encode(t, "iso2022_jp_3") for t in TEXTS] + [
        b"\x1b$B$\"\x1b(J\\~\x1b(I1\x1b$(Q!!\x1b$(P!!\x1b$(D0!\x1b(B",
        b"\x1b$@\x0e1\x0f\x1b$A\x1b(",
    ]
    utf8 = [encode(t, "utf-8") for t in TEXTS] + [
        b"\xc0\xbc\xe0\x80\xbc\xf0\x9f\x98\x80\xf8\x88\x80\x80\x80\xfc\x84\x80\x80\x80\x80\xed\xa0\x80\xef\xbb\xbf",
    ]
    utf7 = [encode(t, "utf-7") for t in TEXTS] + [b"+AB- +ADw-script+AD4- +- +ZeVnLIqe +A", b"a~b\\c\x80"]
    units = [utf16(t) for t in TEXTS] + ["\ud800\ufffd\uf8f0\u2015\u00a5".encode("utf-16-le", "surrogatepass")]

    every_bytes = sjis + win + euc + iso + utf8 + utf7
    seeds = {
        "SjisToUnicode": sjis + win,
        "SjisToIso2022jp3": sjis,
        "SjisToIso2022jp3Strict": sjis,
        "SjisToIso2022jp3Compatible": sjis,
        "SjisToEuc": sjis,
        "X0201ToX0208Kana": sjis,
        "WinsjisToSzenkode": win,
        "Iso2022jpToSjis": iso,
        "EucToSjis": euc,
        "UTF8ToUnicode": utf8,
        "UTF7ToUnicode": utf7,
        "_utf7decode": [u[1:] if u.startswith(b"+") else u for u in utf7],
        "GetKanjiCodeType": every_bytes + units,
        "UnicodeToSjis": units,
        "UnicodeToUTF8": units,
        "UnicodeToUTF7": units,
        "UnicodeToUTF7Strict": units,
        "_utf7encode": units,
    }
    return seeds


def main():
    root = os.path.join(HERE, "corpus")
    shutil.rmtree(root, ignore_errors=True)
    for target, texts in corpus().items():
        folder = os.path.join(root, target)
        os.makedirs(folder)
        forms = []
        for data in texts:
            for form in broken(data):
                if form not in forms:
                    forms.append(form)
        for i, form in enumerate(forms):
            with open(os.path.join(folder, "seed-%03d" % i), "wb") as f:
                f.write(form)


if __name__ == "__main__":
    main()
