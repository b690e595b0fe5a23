#!/usr/bin/env python3
"""Makes the tables of convert_test.cpp: conversions of the command's layer
with their input and expected output in bytes.

The bytes come from Python's codecs wherever the layer and Python read and
write a character alike: shift_jis_2004, euc_jis_2004 (euc_jp for JIS X
0212), iso2022_jp_2004 and iso2022_jp_3 (iso2022_jp_ext for the JIS X 0201
katakana set, iso2022_jp_1 for JIS X 0212), cp932, utf-8, utf-16-le/be and
utf-7. Where the layer differs from Python on purpose, the tables at the end
spell the bytes out; each says why, and the script checks that Python does
give something else there.

An error's position is where the character starts in the input: the input
is made of pieces encoded one by one (a stateful encoding closes each), so
the offset of a piece is the length of those before it.

Usage:
  make_convert_cases.py            print the tables
  make_convert_cases.py --update   write them into convert_test.cpp, between
                                   its marker comments
  make_convert_cases.py --check    exit 1 if convert_test.cpp holds others
"""

import argparse
import os
import sys
import textwrap
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
TEST = os.path.join(HERE, "convert_test.cpp")
BEGIN = "// BEGIN tables made by make_convert_cases.py\n"
END = "// END tables made by make_convert_cases.py\n"

UNICODE_TARGETS = {"Utf8", "Utf7", "Utf7Strict", "Utf16Le", "Utf16Be", "Ucs2"}
JIS_TARGETS = {"Jis", "JisStrict", "JisCompatible"}


class Fail(Exception):
    pass


def require(condition, message):
    if not condition:
        raise Fail(message)


def is_half_width_kana(ch):
    return 0xFF61 <= ord(ch) <= 0xFF9F


def runs(text, key):
    """Splits text into runs of characters with the same key."""
    out = []
    for ch in text:
        k = key(ch)
        if out and out[-1][0] == k:
            out[-1][1].append(ch)
        else:
            out.append((k, [ch]))
    return [(k, "".join(chars)) for k, chars in out]


def jis_bytes(text, codec):
    """ISO-2022-JP: the katakana set from iso2022_jp_ext, the rest from codec;
    each run back in ASCII at its end."""
    out = b""
    for kana, run in runs(text, is_half_width_kana):
        out += run.encode("iso2022_jp_ext" if kana else codec)
    return out


def euc_bytes(text):
    """EUC-JP: JIS X 0213 where it holds the character, else JIS X 0212
    (8F row cell)."""
    out = b""
    while text:
        try:
            return out + text.encode("euc_jis_2004")
        except UnicodeEncodeError as error:
            out += text[:error.start].encode("euc_jis_2004")
            x0212 = text[error.start:error.end].encode("euc_jp")
            if not x0212.startswith(b"\x8f"):
                raise  # euc_jp writes the yen sign as 0x5C
            out += x0212
            text = text[error.end:]
    return out


def sjis_bytes(text, codec="shift_jis_2004"):
    # shift_jis_2004 writes the backslash and the tilde as double-byte codes
    # and reads 0x5C and 0x7E as yen and overline; the layer keeps them ASCII
    # (the table of differences has them).
    require("\\" not in text and "~" not in text, f"{text!r}: backslash or tilde in Shift_JIS")
    return text.encode(codec)


def encode(encoding, text, codec=None):
    """The bytes of text in an encoding of the layer (a Source or Target name)."""
    if encoding in ("Sjis", "Cp932"):
        return sjis_bytes(text, codec or ("cp932" if encoding == "Cp932" else "shift_jis_2004"))
    if encoding == "Euc":
        return text.encode(codec) if codec else euc_bytes(text)
    if encoding in JIS_TARGETS:
        return jis_bytes(text, codec or "iso2022_jp_2004")
    if encoding in ("Utf7", "Utf7Strict"):
        return text.encode("utf-7")
    if encoding == "Utf8":
        return text.encode("utf-8")
    if encoding in ("Utf16Le", "Ucs2"):
        require(encoding != "Ucs2" or all(ord(c) <= 0xFFFF for c in text), f"{text!r} in UCS-2")
        return text.encode("utf-16-le")
    if encoding == "Utf16Be":
        return text.encode("utf-16-be")
    raise Fail(f"no encoding {encoding}")


def output(target, text):
    """What the layer writes for text. ISO-2022-JP from iso2022_jp_3, which
    writes JIS X 0213's plane 1 as ESC $ ( O as the layer does (the test
    compares ISO-2022-JP and UTF-7 output as the text it spells)."""
    return encode(target, text, "iso2022_jp_3" if target in JIS_TARGETS else None)


def widen(text):
    """Half-width katakana widened as the layer widens them: NFKC, a sound
    mark merged with the kana before it where a full-width kana has both,
    and a sound mark left alone as the spacing mark (U+309B, U+309C)."""
    out = ""
    for kana, run in runs(text, is_half_width_kana):
        if kana:
            run = unicodedata.normalize("NFKC", run)
            run = run.replace("\u3099", "\u309b").replace("\u309a", "\u309c")
        out += run
    return out


class Row:
    def __init__(self, name, src, dst, opts, data, out=None, error=None, subst=0, note=""):
        self.name, self.src, self.dst, self.opts = name, src, dst, opts
        self.data, self.out, self.error, self.subst, self.note = data, out, error, subst, note


def options(opts):
    names = {"k": "Keep", "s": "Substitute", "m": "Mark"}
    return " | ".join(names[o] for o in opts) if opts else "Plain"


def describe(text):
    """A note naming a text's characters outside ASCII."""
    return " ".join(f"{c} U+{ord(c):04X}" if ord(c) > 0x7F and not unicodedata.combining(c)
                    else f"U+{ord(c):04X}" if ord(c) > 0x7F else c
                    for c in text if not c.isspace())


