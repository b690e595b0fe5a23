#!/usr/bin/env python3
"""Writes the benchmark corpora: the same text in every encoding the library
reads, generated from a seed (nothing is downloaded).

  ja   Japanese prose: hiragana-heavy sentences with kanji words, katakana,
       punctuation, some ASCII digits and Latin words, line breaks; about 62%
       of the characters are not ASCII.
  mix  HTML-like pages: mostly ASCII markup and English, about 5% Japanese.

Each corpus is written as <name>.sjis (Shift_JIS, JIS X 0213), .euc (EUC-JP,
JIS X 0213), .jis (ISO-2022-JP: ESC $ B for JIS X 0208, ESC $ ( O / P for
the JIS X 0213 additions, ESC ( I for half-width katakana), .utf8, .utf7,
.ucs2 (UCS-2 little endian) and .cp932 (Windows Shift_JIS, for the
remapping converter), none with a terminator.

The full corpora hold, sparsely, characters that not every converter maps
the same way: half-width katakana (the library widens them when it reads
Shift_JIS), JIS X 0213 kanji of plane 1 and plane 2 (ICU has no JIS X 0213),
and in the .cp932 file in their place kanji of the IBM extensions.
The "-common" corpora come from the same generator without them, so every
competitor must produce exactly the library's output on them; the benchmark
compares outputs on those before it times anything.

With --check LIB the library's own conversions of every file are compared
with what this script wrote (through the exported C functions).
"""
import argparse
import ctypes
import functools
import os
import random
import re
import sys
import unicodedata

# --- vocabulary -----------------------------------------------------------
# Only characters that Shift_JIS, EUC-JP, ISO-2022-JP (JIS X 0208), ICU's
# Shift_JIS and glibc's JIS X 0213 converters all map to the same Unicode.
# Left out on purpose: '\' and '~' (0x5C and 0x7E are YEN SIGN and OVERLINE
# in glibc's Shift_JIS), the full-width symbols that code page 932 maps
# differently (＼ 〜 ‖ － ¢ £ ¬) and the NEC row 13 symbols.

NOUNS = """
日本 東京 大阪 京都 時間 今日 明日 昨日 先生 学生 学校 会社 仕事 電話 電車
自動車 新聞 天気 問題 世界 社会 経済 政治 文化 歴史 自然 言葉 気持 意味 場合
部屋 家族 友達 子供 両親 生活 研究 技術 情報 方法 結果 理由 目的 計画 調査
資料 会議 説明 記事 写真 映画 音楽 本屋 図書館 病院 銀行 郵便局 駅前 公園 海岸
山道 川沿 町並 季節 春風 夏休 秋晴 冬空 朝食 昼食 夕食 料理 野菜 果物 牛乳
お茶 お酒 手紙 名前 住所 番号 事件 記録 作品 小説 物語 主人公 読者 作者 表現
文字 漢字 文章 段落 意見 感想 印象 経験 関係 影響 変化 発展 将来 過去 現在
""".split()

KATAKANA = """
コンピュータ ソフトウェア データ ファイル システム ネットワーク サーバ ブラウザ
テキスト メール ページ リンク ボタン キーボード モニター プリンタ インターネット
コーヒー レストラン ホテル タクシー バス テレビ ラジオ カメラ ニュース スポーツ
サッカー ピアノ ギター パン ケーキ アイスクリーム デパート スーパー エレベーター
""".split()

VERBS = """
行きました 来ました 見ました 読みました 書きました 話しました 聞きました
考えました 思いました 始まりました 終わりました 続いています 変わっています
使っています 知っています 住んでいます 働いています 待っていました
調べてみました 作ってみたいと思います 分かりませんでした 忘れてしまいました
できるようになりました 言われています 決めることにしました 見つかりませんでした
あるそうです ないでしょう なるかもしれません あるのではないでしょうか
するつもりです しなければなりません してもいいですか しているところです
""".split()

ADJECTIVES = """
新しい 古い 大きな 小さな 美しい 静かな 賑やかな 難しい 易しい 面白い 楽しい
長い 短い 早い 遅い 高い 安い 明るい 暗い 暖かい 涼しい 大切な 便利な 不思議な
""".split()

