#!/usr/bin/env python3
"""Generates zenkode/tables/tables.h, the library's constant character tables.

Sources, all on this machine:
  - Python's codec shift_jisx0213: the JIS X 0213:2000 mapping of Shift_JIS
    to Unicode (a result of two code points is a character Unicode writes as
    a sequence; a decoding error is an unassigned code);
  - Python's codec euc_jp: the JIS X 0212 mapping (bytes 0x8F, row, cell);
  - Python's codec cp932: Windows code page 932;
  - Python's codecs shift_jis and euc_jp (JIS X 0208 part): which cells of
    rows 1-13 JIS X 0208 assigns;
  - Python's codec euc_jisx0213: the plane, row and cell of every code, to
    check the row arithmetic of the Shift_JIS primitives;
  - perl's Unicode::UCD: the Unicode version in which a character appeared;
  - exceptions.txt beside this file: the deliberate departures;
  - the small tables written out below.

Every count and fact that the tables must satisfy is checked. A failing check
stops the generator with a message on stderr and exit status 1; nothing is
written then. The output depends on nothing but the sources, so two runs give
the same bytes.

Usage:
  generate.py                 write tables.h beside this file
  generate.py --output PATH   write PATH instead
  generate.py --check         regenerate in memory and compare with tables.h
                              (or with --output PATH); exit 1 if they differ
"""

import argparse
import bisect
import os
import re
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, "tables.h")
EXCEPTIONS_FILE = os.path.join(HERE, "exceptions.txt")

MIDDLE_DOT = 0x30FB  # what a code whose character is outside the repertoire reads as


class GenerationError(Exception):
    pass


def require(condition, message):
    if not condition:
        raise GenerationError(message)


def hexes(values, width=4):
    return " ".join(f"{v:0{width}X}" for v in sorted(values))


def require_same(actual, expected, what):
    """Compares two sets (or dicts) and names what is missing or extra."""
    if actual == expected:
        return
    if isinstance(actual, dict):
        wrong = {k for k in actual.keys() & expected.keys() if actual[k] != expected[k]}
        detail = "; ".join(
            [f"missing {hexes(expected.keys() - actual.keys())}" if expected.keys() - actual.keys() else "",
             f"extra {hexes(actual.keys() - expected.keys())}" if actual.keys() - expected.keys() else "",
             "differing " + " ".join(f"{k:04X}:{actual[k]:04X}!={expected[k]:04X}" for k in sorted(wrong))
             if wrong else ""]).strip("; ")
    else:
        detail = "; ".join(
            [f"missing {hexes(expected - actual)}" if expected - actual else "",
             f"extra {hexes(actual - expected)}" if actual - expected else ""]).strip("; ")
    raise GenerationError(f"{what}: {detail}")


# ---------------------------------------------------------------------------
# Shift_JIS code arithmetic.

LEAD_BYTES = [*range(0x81, 0xA0), *range(0xE0, 0xFD)]
TRAIL_BYTES = [*range(0x40, 0x7F), *range(0x80, 0xFD)]
ROW_SIZE = 188


def lead_row(lead):
    return lead - 0x81 if lead <= 0x9F else lead - 0xC1


def trail_column(trail):
    return trail - 0x40 if trail <= 0x7E else trail - 0x41


def sjis_index(code):
    return lead_row(code >> 8) * ROW_SIZE + trail_column(code & 0xFF)


def is_double_byte(code):
    return (code >> 8) in LEAD_BYTES and (code & 0xFF) in TRAIL_BYTES


ALL_CODES = [(lead << 8) | trail for lead in LEAD_BYTES for trail in TRAIL_BYTES]  # in index order


def parse_ranges(text, base=16):
    """'82FA-82FC 879F' -> [(0x82FA, 0x82FC), (0x879F, 0x879F)]"""
    result = []
    for item in text.split():
        first, _, last = item.partition("-")
        result.append((int(first, base), int(last or first, base)))
    return result


def codes_in(text):
    """The well-formed double-byte codes in the ranges of text."""
    ranges = parse_ranges(text)
    return {c for c in ALL_CODES if any(a <= c <= b for a, b in ranges)}


def values_in(text, base=16):
    return {v for a, b in parse_ranges(text, base) for v in range(a, b + 1)}


# Kanji classes by code range, as the class routine tests them.
KANJI_CLASSES = [
    (0x01, "889F-9872"),            # JIS X 0208 level 1
    (0x02, "989F-EAA4"),            # JIS X 0208 level 2
    (0x04, "87A0-889D 9874-989D EAA6-EFF7"),  # plane-1 kanji JIS X 0213 adds
    (0x08, "F040-FCF4"),            # plane 2
]


def kanji_class(code):
    for value, ranges in KANJI_CLASSES:
        if any(a <= code <= b for a, b in parse_ranges(ranges)):
            return value
    return 0


# ---------------------------------------------------------------------------
# The small tables, written out. They are their own source; the checks below
# hold them against the codecs where a codec can speak for them.

UTF7_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

# UTF-7 classes of the 7-bit characters; every character not listed is class 0
# (base64-encoded only). The at sign is a direct character here.
UTF7_DIRECT = "\t\n\r '(),-./0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz@"
UTF7_OPTIONAL = "!\"#$%&*;<=>[]^_`{|}"
UTF7_SHIFT = "+"

# Lead byte that the plane-1 row formula needs for the plane-2 lead bytes
# 0xF0-0xF4, whose rows are not consecutive: [(lead - 0xF0) * 2 + upper half].
PLANE2_LEADS = [0x81, 0x84, 0x82, 0x82, 0x83, 0x86, 0x87, 0x87, 0x88, 0xE7]

