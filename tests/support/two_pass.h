// Calling a string converter of any unit types (out, in, size) the way a
// caller does: measure, then convert into measured + 1 units; or convert
// into a buffer of a chosen size and look at every unit it holds.
#ifndef ZENKODE_TESTS_TWO_PASS_H
#define ZENKODE_TESTS_TWO_PASS_H

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/protocol.h"
#include "zenkode/zenkode.h"

namespace zktest {

// An export's type: on 32-bit Windows the exports are __stdcall
// (ZENKODE_CALL), and a pointer without it would call them the wrong way.
template <typename Out, typename In>
using Converter = int(ZENKODE_CALL*)(Out* out, const In* in, unsigned int size);

// The whole output, by the measured count (0 units inside it are kept),
// after checking that both passes agree and the output is terminated.
template <typename Out, typename In>
std::vector<Out> convert_whole(Converter<Out, In> f, const In* in) {
  const int measured = f(nullptr, in, 0);
  EXPECT_GE(measured, 0);
  if (measured < 0) return {};
  std::vector<Out> out(static_cast<std::size_t>(measured) + 1,
                       static_cast<Out>(0xA5A5));
  EXPECT_EQ(f(out.data(), in, static_cast<unsigned int>(out.size())), measured);
  EXPECT_EQ(out.back(), Out{0}) << "not terminated";
  out.pop_back();
  return out;
}

// A conversion into `size` units: the result, and the buffer followed by
// two more units, 0xA5A5 (0xA5 for bytes) wherever nothing was stored.
template <typename Out, typename In>
std::pair<int, std::vector<Out>> convert_sized(Converter<Out, In> f,
                                               const In* in,
                                               unsigned int size) {
  std::vector<Out> buffer;
  const int result =
      run_into<Out>([&](Out* out, unsigned int n) { return f(out, in, n); },
                    size, buffer, static_cast<Out>(0xA5A5), 2);
  return {result, buffer};
}

template <typename Out>
struct SizedCase {
  unsigned int size;
  int result;
  std::basic_string<Out> buffer;  // the buffer and the two units after it
};

// Converts in into each case's size and compares the result and the buffer.
template <typename Out, typename In>
void check_sized(Converter<Out, In> f, const In* in,
                 const std::vector<SizedCase<Out>>& cases) {
  for (const SizedCase<Out>& c : cases) {
    const auto [result, buffer] = convert_sized(f, in, c.size);
    EXPECT_EQ(result, c.result) << "size " << c.size;
    EXPECT_EQ(std::basic_string<Out>(buffer.begin(), buffer.end()), c.buffer)
        << "size " << c.size;
  }
}

// An empty input measures 0; size 1 stores the terminator alone and gives
// 0; size 0 stores nothing and gives -1.
template <typename Out, typename In>
void check_empty_input(Converter<Out, In> f) {
  const In empty[] = {In{0}};
  EXPECT_EQ(f(nullptr, empty, 0), 0);
  const Out x = static_cast<Out>(0xA5A5);
  check_sized(f, empty, {{1, 0, {Out{0}, x, x}}, {0, -1, {x, x}}});
}

// A text of 0 to max_length units, each drawn from one of the ranges
// (first, last), the range chosen with equal odds.
template <typename Unit>
std::basic_string<Unit> random_units(
    std::mt19937& rng, const std::vector<std::pair<unsigned, unsigned>>& ranges,
    int max_length) {
  std::uniform_int_distribution<std::size_t> pick(0, ranges.size() - 1);
  std::basic_string<Unit> text;
  for (int n = std::uniform_int_distribution<int>(0, max_length)(rng); n > 0;
       --n) {
    const auto [first, last] = ranges[pick(rng)];
    text += static_cast<Unit>(
        std::uniform_int_distribution<unsigned>(first, last)(rng));
  }
  return text;
}

// check_converter over `count` inputs made by generate(rng) from a seeded
// generator.
template <typename Out, typename In, typename Generate>
void check_generated(Converter<Out, In> f, Generate generate, unsigned seed,
                     int count = 400) {
  std::mt19937 rng(seed);
  for (int i = 0; i < count; ++i) {
    const std::basic_string<In> in = generate(rng);
    SCOPED_TRACE(
        ::testing::PrintToString(std::vector<In>(in.begin(), in.end())));
    check_converter(f, in);
  }
}

}  // namespace zktest

#endif  // ZENKODE_TESTS_TWO_PASS_H
