// EUC-JP, Shift_JIS and ISO-2022-JP(-3) converters on every tier this
// processor runs, against the plain reference converters, on texts built
// around the edges of the JIS X 0208 blocks (x86/jis_pairs.h): long runs
// of pairs broken by what the blocks leave to the plain steps (half-width
// katakana, plane 2, SS2/SS3, stray and malformed bytes, escapes, pullout
// kanji), placed at every offset of a 64-byte block and converted at every
// buffer size. Buffers are compared byte for byte, past the terminator too.
//
// The tiers' kernels of those runs (engine/implementation.h), the portable
// loops included, are held to their contract on the same texts: count()
// agrees with convert() given room to spare, and convert() given less room
// writes a prefix of that, whole characters only, nothing past what it
// reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "reference/reference.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"

namespace {

using zenkode::i32;
using zenkode::Isa;
using zenkode::u32;
using zenkode::u8;
using Bytes = std::vector<u8>;

using Library = i32 (*)(u8*, const u8*, u32, Isa);
using Reference = i32 (*)(u8*, const u8*, u32);

struct Converter {
  const char* name;
  Library library;
  Reference reference;
  char input;  // 's': Shift_JIS, 'e': EUC-JP, 'j': ISO-2022-JP
};

template <i32 kMode>
i32 encode_lib(u8* out, const u8* in, u32 size, Isa isa) {
  return zenkode::sjis_to_iso2022jp(out, in, size, kMode, isa);
}
template <i32 kMode>
i32 encode_ref(u8* out, const u8* in, u32 size) {
  return zenkode::reference::sjis_to_iso2022jp(out, in, size, kMode);
}
i32 euc_to_sjis_lib(u8* out, const u8* in, u32 size, Isa isa) {
  return zenkode::euc_to_sjis(out, in, size, isa);
}
i32 sjis_to_euc_lib(u8* out, const u8* in, u32 size, Isa isa) {
  return zenkode::sjis_to_euc(out, in, size, isa);
}
i32 iso2022jp_to_sjis_lib(u8* out, const u8* in, u32 size, Isa isa) {
  return zenkode::iso2022jp_to_sjis(out, in, size, isa);
}

constexpr i32 kPlain = static_cast<i32>(zenkode::Iso2022Mode::plain);
constexpr i32 kStrict = static_cast<i32>(zenkode::Iso2022Mode::strict);
constexpr i32 kCompatible = static_cast<i32>(zenkode::Iso2022Mode::compatible);

const Converter kConverters[] = {
    {"SjisToEuc", sjis_to_euc_lib, zenkode::reference::sjis_to_euc, 's'},
    {"EucToSjis", euc_to_sjis_lib, zenkode::reference::euc_to_sjis, 'e'},
    {"Iso2022jpToSjis", iso2022jp_to_sjis_lib,
     zenkode::reference::iso2022jp_to_sjis, 'j'},
    {"SjisToIso2022jp3", encode_lib<kPlain>, encode_ref<kPlain>, 's'},
    {"SjisToIso2022jp3Strict", encode_lib<kStrict>, encode_ref<kStrict>, 's'},
    {"SjisToIso2022jp3Compatible", encode_lib<kCompatible>,
     encode_ref<kCompatible>, 's'},
};

// Shift_JIS pieces: what the blocks take, and what ends them.
const std::vector<Bytes> kRunPieces = {
    {0x88, 0x9F}, {0x8A, 0xBF}, {0x82, 0xA0}, {0x83, 0x40}, {0x81, 0x40},
    {0x98, 0x9F}, {0xEA, 0xA4}, {0x93, 0xFA}, {0x96, 0x7B}, {0xE0, 0x40},
    {0x9F, 0xFC}, {0xEF, 0xFC}, {0x81, 0x7E}, {0x81, 0x80}, {0x89, 0x9E},
};
const std::vector<Bytes> kBreakPieces = {
    {'A'},        {'\n'},       {0x7F},       {0x01},
    {0xB1},       {0xB6, 0xDE}, {0xDF},                // half-width katakana
    {0xF0, 0x40}, {0xFC, 0xFC}, {0xF4, 0x9F},          // plane 2
    {0x80},       {0xA0},       {0xFD},       {0xFF},  // stray bytes
    {0x81, 0x20}, {0x88, 0x7F}, {0x88, 0xFD},          // malformed pairs
    {0x82, 0xF5}, {0x85, 0x40}, {0x87, 0x9E},  // plane 1, not JIS X 0208
    {0x88, 0xA0}, {0x89, 0x79},                // pullout kanji
};

Bytes sjis_text(std::mt19937& rng) {
  Bytes text;
  const int runs = 1 + static_cast<int>(rng() % 6);
  for (int r = 0; r < runs; ++r) {
    // A run of pairs (sometimes with ASCII inside), then a break.
    const int pairs = static_cast<int>(rng() % 80);
    const bool with_ascii = rng() % 3 == 0;
    for (int i = 0; i < pairs; ++i) {
      if (with_ascii && rng() % 4 == 0) text.push_back('a' + rng() % 26);
      const Bytes& piece = kRunPieces[rng() % kRunPieces.size()];
      text.insert(text.end(), piece.begin(), piece.end());
    }
    const Bytes& piece = kBreakPieces[rng() % kBreakPieces.size()];
    text.insert(text.end(), piece.begin(), piece.end());
  }
  return text;
}

Bytes converted(Reference ref, const Bytes& sjis) {
  Bytes in(sjis);
  in.push_back(0);
  const i32 n = ref(nullptr, in.data(), 0);
  Bytes out(static_cast<std::size_t>(n) + 1);
  ref(out.data(), in.data(), static_cast<u32>(out.size()));
  out.pop_back();
  return out;
}

// Bytes in the EUC-JP and ISO-2022-JP forms that the Shift_JIS ones do not
// give: SS2, SS3, a cell without its high bit, a row byte of 0xFF, stray
// bytes, a pair cut by a control byte or by an escape.
const std::vector<Bytes> kEucBreaks = {{0x8E, 0xB1},
                                       {0x8F, 0xA1, 0xA1},
                                       {0x8F, 0xB0, 0xA1},
                                       {0xA4, 0x22},
                                       {0xFF, 0xA1},
                                       {0xA1, 0xFF},
                                       {0x80},
                                       {0xA0},
                                       {0x8E, 0x31}};
const std::vector<Bytes> kJisBreaks = {{0x1B, '$', 'B'},
                                       {0x1B, '$', '(', 'O'},
                                       {0x1B, '(', 'B'},
                                       {0x1B, '$', '(', 'P'},
                                       {0x1B, '$', '(', 'D'},
                                       {0x1B, '(', 'I'},
                                       {0x20},
                                       {0x7F},
                                       {0x0A},
                                       {0x21},
                                       {0x0E},
                                       {0xA4}};

Bytes text_for(char input, std::mt19937& rng) {
  const Bytes sjis = sjis_text(rng);
  if (input == 's') return sjis;
  Bytes text = input == 'e' ? converted(zenkode::reference::sjis_to_euc, sjis)
                            : converted(encode_ref<kCompatible>, sjis);
  if (input == 'j' && rng() % 2 == 0) {
    text = converted(encode_ref<kPlain>, sjis);
  }
  // A few foreign pieces at random places.
  const std::vector<Bytes>& breaks = input == 'e' ? kEucBreaks : kJisBreaks;
  const int count = static_cast<int>(rng() % 4);
  for (int i = 0; i < count && !text.empty(); ++i) {
    const Bytes& piece = breaks[rng() % breaks.size()];
    text.insert(text.begin() + static_cast<long>(rng() % text.size()),
                piece.begin(), piece.end());
  }
  return text;
}

std::string hex(const Bytes& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (const u8 c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
    s += ' ';
  }
  return s;
}

class JisPairTiers : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << zenkode::isa::name(GetParam());
    }
  }

  // The text at one offset of a 64-byte block, with bytes after the
  // terminator that would change the result if they were taken; every
  // buffer size, measuring included.
  void check(const Converter& c, const Bytes& text, std::size_t offset) {
    const Isa isa = GetParam();
    std::vector<u8> storage(offset + text.size() + 128 + 64);
    u8* base = storage.data();
    base += (64 - reinterpret_cast<std::uintptr_t>(base) % 64) % 64;
    u8* in = base + offset;
    std::copy(text.begin(), text.end(), in);
    in[text.size()] = 0;
    for (std::size_t i = 1; i < 64; ++i) in[text.size() + i] = 0xA4;
    const std::string what = std::string(c.name) + " on " +
                             zenkode::isa::name(isa) + ", offset " +
                             std::to_string(offset) + ": " + hex(text);
    const i32 measured = c.library(nullptr, in, 0, isa);
    ASSERT_EQ(measured, c.reference(nullptr, in, 0)) << what;
    for (u32 size = 0; size <= static_cast<u32>(measured) + 2; ++size) {
      Bytes a(size + 8, 0x5A);
      Bytes b(a);
      ASSERT_EQ(c.library(a.data(), in, size, isa),
                c.reference(b.data(), in, size))
          << what << " size " << size;
      std::size_t at = 0;
      while (at < a.size() && a[at] == b[at]) ++at;
      ASSERT_EQ(at, a.size()) << what << " size " << size << ": byte " << at
                              << " is " << int{a[at]} << ", not " << int{b[at]};
    }
  }
};