# JIS X 0208 kanji that the strict ISO-2022-JP-3 encoder must send as
# JIS X 0213 instead, in ascending order.
X0208_PULLOUT = [int(v, 16) for v in """
88A0 88B1 88ED 8979 898B 898F 89A1 89A7 89A8 89A9 89B7 89D0
89F7 8A43 8A53 8A54 8A61 8A68 8A85 8A89 8A8C 8A96 8A9A 8AB0
8ABF 8AC1 8AD0 8AED 8AF9 8B46 8B95 8BA0 8BBD 8BBF 8BC4 8BCE
8BDE 8BEB 8C4F 8C66 8C7A 8C82 8CA4 8CB2 8D7B 8D8D 8D92 8D95
8E45 8E83 8E8B 8EC6 8EC7 8ECF 8ED0 8ED2 8F4A 8F4C 8F6A 8F8B
8F8D 8F8F 8F90 8F94 8FC2 8FCB 8FD3 8FDD 8FF3 905F 9078 90A3
90DF 90E4 9147 9163 916D 9177 917E 9183 919D 919E 91A1 91A6
91CB 91F4 9251 925C 9296 9298 92A5 92A6 92CB 92CD 92D9 92F5
9355 935E 9373 9376 938E 9393 9398 93BF 93C0 93CB 93EF 93F4
9458 947E 9488 94AC 94AE 94C9 94D3 94DA 94E8 954F 956F 9570
9571 9572 958E 959F 95B9 95BB 95D7 95E0 966A 966E 9688 968A
9699 96C6 96CB 96DF 96F7 9753 9779 9789 978A 9793 97B2 97B8
97CE 97DC 97DE 97EF 97F0 97FB 9842 984C 984E 9855 9858 9859
985E 98D4 9AE2 9D98 9DB7 9E77 9E8D 9FB7 9FF3 E086 E0F4 E1E6
E1E8 E27D E2C4 E541 E54D E579 E5A2 E67C E6CB E78E E8D5 E8F2
E9CB E9F2 EA9F EAA0 EAA1 EAA2 EAA3 EAA4
""".split()]


def byte_map(text):
    """'A1:8142 A2:8175' -> {0xA1: 0x8142, 0xA2: 0x8175}"""
    return {int(k, 16): int(v, 16) for k, v in (item.split(":") for item in text.split())}


# Full-width code of each half-width katakana byte 0xA1-0xDF; the two sound
# marks become the spacing marks.
HANKANA = byte_map("""
A1:8142 A2:8175 A3:8176 A4:8141 A5:8145 A6:8392 A7:8340 A8:8342
A9:8344 AA:8346 AB:8348 AC:8383 AD:8385 AE:8387 AF:8362 B0:815B
B1:8341 B2:8343 B3:8345 B4:8347 B5:8349 B6:834A B7:834C B8:834E
B9:8350 BA:8352 BB:8354 BC:8356 BD:8358 BE:835A BF:835C C0:835E
C1:8360 C2:8363 C3:8365 C4:8367 C5:8369 C6:836A C7:836B C8:836C
C9:836D CA:836E CB:8371 CC:8374 CD:8377 CE:837A CF:837D D0:837E
D1:8380 D2:8381 D3:8382 D4:8384 D5:8386 D6:8388 D7:8389 D8:838A
D9:838B DA:838C DB:838D DC:838F DD:8393 DE:814A DF:814B
""")

# A half-width katakana byte followed by the voiced sound mark 0xDE; bytes
# not listed have no combined form.
HANKANA_DAKUTEN = byte_map("""
A6:8495 B2:8493 B3:8394 B4:8494 B6:834B B7:834D B8:834F B9:8351 BA:8353
BB:8355 BC:8357 BD:8359 BE:835B BF:835D C0:835F C1:8361 C2:8364 C3:8366
C4:8368 CA:836F CB:8372 CC:8375 CD:8378 CE:837B DC:8492
""")

# The same for the semi-voiced sound mark 0xDF.
HANKANA_HANDAKUTEN = byte_map("""
B6:8397 B7:8398 B8:8399 B9:839A BA:839B BE:839C C2:839D C4:839E
CA:8370 CB:8373 CC:8376 CD:8379 CE:837C DC:8492
""")

# Combined forms that are not the composition of the letter and its mark:
# half-width katakana have no wi and we, so i and e with the voiced mark
# stand in for them, and wa takes either mark to va.
HANKANA_STAND_INS = {("dakuten", 0xB2), ("dakuten", 0xB4), ("handakuten", 0xDC)}


# ---------------------------------------------------------------------------
# Facts the generated tables are held to.

UNASSIGNED_CODES = codes_in(
    "82FA-82FC 84DD-84E4 84FB-84FC 86F2-86FA 8777-877D 8790-8792 8794-8797 879A-879C "
    "879F 889E 9873 989E EAA5 EFF8-EFFC FCF5-FCFC")
NON_BMP_PLANE1_CODES = codes_in(
    "87A0 8861 886B 8880 889B 9883 988E EB59 EB92 EBA7 EBB0 EBDE EC8C ECFC ED48 "
    "ED66 ED73 ED8E EDDB EE52 EE68 EE8C EEC7 EECF EFE4")
NON_BMP_PLANE2_COUNT = 277
SEQUENCE_CODES = codes_in("82F5-82F9 8397-839E 83F6 8663 8667-866E 8685-8686")
LATE_UNICODE = values_in(
    "2047 2051 23BE-23CC 23CE 24EB-24FE 2616-2617 2934-2935 2985-2986 29BF 29FA-29FB "
    "303B-303D 3095-3096 309F-30A0 30FF 31F0-31FF 3251-325F 32B1-32BF FA30-FA6A FE45-FE46")
LATE_UNICODE_COUNT = 162
FIRST_LATE_VERSION = (3, 2)
KEPT_OUT_KANJI = {0xEBA2: 0x69EA, 0xEFBD: 0x9B2D}
SUBSTITUTE_COUNT = 491
# code: (entry, the mapping's value)
VALUE_EXCEPTIONS = {
    0x815F: (0xFF3C, 0x005C), 0x8160: (0xFF5E, 0x301C), 0x8161: (0x2225, 0x2016),
    0x817C: (0xFF0D, 0x2212), 0x8191: (0xFFE0, 0x00A2), 0x8192: (0xFFE1, 0x00A3),
    0x81CA: (0xFFE2, 0x00AC), 0x81AD: (0x0027, 0xFF07), 0x81AE: (0x0022, 0xFF02),
    0x81AF: (0x002D, 0xFF0D),
}
ENTRIES_EQUAL_TO_MAPPING = 10722

