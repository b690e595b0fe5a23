#!/usr/bin/env python3
"""Generates tools/zenkode/convert/mappings.h, the zenkode command's own mappings.

The command converts every character that both of its encodings hold,
exactly. It takes the bulk of each conversion from the library and keeps,
beside it, what the library's tables leave out or read otherwise: the codes
the library reads as U+30FB, the codes it reads as an ASCII character, the
codes JIS X 0213:2004 added, the two-code-point characters, and the code
points the library writes to a code that does not read them back. What the
library does is computed here by generate.py's own functions from the same
sources that made tables.h, so the two headers cannot drift apart unnoticed.

Sources, all on this machine:
  - Python's codec shift_jis_2004: how the command reads Shift_JIS (JIS X
    0213:2004), apart from the code page 932 readings that exceptions.txt
    gives the library and the command keeps (0x815F, 0x8160, 0x8161, 0x817C,
    0x8191, 0x8192, 0x81CA); the codec's encoder is held against the
    inverse mapping;
  - Python's codecs shift_jisx0213 and euc_jis_2004: what the 2004 edition
    changed, and the plane, row and cell of every code;
  - Python's codec cp932: Windows code page 932;
  - Python's codec euc_jp: JIS X 0212 (bytes 0x8F, row, cell);
  - generate.py and exceptions.txt beside this file: the library's tables.

Every fact the mappings rely on is checked. A failing check stops the
generator with a message on stderr and exit status 1; nothing is written
then. Two runs give the same bytes. A summary goes to stderr.

Usage:
  command_mappings.py                 write tools/zenkode/convert/mappings.h
  command_mappings.py --output PATH   write PATH instead
  command_mappings.py --check         regenerate in memory and compare with
                                      mappings.h (or with --output PATH);
                                      exit 1 if they differ
"""

import argparse
import os
import sys
import textwrap

import generate as lib
from generate import (ALL_CODES, GenerationError, code_bytes, codes_in, decode, hexes, require,
                      require_same, sjis_index, sjis_to_jis, values_in)

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUTPUT = os.path.join(HERE, "..", "..", "tools", "zenkode", "convert", "mappings.h")

SJIS_CODE_COUNT = len(ALL_CODES)
SJIS_WORDS = (SJIS_CODE_COUNT + 63) // 64
UNICODE_WORDS = 0x10000 // 64


# ---------------------------------------------------------------------------
# Facts the mappings are held to.

# JIS X 0213:2004 assigns ten plane-1 codes that the 2000 edition left empty,
# and reads one plane-2 code as another character.
ADDED_IN_2004 = codes_in("879F 889E 9873 989E EAA5 EFF8-EFFC")
REMAPPED_IN_2004 = {0xFC5A: (0x9B1D, 0x9B1C)}  # code: (2000 reading, 2004 reading)

# The library's readings the command keeps: the characters Japanese text in
# UCS-2 carries for these codes (code page 932's).
KEPT_READINGS = {
    0x815F: 0xFF3C, 0x8160: 0xFF5E, 0x8161: 0x2225, 0x817C: 0xFF0D,
    0x8191: 0xFFE0, 0x8192: 0xFFE1, 0x81CA: 0xFFE2,
}
# What the mapping reads for those codes, still written there.
ALTERNATES = {0x301C: 0x8160, 0x2016: 0x8161, 0x2212: 0x817C,
              0x00A2: 0x8191, 0x00A3: 0x8192, 0x00AC: 0x81CA}
# Code points read by more than one code: (the codes, the one written).
TIES = {0x2225: ({0x8161, 0x81D2}, 0x8161), 0xFF0D: ({0x817C, 0x81AF}, 0x817C),
        0xFF5E: ({0x8160, 0x81B0}, 0x8160)}
