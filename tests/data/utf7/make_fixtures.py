#!/usr/bin/env python3
"""Writes the UTF-7 reference fixtures with Python's 'utf-7' codec.

python_random.txt: seeded random UCS-2 texts (no 0 unit) and Python's UTF-7
encoding of each, one per line: "<units> <bytes>", both in hex, units as
four digits each. Non-BMP characters go in as their surrogate pairs.

python_cases.txt: Python's results for the hand-picked inputs that the tests
compare with, one per line: "E <units> <bytes|error>" for encoding and
"D <bytes> <units|error>" for decoding.

Run from anywhere; the files are written beside this script:
    python3 tests/data/utf7/make_fixtures.py
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def units_hex(text):
    data = text.encode('utf-16-le', 'surrogatepass')
    return ''.join('%04x' % int.from_bytes(data[i:i + 2], 'little')
                   for i in range(0, len(data), 2))


def encode(text):
    try:
        return text.encode('utf-7').hex()
    except UnicodeError:
        return 'error'


def decode(data):
    try:
        return units_hex(data.decode('utf-7'))
    except UnicodeError:
        return 'error'


# Pools the random texts draw from: direct, optional direct and encoded
# ASCII, Latin-1, kana and kanji, symbols, any BMP character, and characters
# beyond the BMP.
POOLS = [
    'ABCXYZabcxyz0189\'(),-./:? \t\r\n@',
    '!"#$%&*;<=>[]^_`{|}',
    '+',
    '\\~\x7f' + ''.join(chr(c) for c in range(1, 32)),
    ''.join(chr(c) for c in range(0x80, 0x100)),
    '日本語漢字かなカナ。、「」ｱｲ',
    '≢Α☺€\u2028\ufeff\uffff\ufffe',
]


def random_char(rng):
    pick = rng.randrange(10)
    if pick < len(POOLS):
        return rng.choice(POOLS[pick])
    if pick == 7 or pick == 8:
        c = rng.randrange(1, 0x10000)
        while 0xD800 <= c < 0xE000:
            c = rng.randrange(1, 0x10000)
        return chr(c)
    return chr(rng.randrange(0x10000, 0x110000))


def write_random():
    rng = random.Random(20240307)
    lines = []
    for _ in range(400):
        text = ''.join(random_char(rng) for _ in range(rng.randrange(0, 20)))
        lines.append('%s %s' % (units_hex(text) or '-', encode(text) or '-'))
    with open(os.path.join(HERE, 'python_random.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


ENCODE_CASES = [
    '日本語', 'a日本', 'Hi Mom -☺-!', 'A≢Α.', '1+1', 'x!y', '~', 'aéb',
    'a+日', '\U0001F600', '日a', '日-', '日+', 'a@b',
]

DECODE_CASES = [
    b'Hi Mom -+Jjo--!', b'+ZeVnLIqe-', b'A+ImIDkQ.', b'+-', b'a+-b',
    b'+AGE', b'+AGF-', b'+', b'+2D3eAA-', b'\t\r\n', b'+ x', b'+AB-',
    b'+AGEAY-', b'+AGEAYgB-', b'+ZeUA-', b'a~b', b'a\\b', b'a\x01b',
    b'a\x80b', b'+AGE~', b'+AGE\x80',
]


def write_cases():
    lines = []
    for text in ENCODE_CASES:
        lines.append('E %s %s' % (units_hex(text), encode(text)))
    for data in DECODE_CASES:
        lines.append('D %s %s' % (data.hex(), decode(data) or '-'))
    with open(os.path.join(HERE, 'python_cases.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    write_random()
    write_cases()
