// Throughput of the converters over a mixed Japanese text, measuring pass
// and converting pass. Run: build/bin/convert_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zenkode/internal.h"

namespace {

using namespace zenkode;

// About 64 KB of Shift_JIS: ASCII, kana, JIS X 0208 and plane-2 kanji,
// half-width katakana.
std::string sample_sjis() {
  const std::string line =
      "Hello, \x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD \x93\xFA\x96\x7B\x8C\xEA"
      " \xB6\xDE\xB7\xDE \xF0\x40\xFC\xF4 0123456789\r\n";
  std::string text;
  while (text.size() < 64 * 1024) text += line;
  return text;
}

std::vector<u16> to_ucs2(const std::string& sjis) {
  const auto* in = reinterpret_cast<const u8*>(sjis.c_str());
  std::vector<u16> out(static_cast<std::size_t>(sjis_to_unicode(nullptr, in, 0)) + 1);
  sjis_to_unicode(out.data(), in, static_cast<u32>(out.size()));
  return out;
}

template <typename Out, typename In, typename F>
void run(benchmark::State& state, F convert, const In* in, std::size_t in_bytes) {
  const i32 needed = convert(static_cast<Out*>(nullptr), in, 0);
  std::vector<Out> out(static_cast<std::size_t>(needed) + 1);
  const bool measuring = state.range(0) == 0;
  for (auto _ : state) {
    const i32 n = convert(measuring ? nullptr : out.data(), in,
                          static_cast<u32>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in_bytes));
}

void SjisToUnicode(benchmark::State& state) {
  static const std::string text = sample_sjis();
  run<u16>(state, sjis_to_unicode, reinterpret_cast<const u8*>(text.c_str()),
           text.size());
}

void UnicodeToSjis(benchmark::State& state) {
  static const std::vector<u16> text = to_ucs2(sample_sjis());
  run<u8>(state, unicode_to_sjis, text.data(), text.size() * 2);
}

void UnicodeToUtf8(benchmark::State& state) {
  static const std::vector<u16> text = to_ucs2(sample_sjis());
  run<u8>(state, unicode_to_utf8, text.data(), text.size() * 2);
}

void SjisToEuc(benchmark::State& state) {
  static const std::string text = sample_sjis();
  run<u8>(state, sjis_to_euc, reinterpret_cast<const u8*>(text.c_str()),
          text.size());
}

void SjisToIso2022jp3(benchmark::State& state) {
  static const std::string text = sample_sjis();
  run<u8>(state,
          [](u8* out, const u8* in, u32 size) {
            return sjis_to_iso2022jp(out, in, size, 0);
          },
          reinterpret_cast<const u8*>(text.c_str()), text.size());
}

void UnicodeToUtf7(benchmark::State& state) {
  static const std::vector<u16> text = to_ucs2(sample_sjis());
  run<u8>(state,
          [](u8* out, const u16* in, u32 size) {
            return utf16_to_utf7(out, in, size, 0);
          },
          text.data(), text.size() * 2);
}

void KanjiCodeType(benchmark::State& state) {
  static const std::string text = sample_sjis();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kanji_code_type(
        reinterpret_cast<const u8*>(text.c_str()), static_cast<i32>(text.size())));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Argument 0: measuring pass; 1: converting pass.
BENCHMARK(SjisToUnicode)->Arg(0)->Arg(1);
BENCHMARK(UnicodeToSjis)->Arg(0)->Arg(1);
BENCHMARK(UnicodeToUtf8)->Arg(0)->Arg(1);
BENCHMARK(SjisToEuc)->Arg(0)->Arg(1);
BENCHMARK(SjisToIso2022jp3)->Arg(0)->Arg(1);
BENCHMARK(UnicodeToUtf7)->Arg(0)->Arg(1);
BENCHMARK(KanjiCodeType);

}  // namespace

BENCHMARK_MAIN();