PAGE_HIGH_BYTES = values_in("00-04 1E-27 30 32-9F F8-FA FF")
PAGE_COUNT = 130
ASCII_TIES = {0x81AD: 0x27, 0x81AE: 0x22, 0x81AF: 0x2D, 0x81B0: 0x7E}  # double-byte code: ASCII it loses to
DOUBLE_BYTE_TIES = {0x2225: ({0x8161, 0x81D2}, 0x8161)}  # unit: (codes reading it, the winner)
EXTRA_ENTRIES = {
    0x0080: 0x80, 0x00A2: 0x8191, 0x00A3: 0x8192, 0x00A5: 0x5C, 0x00AC: 0x81CA,
    0x00B5: 0x83CA, 0x2211: 0x83B0, 0xF8F0: 0xA0, 0xF8F1: 0xFD, 0xF8F2: 0xFE, 0xF8F3: 0xFF,
}

# Row number: (cells JIS X 0208 assigns, cells JIS X 0213:2000 leaves
# unassigned), in decimal; the other cells of the row are JIS X 0213
# additions.
SJISPLANE_ROWS = {
    1: ("1-94", ""),
    2: ("1-14 26-33 42-48 60-74 82-89 94", ""),
    3: ("16-25 33-58 65-90", ""),
    4: ("1-83", "92-94"),
    5: ("1-86", ""),
    6: ("1-24 33-56", ""),
    7: ("1-33 49-81", ""),
    8: ("1-32", "63-70 93-94"),
    9: ("", ""), 10: ("", ""), 11: ("", ""),
    12: ("", "84-92"),
    13: ("", "56-62 80-82 84-87 90-92"),
}
SJISPLANE_SIZE = 1222
SJC_X0208_NONKANJI, SJC_X0213_NONKANJI, SJC_UNASSIGNED = 0x10, 0x40, 0x1000

PLANE2_ROWS = [1, 8, 3, 4, 5, 12, 13, 14, 15, 78]

X0212_ROWS = range(0x30, 0x6E)
X0212_CELLS = range(0x21, 0x7E)
X0212_NONZERO = {0x04: 1025, 0x08: 1683}

NEC13_FIRST, NEC13_LAST = 0x8790, 0x879C
NECSEL_FIRST, NECSEL_LAST = 0xED40, 0xEEFC
IBM_FIRST, IBM_LAST = 0xFA40, 0xFC4B
NEC13_EXPECTED = byte_map("""
8790:81E0 8791:81DF 8792:81E7 8793:8793 8794:83B0 8795:81E3 8796:81DB
8797:81DA 8798:8798 8799:8799 879A:81E6 879B:81BF 879C:81BE
""")
IBM_PREFIX_EXPECTED = {
    **{0xFA40 + i: 0x86B3 + i for i in range(10)},
    **{0xFA4A + i: 0x8754 + i for i in range(10)},
    **byte_map("FA54:81CA FA55:0 FA56:0 FA57:0 FA58:878A FA59:8782 FA5A:8784 FA5B:81E6"),
}
IBM_SHARED_FROM, NECSEL_SHARED_FROM = 0xFA5C, 0xED40

# Examples every build must reproduce: (what, key, expected).
EDGE_CASES = [
    ("sjis2unicode", 0x889F, 0x4E9C), ("sjis2unicode", 0x8145, 0x30FB),
    ("sjis2unicode", 0x82F5, 0x30FB), ("sjis2unicode", 0xF040, 0x30FB),
    ("sjis2unicode", 0x879F, 0), ("sjis2unicode", 0x815F, 0xFF3C),
    ("unicode2sjis", 0x005C, 0x5C), ("unicode2sjis", 0x00A5, 0x5C),
    ("unicode2sjis", 0xFF3C, 0x815F), ("unicode2sjis", 0x2225, 0x8161),
    ("unicode2sjis", 0x2016, 0), ("unicode2sjis", 0x30FB, 0x8145),
    ("unicode2sjis", 0x31F0, 0), ("unicode2sjis", 0xF8F1, 0xFD), ("unicode2sjis", 0xD800, 0),
    ("base64", ord("+"), 62), ("base64", ord("/"), 63), ("base64", ord("="), 0xFF),
    ("utf7_class", 0x40, 1), ("utf7_class", ord("!"), 2), ("utf7_class", ord("+"), 3),
    ("utf7_class", 0x5C, 0), ("utf7_class", 0x7E, 0),
    ("x0212", 0x3021, 0xF041), ("x0212", 0x6457, 0xFAFB), ("x0212", 0x6059, 0),
    ("x0212", 0x4247, 0xEB5F),
    ("winsjis", 0x8790, 0x81E0), ("winsjis", 0xED40, 0xEDB5), ("winsjis", 0xFA5C, 0xEDB5),
    ("winsjis", 0xFA40, 0x86B3), ("winsjis", 0xFA55, 0), ("winsjis", 0xED69, 0xF162),
    ("winsjis", 0xFA86, 0xF162), ("winsjis", 0xEE84, 0xF964), ("winsjis", 0xFBA0, 0xF964),
    ("hankana_dakuten", 0xB3, 0x8394), ("hankana_dakuten", 0xB1, 0),
    # The dash that published tables disagree on: 0x815C is U+2015 both ways.
    ("sjis2unicode", 0x815C, 0x2015), ("unicode2sjis", 0x2015, 0x815C),
    ("unicode2sjis", 0x2014, 0),
]


# ---------------------------------------------------------------------------
# Reading the sources.

def decode(data, codec):
    try:
        return data.decode(codec)
    except UnicodeDecodeError:
        return None


def code_bytes(code):
    return bytes([code >> 8, code & 0xFF])


def jis_mapping(code):
    """The JIS X 0213:2000 reading of a double-byte code, or None."""
    return decode(code_bytes(code), "shift_jisx0213")