TEST_P(JisPairTiers, AgreeWithTheReferenceAtEverySize) {
  for (const Converter& c : kConverters) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 40; ++round) {
      const Bytes text = text_for(c.input, rng);
      check(c, text, rng() % 64);
      if (HasFatalFailure()) return;
    }
  }
}

// Runs that fill whole blocks: every offset, lengths around the widths.
TEST_P(JisPairTiers, RunsAtEveryOffset) {
  for (const Converter& c : kConverters) {
    std::mt19937 rng(7);
    for (std::size_t offset = 0; offset < 64; offset += 3) {
      Bytes sjis;
      for (int i = 0; i < 70; ++i) {
        const Bytes& piece = kRunPieces[rng() % kRunPieces.size()];
        sjis.insert(sjis.end(), piece.begin(), piece.end());
        if (offset % 2 == 1 && i == 20) sjis.push_back('x');
      }
      Bytes text = sjis;
      if (c.input == 'e')
        text = converted(zenkode::reference::sjis_to_euc, sjis);
      if (c.input == 'j') text = converted(encode_ref<kPlain>, sjis);
      check(c, text, offset);
      if (HasFatalFailure()) return;
    }
  }
}

using Step = zenkode::Step<u8>;
using Table = zenkode::Implementation;

// A kernel of the tiers' tables, and the text it reads ('e': EUC-JP, 's':
// Shift_JIS, 'p': bare JIS pairs, 'q': Shift_JIS pairs).
struct Kernel {
  const char* name;
  zenkode::Kernel<u8, u8> Table::*entry;
  char input;
};