READERS = {"Sjis": ["shift_jis_2004"], "Cp932": ["cp932"], "Euc": ["euc_jis_2004", "euc_jp"],
           "Jis": ["iso2022_jp_2004", "iso2022_jp_3", "iso2022_jp_ext", "iso2022_jp_1"],
           "Utf8": ["utf-8"], "Utf7": ["utf-7"], "Utf16Le": ["utf-16-le"],
           "Utf16Be": ["utf-16-be"]}


def reads_back(src, data, text):
    """Whether Python reads data as text: ISO-2022-JP and EUC-JP piece by
    piece, each with a codec that knows its sets."""
    if src == "Jis":
        chunks = [c + b"\x1b(B" for c in data.split(b"\x1b(B") if c]
    elif src == "Euc":
        chunks, i = [], 0
        while i < len(data):
            n = 3 if data[i] == 0x8F else 2 if data[i] >= 0x80 else 1
            chunks.append(data[i:i + n])
            i += n
    else:
        chunks = [data]
    read = ""
    for chunk in chunks:
        for codec in READERS[src]:
            try:
                read += chunk.decode(codec)
                break
            except UnicodeDecodeError:
                continue
        else:
            return False
    return read == text


def convert(name, src, dst, text, opts="", note=None, source_codec=None):
    """A conversion Python makes: text in src to text in dst."""
    data = encode(src, text, source_codec)
    require(reads_back(src, data, text), f"{name}: the input does not read back")
    return Row(name, src, dst, opts, data, out=output(dst, text),
               note=describe(text) if note is None else note)


def piece(src, part, codec=None):
    return part if isinstance(part, bytes) else encode(src, part, codec)


def start_of(src, encoded):
    """Where the first character of a piece starts in it: after the escape
    sequence that opens an ISO-2022-JP piece, after UTF-7's '+'."""
    if src == "Jis" and encoded.startswith(b"\x1b"):
        i = 1
        while 0x20 <= encoded[i] <= 0x2F:
            i += 1
        return i + 1
    if src == "Utf7" and encoded.startswith(b"+"):
        return 1
    return 0


def unmappable(name, src, dst, before, bad, after, code_point, opts="", codec=None, note=None,
               python_refuses=True):
    """bad (a character, or its bytes) is one dst cannot hold: the stop at it,
    and with Substitute the replacement in its place. Python refuses it too,
    unless python_refuses says otherwise."""
    pieces = [piece(src, p, codec) for p in (before, bad, after)]
    data = b"".join(pieces)
    position = len(pieces[0]) + start_of(src, pieces[1])
    if isinstance(bad, str):
        require(ord(bad[-1]) == code_point, f"{name}: U+{code_point:04X} is not {bad!r}")
    if dst == "Ucs2":
        require(code_point > 0xFFFF, f"{name}: UCS-2 holds U+{code_point:04X}")
    elif python_refuses:
        try:
            output(dst, chr(code_point))
            raise Fail(f"{name}: Python writes U+{code_point:04X} in {dst}")
        except UnicodeEncodeError:
            pass
    note = describe(bad if isinstance(bad, str) else chr(code_point)) if note is None else note
    replacement = "\ufffd" if dst in UNICODE_TARGETS else "\u3013"
    text = lambda p: p if isinstance(p, str) else ""
    return [
        Row(name, src, dst, opts, data, error=("Unmappable", position, code_point), note=note),
        Row(name + "Substituted", src, dst, opts + "s", data,
            out=output(dst, text(before) + replacement + text(after)), subst=1, note=note),
    ]


def ill_formed(name, src, dst, before, bad, after, replacements=1, at=0, note=""):
    """bad, bytes ill-formed in src: the stop at them, and with Substitute as
    many replacement characters as the layer makes of them, the text around
    them kept (half-width katakana kept too, as Python keeps them)."""
    opts = "k" if any(is_half_width_kana(c) for c in before + after) else ""
    pieces = [piece(src, p) for p in (before, bad, after)]
    data = b"".join(pieces)
    position = len(pieces[0]) + at
    replacement = ("\ufffd" if dst in UNICODE_TARGETS else "\u3013") * replacements
    return [
        Row(name, src, dst, opts, data, error=("IllFormed", position, 0), note=note),
        Row(name + "Substituted", src, dst, opts + "s", data,
            out=output(dst, before + replacement + after), subst=replacements, note=note),
    ]




# ---------------------------------------------------------------------------
# The tables.

# Outside the BMP, JIS X 0213 plane 1 and plane 2.
B1, B2 = "\U0002000b", "\U00020089"
KA_PAIR = "\u304b\u309a"  # か゚, one code: 0x82F5
UNHELD = "\u3251\u24f5\u31f0\u303b\u2985"  # ㉑ ⓵ ㇰ 〻 ⦅: holes in the library's tables
MIXED = "a\u00e9\u3042" + B1  # widths 1, 2, 3 and 4 in UTF-8