PARTICLES = "は が を に で と も の へ から まで より".split()

CONNECTIVES = """
それから そして しかし けれども ところが ですから つまり たとえば もちろん
ところで なお ただし さらに やはり どうやら おそらく いつものように
""".split()

FILLERS = """
ということです というのは のですが ようなものです ことがあります
かもしれません のでしょう のですね わけではありません ことになります
""".split()

LATIN = """
Linux Windows HTML CSS JavaScript Python UTF-8 PDF USB Wi-Fi OS CPU API URL
JR NHK OK PC SNS IT GPS DVD CD AI
""".split()

ASCII_PHRASES = [
    "version {d}.{d}", "page {n}", "(No.{n})", "ID: {n}", "{n} MB", "{n}%",
    "Tel. 03-{n}-{n}", "p.{n}", "http://example.jp/{w}/{n}.html",
]

# Sparse characters outside the common set (see the module comment).
HALFWIDTH = "ｶﾀｶﾅ ﾃﾞｰﾀ ﾊﾟｿｺﾝ ｺﾝﾋﾟｭｰﾀ ﾒｰﾙ ｻｰﾊﾞ ｿﾌﾄ ｶﾞｲﾄﾞ ﾍﾟｰｼﾞ".split()

ENGLISH = """
the of and to in is was for on that with as by at from this be are or an
it not which have has but all were when we there can more one their if
about page archive entry comment post update news item list index home
search category tag author date time reply share link next previous top
menu content article section footer header sidebar widget feed service
""".split()


@functools.lru_cache(maxsize=None)
def jis0213_kanji(count=24):
    """Kanji that JIS X 0213 adds over JIS X 0208 and that lie in the BMP:
    `count` from plane 1 and `count` from plane 2."""
    plane1, plane2 = [], []
    for lead in range(0x88, 0xFD):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                c = bytes([lead, trail]).decode("shift_jisx0213")
            except UnicodeDecodeError:
                continue
            if len(c) != 1 or not 0x3400 <= ord(c) < 0xA000:
                continue
            try:
                c.encode("shift_jis")
            except UnicodeEncodeError:
                (plane2 if lead >= 0xF0 else plane1).append(c)
    rng = random.Random(7)
    return rng.sample(plane1, count) + rng.sample(plane2, count)


@functools.lru_cache(maxsize=None)
def ibm_kanji():
    """The kanji of the IBM extensions of code page 932 that JIS X 0213 also
    has, each with its two codes there: in the NEC-selected rows
    (0xED40-0xEEFC) and in the IBM rows (0xFA40-0xFC4B)."""
    kanji = []
    for code in range(0xFA40, 0xFC4C):
        try:
            c = code.to_bytes(2, "big").decode("cp932")
            c.encode("shift_jisx0213")
        except UnicodeError:
            continue
        if unicodedata.category(c) == "Lo" and c.encode("cp932") != code.to_bytes(2, "big"):
            kanji.append((c, c.encode("cp932"), code.to_bytes(2, "big")))
    return kanji


