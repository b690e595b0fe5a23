// The zenkode command's streaming conversion (window by window, as the
// command reads a file) against the library converting the same text as one
// buffer, the fastest a caller can use it. Both write to memory only.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "convert.h"
#include "zenkode.h"

namespace {

using u16s = std::basic_string<unsigned short>;

// 16 MiB of EUC-JP: Japanese prose with ASCII, kana and line ends.
const std::string& EucText() {
  static const std::string Text = [] {
    const std::string Line =
        "\xB8\xE3\xC7\xDA\xA4\xCF\xC7\xAD\xA4\xC7\xA4\xA2\xA4\xEB\xA1\xA3"
        "\xCC\xBE\xC1\xB0\xA4\xCF\xA4\xDE\xA4\xC0\xCC\xB5\xA4\xA4\xA1\xA3 "
        "(1905) \xA5\xAB\xA5\xBF\xA5\xAB\xA5\xCA text, "
        "\x8E\xB6\x8E\xDE\x8E\xB3\x8E\xDE\r\n";
    std::string All;
    while (All.size() < (16u << 20)) All += Line;
    return All;
  }();
  return Text;
}

class NullOutput : public zenkode_tool::Output {
 public:
  void Write(const void*, std::size_t Count) override { Bytes += Count; }
  std::size_t Bytes = 0;
};

void Streamed(benchmark::State& State, zenkode_tool::Target To) {
  const std::string& Text = EucText();
  const std::size_t Window = 1 << 20;
  for (auto _ : State) {
    NullOutput Out;
    zenkode_tool::Settings Chosen;
    Chosen.From = zenkode_tool::Source::Euc;
    Chosen.To = To;
    zenkode_tool::Converter Convert(Chosen, Out);
    for (std::size_t At = 0; At < Text.size(); At += Window)
      Convert.Feed(Text.data() + At, std::min(Window, Text.size() - At));
    Convert.Finish();
    benchmark::DoNotOptimize(Out.Bytes);
  }
  State.SetBytesProcessed(State.iterations() * Text.size());
}

void CommandEucToSjis(benchmark::State& State) {
  Streamed(State, zenkode_tool::Target::Sjis);
}
void CommandEucToUtf8(benchmark::State& State) {
  Streamed(State, zenkode_tool::Target::Utf8);
}

// The library on the whole text, into buffers allocated once.
void LibraryEucToSjis(benchmark::State& State) {
  const std::string& Text = EucText();
  std::string Sjis(Text.size() + 1, '\0');
  for (auto _ : State)
    benchmark::DoNotOptimize(EucToSjis(Sjis.data(), Text.c_str(), Sjis.size()));
  State.SetBytesProcessed(State.iterations() * Text.size());
}

void LibraryEucToUtf8(benchmark::State& State) {
  const std::string& Text = EucText();
  std::string Sjis(Text.size() + 1, '\0');
  u16s Units(Text.size() + 1, 0);
  std::string Utf8(3 * Text.size() + 1, '\0');
  for (auto _ : State) {
    EucToSjis(Sjis.data(), Text.c_str(), Sjis.size());
    SjisToUnicode(Units.data(), Sjis.c_str(), Units.size());
    benchmark::DoNotOptimize(
        UnicodeToUTF8(Utf8.data(), Units.c_str(), Utf8.size()));
  }
  State.SetBytesProcessed(State.iterations() * Text.size());
}

BENCHMARK(LibraryEucToSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandEucToSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryEucToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(CommandEucToUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