def unheld_rows():
    rows = []
    for code, text in (("87A0", B1), ("F040", B2)):
        rows += [convert(f"Sjis{code}To{t}", "Sjis", t, "x" + text + "y")
                 for t in ("Utf8", "Utf16Le", "Utf16Be", "Utf7")]
    rows += [convert(f"Sjis82F5To{t}", "Sjis", t, KA_PAIR + "\u304b")
             for t in ("Utf8", "Utf16Be", "Utf7")]
    rows += [convert(f"SjisBmpHolesTo{t}", "Sjis", t, "a" + UNHELD + "b")
             for t in ("Utf8", "Utf16Le", "Utf7", "Ucs2")]
    rows += [convert(f"{s}BmpHolesTo{t}", s, t, "a" + UNHELD + "b")
             for s, t in (("Utf8", "Sjis"), ("Utf16Be", "Euc"), ("Utf7", "Jis"),
                          ("Utf16Le", "Sjis"), ("Utf8", "Jis"))]
    # か followed by the semi-voiced mark is one code; か alone stays か, at
    # the end of the text too (where the layer must not wait for a mark).
    rows += [convert(f"{s}KaWithMarkTo{t}", s, t, KA_PAIR + "\u304ba\u304b")
             for s, t in (("Utf8", "Sjis"), ("Utf16Le", "Euc"), ("Utf7", "Jis"),
                          ("Utf16Be", "Sjis"))]
    rows.append(convert("Utf8KaAloneToSjis", "Utf8", "Sjis", "\u304b"))
    # The other pairs: a tone letter pair and a Latin letter with a grave.
    rows.append(convert("Utf8TonePairAndGraveToSjis", "Utf8", "Sjis",
                        "\u02e9\u02e5\u00e6\u0300\u02e5\u02e9"))
    rows += [convert(f"{s}OutsideBmpTo{t}", s, t, "x" + B1 + B2 + "y")
             for s, t in (("Utf8", "Sjis"), ("Utf16Le", "Euc"), ("Utf16Be", "Jis"),
                          ("Utf7", "Sjis"), ("Utf8", "Euc"))]
    # The library's other ISO-2022-JP-3 and UTF-7 encoders.
    rows += [convert(f"Utf8MixedTo{t}", "Utf8", t, "a" + KA_PAIR + B1 + "\u3042" + UNHELD)
             for t in ("JisStrict", "JisCompatible", "Utf7Strict")]
    rows.append(convert("SjisMixedToJisStrict", "Sjis", "JisStrict",
                        "\u3042" + KA_PAIR + B1 + B2 + "\u3251"))
    return rows


ALTERNATES = "\u301c\u2016\u2212\u00a2\u00a3\u00ac"  # 〜 ‖ − ¢ £ ¬


def alternate_rows():
    # Written as the codes that read U+FF5E U+2225 U+FF0D U+FFE0 U+FFE1 U+FFE2.
    return [convert(f"{s}AlternatesTo{t}", s, t, "x" + ALTERNATES + "y")
            for s, t in (("Utf8", "Sjis"), ("Utf16Le", "Euc"), ("Utf16Be", "Jis"),
                         ("Utf7", "Sjis"), ("Utf8", "Euc"), ("Utf8", "Jis"))]


X0212_HELD = "\u4e02"   # 丂: JIS X 0212 0x3021, JIS X 0213 plane 2
X0212_ONLY = "\u8ecf"   # 軏: JIS X 0212 0x6059 only
X0212_LATIN = "\u00c1"  # Á: JIS X 0212 0x2A21, JIS X 0213 plane 1


def x0212_rows():
    text = "a" + X0212_HELD + X0212_ONLY + X0212_LATIN + "\u3042"
    rows = [convert(f"EucX0212To{t}", "Euc", t, text, source_codec="euc_jp")
            for t in ("Utf8", "Euc", "Utf16Be")]
    rows += [convert(f"JisX0212To{t}", "Jis", t, text, source_codec="iso2022_jp_1")
             for t in ("Utf8", "Euc")]
    rows.append(convert("Utf8X0212OnlyToEuc", "Utf8", "Euc", "x" + X0212_ONLY + "y"))
    rows.append(convert("EucX0212HeldToSjis", "Euc", "Sjis", "a" + X0212_HELD,
                        source_codec="euc_jp"))
    rows += unmappable("EucX0212OnlyToSjis", "Euc", "Sjis", "a\u3042" + X0212_HELD, X0212_ONLY,
                       "b", ord(X0212_ONLY), codec="euc_jp")
    rows += unmappable("JisX0212OnlyToSjis", "Jis", "Sjis", "a\u3042" + X0212_HELD, X0212_ONLY,
                       "b", ord(X0212_ONLY), codec="iso2022_jp_1")
    rows += unmappable("Utf8X0212OnlyToJis", "Utf8", "Jis", "a\u3042", X0212_ONLY, "b",
                       ord(X0212_ONLY))
    return rows


def plane1_rows():
    # iso2022_jp_2004 writes plane 1 as ESC $ ( Q.
    text = "\u3251\u3042" + B1 + "a" + B2 + "\u4e9c"
    rows = [convert(f"JisPlane1QTo{t}", "Jis", t, text) for t in ("Utf8", "Sjis", "Euc", "Jis")]
    # Q, then each other designation after it.
    # (iso2022_jp_2004 reads Q but not O, iso2022_jp_3 O but not Q.)
    q = b"\x1b$(Q(A\x1b$(P!!\x1b$B$\"\x1b(Ba\x1b$(Q.\""
    o = b"\x1b$(O(A\x1b(B"
    text = (q + b"\x1b(B").decode("iso2022_jp_2004") + o.decode("iso2022_jp_3")
    require(text == "\u3251" + B2 + "\u3042a" + B1 + "\u3251", "the designations' text")
    rows.append(Row("JisPlane1QThenOthersToUtf8", "Jis", "Utf8", "", q + o,
                    out=text.encode("utf-8"),
                    note="ESC $ ( Q, ESC $ ( P, ESC $ B, ESC ( B, ESC $ ( Q, ESC $ ( O"))
    # Input that stays in a double-byte set to its end; output back in ASCII.
    rows.append(Row("JisUnclosedToJis", "Jis", "Jis", "", b"a\x1b$B$\"$$",
                    out=output("Jis", "a\u3042\u3044"), note="no ESC ( B at the end"))
    rows += [convert(f"{s}EndingInKanjiTo{t}", s, t, "a" + text, note=describe(text))
             for s, t in (("Sjis", "Jis"), ("Utf8", "Jis"), ("Euc", "JisCompatible"))]
    rows.append(convert("Utf8EndingInPairToJis", "Utf8", "Jis", "a" + KA_PAIR))
    return rows


