// Tag removal and CompactText over pages of 10 KB to 10 MB. Both must take
// time linear in the page's size, also on pages made of nothing but what
// they remove: the reported complexity should come out as O(N).
#include <benchmark/benchmark.h>

#include <string>

#include "page_text.h"

namespace {

enum Kind { Ordinary, AllTags, AllBlankLines, AllBlanks };

// A page of the given kind and size in bytes.
std::string MakePage(Kind Shape, std::size_t Size) {
  std::string Unit;
  switch (Shape) {
    case Ordinary:
      // Markup, Shift_JIS text with blanks and ideographic spaces, tabs,
      // blank lines.
      Unit =
          "<div class=\"entry\"><a href=\"/x\">\x83\x65\x83\x58\x83\x67</a> "
          "\x93\xFA\x96\x7B\x8C\xEA\x81\x40text  with\tblanks</div>\r\n\r\n"
          "\t<p>\x82\xA0\x82\xA2 > stray</p>\r\n\r\n\r\n";
      break;
    case AllTags:
      Unit = "<b><i>x</i></b>";
      break;
    case AllBlankLines:
      Unit = "\r\n";
      break;
    case AllBlanks:
      Unit = " \t\x81\x40";
      break;
  }
  std::string Page;
  Page.reserve(Size + Unit.size());
  while (Page.size() < Size) Page += Unit;
  Page.resize(Size);
  return Page;
}

// Runs Reduce over a page of the kind and size the arguments give.
template <std::string (*Reduce)(std::string_view)>
void Reduction(benchmark::State& State) {
  const std::string Page = MakePage(static_cast<Kind>(State.range(0)),
                                    static_cast<std::size_t>(State.range(1)));
  for (auto _ : State) benchmark::DoNotOptimize(Reduce(Page));
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                          State.range(1));
  State.SetComplexityN(State.range(1));
}

void Sizes(benchmark::internal::Benchmark* B, Kind Shape) {
  for (std::int64_t Size = 10 << 10; Size <= (10 << 20); Size *= 4)
    B->Args({Shape, Size});
  B->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(Reduction<harvelle::RemoveTags>)
    ->Apply([](auto* B) { Sizes(B, Ordinary); }) -> Name("RemoveTags/ordinary");
BENCHMARK(Reduction<harvelle::RemoveTags>)
    ->Apply([](auto* B) { Sizes(B, AllTags); }) -> Name("RemoveTags/all_tags");
BENCHMARK(Reduction<harvelle::CompactText>)
    ->Apply([](auto* B) { Sizes(B, Ordinary); })
        -> Name("CompactText/ordinary");
BENCHMARK(Reduction<harvelle::CompactText>)
    ->Apply([](auto* B) { Sizes(B, AllBlankLines); })
        -> Name("CompactText/all_blank_lines");
BENCHMARK(Reduction<harvelle::CompactText>)
    ->Apply([](auto* B) { Sizes(B, AllBlanks); })
        -> Name("CompactText/all_blanks");

BENCHMARK_MAIN();