const Kernel kKernels[] = {
    {"euc_to_sjis", &Table::euc_to_sjis, 'e'},
    {"sjis_to_euc", &Table::sjis_to_euc, 's'},
    {"jis_to_sjis", &Table::jis_to_sjis, 'p'},
    {"sjis_to_jis_plane1", &Table::sjis_to_jis_plane1, 'q'},
    {"sjis_to_jis_x0208", &Table::sjis_to_jis_x0208, 'q'},
    {"sjis_to_jis_x0208_strict", &Table::sjis_to_jis_x0208_strict, 'q'},
};

// Kernel inputs: the texts above, and bare runs of pairs as the ISO-2022-JP
// kernels see them (between escapes, 'p'; in Shift_JIS, 'q').
Bytes kernel_text(char input, std::mt19937& rng) {
  if (input == 'e' || input == 's') return text_for(input, rng);
  Bytes sjis;
  const int pairs = static_cast<int>(rng() % 100);
  for (int i = 0; i < pairs; ++i) {
    const Bytes& piece = rng() % 12 == 0
                             ? kBreakPieces[rng() % kBreakPieces.size()]
                             : kRunPieces[rng() % kRunPieces.size()];
    sjis.insert(sjis.end(), piece.begin(), piece.end());
  }
  if (input == 'q') return sjis;
  Bytes jis;
  for (std::size_t i = 0; i + 1 < sjis.size(); i += 2) {
    u8 pair[3] = {sjis[i], sjis[i + 1], 0};
    u8 out[4] = {};
    zenkode::reference::sjis_to_euc(out, pair, 4);
    jis.push_back(out[0] & 0x7F);
    jis.push_back(out[1] & 0x7F);
  }
  return jis;
}