def surrogate_rows():
    text = "a" + B1 + "\u3042" + B2
    rows = [convert(f"{s}PairTo{t}", s, t, text)
            for s, t in (("Utf16Le", "Utf8"), ("Utf16Be", "Utf8"), ("Utf16Le", "Utf16Be"),
                         ("Utf16Be", "Utf16Le"), ("Utf16Le", "Sjis"), ("Utf16Be", "Euc"),
                         ("Utf16Le", "Utf7"), ("Utf7", "Utf8"), ("Utf7", "Utf16Le"),
                         ("Utf7", "Euc"))]
    lone = [("Utf16Le", "HighThenLetter", b"\x00\xd8", "b", 1),
            ("Utf16Le", "LowAlone", b"\x00\xdc", "b", 1),
            ("Utf16Be", "HighAtEnd", b"\xd8\x00", "", 1),
            ("Utf16Be", "LowThenHigh", b"\xdc\x00\xd8\x00", "b", 2)]
    for s, what, bad, after, count in lone:
        for t in ("Utf8", "Sjis"):
            rows += ill_formed(f"{s}{what}To{t}", s, t, "a\u3042", bad, after, count,
                               note="a lone surrogate")
    # In UTF-7 the position is the digit where the unit's bits start: "+2EA-"
    # is D840 alone; in "+AGHYQA-" (a, D840) the second unit starts in the
    # third digit.
    for t in ("Utf8", "Euc"):
        rows += ill_formed(f"Utf7HighAloneTo{t}", "Utf7", t, "a", b"+2EA-", "b", at=1,
                           note="+2EA-: U+D840 alone")
    rows += [r for r in ill_formed("Utf7HighAfterLetterToUtf8", "Utf7", "Utf8", "a",
                                   b"+AGHYQA-", "b", at=3, note="+AGHYQA-: a, U+D840")]
    # With Substitute the 'a' inside the run is kept.
    rows[-1].out = output("Utf8", "aa\ufffdb")
    return rows


HANGUL = "\uac00"  # 가: no Japanese encoding holds it


def unmappable_rows():
    rows = []
    # After text of every width the source has.
    for s, t in (("Utf8", "Sjis"), ("Utf16Le", "Euc"), ("Utf16Be", "Jis"), ("Utf7", "Sjis"),
                 ("Utf8", "Jis")):
        rows += unmappable(f"{s}HangulTo{t}", s, t, MIXED, HANGUL, "b", ord(HANGUL))
    # Outside the BMP to UCS-2, from every source.
    before = {"Sjis": "a\uff71\u3042", "Euc": "a\uff71\u3042" + X0212_HELD,
              "Jis": "a\uff71\u3042", "Utf8": MIXED[:-1] + "\uff71",
              "Utf16Le": "a\u3042\uff71", "Utf16Be": "a\u3042", "Utf7": "a\u3042"}
    for s in ("Sjis", "Euc", "Jis", "Utf8", "Utf16Le", "Utf16Be", "Utf7"):
        rows += unmappable(f"{s}OutsideBmpToUcs2", s, "Ucs2", before[s], B1, "b", ord(B1), "k")
    # The yen sign and the overline: no code of the legacy encodings.
    rows += unmappable("Utf8YenToEuc", "Utf8", "Euc", "a\u3042", "\u00a5", "b", 0xA5)
    rows += unmappable("Utf16LeOverlineToJis", "Utf16Le", "Jis", "a\u3042", "\u203e", "b",
                       0x203E)
    # A mark that makes no pair with the character before it: the mark is
    # what the target lacks.
    rows += unmappable("Utf8MarkWithoutPairToSjis", "Utf8", "Sjis", "\u304b\u3042", "\u309a",
                       "b", 0x309A)
    rows += unmappable("Utf16BeMarkWithoutPairToEuc", "Utf16Be", "Euc", "\u3042", "\u309a",
                       "", 0x309A)
    # Several substituted, each counted, the text between them kept.
    for t in ("Sjis", "Jis", "Utf8"):
        source = "Utf16Le" if t == "Utf8" else "Utf8"
        target = "Ucs2" if t == "Utf8" else t
        bad = B1 if t == "Utf8" else HANGUL
        text = "a" + bad + "\u3042" + bad + bad + "b"
        replacement = "\ufffd" if target in UNICODE_TARGETS else "\u3013"
        rows.append(Row(f"{source}ThreeSubstitutedTo{target}", source, target, "s",
                        encode(source, text), out=output(target, text.replace(bad, replacement)),
                        subst=3, note=describe(text)))
    return rows


KANA = "\uff71\uff76\uff9e\uff8a\uff9f\uff70\uff9e\uff73\uff9e\uff65\uff61\uff9c\uff9e"


def kana_rows():
    # Kept where the target holds them.
    rows = [convert(f"{s}KanaKeptTo{t}", s, t, "a" + KANA + "\u3042b", opts="k")
            for s, t in (("Sjis", "Sjis"), ("Sjis", "Euc"), ("Sjis", "Jis"), ("Sjis", "Utf8"),
                         ("Euc", "Sjis"), ("Euc", "Euc"), ("Euc", "Utf16Le"),
                         ("Jis", "Sjis"), ("Jis", "Euc"), ("Jis", "Utf8"), ("Jis", "Jis"),
                         ("Utf8", "Sjis"), ("Utf8", "Euc"), ("Utf8", "Jis"), ("Utf8", "Utf8"),
                         ("Utf16Be", "Utf16Be"), ("Utf16Le", "Sjis"), ("Utf7", "Euc"),
                         ("Utf7", "Utf8"))]
    # The kana and its mark split over two codes, two UTF-7 runs.
    rows.append(Row("Utf7KanaAndMarkInTwoRunsToSjis", "Utf7", "Sjis", "k", b"+/3Y-a+/54-",
                    out=b"\xb6a\xde", note="ｶ a ﾞ"))
    return rows


