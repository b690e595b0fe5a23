#!/usr/bin/env python3
"""Writes examples/cache: a small browser cache whose pages are in the five
Japanese encodings the collector reads. Run it from anywhere; it replaces
the folder's pages with freshly encoded ones."""

import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
CACHE = os.path.join(HERE, "cache")

PAGE = """<html>
<head><meta charset="{charset}"><title>{title}</title></head>
<body>
<h1>{title}</h1>
<p>吾輩は猫である。名前はまだ無い。</p>
<p>どこで生れたかとんと見当がつかぬ。 何でも薄暗いじめじめした所で
ニャーニャー泣いていた事だけは記憶している。</p>

<p>この頁は {name} で書かれています。</p>
</body>
</html>
"""

# Characters UTF-7 may write as they are (RFC 2152's direct and optional
# direct characters, less '\\' and '~', which the library refuses).
DIRECT = set(
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "'(),-./:? \t\r\n!\"#$%&*;<=>@[]^_`{|}"
)


def utf7(text):
    """UTF-7 with every base64 run closed by '-', as detection expects."""
    out = []
    run = ""
    for ch in text + "\0":
        if ch != "\0" and ch not in DIRECT and ch != "+":
            run += ch
            continue
        if run:
            encoded = run.encode("utf-7")
            if not encoded.endswith(b"-"):
                encoded += b"-"
            out.append(encoded)
            run = ""
        if ch == "+":
            out.append(b"+-")
        elif ch != "\0":
            out.append(ch.encode("ascii"))
    return b"".join(out)


def page(name, charset, title):
    return PAGE.format(name=name, charset=charset, title=title)


def crlf(text):
    return text.replace("\n", "\r\n")


PAGES = [
    ("A1B2C3D4/neko[1].htm",
     crlf(page("Shift_JIS", "Shift_JIS", "猫の頁")).encode("shift_jis")),
    ("A1B2C3D4/logo[1].gif", b"GIF89a\x01\x00\x01\x00\x00\x00\x00;"),
    ("E5F6A7B8/neko[2].html",
     page("EUC-JP", "EUC-JP", "猫の頁").encode("euc_jp")),
    ("E5F6A7B8/neko[3].htm",
     b"\xef\xbb\xbf" + page("UTF-8", "UTF-8", "猫の頁").encode("utf-8")),
    ("QRSTUVWX/neko[4].htm",
     crlf(page("ISO-2022-JP", "ISO-2022-JP", "猫の頁")).encode("iso2022_jp")),
    ("QRSTUVWX/neko[5].htm", utf7(page("UTF-7", "UTF-7", "猫の頁"))),
    ("index.dat", b"Client UrlCache MMF Ver 5.2\x00"),
]


def main():
    if os.path.isdir(CACHE):
        shutil.rmtree(CACHE)
    for path, data in PAGES:
        full = os.path.join(CACHE, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
