// Every string converter the differential fuzz targets run (the table of
// fuzz/targets.h), on every tier this processor runs, against its frozen
// plain twin, at every buffer size from 0 to measured + 2 and with room to
// spare, over a table of texts: the same result, the same units in the
// whole buffer and in the fences around it. The fuzz targets try a few
// sizes an input picks; here every size is tried on texts that put each
// kind of piece (double-byte codes, kana with sound marks, escapes, base64
// runs, surrogates, broken and cut sequences) at the end of the buffer.
// The converters with a fixed termination rule are also held to the buffer
// protocol itself (support/protocol.h) on each tier.
//
// Every byte text goes to every converter of bytes, whatever encoding it
// was written in: the converters take any bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/targets.h"
#include "reference/reference.h"
#include "support/guarded.h"
#include "support/protocol.h"

extern "C" const char zk_fuzz_target_name[] = "size_sweep_test";

namespace zkfuzz {

struct Reference {
  ZKFUZZ_ROUTINES(zenkode::reference)
};

}  // namespace zkfuzz

namespace {

using zenkode::i32;
using zenkode::Isa;
using zenkode::u16;
using zenkode::u32;
using zenkode::u8;
using zkfuzz::Overflow;
using zkfuzz::Shape;
using zkfuzz::Target;

std::string repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}
std::u16string repeat(const std::u16string& piece, int times) {
  std::u16string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

const std::vector<std::string>& byte_texts() {
  static const std::vector<std::string> texts = {
      "",
      "A",
      "Hello, world.\r\n",
      // Shift_JIS: kanji and kana, half-width katakana with and without
      // sound marks, a sound mark alone, NEC and IBM extensions, user
      // codes, a JIS X 0213 plane-2 code, codes outside the tables.
      "\x93\xFA\x96\x7B\x8C\xEA\x82\xA0",
      "\xB6\xDE\xCA\xDF\xB1\xDE",
      "a\xDE"
      "b\xDF",
      "\x87\x40\x87\x90\xED\x40\xEE\xFC\xFA\x40\xFA\x55\xFC\x4B",
      "\xF0\x40\xF9\xFC\xF0\x9F\xFC\xF4",
      "\x81\xAD\x85\x40\xEB\x40",
      // Broken Shift_JIS: a lead byte cut by the terminator, trail bytes
      // out of range, bytes that lead nothing.
      "abc\x82",
      "\x82\x20\x82\x7F\x82\xFD",
      "\x80\xA0\xFD\xFE\xFF",
      // EUC-JP: double-byte codes, SS2 kana, SS3 plane 2, cut short.
      "\xC6\xFC\xCB\xDC\xA4\xA2",
      "\x8E\xB6\x8E\xDE\x8F\xA1\xA1\x8F\xB0\xA1",
      "\xA4\xA2\xA4",
      "\x8E",
      "\x8F\xA1",
      // ISO-2022-JP and -3: every designation, kana sets, broken and cut
      // escapes, shift codes.
      "\x1B$B$\"$$\x1B(Bab",
      "\x1B$@F|\x1B(J\\~\x1B(B",
      "\x1B(I1^\x1B(B",
      "\x1B$(Q!!~~\x1B$(P!!\x1B$(O!\"\x1B(B",
      "\x1B$(D\"/\x1B(B",
      "\x1B$B$",
      "\x1B$",
      "\x1B(Z\x1B$(Z\x1B",
      "\x0E\x31\x0F"
      "a",
      // UTF-8: every length, overlong forms, surrogates, cut and stray
      // bytes.
      "a\xC2\xA5\xE3\x81\x82\xF0\x9F\x98\x80",
      "\xEF\xBB\xBF\xE6\x97\xA5",
      "\xC0\x80\xC1\xBF\xE0\x80\x80\xED\xA0\x80",
      "\xE3\x81",
      "\x80\xBF\xF8\x88\x80\x80\x80",
      // UTF-7: runs of every length, the '+-' escape, bad bits, runs ended
      // by the terminator or by a character outside base64.
      "Hi Mom -+Jjo--!",
      "+ZeVnLIqe-",
      "a+-b+",
      "+AGE",
      "+AGEA-",
      "+2D3cAQ-+2D3",
      "+AGEAYQBh!x",
      "+/v8-~\\",
      // Long texts, across the blocks of the vector paths: runs that a
      // block takes whole, broken where the blocks give way.
      repeat("ab", 40) + "\x82\xA0" + repeat("\x93\xFA", 40) + "\xB6\xDE" +
          repeat("x", 70),
      repeat("\x82\xA0\x82\xA2", 20) + "\x80" + repeat("\x88\x9F", 20),
      repeat("\xA4\xA2", 40) + "\x8E\xB1" + repeat("\xC6\xFC", 30) + "\xA4",
      "\x1B$B" + repeat("$\"", 50) + "\x1B(B" + repeat("z", 40),
      repeat("\xE3\x81\x82", 30) + "a\xC2\xA5" + repeat("q", 66) + "\xE3",
      "+" + repeat("ZeVnLIqe", 12) + "-tail+" + repeat("AGE", 30),
  };
  return texts;
}

const std::vector<std::u16string>& unit_texts() {
  static const std::vector<std::u16string> texts = {
      u"",
      u"A",
      u"Hello, world.\r\n",
      // Kana, kanji, full-width and half-width forms, the yen sign and the
      // overline, a private-use unit, units outside Shift_JIS.
      u"\x3042\x30AB\x65E5\x672C",
      u"\xFF76\xFF9E\xFF8A\xFF9F\xFF61",
      u"\x00A5\x203E\xFF3C\x2225\xFFE0",
      u"\xE000\xF8FF\x0100\x00E9\x4E02",
      // Surrogates, paired and alone.
      u"\xD83D\xDE00x\xDC00\xD800",
      // Characters that UTF-7 writes directly, optionally or only in runs.
      u"+-~\\!\"#@[]^_`{|}",
      u"a+b\x3042+\x3044-c",
      // Long texts across the vector blocks.
      repeat(u"ab", 40) + u"\x3042" + repeat(u"\x65E5", 40) + u"\xFF76" +
          repeat(u"x", 70),
      repeat(u"\x3042\x3044", 40) + u"\xD83D\xDE00" + repeat(u"\x00E9", 30),
      repeat(u"\x3042", 30) + u"+" + repeat(u"\x3044", 34) + u"-" +
          repeat(u"z", 66),
  };
  return texts;
}

// The fenced buffer of one conversion: `size` units between kFence units
// of canary on either side, all filled with the canary first.
constexpr std::size_t kFence = 8;

template <typename Unit, typename F>
std::pair<i32, std::vector<Unit>> fenced(F convert, u32 size, Unit canary) {
  std::vector<Unit> buffer(kFence + size + kFence, canary);
  const i32 result = convert(buffer.data() + kFence, size);
  return {result, buffer};
}

class SizeSweep : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << zenkode::isa::name(GetParam());
    }
    zkfuzz::tier_under_test = GetParam();
  }

  // The two converters on one text at every size; lib and ref take
  // (out, size) and return the result, used_lib and used_ref what else
  // the last call gave (the bytes of the run _utf7decode used).
  template <typename Unit, typename F, typename G>
  static void compare(F lib, G ref, const std::string& what,
                      const i32* used_lib = nullptr,
                      const i32* used_ref = nullptr) {
    const i32 measured = ref(nullptr, 0);
    ASSERT_EQ(lib(nullptr, 0), measured) << what;
    if (used_lib != nullptr) {
      ASSERT_EQ(*used_lib, *used_ref) << what;
    }
    const u32 last = measured < 0 ? 16 : static_cast<u32>(measured) + 2;
    std::vector<u32> sizes;
    for (u32 size = 0; size <= last; ++size) sizes.push_back(size);
    if (measured >= 0) {
      for (const u32 spare : {64u, 200u, 1000u}) sizes.push_back(last + spare);
    }
    for (const u32 size : sizes) {
      const auto canary = static_cast<Unit>(0xA5A5 ^ size * 0x0101);
      const auto [got, got_buffer] = fenced<Unit>(lib, size, canary);
      const auto [want, want_buffer] = fenced<Unit>(ref, size, canary);
      ASSERT_EQ(got, want) << what << " size " << size;
      if (used_lib != nullptr) {
        ASSERT_EQ(*used_lib, *used_ref) << what << " size " << size;
      }
      std::size_t at = 0;
      while (at < got_buffer.size() && got_buffer[at] == want_buffer[at]) ++at;
      ASSERT_EQ(at, got_buffer.size())
          << what << " size " << size << ": unit "
          << static_cast<long>(at) - static_cast<long>(kFence) << " is "
          << int{got_buffer[at]} << ", not " << int{want_buffer[at]};
    }
  }

  // The buffer protocol, for the converters whose overflow rule is fixed
  // and which take every input.
  template <typename Unit, typename F>
  static void check_protocol(const Target& t, F lib) {
    if (t.overflow == Overflow::either || t.may_refuse) return;
    zktest::check_protocol<Unit>(
        [&](Unit* out, unsigned int size) { return lib(out, size); },
        t.overflow == Overflow::strict ? zktest::Termination::strict
                                       : zktest::Termination::standard);
  }
};