def widened_rows():
    """Half-width katakana widened (Python keeps them): the layer widens them
    by default, as the library does, in every target."""
    rows = []
    text = "a" + KANA + "\u3042b"
    for s, t in (("Sjis", "Sjis"), ("Sjis", "Utf16Le"), ("Sjis", "Utf7"), ("Euc", "Euc"),
                 ("Euc", "Utf8"), ("Jis", "Jis"), ("Jis", "Sjis"), ("Utf8", "Utf8"),
                 ("Utf8", "Euc"), ("Utf16Be", "Utf16Be"), ("Utf16Le", "Jis"), ("Utf7", "Utf7"),
                 ("Utf7", "Sjis"), ("Utf8", "Ucs2"), ("Cp932", "Utf8")):
        row = convert(f"{s}KanaWidenedTo{t}", s, t, text)
        row.out = output(t, widen(text))
        require(row.out != output(t, text), f"{row.name}: Python widens too")
        rows.append(row)
    # A kana at the very end, and one before a mark it does not take.
    for s in ("Utf8", "Utf16Le", "Sjis"):
        row = convert(f"{s}KanaAtEndWidenedToUtf8", s, "Utf8", "\uff8a\uff9e\uff71\uff9f\uff76")
        row.out = output("Utf8", widen("\uff8a\uff9e\uff71\uff9f\uff76"))
        rows.append(row)
    return rows


def cp932_rows():
    # ∑ 0x8794 and 髙 0xFBFC (which Python writes as 0xEEE0) keep their
    # characters; the NEC rows and the IBM extensions besides.
    data = bytes.fromhex("61 8794 FBFC 8740 8754 878A ED40 EEEF FA40 FA5C F040 62")
    text = data.decode("cp932")
    require(text[1:3] == "\u2211\u9ad9", "code page 932's ∑ and 髙")
    rows = [Row(f"Cp932ExtensionsTo{t}", "Cp932", t, "", data, out=output(t, text),
                note=describe(text)) for t in ("Utf8", "Utf16Be", "Utf7")]
    # To Shift_JIS what JIS X 0213 holds.
    held = "\u2460\u2160\u3231\u7e8a\u2170"
    rows += [convert(f"Cp932HeldTo{t}", "Cp932", t, "a" + held + "\u3042") for t in
             ("Sjis", "Euc", "Jis")]
    # Code page 932's readings of the codes Shift_JIS reads as 〜 ‖ −...
    rows.append(Row("Cp932FullWidthFormsToUtf8", "Cp932", "Utf8", "",
                    bytes.fromhex("815F 8160 8161 817C 8191 8192 81CA 5C 7E"),
                    out="\uff3c\uff5e\u2225\uff0d\uffe0\uffe1\uffe2\\~".encode("utf-8"),
                    note="＼ ～ ∥ － ￠ ￡ ￢ \\ ~"))
    require(bytes.fromhex("815F 8160 8161 817C 8191 8192 81CA 5C 7E").decode("cp932") ==
            "\uff3c\uff5e\u2225\uff0d\uffe0\uffe1\uffe2\\~", "cp932's full-width forms")
    for t in ("Sjis", "Euc", "Jis"):
        rows += unmappable(f"Cp932SigmaTo{t}", "Cp932", t, "a\u3042", b"\x87\x94", "b", 0x2211,
                           note="∑ U+2211")
    rows += unmappable("Cp932TakaToSjis", "Cp932", "Sjis", "a\u3042", b"\xfb\xfc", "",
                       0x9AD9, note="髙 U+9AD9")
    return rows


BOMS = {"Utf8": b"\xef\xbb\xbf", "Utf16Le": b"\xff\xfe", "Utf16Be": b"\xfe\xff"}


def mark_rows():
    text = "a\u3042" + B1
    rows = []
    # A mark at the start is left out; the text is read in its byte order.
    for s, codec, mark_as, t in (("Utf8", "utf-8-sig", "Utf8", "Utf16Le"),
                                 ("Utf8", "utf-8-sig", "Utf8", "Sjis"),
                                 ("Utf16Le", "utf-16", "Utf16Le", "Utf8"),
                                 ("Utf16Le", "utf-16", "Utf16Be", "Euc"),
                                 ("Utf16Be", "utf-16", "Utf16Be", "Utf16Le"),
                                 ("Utf16Be", "utf-16", "Utf16Le", "Jis")):
        data = BOMS[mark_as] + encode(mark_as, text)
        require(data.decode(codec) == text, "the mark is read")
        order = "" if mark_as == s else mark_as[-2:] + "Mark"
        rows.append(Row(f"{s}{order or 'Mark'}To{t}", s, t, "", data, out=output(t, text),
                        note=f"{BOMS[mark_as].hex(' ').upper()} {describe(text)}"))
    # A mark and nothing else; a text shorter than a mark; the text of
    # U+FEFF after the start, a character like any other.
    rows.append(Row("Utf8MarkAloneToUtf16Le", "Utf8", "Utf16Le", "", BOMS["Utf8"], out=b""))
    rows.append(Row("Utf16BeLeMarkAloneToUtf8", "Utf16Be", "Utf8", "", BOMS["Utf16Le"], out=b""))
    rows.append(convert("Utf8ShorterThanMarkToUtf16Be", "Utf8", "Utf16Be", "a"))
    rows.append(convert("Utf16LeOneUnitToUtf8", "Utf16Le", "Utf8", "\u3042"))
    rows.append(Row("Utf8EmptyToUtf16Le", "Utf8", "Utf16Le", "", b"", out=b""))
    data = BOMS["Utf8"] + "a\ufeffb".encode("utf-8")
    rows.append(Row("Utf8MarkInsideTextToUtf16Be", "Utf8", "Utf16Be", "", data,
                    out=output("Utf16Be", data.decode("utf-8-sig")), note="U+FEFF after a"))
    # Mark: one mark, whether the input had one or not.
    for s, data, t in (("Sjis", encode("Sjis", text), "Utf8"),
                       ("Utf8", BOMS["Utf8"] + encode("Utf8", text), "Utf8"),
                       ("Utf16Le", BOMS["Utf16Le"] + encode("Utf16Le", text), "Utf16Be"),
                       ("Utf16Be", BOMS["Utf16Be"] + encode("Utf16Be", text), "Utf16Le"),
                       ("Euc", encode("Euc", text), "Utf16Be")):
        rows.append(Row(f"{s}{'' if s in ('Sjis', 'Euc') else 'Marked'}WithMarkTo{t}", s, t, "m",
                        data, out=BOMS[t] + output(t, text), note=describe(text)))
    # Never in an encoding that has no mark.
    rows.append(Row("Utf8MarkedWithMarkToSjis", "Utf8", "Sjis", "m",
                    BOMS["Utf8"] + encode("Utf8", "a\u3042"), out=output("Sjis", "a\u3042")))
    return rows


