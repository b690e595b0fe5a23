// Shift_JIS -> ISO-2022-JP-3 in its three modes and ISO-2022-JP -> Shift_JIS,
// on every tier this processor runs, in the form of the exported functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "support/protocol.h"
#include "support/sjis_codes.h"
#include "support/zenkode_api.h"
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"

namespace {

using zenkode::Isa;
// An export, calling convention included (__stdcall on 32-bit Windows).
using Converter = int(ZENKODE_CALL*)(char* out, const char* in,
                                     unsigned int size);
using ModeConverter = int(ZENKODE_CALL*)(char* out, const char* in,
                                         unsigned int size, int mode);

// The converters of one tier, in the form of the exported functions.
template <Isa kIsa>
int ZENKODE_CALL sjis_to_iso2022jp_on(char* out, const char* in,
                                      unsigned int size, int mode) {
  return zenkode::sjis_to_iso2022jp(reinterpret_cast<zenkode::u8*>(out),
                                    reinterpret_cast<const zenkode::u8*>(in),
                                    size, mode, kIsa);
}
template <Isa kIsa, zenkode::Iso2022Mode kMode>
int ZENKODE_CALL sjis_to_iso2022jp_in(char* out, const char* in,
                                      unsigned int size) {
  return sjis_to_iso2022jp_on<kIsa>(out, in, size, static_cast<int>(kMode));
}
template <Isa kIsa>
int ZENKODE_CALL iso2022jp_to_sjis_on(char* out, const char* in,
                                      unsigned int size) {
  return zenkode::iso2022jp_to_sjis(reinterpret_cast<zenkode::u8*>(out),
                                    reinterpret_cast<const zenkode::u8*>(in),
                                    size, kIsa);
}

struct Tier {
  Isa isa;
  ModeConverter _sjis2iso2022jp;
  Converter SjisToIso2022jp3;
  Converter SjisToIso2022jp3Strict;
  Converter SjisToIso2022jp3Compatible;
  Converter Iso2022jpToSjis;
};
void PrintTo(const Tier& tier, std::ostream* os) {
  *os << zenkode::isa::name(tier.isa);
}
template <Isa kIsa>
constexpr Tier tier() {
  using zenkode::Iso2022Mode;
  return {kIsa,
          sjis_to_iso2022jp_on<kIsa>,
          sjis_to_iso2022jp_in<kIsa, Iso2022Mode::plain>,
          sjis_to_iso2022jp_in<kIsa, Iso2022Mode::strict>,
          sjis_to_iso2022jp_in<kIsa, Iso2022Mode::compatible>,
          iso2022jp_to_sjis_on<kIsa>};
}
constexpr Tier kTiers[] = {tier<Isa::portable>(), tier<Isa::sse2>(),
                           tier<Isa::avx2>(), tier<Isa::avx512>()};

class Iso2022jpTiers : public testing::TestWithParam<Tier> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam().isa)) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(GetParam().isa);
    }
  }
  // The tier's converters, named as the exports are.
  static const Tier& zk() { return GetParam(); }
};

// Byte strings written the way people write escape sequences: two-digit
// tokens are hex bytes, "ESC" "SO" "SI" the control bytes, and any
// one-character token is that character ("ESC $ ( O 30 21").
std::string bytes(const std::string& notation) {
  std::istringstream tokens(notation);
  std::string out;
  for (std::string token; tokens >> token;) {
    if (token == "ESC") {
      out += '\x1B';
    } else if (token == "SO") {
      out += '\x0E';
    } else if (token == "SI") {
      out += '\x0F';
    } else if (token.size() == 1) {
      out += token[0];
    } else {
      out += static_cast<char>(std::stoi(token, nullptr, 16));
    }
  }
  return out;
}