TEST_P(SizeSweep, AgreeWithTheReferenceAtEverySize) {
  const auto& lib_table = zkfuzz::Entries<zkfuzz::Library>::table;
  const auto& ref_table = zkfuzz::Entries<zkfuzz::Reference>::table;
  for (std::size_t k = 0; k < std::size(lib_table); ++k) {
    const Target& f = lib_table[k];
    const Target& r = ref_table[k];
    if (f.shape == Shape::detect) continue;  // detect_kernels_test
    if (f.shape == Shape::units_to_bytes) {
      for (const std::u16string& text : unit_texts()) {
        const auto guarded = zktest::GuardedText::of(text);
        const auto* in = reinterpret_cast<const u16*>(guarded.units());
        const std::string what = std::string(f.name) + " on " +
                                 zenkode::isa::name(GetParam()) + ", text " +
                                 testing::PrintToString(text);
        const auto lib = [&](u8* out, u32 n) { return f.u2b(out, in, n); };
        compare<u8>(
            lib, [&](u8* out, u32 n) { return r.u2b(out, in, n); }, what);
        if (HasFatalFailure()) return;
        SCOPED_TRACE(what);
        check_protocol<u8>(f, lib);
      }
      continue;
    }
    for (const std::string& bytes : byte_texts()) {
      // _utf7decode reads the run after a '+'.
      const std::string text = f.run_only ? "+" + bytes : bytes;
      const auto guarded = zktest::GuardedText::bytes(text);
      const auto* in = reinterpret_cast<const u8*>(guarded.chars());
      const std::string what = std::string(f.name) + " on " +
                               zenkode::isa::name(GetParam()) + ", text " +
                               testing::PrintToString(text);
      if (f.run_only) {
        i32 used_lib = -2, used_ref = -2;
        const auto lib = [&](u16* out, u32 n) {
          return zkfuzz::Library::utf7_decode(out, in, n, &used_lib);
        };
        compare<u16>(
            lib,
            [&](u16* out, u32 n) {
              return zkfuzz::Reference::utf7_decode(out, in, n, &used_ref);
            },
            what, &used_lib, &used_ref);
        if (HasFatalFailure()) return;
        SCOPED_TRACE(what);
        check_protocol<u16>(f, lib);
      } else if (f.b2b != nullptr) {
        const auto lib = [&](u8* out, u32 n) { return f.b2b(out, in, n); };
        compare<u8>(
            lib, [&](u8* out, u32 n) { return r.b2b(out, in, n); }, what);
        if (HasFatalFailure()) return;
        SCOPED_TRACE(what);
        check_protocol<u8>(f, lib);
      } else {
        const auto lib = [&](u16* out, u32 n) { return f.b2u(out, in, n); };
        compare<u16>(
            lib, [&](u16* out, u32 n) { return r.b2u(out, in, n); }, what);
        if (HasFatalFailure()) return;
        SCOPED_TRACE(what);
        check_protocol<u16>(f, lib);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tiers, SizeSweep, testing::ValuesIn(zenkode::kAllIsas),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(zenkode::isa::name(info.param));
                         });

}  // namespace