class Prose:
    """Japanese sentences; `rare` is the share of sentences that carry a
    character outside the common set (0 for the common corpus)."""

    def __init__(self, rng, rare):
        self.rng = rng
        self.rare = rare
        self.extra_kanji = jis0213_kanji()

    def number(self):
        return str(self.rng.choice([1, 2, 3, 7, 10, 12, 24, 100, 365, 2026,
                                    self.rng.randrange(10000)]))

    def ascii_phrase(self):
        r = self.rng
        return r.choice(ASCII_PHRASES).format(
            d=r.randrange(10), n=r.randrange(1, 1000), w=r.choice(ENGLISH))

    def noun(self):
        r = self.rng
        x = r.random()
        if x < 0.16:
            return r.choice(KATAKANA)
        if x < 0.24:
            return r.choice(LATIN)
        if x < 0.30:
            return self.number() + r.choice(["年", "月", "日", "人", "回", "時", "分", "個"])
        return r.choice(NOUNS)

    def clause(self):
        r = self.rng
        parts = []
        for _ in range(r.randrange(1, 4)):
            if r.random() < 0.3:
                parts.append(r.choice(ADJECTIVES))
            parts.append(self.noun())
            parts.append(r.choice(PARTICLES))
        parts.append(r.choice(VERBS))
        return "".join(parts)

    def sentence(self):
        r = self.rng
        s = ""
        if r.random() < 0.3:
            s += r.choice(CONNECTIVES) + "、"
        s += self.clause()
        if r.random() < 0.4:
            s += r.choice(["が、", "ので、", "けれど、", "し、"]) + self.clause()
        if r.random() < 0.25:
            s += r.choice(FILLERS)
        if r.random() < 0.2:
            s = "「" + s + "」と" + r.choice(["言いました", "書いてありました", "答えました"])
        for _ in range(r.choice((0, 1, 2, 2))):
            s += " " + self.ascii_phrase() + " "
        if r.random() < self.rare:
            if r.random() < 0.5:
                s += r.choice(HALFWIDTH)
            else:
                s += "".join(r.sample(self.extra_kanji, 2))
        return s + r.choice(["。", "。", "。", "！", "？"])

    def paragraph(self):
        r = self.rng
        lines = []
        line = "　"
        for _ in range(r.randrange(2, 9)):
            line += self.sentence()
            if len(line) > 60 or r.random() < 0.3:
                lines.append(line)
                line = ""
        if line:
            lines.append(line)
        return "\n".join(lines) + "\n"


def prose_text(rng, target_bytes, rare):
    """About target_bytes of Shift_JIS worth of Japanese prose."""
    p = Prose(rng, rare)
    out, size = [], 0
    chapter = 0
    while size < target_bytes:
        if rng.random() < 0.05:
            chapter += 1
            para = "\n第%d章　%s\n\n" % (chapter, rng.choice(NOUNS) + "と" + rng.choice(NOUNS))
        else:
            para = p.paragraph()
        out.append(para)
        size += len(para) + sum(1 for c in para if ord(c) > 0x7F)
    return "".join(out)


def html_text(rng, target_bytes, rare):
    """HTML-like pages: markup, English, now and then a Japanese title or
    sentence."""
    p = Prose(rng, rare)

    def words(n):
        return " ".join(rng.choice(ENGLISH) for _ in range(n))

    def japanese(max_sentences):
        return "".join(p.sentence() for _ in range(rng.randrange(1, max_sentences + 1)))

    out, size, entry = [], 0, 0
    while size < target_bytes:
        entry += 1
        b = []
        b.append('<div class="entry" id="entry-%d">\n' % entry)
        title = japanese(1) if rng.random() < 0.5 else words(rng.randrange(3, 9)).title()
        b.append('  <h2 class="title"><a href="/archive/%d/%02d/entry-%d.html">%s</a></h2>\n'
                 % (2000 + rng.randrange(27), rng.randrange(1, 13), entry, title))
        b.append('  <p class="meta">Posted on <time datetime="2026-%02d-%02dT%02d:%02d">'
                 '%s</time> by <a href="/user/%s">%s</a></p>\n'
                 % (rng.randrange(1, 13), rng.randrange(1, 29), rng.randrange(24),
                    rng.randrange(60), words(2), rng.choice(ENGLISH),
                    rng.choice(ENGLISH)))
        for _ in range(rng.randrange(1, 4)):
            body = words(rng.randrange(20, 60)) + "."
            if rng.random() < 0.4:
                body += " " + japanese(2)
            b.append('  <p>%s</p>\n' % body)
        b.append('  <ul class="tags">\n')
        for _ in range(rng.randrange(2, 6)):
            tag = rng.choice(ENGLISH)
            b.append('    <li><a href="/tag/%s" rel="tag">%s</a></li>\n' % (tag, tag))
        b.append('  </ul>\n</div>\n')
        block = "".join(b)
        out.append(block)
        size += len(block) + sum(1 for c in block if ord(c) > 0x7F)
    return ('<!DOCTYPE html>\n<html lang="ja">\n<head>\n<meta charset="utf-8">\n'
            '<title>archive</title>\n</head>\n<body>\n' + "".join(out) +
            '</body>\n</html>\n')