def ill_formed_rows():
    rows = []
    a = "a\uff71\u3042"  # widths 1, 1 and 2 in Shift_JIS
    # Shift_JIS: a lead byte whose next byte is no second byte loses only
    # itself; bytes that start nothing; a code JIS X 0213 does not assign.
    rows += ill_formed("SjisLeadBeforeNewlineToUtf8", "Sjis", "Utf8", a, b"\x82", "\nb")
    rows += ill_formed("SjisLeadAtEndToEuc", "Sjis", "Euc", a, b"\x82", "")
    for byte in ("80", "A0", "FD"):
        rows += ill_formed(f"Sjis{byte}ToUtf16Le", "Sjis", "Utf16Le", a, bytes.fromhex(byte), "b")
    rows += ill_formed("SjisUnassignedToUtf8", "Sjis", "Utf8", a, b"\x87\x94", "b",
                       note="0x8794, code page 932's ∑")
    rows += ill_formed("SjisLeadBeforeNewlineToJis", "Sjis", "Jis", a, b"\x82", "\nb")
    rows += ill_formed("Cp932UnassignedToUtf8", "Cp932", "Utf8", a, b"\x82\xf5", "b",
                       note="0x82F5, JIS X 0213's か゚")
    # EUC-JP.
    e = "a\uff71\u3042" + X0212_HELD  # widths 1, 2, 2 and 3
    rows += ill_formed("EucLeadBeforeNewlineToUtf8", "Euc", "Utf8", e, b"\xa4", "\nb")
    rows += ill_formed("EucSs2WithoutKanaToSjis", "Euc", "Sjis", e, b"\x8e", "Ab")
    rows += ill_formed("EucSs3CutShortToUtf8", "Euc", "Utf8", e, b"\x8f\xa1", "", 2)
    rows += ill_formed("EucX0212UnassignedToUtf8", "Euc", "Utf8", e, b"\x8f\xa2\xa1", "b")
    rows += ill_formed("Euc80ToJis", "Euc", "Jis", e, b"\x80", "b")
    # ISO-2022-JP: the text after the bad bytes is read in the set in force.
    j = "a\u3042"
    rows += ill_formed("JisHighByteToUtf8", "Jis", "Utf8", j, b"\x80", "b")
    rows += ill_formed("JisPairCutByNewlineToUtf8", "Jis", "Utf8", j, b"\x1b$B$\n\x1b(B", "b",
                       at=3, note="ESC $ B 24 0A: the newline is kept")
    rows[-1].out = output("Utf8", j + "\ufffd\nb")
    rows += ill_formed("JisUnknownEscapeToSjis", "Jis", "Sjis", j, b"\x1b$B\x1b$Z$\"\x1b(B",
                       "b", at=3, note="ESC $ Z: the text after it still JIS X 0208")
    rows[-1].out = output("Sjis", j + "\u3013\u3042b")
    rows += ill_formed("JisShiftOutsideX0201ToUtf8", "Jis", "Utf8", j, b"\x0e", "b")
    rows += ill_formed("JisNotAKatakanaToUtf8", "Jis", "Utf8", j, b"\x1b(Ia\x1b(B", "b",
                       at=3, note="ESC ( I 61")
    # UTF-8: each maximal part of a sequence one replacement.
    u = MIXED
    for what, bad, count in (("Truncated", b"\xe3\x81", 1), ("StrayContinuation", b"\x81", 1),
                             ("Overlong", b"\xc0\xaf", 2), ("Surrogate", b"\xed\xa0\x80", 3),
                             ("AboveMax", b"\xf4\x90\x80\x80", 4), ("F5", b"\xf5", 1)):
        require((bad + b"b").decode("utf-8", "replace") == "\ufffd" * count + "b",
                "UTF-8's replacement count")
        rows += ill_formed(f"Utf8{what}ToSjis", "Utf8", "Sjis", u, bad, "b", count)
    rows += ill_formed("Utf8CutShortAtEndToUtf16Be", "Utf8", "Utf16Be", u, b"\xf0\xa0\x80", "")
    # UTF-7: outside a run only its direct characters; a run ended by a
    # byte it refuses reports that byte.
    rows += ill_formed("Utf7HighByteToUtf8", "Utf7", "Utf8", "a\u3042", b"\x80", "b")
    rows += ill_formed("Utf7TildeToSjis", "Utf7", "Sjis", "a\u3042", b"~", "b")
    rows += ill_formed("Utf7BackslashEndsRunToUtf8", "Utf7", "Utf8", "a", b"+MEI\\", "b", at=4,
                       note="+MEI\\: the backslash ends the run")
    rows[-1].out = output("Utf8", "a\u3042\ufffdb")
    # UTF-16.
    rows += ill_formed("Utf16LeOddByteAtEndToUtf8", "Utf16Le", "Utf8", "a\u3042" + B1, b"\x62",
                       "")
    return rows


def python_makes(codec_in, codec_out, data):
    """What Python makes of data read with one codec and written with the
    other; None where it refuses."""
    try:
        return data.decode(codec_in).encode(codec_out)
    except UnicodeError:
        return None


CP932_CODES = bytes.fromhex("815F 8160 8161 817C 8191 8192 81CA")
FULL_WIDTH = "\uff3c\uff5e\u2225\uff0d\uffe0\uffe1\uffe2"  # ＼ ～ ∥ － ￠ ￡ ￢