# Double-byte codes read as an ASCII character, which writes as its byte.
ASCII_READINGS = {}
# JIS X 0213 1-2-18, the full-width tilde: shift_jis_2004 reads it as ASCII,
# euc_jis_2004 and glibc as U+FF5E. The command reads the full-width form, so
# that a tilde written by an EUC-JP encoder as this code stays full-width.
FULLWIDTH_TILDE = 0x81B0
# Where the inverse mapping and shift_jis_2004's encoder part:
# code point: (the encoder's code, the command's code); None for no code.
ENCODER_DIFFERENCES = {
    0x005C: (0x815F, 0x5C), 0x007E: (0x81B0, 0x7E),    # ASCII, not the double-byte forms
    0x00A5: (0x5C, None), 0x203E: (0x7E, None),        # 0x5C and 0x7E are ASCII
    0x2225: (0x81D2, 0x8161), 0xFF0D: (0x81AF, 0x817C),  # ties, written as the library does
    **{u: (None, c) for c, u in KEPT_READINGS.items() if u not in (0x2225, 0xFF0D)},
}
# Code points the library writes but the command cannot: stray single bytes,
# the yen sign, stand-ins (mu, sigma), and the 2000 edition's reading of 0xFC5A.
LIBRARY_ONLY = values_in("0080 00A5 00B5 2211 9B1D F8F0-F8F3")

SJIS_ASSIGNED_COUNT = 11233
SJIS_EXTRA_COUNT = 506
PAIR_COUNT = 25
CP932_ASSIGNED_COUNT = 9604
X0212_COUNT = 6067
X0212_ROWS = values_in("22 26 27 29-2B 30-6D")

# Examples every build must reproduce.
EDGE_CASES = [
    ("read", 0x82F5, (0x304B, 0x309A)), ("read", 0x81AD, (0xFF07,)),
    ("read", 0x81AF, (0xFF0D,)), ("read", 0x815F, (0xFF3C,)), ("read", 0x81B0, (0xFF5E,)),
    ("read", 0xEBA2, (0x69EA,)), ("read", 0xEFBD, (0x9B2D,)), ("read", 0x879F, (0x4FF1,)),
    ("read", 0x9873, (0x20B9F,)), ("read", 0xFC5A, (0x9B1C,)), ("read", 0x8794, None),
    ("write", 0x2212, 0x817C), ("write", 0xFF0D, 0x817C), ("write", 0x2225, 0x8161),
    ("write", 0x301C, 0x8160), ("write", 0xFF07, 0x81AD), ("write", 0x00A5, None),
    ("write", 0x203E, None), ("write", 0x00B5, None), ("write", 0x2211, None),
    ("write", 0x9B1D, None), ("write", 0x20B9F, 0x9873), ("write", 0xFF61, 0xA1),
    ("cp932", 0x8794, 0x2211), ("cp932", 0xFA40, 0x2170), ("cp932", 0xED40, 0x7E8A),
    ("cp932", 0x82F5, None), ("cp932", 0xF040, 0xE000),
    # JIS X 0212's tilde is the ASCII tilde (glibc's EUC-JP reads U+FF5E).
    ("x0212", 0x2237, 0xFF5E), ("x0212", 0x3021, 0x4E02), ("x0212", 0x6059, 0x8ECF),
    ("x0212_unheld", 0x4E02, False), ("x0212_unheld", 0x8ECF, True),
]


# ---------------------------------------------------------------------------
# Reading the sources.

def check_2004_edition():
    """shift_jis_2004 is shift_jisx0213 with the 2004 additions and remapping."""
    changed = {}
    for code in ALL_CODES:
        old = decode(code_bytes(code), "shift_jisx0213")
        new = decode(code_bytes(code), "shift_jis_2004")
        if old != new:
            changed[code] = (old, new)
    added = {c for c, (old, new) in changed.items() if old is None and new is not None}
    require_same(added, ADDED_IN_2004, "codes JIS X 0213:2004 adds")
    remapped = {c: (ord(old), ord(new)) for c, (old, new) in changed.items()
                if c not in added and old and new and len(old) == len(new) == 1}
    require(remapped == REMAPPED_IN_2004, "codes JIS X 0213:2004 remaps: " + " ".join(
        f"{c:04X}:U+{a:04X}->U+{b:04X}" for c, (a, b) in sorted(remapped.items())))
    rest = set(changed) - added - set(remapped)
    require(not rest, f"shift_jis_2004 and shift_jisx0213 differ at {hexes(rest)}")