# --- encodings --------------------------------------------------------------

def is_halfwidth_kana(c):
    return 0xFF61 <= ord(c) <= 0xFF9F


def iso2022jp(text):
    """ISO-2022-JP as a mail or web page would carry it: ESC $ B for JIS X
    0208, ESC $ ( O and ESC $ ( P for what JIS X 0213 adds, ESC ( I for
    half-width katakana, and ESC ( B back before ASCII and at the end."""
    out = bytearray()
    mode = b"\x1b(B"

    def switch(to):
        nonlocal mode
        if mode != to:
            out.extend(to)
            mode = to

    for c in text:
        if ord(c) < 0x80:
            switch(b"\x1b(B")
            out.append(ord(c))
        elif is_halfwidth_kana(c):
            switch(b"\x1b(I")
            out.append(c.encode("shift_jisx0213")[0] - 0x80)
        else:
            euc = c.encode("euc_jisx0213")
            try:
                jis0208 = c.encode("euc_jp") == euc
            except UnicodeEncodeError:
                jis0208 = False
            if jis0208:
                switch(b"\x1b$B")
            elif len(euc) == 2:
                switch(b"\x1b$(O")
            else:
                switch(b"\x1b$(P")
                euc = euc[1:]
            out.extend(b & 0x7F for b in euc)
    switch(b"\x1b(B")
    return bytes(out)


def code_page_932(text):
    """The text as Windows Shift_JIS: the JIS X 0213 kanji of the full
    corpus become kanji of the IBM extensions (in turn coded in the
    NEC-selected rows and in the IBM rows), which the remapping converter
    moves to their JIS X 0213 codes. Returns the text and its bytes."""
    ibm = ibm_kanji()
    swap = {k: ibm[i % len(ibm)] for i, k in enumerate(jis0213_kanji())}
    text = "".join(swap[c][0] if c in swap else c for c in text)
    codes = {}
    for i, k in enumerate(jis0213_kanji()):
        codes[swap[k][0]] = swap[k][1 + i % 2]
    pieces = re.split("([%s])" % "".join(codes), text)
    return text, b"".join(codes[p] if p in codes else p.encode("cp932") for p in pieces)


ENCODINGS = {
    "sjis": lambda t: t.encode("shift_jisx0213"),
    "euc": lambda t: t.encode("euc_jisx0213"),
    "jis": iso2022jp,
    "utf8": lambda t: t.encode("utf-8"),
    "utf7": lambda t: t.encode("utf-7"),
    "ucs2": lambda t: t.encode("utf-16-le"),
}


def widened(text):
    """The text as the library reads it from Shift_JIS: half-width katakana
    widened, a sound mark merged into the kana before it."""
    return re.sub("[\uff61-\uff9f]+", lambda m: unicodedata.normalize("NFKC", m.group()), text)


def check_text(text):
    bad = set(text) & set("\\~＼〜‖－¢£¬\0")
    if bad:
        sys.exit("corpus holds %r" % "".join(sorted(bad)))
    if any(ord(c) > 0xFFFF for c in text):
        sys.exit("corpus holds a character outside the BMP")


# --- checking the library against the files ---------------------------------

class Library:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)

    def convert(self, name, data, wide_in, wide_out, *extra):
        f = getattr(self.lib, name)
        if wide_in:
            src = ctypes.create_string_buffer(data + b"\0\0", len(data) + 2)
        else:
            src = ctypes.create_string_buffer(data, len(data) + 1)
        n = f(None, src, 0, *extra)
        if n < 0:
            return None
        unit = 2 if wide_out else 1
        dst = ctypes.create_string_buffer((n + 1) * unit)
        if f(dst, src, n + 1, *extra) != n:
            return None
        return dst.raw[: n * unit]

    def code_type(self, data):
        src = ctypes.create_string_buffer(data, len(data) + 2)
        return self.lib.GetKanjiCodeType(src, len(data))