std::string hex(const std::string& s) {
  std::string out;
  char digits[4];
  for (const char c : s) {
    std::snprintf(digits, sizeof digits, "%02X ",
                  static_cast<unsigned char>(c));
    out += digits;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::string from_hex(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return out;
}

std::string sjis_char(unsigned code) {
  return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// Measures, converts into measured + 1 bytes and checks that the two agree.
std::string run(Converter convert, const char* in) {
  const int measured = convert(nullptr, in, 0);
  if (measured < 0) {
    ADD_FAILURE() << "measuring " << hex(in) << " gave " << measured;
    return {};
  }
  std::string out(static_cast<std::size_t>(measured) + 1, '\xCC');
  EXPECT_EQ(convert(out.data(), in, measured + 1u), measured) << hex(in);
  EXPECT_EQ(out.back(), '\0') << hex(in);
  out.pop_back();
  return out;
}
std::string run(Converter convert, const std::string& in) {
  return run(convert, in.c_str());
}

class Iso2022jpGuardedInput : public Iso2022jpTiers {};
class Iso2022jpProtocol : public Iso2022jpTiers {};
class Iso2022jpPythonAgreement : public Iso2022jpTiers {};
class Iso2022jpRoundTrip : public Iso2022jpTiers {};
class Iso2022jpToSjis : public Iso2022jpTiers {};
class SjisToIso2022jp3 : public Iso2022jpTiers {};

struct Mode {
  const char* name;
  Converter convert;
};

std::vector<Mode> modes(const Tier& tier) {
  return {
      {"plain", tier.SjisToIso2022jp3},
      {"strict", tier.SjisToIso2022jp3Strict},
      {"compatible", tier.SjisToIso2022jp3Compatible},
  };
}

std::string encode(const Tier& tier, int mode, const std::string& sjis) {
  return run(modes(tier)[mode].convert, sjis);
}
std::string decode(const Tier& tier, const std::string& iso) {
  return run(tier.Iso2022jpToSjis, iso);
}

// ---------------------------------------------------------------------------
// Encoding.

struct EncodeCase {
  const char* input;
  const char* expected[3];  // plain, strict, compatible
};

const EncodeCase kEncodeCases[] = {
    {"", {"", "", ""}},
    {"41 42 0A", {"41 42 0A", "41 42 0A", "41 42 0A"}},
    // A kanji listed among those the strict form keeps out of JIS X 0208.
    {"41 8A BF",
     {"41 ESC $ ( O 34 41", "41 ESC $ ( O 34 41", "41 ESC $ B 34 41"}},
    {"88 9F", {"ESC $ ( O 30 21", "ESC $ B 30 21", "ESC $ B 30 21"}},
    {"88 A0", {"ESC $ ( O 30 22", "ESC $ ( O 30 22", "ESC $ B 30 22"}},
    {"88 9F 88 A0",
     {"ESC $ ( O 30 21 30 22", "ESC $ B 30 21 ESC $ ( O 30 22",
      "ESC $ B 30 21 30 22"}},
    {"F0 40", {"ESC $ ( P 21 21", "ESC $ ( P 21 21", "ESC $ ( P 21 21"}},
    {"88 9F F0 40 88 9F",
     {"ESC $ ( O 30 21 ESC $ ( P 21 21 ESC $ ( O 30 21",
      "ESC $ B 30 21 ESC $ ( P 21 21 ESC $ B 30 21",
      "ESC $ B 30 21 ESC $ ( P 21 21 ESC $ B 30 21"}},
    // Every 7-bit byte is sent in ASCII, so lines end in ASCII.
    {"88 9F 0A 88 9F",
     {"ESC $ ( O 30 21 ESC ( B 0A ESC $ ( O 30 21",
      "ESC $ B 30 21 ESC ( B 0A ESC $ B 30 21",
      "ESC $ B 30 21 ESC ( B 0A ESC $ B 30 21"}},
    {"88 9F 0D 0A 7F",
     {"ESC $ ( O 30 21 ESC ( B 0D 0A 7F", "ESC $ B 30 21 ESC ( B 0D 0A 7F",
      "ESC $ B 30 21 ESC ( B 0D 0A 7F"}},
    // The 8-bit bytes outside Shift_JIS leave the designation alone.
    {"88 9F 80",
     {"ESC $ ( O 30 21 80", "ESC $ B 30 21 80", "ESC $ B 30 21 80"}},
    {"88 9F A0 FD FE FF 88 9F",
     {"ESC $ ( O 30 21 A0 FD FE FF 30 21", "ESC $ B 30 21 A0 FD FE FF 30 21",
      "ESC $ B 30 21 A0 FD FE FF 30 21"}},
    // Half-width katakana come out full-width; a voiced form that only
    // JIS X 0213 has stays on plane 1.
    {"B1", {"ESC $ ( O 25 22", "ESC $ B 25 22", "ESC $ B 25 22"}},
    {"B6 DE", {"ESC $ ( O 25 2C", "ESC $ B 25 2C", "ESC $ B 25 2C"}},
    {"DC DE", {"ESC $ ( O 27 72", "ESC $ ( O 27 72", "ESC $ ( O 27 72"}},
    // Class 0 and JIS X 0213 additions are never JIS X 0208.
    {"98 73", {"ESC $ ( O 4F 54", "ESC $ ( O 4F 54", "ESC $ ( O 4F 54"}},
    {"EA A5", {"ESC $ ( O 74 27", "ESC $ ( O 74 27", "ESC $ ( O 74 27"}},
    {"82 F5", {"ESC $ ( O 24 77", "ESC $ ( O 24 77", "ESC $ ( O 24 77"}},
    {"87 A0", {"ESC $ ( O 2E 22", "ESC $ ( O 2E 22", "ESC $ ( O 2E 22"}},
    // A lead byte without a valid trail byte passes as a lone 8-bit byte,
    // and the byte after it is a character of its own.
    {"88 9F 88 1F 41",
     {"ESC $ ( O 30 21 88 ESC ( B 1F 41", "ESC $ B 30 21 88 ESC ( B 1F 41",
      "ESC $ B 30 21 88 ESC ( B 1F 41"}},
    {"88 9F 81 30 41",
     {"ESC $ ( O 30 21 81 ESC ( B 30 41", "ESC $ B 30 21 81 ESC ( B 30 41",
      "ESC $ B 30 21 81 ESC ( B 30 41"}},
    {"88 9F E0 7F",
     {"ESC $ ( O 30 21 E0 ESC ( B 7F", "ESC $ B 30 21 E0 ESC ( B 7F",
      "ESC $ B 30 21 E0 ESC ( B 7F"}},
    {"88 FD 41", {"88 FD 41", "88 FD 41", "88 FD 41"}},
    {"88 9F 88",
     {"ESC $ ( O 30 21 88", "ESC $ B 30 21 88", "ESC $ B 30 21 88"}},
    {"41 81", {"41 81", "41 81", "41 81"}},
};

TEST_P(SjisToIso2022jp3, EdgeCases) {
  for (const EncodeCase& c : kEncodeCases) {
    for (int mode = 0; mode < 3; ++mode) {
      EXPECT_EQ(hex(encode(zk(), mode, bytes(c.input))),
                hex(bytes(c.expected[mode])))
          << "input " << c.input << ", " << modes(zk())[mode].name;
    }
  }
}

TEST_P(SjisToIso2022jp3, WrappersFixTheModeAndOtherModesAreCompatible) {
  const std::string in = bytes("41 88 9F 88 A0 8A BF F0 40 B1 0A");
  for (const int mode : {0, 1, 2, 3, -1, 0x7FFFFFFF}) {
    const int measured = zk()._sjis2iso2022jp(nullptr, in.c_str(), 0, mode);
    ASSERT_GT(measured, 0) << mode;
    std::string out(static_cast<std::size_t>(measured) + 1, '\xCC');
    EXPECT_EQ(zk()._sjis2iso2022jp(out.data(), in.c_str(), measured + 1u, mode),
              measured);
    out.pop_back();
    const int as = mode == 0 || mode == 1 ? mode : 2;
    EXPECT_EQ(hex(out), hex(encode(zk(), as, in))) << "mode " << mode;
  }
}

// What is in the buffer after a call: the bytes up to the first untouched
// canary byte (0xCC never appears in these outputs).
struct SizeCase {
  unsigned size;
  int result;
  const char* stored;
};

void check_sizes(Converter convert, const std::string& in,
                 const std::vector<SizeCase>& cases) {
  for (const SizeCase& c : cases) {
    std::string buffer(c.size + 8, '\xCC');
    EXPECT_EQ(convert(buffer.data(), in.c_str(), c.size), c.result)
        << "size " << c.size;
    buffer.erase(buffer.find('\xCC'));
    EXPECT_EQ(hex(buffer), hex(bytes(c.stored))) << "size " << c.size;
  }
}

TEST_P(SjisToIso2022jp3, EscapeAndCharacterAreStoredWholeOrNotAtAll) {
  check_sizes(zk().SjisToIso2022jp3Compatible, bytes("88 9F"),
              {{7, 5, "ESC $ B 30 21 00"},
               {6, 5, "ESC $ B 30 21 00"},
               {5, -1, "ESC $ B 00"},
               {4, -1, "ESC $ B"},
               {3, -1, "00"},
               {2, -1, ""},
               {1, -1, ""},
               {0, -1, ""}});
  for (const Mode& m : modes(zk())) {
    check_sizes(m.convert, "", {{0, -1, ""}, {1, 0, "00"}});
  }
}

// ---------------------------------------------------------------------------
// Decoding.

struct ByteCase {
  const char* input;
  const char* expected;
};

const ByteCase kDecodeCases[] = {
    {"", ""},
    {"41 42 0D 0A", "41 42 0D 0A"},
    {"ESC $ B 30 21 ESC ( B", "88 9F"},
    {"ESC $ @ 30 21", "88 9F"},
    {"ESC $ ( O 30 21 ESC $ ( P 21 21", "88 9F F0 40"},
    // Plane 2 has no row 2.
    {"ESC $ ( P 22 21", "?"},
    // JIS X 0212 kanji go to their JIS X 0213 codes, or '?' without one.
    {"ESC $ ( D 30 21", "F0 41"},
    {"ESC $ ( D 31 22", "?"},
    {"ESC $ ( D 22 21", "?"},
    {"ESC ( I 31 32", "B1 B2"},
    {"ESC ( I 60 7E", "E0 FE"},
    {"ESC ( J 5C 7E", "5C 7E"},
    {"ESC ( J SO 31 32 SI 33", "B1 B2 33"},
    {"ESC ( I SI 31", "31"},
    // SO and SI work only between the two JIS X 0201 states.
    {"SO 31 32 SI", "SO 31 32 SI"},
    {"ESC ( I SO 31", "SO B1"},
    {"ESC ( J SI 31", "SI 31"},
    {"ESC $ B SO SI 30 21", "SO SI 88 9F"},
    {"ESC ( I ESC $ B 30 21 ESC ( B 31", "88 9F 31"},
    // Unrecognised escapes are copied, and what follows them is text in the
    // current state.
    {"ESC $ ( Q 61 62", "ESC $ ( Q 61 62"},
    {"ESC $ A 41", "ESC $ A 41"},
    {"ESC & @ ESC N 41", "ESC & @ ESC N 41"},
    {"ESC ESC ( B 41", "ESC 41"},
    {"ESC $ B ESC $ A 30 21", "ESC 82 BF 88 9F"},
    // Escapes cut short by the end of the text.
    {"ESC", "ESC"},
    {"ESC $", "ESC $"},
    {"ESC $ (", "ESC $ ("},
    {"ESC (", "ESC ("},
    {"ESC $ B 30 21 0A 30 21", "88 9F 0A 88 9F"},
    {"ESC $ B 30 21 ESC $ B 30 21", "88 9F 88 9F"},
    {"ESC $ B 7F 20 80 FF", "7F 20 80 FF"},
    {"A1", "A1"},
    {"ESC ( I A1", "A1"},
};

TEST_P(Iso2022jpToSjis, EdgeCases) {
  for (const ByteCase& c : kDecodeCases) {
    EXPECT_EQ(hex(decode(zk(), bytes(c.input))), hex(bytes(c.expected)))
        << "input " << c.input;
  }
}

TEST_P(Iso2022jpToSjis, PairTakesItsSecondByteWhateverItIs) {
  const auto pair = [](unsigned jis, int plane) {
    return sjis_char(zktest::zk()._jis2sjis(jis, plane));
  };
  // A control byte, an ESC and an 8-bit byte in second position are
  // consumed by the pair; what follows is read on in the same state.
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ B 30 0A 30 21"))),
            hex(pair(0x300A, 1) + bytes("88 9F")));
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ B 30 ESC ( B 41 42"))),
            hex(pair(0x301B, 1) + pair(0x2842, 1) + pair(0x4142, 1)));
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ ( P 21 A1 ESC ( B 41"))),
            hex(pair(0x21A1, 2) + "A"));
  // A pair cut by the terminator takes it as its second byte and ends the
  // text there.
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ B 30"))), hex(pair(0x3000, 1)));
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ ( O 41"))), hex(pair(0x4100, 1)));
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ ( P 21"))), hex(pair(0x2100, 2)));
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ ( P 22"))), "3F");
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ ( D 30"))), "3F");
}

TEST_P(Iso2022jpToSjis, PairNeverPutsANulIntoTheText) {
  // These second bytes carry the arithmetic onto a trail byte of 0x00;
  // written as it is, that would end the text early.
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ B 30 82 ESC ( B 41"))), "3F 41");
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ B 31 E0 ESC ( B 41"))), "3F 41");
  EXPECT_EQ(hex(decode(zk(), bytes("ESC $ ( P 21 E0 ESC ( B 41"))), "3F 41");
}

TEST_P(Iso2022jpToSjis, CharacterIsStoredWholeOrNotAtAll) {
  check_sizes(zk().Iso2022jpToSjis, bytes("ESC $ B 30 21 31 21"),
              {{6, 4, "88 9F 89 40 00"},
               {5, 4, "88 9F 89 40 00"},
               {4, -1, "88 9F 00"},
               {3, -1, "88 9F"},
               {2, -1, "00"},
               {1, -1, ""},
               {0, -1, ""}});
  check_sizes(zk().Iso2022jpToSjis, "", {{0, -1, ""}, {1, 0, "00"}});
  check_sizes(zk().Iso2022jpToSjis, bytes("ESC $ B"), {{1, 0, "00"}});
}

// ---------------------------------------------------------------------------
// Never past the terminator.

TEST_P(Iso2022jpGuardedInput, EncoderStopsAtTheTerminator) {
  const ByteCase cases[] = {
      // (input, compatible output)
      {"41 88", "41 88"},      {"88 9F 81", "ESC $ B 30 21 81"}, {"FC", "FC"},
      {"B6", "ESC $ B 25 2B"}, {"41 DC", "41 ESC $ B 25 6F"},    {"", ""},
  };
  for (const ByteCase& c : cases) {
    const auto text = zktest::GuardedText::bytes(bytes(c.input));
    for (const Mode& m : modes(zk())) run(m.convert, text.chars());
    EXPECT_EQ(hex(run(zk().SjisToIso2022jp3Compatible, text.chars())),
              hex(bytes(c.expected)))
        << c.input;
  }
}

TEST_P(Iso2022jpGuardedInput, DecoderStopsAtTheTerminator) {
  const char* const inputs[] = {
      "ESC",           "ESC $",        "ESC $ (",           "ESC (",
      "ESC $ B 30",    "ESC $ @ 7E",   "ESC $ ( O 30",      "ESC $ ( P 21",
      "ESC $ ( D 30",  "ESC ( I 31",   "ESC ( J SO",        "ESC $ B 30 21",
      "ESC $ B ESC $", "41 ESC $ ( P", "ESC $ B ESC $ ( O", "",
  };
  for (const char* input : inputs) {
    const auto text = zktest::GuardedText::bytes(bytes(input));
    run(zk().Iso2022jpToSjis, text.chars());
  }
}

// ---------------------------------------------------------------------------
// Generated inputs: the buffer protocol, and the way back.

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  char in(int first, int last) {
    return static_cast<char>(first + pick(last - first + 1));
  }

  char lead() { return pick(2) != 0 ? in(0x81, 0x9F) : in(0xE0, 0xFC); }
  char trail() { return pick(2) != 0 ? in(0x40, 0x7E) : in(0x80, 0xFC); }

  // Shift_JIS without ESC and without half-width katakana: characters,
  // 7-bit bytes, the unused 8-bit bytes and lead bytes with any byte or
  // the terminator after them.
  std::string sjis_without_kana() {
    std::string s;
    for (int n = pick(24); n > 0; --n) {
      switch (pick(6)) {
        case 0:
          s += in(0x20, 0x7E);
          break;
        case 1: {
          const char controls[] = {'\n', '\r', '\t', 0x0E, 0x0F, 0x7F, 0x01};
          s += controls[pick(sizeof controls)];
          break;
        }
        case 2: {
          const char unused[] = {'\x80', '\xA0', '\xFD', '\xFE', '\xFF'};
          s += unused[pick(sizeof unused)];
          break;
        }
        case 3:
          s += lead();
          s += pick(4) == 0 ? in(0x01, 0xFF) : trail();
          if (s.back() == '\x1B') s.back() = 'x';
          break;
        default:
          s += lead();
          s += trail();
          break;
      }
    }
    if (pick(8) == 0) s += lead();
    return s;
  }

  std::string sjis() {
    std::string s = sjis_without_kana();
    for (int n = pick(4); n > 0; --n) {
      std::string kana(1, in(0xA1, 0xDF));
      if (pick(2) != 0) kana += pick(2) != 0 ? '\xDE' : '\xDF';
      s.insert(static_cast<std::size_t>(pick(static_cast<int>(s.size()) + 1)),
               kana);
    }
    return s;
  }

  std::string iso2022jp() {
    static const char* const escapes[] = {
        "ESC $ B", "ESC $ @", "ESC $ ( O", "ESC $ ( P", "ESC $ ( D", "ESC ( B",
        "ESC ( J", "ESC ( I", "ESC $ ( Q", "ESC $ A",   "ESC $",     "ESC $ (",
        "ESC (",   "ESC",     "SO",        "SI",
    };
    std::string s;
    for (int n = pick(24); n > 0; --n) {
      switch (pick(4)) {
        case 0:
          s += bytes(escapes[pick(sizeof escapes / sizeof *escapes)]);
          break;
        case 1:
          s += in(0x01, 0xFF);
          break;
        default:
          s += in(0x21, 0x7E);
          s += in(0x21, 0x7E);
          break;
      }
    }
    return s;
  }

 private:
  std::mt19937 rng_;
};

TEST_P(Iso2022jpProtocol, HoldsForGeneratedInputs) {
  Generator gen(0x150222);
  for (int i = 0; i < 300; ++i) {
    const std::string sjis = gen.sjis();
    for (const Mode& m : modes(zk())) {
      SCOPED_TRACE(std::string(m.name) + " of " + hex(sjis));
      zktest::check_converter(m.convert, sjis);
    }
    const std::string iso = gen.iso2022jp();
    SCOPED_TRACE("decoding " + hex(iso));
    zktest::check_converter(zk().Iso2022jpToSjis, iso);
  }
}

TEST_P(Iso2022jpRoundTrip, ShiftJisWithoutKanaComesBackUnchanged) {
  // Half-width katakana are widened on the way and ESC would be read as an
  // escape; everything else, malformed pairs included, survives.
  Generator gen(0x5151);
  for (int i = 0; i < 2000; ++i) {
    const std::string sjis = gen.sjis_without_kana();
    for (int mode = 0; mode < 3; ++mode) {
      ASSERT_EQ(hex(decode(zk(), encode(zk(), mode, sjis))), hex(sjis))
          << modes(zk())[mode].name;
    }
  }
}

TEST_P(Iso2022jpRoundTrip, EveryDoubleByteCodeBetweenAsciiCharacters) {
  for (int mode = 0; mode < 3; ++mode) {
    std::vector<std::string> failures;
    int codes = 0;
    zktest::for_each_double_byte([&](unsigned code) {
      ++codes;
      const std::string text = "A" + sjis_char(code) + "B";
      const std::string iso = encode(zk(), mode, text);
      if (decode(zk(), iso) != text) {
        failures.push_back(hex(text) + " -> " + hex(iso) + " -> " +
                           hex(decode(zk(), iso)));
      }
    });
    EXPECT_EQ(codes, 11280);
    EXPECT_TRUE(failures.empty())
        << modes(zk())[mode].name << ": " << failures.size() << " codes, first "
        << failures.front();
  }
}

// ---------------------------------------------------------------------------
// Agreement with Python's iso2022_jp_3 codec (fixtures made by
// tests/data/iso2022jp/make_fixtures.py).

struct Sample {
  bool is_char;
  std::string sjis;    // the character alone, or the whole text
  std::string python;  // Python's encoding ("A" + char + "B" for a char)
};

std::vector<Sample> python_samples() {
  std::ifstream file(ZENKODE_SOURCE_DIR
                     "/tests/data/iso2022jp/python_iso2022jp3.txt");
  std::vector<Sample> samples;
  std::string kind, sjis, iso;
  while (file >> kind >> sjis >> iso) {
    samples.push_back({kind == "char", from_hex(sjis), from_hex(iso)});
  }
  return samples;
}

// Where the compatible encoder and Python part ways on purpose.
struct Difference {
  unsigned code;
  const char* ours;  // for "A" + character + "B"
  const char* why;
};

const Difference kDifferences[] = {
    {0x815F, "41 ESC $ B 21 40 ESC ( B 42",
     "Python reads single-byte 0x5C as the yen sign, so it gives U+005C a "
     "double-byte code and writes the reverse solidus as ASCII"},
    {0x81B0, "41 ESC $ ( O 22 32 ESC ( B 42",
     "Python reads single-byte 0x7E as the overline and likewise writes "
     "this tilde as ASCII"},
};

const Difference* difference_for(const std::string& sjis) {
  for (const Difference& d : kDifferences) {
    if (sjis_char(d.code) == sjis) return &d;
  }
  return nullptr;
}

TEST_P(Iso2022jpPythonAgreement, CompatibleModeWritesWhatPythonWrites) {
  const std::vector<Sample> samples = python_samples();
  ASSERT_GT(samples.size(), 11000u) << "fixture file missing or cut short";
  int compared = 0;
  for (const Sample& s : samples) {
    const std::string in = s.is_char ? "A" + s.sjis + "B" : s.sjis;
    const std::string ours = encode(zk(), 2, in);
    if (const Difference* d = s.is_char ? difference_for(s.sjis) : nullptr) {
      EXPECT_EQ(hex(ours), hex(bytes(d->ours))) << d->why;
      EXPECT_NE(ours, s.python) << "no longer differs: " << d->why;
      continue;
    }
    ++compared;
    EXPECT_EQ(hex(ours), hex(s.python)) << "input " << hex(in);
  }
  EXPECT_GT(compared, 11000);
}

TEST_P(Iso2022jpPythonAgreement, DecoderReadsWhatPythonWrites) {
  for (const Sample& s : python_samples()) {
    const std::string original = s.is_char ? "A" + s.sjis + "B" : s.sjis;
    if (s.is_char && difference_for(s.sjis) != nullptr) continue;
    EXPECT_EQ(hex(decode(zk(), s.python)), hex(original));
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, Iso2022jpGuardedInput,
                         testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, Iso2022jpProtocol, testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, Iso2022jpPythonAgreement,
                         testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, Iso2022jpRoundTrip, testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, Iso2022jpToSjis, testing::ValuesIn(kTiers));
INSTANTIATE_TEST_SUITE_P(Tiers, SjisToIso2022jp3, testing::ValuesIn(kTiers));

}  // namespace