def check_2004_row_arithmetic():
    """Every code reads the same as Shift_JIS and as the EUC form of its
    plane, row and cell, in the 2004 edition too."""
    for code in ALL_CODES:
        plane, row, cell = sjis_to_jis(code)
        euc = (b"\x8f" if plane == 2 else b"") + bytes([row | 0x80, cell | 0x80])
        a, b = decode(code_bytes(code), "shift_jis_2004"), decode(euc, "euc_jis_2004")
        # EUC keeps 0x5C and 0x7E as ASCII and reads their Shift_JIS stand-ins
        # as the full-width forms.
        same = a == b or (a is not None and b is not None and len(a) == 1 and ord(a) < 0x80
                          and ord(b) == ord(a) + 0xFEE0)
        require(same, f"0x{code:04X}: shift_jis_2004 and euc_jis_2004 disagree")


def kept_readings(forward):
    """The library's departures that the command keeps: those to a non-ASCII
    character other than U+30FB, each code page 932's reading of its code."""
    kept = {c: u for c, u in forward.items() if u != lib.MIDDLE_DOT and u >= 0x80}
    require_same(kept, KEPT_READINGS, "readings kept from exceptions.txt")
    for code, unit in kept.items():
        cp932 = decode(code_bytes(code), "cp932")
        require(cp932 == chr(unit), f"0x{code:04X}: code page 932 does not read U+{unit:04X}")
    return kept


def command_reading(kept):
    """{code: the command's reading as a str} for every assigned code."""
    reading = {}
    for code in ALL_CODES:
        text = decode(code_bytes(code), "shift_jis_2004")
        if text is not None:
            require(1 <= len(text) <= 2, f"0x{code:04X} reads {len(text)} code points")
            if code == FULLWIDTH_TILDE:
                require(text == "~", f"0x{code:04X} no longer reads U+007E")
                text = "\uFF5E"
            reading[code] = chr(kept[code]) if code in kept else text
    require(len(reading) == SJIS_ASSIGNED_COUNT,
            f"{len(reading)} assigned codes, want {SJIS_ASSIGNED_COUNT}")
    return reading


def command_writing(reading, kept, flat):
    """{code point: code} the command writes, the inverse of its reading."""
    write = {u: u for u in range(0x01, 0x80)}
    write.update({u: u - 0xFEC0 for u in range(0xFF61, 0xFFA0)})
    readers = {}
    for code, text in reading.items():
        if len(text) == 1:
            readers.setdefault(ord(text), set()).add(code)
    ties, ascii_readings = {}, {}
    for unit, codes in sorted(readers.items()):
        require(not 0xFF61 <= unit <= 0xFF9F, f"{hexes(codes)} read the half-width U+{unit:04X}")
        if unit < 0x80:
            require(flat[unit] == unit, f"the library does not write U+{unit:04X} as its byte")
            ascii_readings.update({code: unit for code in codes})
        elif len(codes) == 1:
            write[unit] = next(iter(codes))
        else:
            require(unit <= 0xFFFF and flat[unit] in codes,
                    f"U+{unit:04X} is read by {hexes(codes)} and the library writes none of them")
            ties[unit] = (codes, flat[unit])
            write[unit] = flat[unit]
    require(ties == TIES, "code points read by several codes: " + "; ".join(
        f"U+{u:04X} by {hexes(codes)} writes {code:04X}" for u, (codes, code) in ties.items()))
    require_same(ascii_readings, ASCII_READINGS, "double-byte codes read as ASCII")

    alternates = {}
    for code in kept:
        unit = ord(decode(code_bytes(code), "shift_jis_2004"))
        if unit >= 0x80:
            require(unit not in write, f"U+{unit:04X}, the mapping's reading of 0x{code:04X}, "
                                       f"is read by 0x{write.get(unit, 0):04X}")
            alternates[unit] = code
    require_same(alternates, ALTERNATES, "alternates")
    write.update(alternates)
    return write