void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

class JisPairKernels : public testing::TestWithParam<std::tuple<Isa, Kernel>> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(std::get<0>(GetParam()))) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(std::get<0>(GetParam()));
    }
  }
};

// Every tier's kernels, the portable loops included.
TEST_P(JisPairKernels, KeepTheirContract) {
  const Isa isa = std::get<0>(GetParam());
  const Kernel& k = std::get<1>(GetParam());
  const zenkode::Kernel<u8, u8>& kernel = zenkode::implementation(isa).*k.entry;
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    const Bytes text = kernel_text(k.input, rng);
    std::vector<u8> storage(text.size() + 64 + 128);
    u8* base = storage.data();
    base += (64 - reinterpret_cast<std::uintptr_t>(base) % 64) % 64;
    u8* in = base + rng() % 64;
    std::copy(text.begin(), text.end(), in);
    in[text.size()] = 0;
    const std::string what = std::string(k.name) + " on " +
                             zenkode::isa::name(isa) + ": " + hex(text);

    Bytes full(text.size() + 64, 0x5A);
    const Step whole = kernel.convert(in, full.data(), full.size());
    const Step counted = kernel.count(in);
    ASSERT_EQ(counted.in, whole.in) << what;
    ASSERT_EQ(counted.written, whole.written) << what;
    // Length for length, and never past the terminator.
    ASSERT_EQ(static_cast<std::size_t>(whole.in - in), whole.written) << what;
    ASSERT_LE(whole.written, text.size()) << what;
    for (std::size_t i = whole.written; i < full.size(); ++i) {
      ASSERT_EQ(full[i], 0x5A) << what << ": store past the end at " << i;
    }
    for (std::size_t capacity = 1; capacity <= whole.written; ++capacity) {
      Bytes part(capacity + 64, 0x5A);
      const Step step = kernel.convert(in, part.data(), capacity);
      ASSERT_LE(step.written, capacity) << what << " capacity " << capacity;
      ASSERT_EQ(static_cast<std::size_t>(step.in - in), step.written)
          << what << " capacity " << capacity;
      // At most one byte short of the room: one pair does not fit.
      ASSERT_GE(step.written + 1, capacity) << what << " capacity " << capacity;
      ASSERT_TRUE(
          std::equal(part.begin(), part.begin() + step.written, full.begin()))
          << what << " capacity " << capacity;
      for (std::size_t i = step.written; i < part.size(); ++i) {
        ASSERT_EQ(part[i], 0x5A) << what << " capacity " << capacity
                                 << ": store past the end at " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tiers, JisPairKernels,
    testing::Combine(testing::ValuesIn(zenkode::kAllIsas),
                     testing::ValuesIn(kKernels)),
    [](const testing::TestParamInfo<std::tuple<Isa, Kernel>>& info) {
      return std::string(zenkode::isa::name(std::get<0>(info.param))) + "_" +
             std::get<1>(info.param).name;
    });

INSTANTIATE_TEST_SUITE_P(Tiers, JisPairTiers,
                         testing::ValuesIn(zenkode::kAllIsas),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(zenkode::isa::name(info.param));
                         });

}  // namespace