def difference_rows():
    """The rows where the layer departs from Python on purpose, each with the
    reason, and each checked to be a departure."""
    euc_codes = bytes.fromhex("A1C0 A1C1 A1C2 A1DD A1F1 A1F2 A2CC")
    # (name, source, target, input, output, Python's codecs, the reason)
    cases = [
        # Japanese text in Unicode carries code page 932's characters for
        # these codes (the library's contract; Windows wrote most of that
        # text), so the layer reads them so and writes them back there.
        ("SjisCp932ReadingsToUtf8", "Sjis", "Utf8", CP932_CODES, FULL_WIDTH.encode("utf-8"),
         ("shift_jis_2004", "utf-8"),
         "815F 8160 8161 817C 8191 8192 81CA read as code page 932 reads them, the "
         "characters Japanese text in Unicode carries (Python: \\ 〜 ‖ − ¢ £ ¬)"),
        ("EucCp932ReadingsToUtf16Be", "Euc", "Utf16Be", euc_codes,
         FULL_WIDTH.encode("utf-16-be"), ("euc_jis_2004", "utf-16-be"),
         "the same codes in EUC-JP, read the same way (Python: ＼ 〜 ‖ − ¢ £ ¬)"),
        ("Utf8FullWidthFormsToSjis", "Utf8", "Sjis", FULL_WIDTH.encode("utf-8"), CP932_CODES,
         ("utf-8", "shift_jis_2004"),
         "＼ ～ ∥ － ￠ ￡ ￢ written back to those codes (Python writes ∥ as 81D2, "
         "－ as 81AF and refuses the rest)"),
        ("Utf16LeFullWidthFormsToEuc", "Utf16Le", "Euc", FULL_WIDTH.encode("utf-16-le"),
         euc_codes, ("utf-16-le", "euc_jis_2004"),
         "the same to EUC-JP (Python writes ～ as A2B2, ∥ as A2D4, － as A2B1 and "
         "refuses ￠ ￡ ￢)"),
        # 0x5C and 0x7E are ASCII in every encoding the command reads, as
        # text files use them; Python's shift_jis_2004 reads yen and overline.
        ("Sjis5C7EToUtf8", "Sjis", "Utf8", b"a\\~b", b"a\\~b", ("shift_jis_2004", "utf-8"),
         "0x5C and 0x7E are backslash and tilde, as text files use them (Python: ¥ "
         "and ‾)"),
        ("Utf8BackslashTildeToSjis", "Utf8", "Sjis", b"a\\~b", b"a\\~b",
         ("utf-8", "shift_jis_2004"),
         "backslash and tilde written as 0x5C and 0x7E (Python: 815F and 81B0)"),
        ("JisRomanToUtf8", "Jis", "Utf8", b"a\x1b(J\\~\x1b(Bb", b"a\\~b",
         ("iso2022_jp", "utf-8"),
         "ESC ( J read as ASCII: 0x5C and 0x7E are backslash and tilde there too "
         "(Python: ¥ and ‾)"),
        # JIS X 0212's 0x2237 is the tilde of Japanese text, U+FF5E, as
        # glibc's EUC-JP reads it (Python's euc_jp: U+007E).
        ("EucX0212TildeToUtf8", "Euc", "Utf8", b"\x8f\xa2\xb7", "\uff5e".encode("utf-8"),
         ("euc_jp", "utf-8"),
         "JIS X 0212 0x2237 is U+FF5E, as glibc's EUC-JP reads it (Python: U+007E)"),
        # JIS X 0213 1-2-18 is the full-width tilde, as euc_jis_2004 and
        # glibc read it; shift_jis_2004 reads the ASCII one.
        ("Sjis81B0ToUtf8", "Sjis", "Utf8", b"\x81\xb0", "\uff5e".encode("utf-8"),
         ("shift_jis_2004", "utf-8"),
         "81B0 is ～, as EUC-JP's A2B2 and glibc read it (Python: ~)"),
        ("Sjis81B0ToEuc", "Sjis", "Euc", b"\x81\xb0", b"\xa2\xb2",
         ("shift_jis_2004", "euc_jis_2004"),
         "81B0 stays the same code in EUC-JP (Python: ~)"),
        # UTF-7's signature is its byte-order mark.
        ("Utf7SignatureToUtf8", "Utf7", "Utf8", b"+/v8-a", b"a", ("utf-7", "utf-8"),
         "+/v8, UTF-7's signature, is a byte-order mark: left out like the others "
         "(Python keeps U+FEFF)"),
        ("Utf7SignatureInRunToSjis", "Utf7", "Sjis", b"+/v8wQg-", b"\x82\xa0",
         ("utf-7", "shift_jis_2004"), "+/v8wQg-: the signature, then あ in the same run"),
    ]
    rows = []
    for name, src, dst, data, out, (codec_in, codec_out), note in cases:
        require(python_makes(codec_in, codec_out, data) != out, f"{name}: Python agrees")
        rows.append(Row(name, src, dst, "", data, out=out, note=note))
    # U+00A5 and U+203E: Python writes them as 0x5C and 0x7E, which read
    # back as backslash and tilde; no code holds them.
    for name, bad, byte in (("Utf8YenToSjis", "\u00a5", "0x5C, the backslash"),
                            ("Utf16BeOverlineToSjis", "\u203e", "0x7E, the tilde")):
        src = "Utf8" if name.startswith("Utf8") else "Utf16Be"
        require(python_makes("utf-8", "shift_jis_2004", bad.encode("utf-8")) is not None,
                f"{name}: Python refuses")
        rows += unmappable(name, src, "Sjis", "a\u3042", bad, "b", ord(bad),
                           note=f"{describe(bad)}: no code holds it (Python writes {byte})",
                           python_refuses=False)
    return rows