def check_encoder(write):
    """shift_jis_2004's encoder agrees with the inverse mapping, but where
    ENCODER_DIFFERENCES says otherwise."""
    differences = {}
    for unit in range(1, 0x110000):
        if 0xD800 <= unit <= 0xDFFF:
            continue
        try:
            encoded = int.from_bytes(chr(unit).encode("shift_jis_2004"), "big")
        except UnicodeEncodeError:
            encoded = None
        if encoded != write.get(unit):
            differences[unit] = (encoded, write.get(unit))
    require(differences == ENCODER_DIFFERENCES, "shift_jis_2004's encoder and the inverse "
            "mapping differ at " + " ".join(f"U+{u:04X}:{e}/{w}"
                                            for u, (e, w) in sorted(differences.items())))


def build_sjis(reading, library, substitutes, forward):
    """The assigned and library-exact bits, and the codes the command reads
    itself."""
    assigned, exact, extra = [0] * SJIS_WORDS, [0] * SJIS_WORDS, []
    for code, text in sorted(reading.items()):
        index = sjis_index(code)
        assigned[index // 64] |= 1 << (index % 64)
        if len(text) == 1 and library[index] == ord(text):
            exact[index // 64] |= 1 << (index % 64)
        else:
            extra.append((code, ord(text[0]), ord(text[1]) if len(text) > 1 else 0))
    require(len(extra) == SJIS_EXTRA_COUNT,
            f"{len(extra)} codes the library reads otherwise, want {SJIS_EXTRA_COUNT}")
    # The library reads every substitute as U+30FB, the ASCII forms and the
    # full-width tilde as ASCII, the 2004 additions not at all and 0xFC5A by
    # the 2000 edition.
    departures = set(forward) - set(KEPT_READINGS)
    expected = (set(substitutes) | departures | ADDED_IN_2004 | set(REMAPPED_IN_2004)
                | {FULLWIDTH_TILDE})
    require_same({c for c, _, _ in extra}, expected, "codes the library reads otherwise")
    return assigned, exact, extra


def build_unicode(write, flat):
    """The library-exact bits over the BMP and the code points the command
    writes itself."""
    exact = [0] * UNICODE_WORDS
    for unit in range(1, 0x10000):
        if unit in write and flat[unit] == write[unit]:
            exact[unit // 64] |= 1 << (unit % 64)
    library_only = {u for u in range(1, 0x10000) if flat[u] and u not in write}
    require_same(library_only, LIBRARY_ONLY, "code points only the library writes")
    require(all(exact[u // 64] >> (u % 64) & 1 for u in range(1, 0x80)),
            "an ASCII character is not library-exact")
    extra = [(u, c) for u, c in sorted(write.items())
             if u > 0xFFFF or not exact[u // 64] >> (u % 64) & 1]
    for unit, code in extra:
        require(code > 0xFF, f"U+{unit:04X} writes the single byte 0x{code:02X} on its own")
    return exact, extra


def build_pairs(reading):
    pairs = sorted((ord(t[0]), ord(t[1]), c) for c, t in reading.items() if len(t) == 2)
    require(len(pairs) == PAIR_COUNT, f"{len(pairs)} two-code-point characters, want {PAIR_COUNT}")
    require(len({(a, b) for a, b, _ in pairs}) == len(pairs), "two codes read the same pair")
    for first, second, code in pairs:
        require(first <= 0xFFFF and second <= 0xFFFF, f"0x{code:04X} reads beyond the BMP")
        encoded = (chr(first) + chr(second)).encode("shift_jis_2004")
        require(encoded == code_bytes(code), f"U+{first:04X} U+{second:04X} does not encode "
                                             f"as 0x{code:04X}")
    return pairs


def build_cp932(reading):
    assigned, extra = [0] * SJIS_WORDS, []
    for code in ALL_CODES:
        text = decode(code_bytes(code), "cp932")
        if text is None:
            continue
        require(len(text) == 1 and ord(text) <= 0xFFFF,
                f"code page 932 reads 0x{code:04X} as {len(text)} code points")
        index = sjis_index(code)
        assigned[index // 64] |= 1 << (index % 64)
        if reading.get(code) != text:
            extra.append((code, ord(text)))
    count = sum(bin(w).count("1") for w in assigned)
    require(count == CP932_ASSIGNED_COUNT,
            f"{count} code page 932 codes, want {CP932_ASSIGNED_COUNT}")
    return assigned, extra


def build_x0212(write):
    table = []
    for row in range(0x21, 0x7F):
        for cell in range(0x21, 0x7F):
            text = decode(bytes([0x8F, row | 0x80, cell | 0x80]), "euc_jp")
            if text is not None:
                require(len(text) == 1 and ord(text) <= 0xFFFF,
                        f"JIS X 0212 0x{row:02X}{cell:02X} reads {text!r}")
                code = (row << 8) | cell
                # glibc's EUC-JP reads the JIS X 0212 tilde as the full-width
                # one: the byte 0x7E is the ASCII tilde already, and Python's
                # U+007E would not come back as 8F A2 B7.
                if code == 0x2237:
                    require(ord(text) == 0x007E, "JIS X 0212 0x2237 no longer reads U+007E")
                    text = "\uFF5E"
                table.append((code, ord(text)))
    require(len(table) == X0212_COUNT, f"{len(table)} JIS X 0212 codes, want {X0212_COUNT}")
    require_same({c >> 8 for c, _ in table}, X0212_ROWS, "JIS X 0212 rows")
    require(len({u for _, u in table}) == len(table), "two JIS X 0212 codes read the same")
    unheld = sorted(((c, u) for c, u in table if u not in write), key=lambda e: e[1])
    return table, unheld


def check_edge_cases(m):
    reading, write = m["reading"], m["write"]
    cp932 = dict(m["cp932_all"])
    x0212 = dict(m["x0212"])
    unheld = {u for _, u in m["x0212_unheld"]}
    lookups = {
        "read": lambda k: tuple(map(ord, reading[k])) if k in reading else None,
        "write": lambda k: write.get(k),
        "cp932": lambda k: cp932.get(k),
        "x0212": lambda k: x0212.get(k),
        "x0212_unheld": lambda k: k in unheld,
    }
    for what, key, expected in EDGE_CASES:
        got = lookups[what](key)
        require(got == expected, f"{what} 0x{key:04X} gives {got}, want {expected}")


def build_all():
    tables = lib.build_all()
    library, flat = tables["sjis2unicode"], tables["flat"]
    forward, _ = lib.read_exceptions()
    # The codes the library reads as U+30FB in place of their character.
    _, substitutes = lib.build_sjis2unicode(lib.unicode_ages(), forward)
    check_2004_edition()
    check_2004_row_arithmetic()
    kept = kept_readings(forward)
    reading = command_reading(kept)
    write = command_writing(reading, kept, flat)
    check_encoder(write)
    sjis_assigned, sjis_exact, sjis_extra = build_sjis(reading, library, substitutes, forward)
    unicode_exact, unicode_extra = build_unicode(write, flat)
    pairs = build_pairs(reading)
    cp932_assigned, cp932_extra = build_cp932(reading)
    x0212, x0212_unheld = build_x0212(write)
    m = dict(reading=reading, write=write, sjis_assigned=sjis_assigned, sjis_exact=sjis_exact,
             sjis_extra=sjis_extra, unicode_exact=unicode_exact, unicode_extra=unicode_extra,
             pairs=pairs, cp932_assigned=cp932_assigned, cp932_extra=cp932_extra,
             x0212=x0212, x0212_unheld=x0212_unheld,
             cp932_all=[(c, ord(t)) for c in ALL_CODES
                        if (t := decode(code_bytes(c), "cp932")) is not None])
    check_edge_cases(m)
    return m


# ---------------------------------------------------------------------------
# Writing the header. The arrays are laid out as clang-format lays out a
# braced list of items of one width: as many to a line as fit in 80 columns.

COLUMN_LIMIT = 80
INDENT = "    "


def items_lines(items):
    width = max(len(i) for i in items)
    require(all(len(i) == width for i in items), "items of one array differ in width")
    per_line = max(1, (COLUMN_LIMIT - len(INDENT) + 1) // (width + 2))
    return [INDENT + ", ".join(items[i:i + per_line]) + ","
            for i in range(0, len(items), per_line)]


def comment(text):
    return ["// " + line for line in textwrap.wrap(" ".join(text.split()), COLUMN_LIMIT - 3)]


def render(m):
    out = []

    def array(note, declaration, items):
        out.extend(comment(note))
        out.append(declaration + " = {")
        out.extend(items_lines(items))
        out.append("};")
        out.append("")

    def words(values):
        return [f"0x{v:016X}" for v in values]

    out += [
        "// generated by zenkode/tables/command_mappings.py, do not edit",
        "//",
        *comment("""The zenkode command's own character mappings: what it needs beside the
            library's tables to convert every character that both encodings hold,
            exactly. The command reads Shift_JIS as JIS X 0213:2004 with code page 932's
            readings of 0x815F, 0x8160, 0x8161, 0x817C, 0x8191, 0x8192 and 0x81CA, and
            writes the inverse of that reading; the bits below say where the library's
            SjisToUnicode and UnicodeToSjis already do the same, the arrays what the
            command does itself. Change the generator and run
            python3 zenkode/tables/command_mappings.py; the tables_regen test fails
            while this file and its sources disagree."""),
        "#ifndef ZENKODE_TOOL_CONVERT_MAPPINGS_H",
        "#define ZENKODE_TOOL_CONVERT_MAPPINGS_H",
        "",
        "#include <cstdint>",
        "",
        "namespace zenkode_tool::mappings {",
        "",
    ]
    out += comment("""Double-byte Shift_JIS codes by index: lead 81-9F,E0-FC (row = lead-0x81
        or lead-0xC1), trail 40-7E,80-FC (column = trail-0x40 or trail-0x41);
        index = row*188+column, 0..11279.""")
    out += [f"inline constexpr std::uint32_t SjisCodeCount = {SJIS_CODE_COUNT};", ""]
    array("""Bit i (word i/64, bit i%64): the code of index i is assigned in JIS X
        0213:2004 as the command reads Shift_JIS.""",
          f"inline constexpr std::uint64_t SjisAssigned[{SJIS_WORDS}]", words(m["sjis_assigned"]))
    array("""Bit i: the library's SjisToUnicode reads the code of index i as the command
        does (assigned codes only; 0 for unassigned ones).""",
          f"inline constexpr std::uint64_t SjisLibraryExact[{SJIS_WORDS}]", words(m["sjis_exact"]))
    out += comment("""The assigned codes whose SjisLibraryExact bit is clear, sorted by Code:
        the character the command reads (Second = 0 for a one-code-point
        character).""")
    out += ["struct SjisChar {", "  std::uint16_t Code;", "  std::uint32_t First;",
            "  std::uint32_t Second;", "};"]
    array("", "inline constexpr SjisChar SjisExtra[]",
          [f"{{0x{c:04X}, 0x{a:05X}, 0x{b:05X}}}" for c, a, b in m["sjis_extra"]])
    array("""Code page 932 double-byte codes: bit i set where code page 932 assigns the
        code of index i.""",
          f"inline constexpr std::uint64_t Cp932Assigned[{SJIS_WORDS}]", words(m["cp932_assigned"]))
    out += comment("""Assigned code page 932 codes whose character differs from what the command
        reads for that code as Shift_JIS (or that Shift_JIS leaves unassigned),
        sorted by Code, with code page 932's code point (Python's cp932).""")
    out += ["struct Cp932Char {", "  std::uint16_t Code;", "  std::uint32_t CodePoint;", "};"]
    array("", "inline constexpr Cp932Char Cp932Extra[]",
          [f"{{0x{c:04X}, 0x{u:04X}}}" for c, u in m["cp932_extra"]])
    array("""Bit c (BMP code point c): the library's UnicodeToSjis writes c as the code
        the command writes for it. Clear for code points the command cannot write
        to Shift_JIS, for those the library writes otherwise (U+00B5, U+2211,
        U+00A5, U+0080, U+F8F0-F8F3, ...), and for U+0000. Set for ASCII
        0x01-0x7F.""",
          f"inline constexpr std::uint64_t UnicodeLibraryExact[{UNICODE_WORDS}]",
          words(m["unicode_exact"]))
    out += comment("""Code points (BMP and above) that the command writes to Shift_JIS and whose
        bit in UnicodeLibraryExact is clear (or that lie above the BMP), sorted by
        CodePoint, with the code.""")
    out += ["struct UnicodeChar {", "  std::uint32_t CodePoint;", "  std::uint16_t Code;", "};"]
    array("", "inline constexpr UnicodeChar UnicodeExtra[]",
          [f"{{0x{u:05X}, 0x{c:04X}}}" for u, c in m["unicode_extra"]])
    out += comment("""The characters that are two code points (U+304B U+309A, ...), sorted by
        First then Second.""")
    out += ["struct PairChar {", "  std::uint32_t First;", "  std::uint32_t Second;",
            "  std::uint16_t Code;", "};"]
    array("", "inline constexpr PairChar Pairs[]",
          [f"{{0x{a:04X}, 0x{b:04X}, 0x{c:04X}}}" for a, b, c in m["pairs"]])
    out += comment("""JIS X 0212 as EUC-JP reads it (Python's euc_jp: bytes 8F, row|0x80,
        cell|0x80); Code = row<<8|cell with row and cell in 0x21-0x7E. Sorted by
        Code. 0x2237 reads as U+FF5E, as glibc's EUC-JP reads it (Python's
        reads the ASCII tilde).""")
    out += ["struct X0212Char {", "  std::uint16_t Code;", "  std::uint32_t CodePoint;", "};"]
    array("", "inline constexpr X0212Char X0212[]",
          [f"{{0x{c:04X}, 0x{u:04X}}}" for c, u in m["x0212"]])
    array("""The JIS X 0212 characters that Shift_JIS (as the command writes it) cannot
        hold, sorted by CodePoint: what EUC-JP output writes as 8F row cell.""",
          "inline constexpr X0212Char X0212ByCodePoint[]",
          [f"{{0x{c:04X}, 0x{u:04X}}}" for c, u in m["x0212_unheld"]])
    out += ["}  // namespace zenkode_tool::mappings", "",
            "#endif  // ZENKODE_TOOL_CONVERT_MAPPINGS_H"]
    require(max(len(line) for line in out) <= COLUMN_LIMIT, "a line of mappings.h is too long")
    return "\n".join(out) + "\n"


def summary(m):
    leads = sorted({c >> 8 for c, _, _ in m["sjis_extra"]})
    bits = lambda ws: sum(bin(w).count("1") for w in ws)
    return "\n".join([
        f"SjisAssigned {bits(m['sjis_assigned'])} codes, SjisLibraryExact {bits(m['sjis_exact'])}, "
        f"SjisExtra {len(m['sjis_extra'])}",
        "SjisExtra lead bytes: " + " ".join(f"{b:02X}" for b in leads),
        f"Cp932Assigned {bits(m['cp932_assigned'])} codes, Cp932Extra {len(m['cp932_extra'])}",
        f"UnicodeLibraryExact {bits(m['unicode_exact'])} code points, "
        f"UnicodeExtra {len(m['unicode_extra'])}",
        f"Pairs {len(m['pairs'])}, X0212 {len(m['x0212'])}, "
        f"X0212ByCodePoint {len(m['x0212_unheld'])}",
    ])


def main(argv):
    parser = argparse.ArgumentParser(description="Generate the zenkode command's mappings.")
    parser.add_argument("--output", default=os.path.normpath(DEFAULT_OUTPUT),
                        help="header to write or check")
    parser.add_argument("--check", action="store_true",
                        help="compare the header with a fresh generation instead of writing it")
    args = parser.parse_args(argv)
    try:
        m = build_all()
        text = render(m)
    except GenerationError as error:
        print(f"command_mappings.py: error: {error}", file=sys.stderr)
        return 1
    print(summary(m), file=sys.stderr)
    return lib.write_or_check(text, args.output, args.check, __file__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