def unicode_ages():
    """[(first code point, (major, minor) or None)] from perl's Unicode::UCD."""
    script = ('use Unicode::UCD qw(prop_invmap); my ($l, $m) = prop_invmap("Age"); '
              'print "$l->[$_] $m->[$_]\\n" for 0 .. $#$l;')
    try:
        out = subprocess.run(["perl", "-e", script], capture_output=True, text=True,
                             check=True).stdout
    except (OSError, subprocess.CalledProcessError) as error:
        raise GenerationError(f"cannot read Unicode ages from perl's Unicode::UCD: {error}")
    starts, ages = [], []
    for line in out.splitlines():
        start, age = line.split(None, 1)
        match = re.fullmatch(r"V?(\d+)[._](\d+)", age.strip())
        starts.append(int(start))
        ages.append((int(match.group(1)), int(match.group(2))) if match else None)
    require(starts and starts[0] == 0, "perl's Unicode::UCD gave no Age map")
    return lambda cp: ages[bisect.bisect_right(starts, cp) - 1]


def read_exceptions():
    """exceptions.txt -> ({code: unit}, {unit: code})."""
    forward, reverse = {}, {}
    with open(EXCEPTIONS_FILE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].split()
            if not text:
                continue
            where = f"{EXCEPTIONS_FILE}:{number}"
            require(len(text) == 2 and "#" in line, f"{where}: want 'CODE VALUE  # why'")
            a, b = text
            if re.fullmatch(r"0x[0-9A-F]{4}", a) and re.fullmatch(r"U\+[0-9A-F]{4}", b):
                code, unit = int(a, 16), int(b[2:], 16)
                require(code not in forward, f"{where}: 0x{code:04X} given twice")
                require(is_double_byte(code), f"{where}: 0x{code:04X} is not a double-byte code")
                forward[code] = unit
            elif re.fullmatch(r"U\+[0-9A-F]{4}", a) and re.fullmatch(r"0x[0-9A-F]{2,4}", b):
                unit, code = int(a[2:], 16), int(b, 16)
                require(unit not in reverse, f"{where}: U+{unit:04X} given twice")
                require(code <= 0xFF or is_double_byte(code),
                        f"{where}: 0x{code:X} is neither a single byte nor a double-byte code")
                reverse[unit] = code
            else:
                raise GenerationError(f"{where}: cannot read {line.strip()!r}")
    return forward, reverse


# ---------------------------------------------------------------------------
# Building the tables.

def sjis_to_jis(code):
    """(plane, row, cell) of a double-byte code, by the primitives' arithmetic."""
    lead, trail = code >> 8, code & 0xFF
    upper = trail > 0x9E
    if 0xF0 <= lead <= 0xF4:
        v = PLANE2_LEADS[(lead - 0xF0) * 2 + upper]
    elif lead >= 0xF5:
        v = lead - 0x0D
    else:
        v = lead
    row = (2 * (v - 0x71) + 1 if v <= 0x9F else 2 * (v - 0xB1) + 1) + upper
    t = trail - 1 if trail > 0x7F else trail
    cell = t - 0x1F if t < 0x9E else t - 0x7D
    return (2 if lead >= 0xF0 else 1), row, cell