def tables():
    return [
        ("Unheld",
         "Characters the library's tables lack, both ways: JIS X 0213 outside the\n"
         "BMP, the two-code-point characters, and BMP characters the library\n"
         "leaves out.", unheld_rows()),
        ("Alternates",
         "〜 ‖ − ¢ £ ¬, the characters other mappings give the codes the layer\n"
         "reads as ～ ∥ － ￠ ￡ ￢ (code page 932's readings): each writes its code.",
         alternate_rows()),
        ("X0212",
         "JIS X 0212 in EUC-JP (8F row cell) and ISO-2022-JP (ESC $ ( D), read as\n"
         "Python's euc_jp reads it; in EUC-JP output through JIS X 0213 where it\n"
         "holds the character, else as 8F row cell.", x0212_rows()),
        ("Plane1",
         "ESC $ ( Q, JIS X 0213:2004's plane 1, read as plane 1; ISO-2022-JP output\n"
         "always back in ASCII at its end.", plane1_rows()),
        ("Surrogates",
         "Surrogate pairs in UTF-16 and UTF-7 input are one character; a lone\n"
         "surrogate is ill-formed.", surrogate_rows()),
        ("Unmappable",
         "A character the target cannot hold stops the conversion at its byte\n"
         "offset; with Substitute it is replaced and counted.", unmappable_rows()),
        ("KanaKept",
         "Half-width katakana kept (Keep) wherever the target holds them.",
         kana_rows()),
        ("Cp932",
         "Code page 932 as Windows reads it; to Shift_JIS what JIS X 0213 holds.",
         cp932_rows()),
        ("Marks",
         "Byte-order marks: one at the start is left out and says the byte order;\n"
         "Mark writes one.", mark_rows()),
        ("IllFormed",
         "Ill-formed input: the stop at its offset; with Substitute a replacement\n"
         "and the text around it kept.", ill_formed_rows()),
        ("Differences",
         "Where the layer differs from Python on purpose, each with its reason.",
         difference_rows()),
        ("Widened",
         "Where the layer differs from Python on purpose: half-width katakana are\n"
         "widened by default, as the library widens them (Python keeps them), a\n"
         "sound mark merged with the kana before it.", widened_rows()),
    ]


# ---------------------------------------------------------------------------
# Output.

def spelled(data, encoding):
    """The bytes of data as they go in a C++ literal: printable ASCII as it
    is where it stands for itself (not in UTF-16, not as a Shift_JIS second
    byte), the rest as hex escapes."""
    out, second = [], False
    for b in data:
        plain = (0x20 <= b < 0x7F and chr(b) not in '"\\' and not second
                 and encoding not in ("Utf16Le", "Utf16Be", "Ucs2"))
        out.append(chr(b) if plain else f"\\x{b:02X}")
        second = (encoding in ("Sjis", "Cp932") and not second
                  and (0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC))
    return out


def literal(data, encoding, indent):
    """A C++ std::string literal of the bytes, in pieces of at most 60
    characters, one a line."""
    pieces, piece = [], ""
    for token in spelled(data, encoding):
        # A hex escape takes every hex digit after it: a new piece then.
        if piece and len(token) == 1 and token in "0123456789abcdefABCDEF" and \
                piece[-4:-2] == "\\x":
            pieces.append(piece)
            piece = ""
        if len(piece) + len(token) > 60:
            pieces.append(piece)
            piece = ""
        piece += token
    pieces.append(piece)
    # Pieces on the same line where they fit.
    lines = [f'"{pieces[0]}"']
    for p in pieces[1:]:
        if len(lines[-1]) + len(p) + 3 <= 62:
            lines[-1] += f' "{p}"'
        else:
            lines.append(f'"{p}"')
    return ("\n" + " " * indent).join(lines) + "s"


def emit(name, comment, rows):
    names = set()
    lines = ["// " + line if line else "//" for line in comment.split("\n")]
    lines.append(f"const Row {name}[] = {{")
    for row in rows:
        require(row.name not in names, f"{name}: two rows named {row.name}")
        names.add(row.name)
        for line in textwrap.wrap(row.note, 73):
            lines.append(f"    // {line}")
        call = "Stops" if row.error else "Converts"
        indent = " " * (len(call) + 5)
        head = [f'"{row.name}",', f"Source::{row.src},", f"Target::{row.dst},",
                f"{options(row.opts)},"]
        line = f"    {call}("
        for i, word in enumerate(head):
            if i > 0 and len(line) + 1 + len(word) > 80:
                lines.append(line)
                line = indent + word
            else:
                line += (" " if i > 0 else "") + word
        lines.append(line)
        lines.append(f"{indent}{literal(row.data, row.src, len(indent))},")
        if row.error:
            kind, position, code_point = row.error
            cp = f", 0x{code_point:04X}" if code_point else ""
            lines.append(f"{indent}ConversionError::{kind}, {position}{cp}),")
        else:
            subst = f", {row.subst}" if row.subst else ""
            lines.append(f"{indent}{literal(row.out, row.dst, len(indent))}{subst}),")
    lines.append("};")
    return "\n".join(lines) + "\n"


def generate():
    parts = [BEGIN, "// clang-format off\n"]
    for name, comment, rows in tables():
        parts.append("\n" + emit(name, comment, rows))
    parts.append("\n// clang-format on\n")
    parts.append(END)
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--update", action="store_true")
    group.add_argument("--check", action="store_true")
    args = parser.parse_args()
    try:
        made = generate()
    except Fail as error:
        print(f"make_convert_cases.py: {error}", file=sys.stderr)
        return 1
    if not (args.update or args.check):
        sys.stdout.write(made)
        return 0
    with open(TEST, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        print(f"make_convert_cases.py: no markers in {TEST}", file=sys.stderr)
        return 1
    updated = text[:start] + made + text[end + len(END):]
    if args.check:
        if updated != text:
            print(f"make_convert_cases.py: {TEST} holds other tables", file=sys.stderr)
            return 1
        return 0
    with open(TEST, "w", encoding="utf-8") as f:
        f.write(updated)
    return 0


if __name__ == "__main__":
    sys.exit(main())