def check(lib, name, text, files):
    """Compares every conversion of the files with what it must give; returns
    the number of mismatches."""
    wide = widened(text)
    sjis_wide = wide.encode("shift_jisx0213")
    cases = [
        ("SjisToUnicode", "sjis", False, True, wide.encode("utf-16-le")),
        ("UnicodeToSjis", "ucs2", True, False, files["sjis"]),
        ("UTF8ToUnicode", "utf8", False, True, files["ucs2"]),
        ("UnicodeToUTF8", "ucs2", True, False, files["utf8"]),
        ("UTF7ToUnicode", "utf7", False, True, files["ucs2"]),
        ("EucToSjis", "euc", False, False, files["sjis"]),
        ("SjisToEuc", "sjis", False, False, wide.encode("euc_jisx0213")),
        ("Iso2022jpToSjis", "jis", False, False, files["sjis"]),
        ("X0201ToX0208Kana", "sjis", False, False, sjis_wide),
        ("WinsjisToSzenkode", "cp932", False, False,
         widened(code_page_932(text)[0]).encode("shift_jisx0213")),
    ]
    failures = 0
    for func, src, wide_in, wide_out, want in cases:
        got = lib.convert(func, files[src], wide_in, wide_out)
        if got != want:
            failures += 1
            at = next((i for i, (a, b) in enumerate(zip(got or b"", want)) if a != b),
                      min(len(got or b""), len(want)))
            print("%s: %s of .%s differs at byte %d" % (name, func, src, at))
    # Encoders whose output has choices: decode the output independently.
    for func in ("SjisToIso2022jp3", "SjisToIso2022jp3Strict", "SjisToIso2022jp3Compatible"):
        got = lib.convert(func, files["sjis"], False, False)
        if got is None or (got + b"\x1b(B").decode("iso2022_jp_3") != wide:
            failures += 1
            print("%s: %s does not decode back to the text" % (name, func))
    for func in ("UnicodeToUTF7", "UnicodeToUTF7Strict"):
        got = lib.convert(func, files["ucs2"], True, False)
        if got is None or got.decode("utf-7") != text:
            failures += 1
            print("%s: %s does not decode back to the text" % (name, func))
    for src, want in (("sjis", 0x0200), ("euc", 0x0400), ("jis", 0x0100), ("utf8", 0x0801)):
        got = lib.code_type(files[src])
        if got != want:
            failures += 1
            print("%s: GetKanjiCodeType of .%s is 0x%04X, not 0x%04X" % (name, src, got, want))
    return failures


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("outdir")
    ap.add_argument("--size", type=float, default=8,
                    help="MB of Shift_JIS per full corpus (default 8)")
    ap.add_argument("--common-size", type=float, default=1,
                    help="MB of Shift_JIS per common corpus (default 1)")
    ap.add_argument("--rare", type=float, default=0.01,
                    help="share of sentences with a character outside the common set")
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--check", metavar="LIB",
                    help="compare the conversions of the shared library LIB with the files")
    args = ap.parse_args()

    os.makedirs(args.outdir, exist_ok=True)
    lib = Library(args.check) if args.check else None
    failures = 0
    for kind, make in (("ja", prose_text), ("mix", html_text)):
        for suffix, mb, rare, seed in (("", args.size, args.rare, args.seed),
                                       ("-common", args.common_size, 0.0, args.seed + 1)):
            name = kind + suffix
            text = make(random.Random(seed), int(mb * 1024 * 1024), rare)
            check_text(text)
            files = {ext: enc(text) for ext, enc in ENCODINGS.items()}
            files["cp932"] = code_page_932(text)[1]
            for ext, data in files.items():
                with open(os.path.join(args.outdir, name + "." + ext), "wb") as f:
                    f.write(data)
            non_ascii = sum(1 for c in text if ord(c) > 0x7F) / len(text)
            print("%-10s %9d characters, %4.1f%% not ASCII, %s" % (
                name, len(text), 100 * non_ascii,
                ", ".join("%s %d" % (e, len(d)) for e, d in files.items())))
            if lib:
                failures += check(lib, name, text, files)
    if lib:
        print("library check:", "%d mismatches" % failures if failures else "all conversions agree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