def check_row_arithmetic():
    """Every code reads the same through Shift_JISX0213 and through the
    EUC form of the plane, row and cell the arithmetic gives it."""
    for code in ALL_CODES:
        plane, row, cell = sjis_to_jis(code)
        euc = (b"\x8f" if plane == 2 else b"") + bytes([row | 0x80, cell | 0x80])
        a, b = jis_mapping(code), decode(euc, "euc_jisx0213")
        # EUC keeps 0x5C and 0x7E as ASCII and reads the cells of their
        # Shift_JIS stand-ins as the full-width forms.
        same = a == b or (a is not None and b is not None and len(a) == 1 and ord(a) < 0x80
                          and ord(b) == ord(a) + 0xFEE0)
        require(same, f"0x{code:04X}: row arithmetic gives plane {plane} "
                      f"row {row - 0x20} cell {cell - 0x20}, which reads differently")
    upper_rows = [sjis_to_jis(((0xF0 + i // 2) << 8) | (0x9F if i % 2 else 0x40))[1] - 0x20
                  for i in range(10)]
    require(upper_rows == PLANE2_ROWS, f"plane-2 rows of 0xF0-0xF4 are {upper_rows}")


def build_sjis2unicode(age_of, forward):
    mapping = {code: jis_mapping(code) for code in ALL_CODES}
    unassigned = {c for c, s in mapping.items() if s is None}
    non_bmp = {c for c, s in mapping.items() if s and len(s) == 1 and ord(s) > 0xFFFF}
    sequences = {c for c, s in mapping.items() if s and len(s) > 1}
    single = {c: ord(s) for c, s in mapping.items() if s and len(s) == 1 and ord(s) <= 0xFFFF}
    late = {c for c, u in single.items() if (age_of(u) or (99, 0)) >= FIRST_LATE_VERSION}

    require_same(unassigned, UNASSIGNED_CODES, "unassigned codes")
    require_same({c for c in non_bmp if c < 0xF040}, NON_BMP_PLANE1_CODES, "plane-1 codes beyond the BMP")
    plane2_non_bmp = len([c for c in non_bmp if c >= 0xF040])
    require(plane2_non_bmp == NON_BMP_PLANE2_COUNT,
            f"{plane2_non_bmp} plane-2 codes beyond the BMP, want {NON_BMP_PLANE2_COUNT}")
    require_same(sequences, SEQUENCE_CODES, "codes read as two code points")
    require_same(late, {c for c, u in single.items() if u in LATE_UNICODE},
                 "codes whose character appeared in Unicode 3.2 or later")
    require(len(late) == LATE_UNICODE_COUNT,
            f"{len(late)} codes whose character appeared in Unicode 3.2 or later, want {LATE_UNICODE_COUNT}")

    for code in forward:
        require(code in single and code not in late,
                f"exceptions.txt: 0x{code:04X} is not a code the repertoire reads as one character")
    kept_out = {c: single[c] for c, u in forward.items() if u == MIDDLE_DOT}
    require_same(kept_out, KEPT_OUT_KANJI, "kanji kept out of the repertoire")
    changed = {c: (u, single[c]) for c, u in forward.items() if u != MIDDLE_DOT}
    require(changed == VALUE_EXCEPTIONS,
            "value exceptions: " + " ".join(f"{c:04X}:U+{u:04X}(was U+{m:04X})"
                                            for c, (u, m) in sorted(changed.items())))

    substitutes = non_bmp | sequences | late | set(kept_out)
    require(len(substitutes) == SUBSTITUTE_COUNT,
            f"{len(substitutes)} codes read as U+30FB in place of their character, want {SUBSTITUTE_COUNT}")
    table = [0] * len(ALL_CODES)
    for code in ALL_CODES:
        if code in substitutes:
            table[sjis_index(code)] = MIDDLE_DOT
        elif code in single:
            table[sjis_index(code)] = forward.get(code, single[code])
    require(table[sjis_index(0x8145)] == MIDDLE_DOT and 0x8145 not in substitutes,
            "0x8145 must read as its own U+30FB")
    equal = sum(1 for c in single if table[sjis_index(c)] == single[c])
    require(equal == ENTRIES_EQUAL_TO_MAPPING,
            f"{equal} entries equal the mapping, want {ENTRIES_EQUAL_TO_MAPPING}")
    require(all(v != 0 for c, v in zip(ALL_CODES, table) if c not in unassigned),
            "an assigned code has no reading")
    return table, substitutes


def build_unicode2sjis(sjis2unicode, substitutes, reverse):
    """The flat 65,536-entry Unicode-to-Shift_JIS map."""
    flat = [0] * 0x10000
    for unit in range(0x80):
        flat[unit] = unit
    for unit in range(0xFF61, 0xFFA0):
        flat[unit] = unit - 0xFEC0

    readers = {}
    for code, unit in zip(ALL_CODES, sjis2unicode):
        if unit and code not in substitutes:
            readers.setdefault(unit, []).append(code)
    ascii_ties = {}
    double_ties = {}
    for unit, codes in readers.items():
        require(not 0xFF61 <= unit <= 0xFF9F, f"0x{codes[0]:04X} reads the half-width U+{unit:04X}")
        if unit < 0x80:
            ascii_ties.update({code: unit for code in codes})
        elif len(codes) == 1:
            flat[unit] = codes[0]
        else:
            require(unit in reverse, f"U+{unit:04X} is read by {hexes(codes)}; "
                                     "exceptions.txt must say which it writes as")
            require(reverse[unit] in codes, f"exceptions.txt: U+{unit:04X} writes as "
                                            f"0x{reverse[unit]:04X}, which does not read it")
            double_ties[unit] = (set(codes), reverse[unit])
            flat[unit] = reverse[unit]
    require_same(ascii_ties, ASCII_TIES, "double-byte codes losing to ASCII")
    require(double_ties == DOUBLE_BYTE_TIES, f"double-byte ties: {double_ties}")

    extras = {u: c for u, c in reverse.items() if u not in double_ties}
    for unit, code in extras.items():
        require(flat[unit] == 0, f"exceptions.txt: U+{unit:04X} writes as 0x{flat[unit]:04X} already")
        flat[unit] = code
    require_same(extras, EXTRA_ENTRIES, "extra Unicode-to-Shift_JIS entries")

    high_bytes = {u >> 8 for u in range(0x10000) if flat[u]}
    require_same(high_bytes, PAGE_HIGH_BYTES, "high bytes with a page")
    require(len(high_bytes) == PAGE_COUNT, f"{len(high_bytes)} pages, want {PAGE_COUNT}")
    stray = [u for u in range(0x10000) if 0x0100 <= flat[u] <= 0x813F]
    require(not stray, f"entries between 0x0100 and 0x813F at {hexes(stray)}")
    return flat


def pages_of(flat):
    """(page data in high-byte order, high byte -> page number or None)."""
    data, numbers = [], {}
    for high in range(0x100):
        page = flat[high << 8:(high + 1) << 8]
        if any(page):
            numbers[high] = len(data)
            data.append(page)
        else:
            numbers[high] = None
    used = [n for n in numbers.values() if n is not None]
    require(len(set(used)) == len(used) == PAGE_COUNT, "every page must belong to one high byte")
    return data, numbers


def in_jis_x0208(code):
    """Whether JIS X 0208 assigns the cell of a plane-1 code; two codecs must agree."""
    _, row, cell = sjis_to_jis(code)
    by_sjis = decode(code_bytes(code), "shift_jis") is not None
    by_euc = decode(bytes([row | 0x80, cell | 0x80]), "euc_jp") is not None
    require(by_sjis == by_euc, f"0x{code:04X}: shift_jis and euc_jp disagree on JIS X 0208")
    return by_sjis


def build_sjisplane():
    codes = [c for c in ALL_CODES if 0x8140 <= c <= 0x879E]
    table = []
    for code in codes:
        if jis_mapping(code) is None:
            table.append(SJC_UNASSIGNED)
        elif in_jis_x0208(code):
            table.append(SJC_X0208_NONKANJI)
        else:
            table.append(SJC_X0213_NONKANJI)
    require(len(table) == SJISPLANE_SIZE, f"sjisplane_table has {len(table)} entries")
    require([sjis_index(c) for c in codes] == list(range(len(codes))), "sjisplane_table index")
    expected = []
    for code in codes:
        _, row, cell = sjis_to_jis(code)
        x0208, unassigned = SJISPLANE_ROWS[row - 0x20]
        if cell - 0x20 in values_in(x0208, 10):
            expected.append(SJC_X0208_NONKANJI)
        elif cell - 0x20 in values_in(unassigned, 10):
            expected.append(SJC_UNASSIGNED)
        else:
            expected.append(SJC_X0213_NONKANJI)
    wrong = [f"{c:04X}:{a:X}!={b:X}" for c, a, b in zip(codes, table, expected) if a != b]
    require(not wrong, "sjisplane_table against its row table: " + " ".join(wrong))
    require(all(kanji_class(c) == 0 for c in codes), "a kanji range reaches into rows 1-13")
    return table


def check_pullout():
    require(len(X0208_PULLOUT) == 188, f"{len(X0208_PULLOUT)} pullout codes, want 188")
    require(all(a < b for a, b in zip(X0208_PULLOUT, X0208_PULLOUT[1:])), "pullout codes not ascending")
    require(X0208_PULLOUT[0] == 0x88A0, "the smallest pullout code must be 0x88A0")
    for code in X0208_PULLOUT:
        require(kanji_class(code) in (0x01, 0x02)
                and decode(code_bytes(code), "shift_jis") is not None,
                f"pullout code 0x{code:04X} is not a JIS X 0208 kanji")


def check_hankana(sjis2unicode):
    reading = {c: s for c in ALL_CODES if (s := jis_mapping(c))}
    by_reading = {s: c for c, s in reading.items()}
    require(sorted(HANKANA) == list(range(0xA1, 0xE0)), "hankana_table must cover 0xA1-0xDF")
    for byte, code in HANKANA.items():
        letter = unicodedata.normalize("NFKC", chr(byte + 0xFEC0))
        got = unicodedata.normalize("NFKC", chr(sjis2unicode[sjis_index(code)]))
        # The sound marks widen to the spacing marks, whose NFKC form adds a space.
        require(got in (letter, " " + letter), f"hankana_table 0x{byte:02X} -> 0x{code:04X}")
    for name, table, mark in (("dakuten", HANKANA_DAKUTEN, "\u3099"),
                              ("handakuten", HANKANA_HANDAKUTEN, "\u309a")):
        for byte in range(0xA1, 0xE0):
            letter = unicodedata.normalize("NFKC", chr(byte + 0xFEC0))
            composed = by_reading.get(unicodedata.normalize("NFC", letter + mark), 0)
            entry = table.get(byte, 0)
            if (name, byte) in HANKANA_STAND_INS:
                marked = unicodedata.normalize("NFD", reading.get(entry, ""))[-1:]
                require(entry and not composed and marked in ("\u3099", "\u309a"),
                        f"hankana_{name}_table 0x{byte:02X}: 0x{entry:04X} is no stand-in")
            else:
                require(entry == composed, f"hankana_{name}_table 0x{byte:02X} -> 0x{entry:04X}, "
                                           f"the composed form is 0x{composed:04X}")


def build_x0212(flat):
    table = []
    for row in X0212_ROWS:
        for cell in X0212_CELLS:
            s = decode(bytes([0x8F, row | 0x80, cell | 0x80]), "euc_jp")
            table.append(flat[ord(s)] if s and len(s) == 1 and ord(s) <= 0xFFFF else 0)
    counts = {}
    for code in table:
        if code:
            counts[kanji_class(code)] = counts.get(kanji_class(code), 0) + 1
    require(counts == X0212_NONZERO, f"JIS X 0212 entries by class: {counts}, want {X0212_NONZERO}")
    return table


def build_winsjis(flat):
    def segment(first, last):
        codes = [c for c in ALL_CODES if first <= c <= last]
        return codes, [(flat[ord(s)] if (s := decode(code_bytes(c), "cp932")) else 0) for c in codes]

    nec13_codes, nec13 = segment(NEC13_FIRST, NEC13_LAST)
    necsel_codes, necsel = segment(NECSEL_FIRST, NECSEL_LAST)
    ibm_codes, ibm = segment(IBM_FIRST, IBM_LAST)
    require((len(nec13), len(necsel), len(ibm)) == (13, 376, 388),
            f"winsjis_remap_table segments of {len(nec13)}, {len(necsel)}, {len(ibm)} entries")
    require(necsel_codes[0] - NECSEL_FIRST == 0 and all(
        sjis_index(c) - sjis_index(NECSEL_FIRST) == i for i, c in enumerate(necsel_codes)),
        "NEC-selected segment index")
    require(all(sjis_index(c) - sjis_index(IBM_FIRST) == i for i, c in enumerate(ibm_codes)),
            "IBM segment index")
    require_same(dict(zip(nec13_codes, nec13)), NEC13_EXPECTED, "NEC row 13 segment")
    prefix = {c: v for c, v in zip(ibm_codes, ibm) if c in IBM_PREFIX_EXPECTED}
    require_same(prefix, IBM_PREFIX_EXPECTED, "start of the IBM segment")
    shared = ibm[ibm_codes.index(IBM_SHARED_FROM):]
    start = necsel_codes.index(NECSEL_SHARED_FROM)
    require(shared == necsel[start:start + len(shared)],
            "the IBM segment from 0xFA5C differs from the NEC-selected segment from 0xED40")
    return nec13, necsel, ibm, necsel_codes, ibm_codes


def check_edge_cases(t):
    lookups = {
        "sjis2unicode": lambda k: t["sjis2unicode"][sjis_index(k)],
        "unicode2sjis": lambda k: t["flat"][k],
        "base64": lambda k: t["base64"][k],
        "utf7_class": lambda k: t["utf7_class"][k],
        "x0212": lambda k: t["x0212"][((k >> 8) - 0x30) * 93 + (k & 0xFF) - 0x21],
        "winsjis": lambda k: t["winsjis"][k],
        "hankana_dakuten": lambda k: t["hankana_dakuten"][k - 0xA1],
    }
    for what, key, expected in EDGE_CASES:
        got = lookups[what](key)
        require(got == expected, f"{what} 0x{key:04X} gives 0x{got:04X}, want 0x{expected:04X}")
    # Pages absent where a reader must find no page.
    require((0x31F0 >> 8) not in PAGE_HIGH_BYTES and (0xD800 >> 8) not in PAGE_HIGH_BYTES,
            "pages 0x31 and 0xD8 must be absent")
    # 0x6D7E lies outside the table: cell 0x7E has no column.
    require(0x7E not in X0212_CELLS, "JIS X 0212 cell 0x7E must have no column")


def build_small_tables():
    base64 = [0xFF] * 128
    for value, char in enumerate(UTF7_ALPHABET):
        base64[ord(char)] = value
    require(len(UTF7_ALPHABET) == 64 and len(set(UTF7_ALPHABET)) == 64, "UTF-7 alphabet")
    utf7_class = [0] * 128
    for value, chars in ((1, UTF7_DIRECT), (2, UTF7_OPTIONAL), (3, UTF7_SHIFT)):
        for char in chars:
            require(utf7_class[ord(char)] == 0, f"{char!r} has two UTF-7 classes")
            utf7_class[ord(char)] = value
    require_same({b for b in range(128) if utf7_class[b] == 0},
                 values_in("00-08 0B 0C 0E-1F 5C 7E 7F"), "UTF-7 class 0")
    return base64, utf7_class


def build_all():
    age_of = unicode_ages()
    forward, reverse = read_exceptions()
    check_row_arithmetic()
    base64, utf7_class = build_small_tables()
    sjis2unicode, substitutes = build_sjis2unicode(age_of, forward)
    flat = build_unicode2sjis(sjis2unicode, substitutes, reverse)
    sjisplane = build_sjisplane()
    check_pullout()
    check_hankana(sjis2unicode)
    x0212 = build_x0212(flat)
    nec13, necsel, ibm, necsel_codes, ibm_codes = build_winsjis(flat)
    winsjis = {**dict(zip(range(NEC13_FIRST, NEC13_LAST + 1), nec13)),
               **dict(zip(necsel_codes, necsel)), **dict(zip(ibm_codes, ibm))}
    tables = dict(sjis2unicode=sjis2unicode, flat=flat, base64=base64, utf7_class=utf7_class,
                  x0212=x0212, winsjis=winsjis, sjisplane=sjisplane,
                  hankana_dakuten=[HANKANA_DAKUTEN.get(b, 0) for b in range(0xA1, 0xE0)],
                  nec13=nec13, necsel=necsel, ibm=ibm)
    check_edge_cases(tables)
    return tables


# ---------------------------------------------------------------------------
# Writing the header.

def sjis_label(first, last):
    return f"/* 0x{first:04X}-0x{last:04X} */"


def array_lines(values, width, per_line, label_of):
    """Lines of hex values, per_line a line, each labelled by label_of(first, last index)."""
    lines = []
    for start in range(0, len(values), per_line):
        chunk = values[start:start + per_line]
        body = ", ".join(f"0x{v:0{width}X}" for v in chunk)
        lines.append(f"    {label_of(start, start + len(chunk) - 1)} {body},")
    return lines


def sjis_rows(values, codes, width, per_line=12):
    """Lines for a table indexed by consecutive double-byte codes, a lead byte
    at a time so that no line straddles two lead bytes."""
    lines = []
    start = 0
    while start < len(codes):
        end = start
        while end + 1 < len(codes) and codes[end + 1] >> 8 == codes[start] >> 8:
            end += 1
        row_codes = codes[start:end + 1]
        lines += array_lines(values[start:end + 1], width, per_line,
                             lambda a, b: sjis_label(row_codes[a], row_codes[b]))
        start = end + 1
    return lines


def byte_labels(first_byte):
    return lambda a, b: f"/* 0x{first_byte + a:02X}-0x{first_byte + b:02X} */"


def render(t):
    out = []
    w = out.append

    def array(comment, declaration, lines):
        out.extend(f"// {line}".rstrip() for line in comment.strip().splitlines())
        w(f"{declaration} = {{")
        out.extend(lines)
        w("};")
        w("")

    w("// generated by zenkode/tables/generate.py, do not edit")
    w("//")
    w("// The character tables of the library: constant data read by the Shift_JIS")
    w("// primitives and the converters, by direct index. Shift_JIS follows the")
    w("// JIS X 0213:2000 mapping to Unicode with the departures listed in")
    w("// zenkode/tables/exceptions.txt. Change the generator or that file and run")
    w("// `python3 zenkode/tables/generate.py`; the tables_regen test fails while")
    w("// this file and its sources disagree.")
    w("//")
    w("// Double-byte tables index a code by its lead row (0x81-0x9F: lead - 0x81,")
    w("// 0xE0-0xFC: lead - 0xC1) times 188 plus its trail column (0x40-0x7E:")
    w("// trail - 0x40, 0x80-0xFC: trail - 0x41); each line is labelled with the")
    w("// codes it holds.")
    w("#ifndef ZENKODE_TABLES_TABLES_H")
    w("#define ZENKODE_TABLES_TABLES_H")
    w("")
    w("#include <cstddef>")
    w("#include <cstdint>")
    w("")
    w("namespace zenkode::tables {")
    w("")
    w("// The base64 digit of each 6-bit value, in value order, and a NUL.")
    w(f'inline constexpr char utf7_alphabet_table[65] = "{UTF7_ALPHABET}";')
    w("")
    array("The 6-bit value of each base64 digit 0x00-0x7F; 0xFF for a byte that is\n"
          "not one. Bytes 0x80 and above have no entry and are not digits either.",
          "inline constexpr std::uint8_t base64_value_table[128]",
          array_lines(t["base64"], 2, 16, byte_labels(0)))
    array("UTF-7 class of each byte 0x00-0x7F: 0 base64 only, 1 direct, 2 optional\n"
          "direct, 3 the shift character '+'. The at sign is direct.",
          "inline constexpr std::uint8_t utf7_class_table[128]",
          array_lines(t["utf7_class"], 2, 16, byte_labels(0)))
    array("UCS-2 reading of every double-byte code, [lead row * 188 + trail column];\n"
          "0 for an unassigned code. U+30FB stands for a character outside the\n"
          "repertoire (beyond the BMP, two code points, or Unicode 3.2 and later).",
          "inline constexpr std::uint16_t sjis2unicode_table[60 * 188]",
          sjis_rows(t["sjis2unicode"], ALL_CODES, 4))
    plane_codes = [c for c in ALL_CODES if c <= 0x879E]
    array("Class of each code 0x8140-0x879E (rows 1-13), [(lead - 0x81) * 188 +\n"
          "trail column]: 0x10 JIS X 0208 non-kanji, 0x40 non-kanji JIS X 0213 adds,\n"
          "0x1000 unassigned.",
          "inline constexpr std::uint32_t sjisplane_table[1222]",
          sjis_rows(t["sjisplane"], plane_codes, 4))
    array("JIS X 0208 kanji that the strict ISO-2022-JP-3 encoder sends as JIS X 0213;\n"
          "ascending, searched only for codes from 0x88A0 on.",
          "inline constexpr std::uint16_t x0208pullout_table[188]",
          array_lines(X0208_PULLOUT, 4, 12, lambda a, b: f"/* {a:3d}-{b:3d} */"))
    for name, table, comment in (
            ("hankana_table", HANKANA,
             "Full-width code of each half-width katakana byte 0xA1-0xDF, [byte - 0xA1]."),
            ("hankana_dakuten_table", HANKANA_DAKUTEN,
             "Full-width code of a half-width katakana byte followed by the voiced\n"
             "sound mark 0xDE, [byte - 0xA1]; 0 where there is no combined form."),
            ("hankana_handakuten_table", HANKANA_HANDAKUTEN,
             "The same for the semi-voiced sound mark 0xDF.")):
        array(comment, f"inline constexpr std::uint16_t {name}[63]",
              array_lines([table.get(b, 0) for b in range(0xA1, 0xE0)], 4, 12, byte_labels(0xA1)))
    array("JIS X 0213 code of each JIS X 0212 kanji, [(row - 0x30) * 93 + (cell - 0x21)]\n"
          "for rows 0x30-0x6D and cells 0x21-0x7D; 0 where there is none.",
          "inline constexpr std::uint16_t x0212_2sjis_table[62 * 93]",
          [line for row in X0212_ROWS for line in array_lines(
              t["x0212"][(row - 0x30) * 93:(row - 0x2F) * 93], 4, 12,
              lambda a, b, row=row: f"/* 0x{row:02X}{0x21 + a:02X}-0x{row:02X}{0x21 + b:02X} */")])
    array("Lead byte standing in for plane-2 lead bytes 0xF0-0xF4 in the row formula,\n"
          "[(lead - 0xF0) * 2 + (trail > 0x9E)].",
          "inline constexpr std::uint16_t plane2_lead_table[10]",
          array_lines(PLANE2_LEADS, 2, 10, lambda a, b: "/* 0xF0-0xF4 */"))
    necsel_codes = [c for c in ALL_CODES if NECSEL_FIRST <= c <= NECSEL_LAST]
    ibm_codes = [c for c in ALL_CODES if IBM_FIRST <= c <= IBM_LAST]
    array("JIS X 0213 code for each Windows code page 932 extension, 0 where there is\n"
          "none, in three segments: NEC row 13 duplicates 0x8790-0x879C\n"
          "[code - 0x8790], NEC-selected IBM extensions 0xED40-0xEEFC and IBM\n"
          "extensions 0xFA40-0xFC4B [(lead - first lead) * 188 + trail column].",
          "inline constexpr std::uint16_t winsjis_remap_table[13 + 376 + 388]",
          ["    // NEC row 13 duplicates"]
          + array_lines(t["nec13"], 4, 13, lambda a, b: sjis_label(NEC13_FIRST + a, NEC13_FIRST + b))
          + ["    // NEC-selected IBM extensions"] + sjis_rows(t["necsel"], necsel_codes, 4)
          + ["    // IBM extensions"] + sjis_rows(t["ibm"], ibm_codes, 4))
    w("inline constexpr std::size_t winsjis_nec13_offset = 0;")
    w("inline constexpr std::size_t winsjis_necsel_offset = 13;")
    w("inline constexpr std::size_t winsjis_ibm_offset = 13 + 376;")
    w("")

    data, numbers = pages_of(t["flat"])
    page_lines = []
    for number, page in enumerate(data):
        high = next(h for h, n in numbers.items() if n == number)
        page_lines.append(f"    {{ // page {number}: U+{high:02X}00-U+{high:02X}FF")
        page_lines += ["    " + line for line in array_lines(
            page, 4, 16, lambda a, b, high=high: f"/* U+{high:02X}{a:02X}-U+{high:02X}{b:02X} */")]
        page_lines.append("    },")
    array("Shift_JIS code of each UCS-2 code unit, in pages of 256 by the high byte;\n"
          "0 where there is none. Single bytes are 0x01-0xFF, double-byte codes\n"
          "0x8140 and above.",
          f"inline constexpr std::uint16_t unicode2sjis_page_data[{len(data)}][256]", page_lines)
    refs = [f"&unicode2sjis_page_data[{numbers[h]}][0]" if numbers[h] is not None else "nullptr"
            for h in range(0x100)]
    array("The page of each high byte, nullptr where no unit of it has a code.",
          "inline constexpr const std::uint16_t* unicode2sjis_pages[256]",
          [f"    /* 0x{h:02X}-0x{h + 7:02X} */ " + ", ".join(refs[h:h + 8]) + ","
           for h in range(0, 0x100, 8)])
    require(len(data) < 0xFF, "too many pages for one byte per page number")
    page_numbers = [numbers[h] if numbers[h] is not None else 0xFF for h in range(0x100)]
    array("The same as page numbers into unicode2sjis_page_data, 0xFF where there\n"
          "is no page (for tables computed at compile time, which cannot test\n"
          "an address against nullptr in every build).",
          "inline constexpr std::uint8_t unicode2sjis_page_number[256]",
          array_lines(page_numbers, 2, 16, lambda a, b: f"/* 0x{a:02X}-0x{b:02X} */"))
    w("}  // namespace zenkode::tables")
    w("")
    w("#endif  // ZENKODE_TABLES_TABLES_H")
    text = "\n".join(out) + "\n"
    require(len(text.encode()) < 1 << 20, "tables.h would exceed 1 MiB")
    require(max(len(line) for line in out) < 2000, "a line of tables.h would be too long")
    return text


def main(argv):
    parser = argparse.ArgumentParser(description="Generate the zenkode character tables.")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help="header to write or check")
    parser.add_argument("--check", action="store_true",
                        help="compare the header with a fresh generation instead of writing it")
    args = parser.parse_args(argv)
    try:
        text = render(build_all())
    except GenerationError as error:
        print(f"generate.py: error: {error}", file=sys.stderr)
        return 1
    return write_or_check(text, args.output, args.check, __file__)


def write_or_check(text, output, check, script):
    """Writes text to output, or with check compares it with what output
    holds; the exit status. Shared by the generators beside this one."""
    name = os.path.basename(script)
    if check:
        try:
            with open(output, encoding="utf-8", newline="") as f:
                current = f.read()
        except OSError as error:
            print(f"{name}: cannot read {output}: {error}", file=sys.stderr)
            return 1
        if current != text:
            print(f"{name}: {output} is out of date with its sources; "
                  f"run python3 {os.path.abspath(script)} to regenerate it", file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
