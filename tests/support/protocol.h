// Checks a string converter against the two-pass buffer protocol for one
// input: both passes count alike, measured + 1 units succeed, and for every
// smaller size the output is a prefix of the full output made of whole
// pieces, terminated exactly when the rule says, with nothing written past
// the given size.
#ifndef ZENKODE_TESTS_PROTOCOL_H
#define ZENKODE_TESTS_PROTOCOL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "zenkode/zenkode.h"

namespace zktest {

enum class Termination {
  // count == size at the stop stores a terminator (and gives -1).
  standard,
  // no terminator after any overflow (the UTF-7 routines).
  strict,
};

template <typename Unit>
using Convert = std::function<int(Unit* out, unsigned int size)>;

// Runs convert into a buffer of `size` units followed by `slack` canary
// units (and preceded by one) and returns the result; the buffer, slack
// included, is left in `buffer`.
template <typename Unit>
int run_into(const Convert<Unit>& convert, unsigned int size,
             std::vector<Unit>& buffer, Unit canary, std::size_t slack = 8) {
  buffer.assign(size + slack + 1, canary);
  const int result = convert(buffer.data() + 1, size);
  EXPECT_EQ(buffer[0], canary) << "wrote before the buffer, size " << size;
  for (std::size_t i = 1 + size; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], canary)
        << "wrote past size " << size << " at " << i - 1;
  }
  buffer.erase(buffer.begin());
  return result;
}

// Returns the measured count after checking every rule for this input.
template <typename Unit>
int check_protocol(const Convert<Unit>& convert,
                   Termination termination = Termination::standard) {
  constexpr Unit canary1 = static_cast<Unit>(0xA5A5);
  constexpr Unit canary2 = static_cast<Unit>(0x5A5A);
  const int measured = convert(nullptr, 0);
  EXPECT_GE(measured, 0);
  if (measured < 0) return measured;
  EXPECT_EQ(convert(nullptr, 1), measured);
  EXPECT_EQ(convert(nullptr, 0xFFFFFFFFu), measured);

  std::vector<Unit> full;
  const auto total = static_cast<unsigned int>(measured);
  EXPECT_EQ(run_into(convert, total + 1, full, canary1), measured);
  EXPECT_EQ(full[total], Unit{0}) << "no terminator after " << measured;
  full.resize(total);

  // 0xFFFFFFFF works as an unlimited size (the buffer only needs to be
  // large enough for what is written).
  std::vector<Unit> unlimited(total + 1, canary1);
  EXPECT_EQ(convert(unlimited.data(), 0xFFFFFFFFu), measured);
  EXPECT_EQ(unlimited, [&] {
    auto expected = full;
    expected.push_back(Unit{0});
    return expected;
  }());

  // Every smaller size overflows. What was written is told apart from the
  // canaries by running twice with different ones.
  struct Overflow {
    unsigned int size;
    std::size_t stored;
    bool terminated;
  };
  std::vector<Overflow> overflows;
  for (unsigned int size = 0; size <= total; ++size) {
    std::vector<Unit> a, b;
    EXPECT_EQ(run_into(convert, size, a, canary1), -1) << "size " << size;
    EXPECT_EQ(run_into(convert, size, b, canary2), -1) << "size " << size;
    std::size_t written = 0;
    while (written < size && a[written] == b[written]) ++written;
    for (std::size_t i = written; i < size; ++i) {
      EXPECT_NE(a[i], b[i])
          << "size " << size << ": unit " << i << " written after a gap";
    }
    std::size_t stored = written;
    bool terminated = false;
    if (written > 0 && a[written - 1] == Unit{0}) {
      if (written - 1 == total || full[written - 1] != Unit{0}) {
        terminated = true;
      } else if (termination == Termination::standard) {
        // The output itself has a 0 unit there (SjisToUnicode of a byte
        // outside Shift_JIS): a terminator only if the units before it are
        // what a buffer of this size keeps, the last piece that ends before
        // its last unit, found from the size before.
        const Overflow& before = overflows.back();
        terminated =
            written - 1 == (before.terminated ? before.size : before.stored);
      }
      if (terminated) stored = written - 1;
    }
    for (std::size_t i = 0; i < stored; ++i) {
      if (i >= total || a[i] != full[i]) {
        ADD_FAILURE() << "size " << size << ": unit " << i
                      << " differs from the full output";
        break;
      }
    }
    overflows.push_back({size, stored, terminated});
  }
  std::set<std::size_t> boundaries{static_cast<std::size_t>(total)};
  for (const auto& o : overflows) boundaries.insert(o.stored);
  for (const auto& o : overflows) {
    // What is kept is every piece that ends before the buffer's last unit.
    std::size_t expected = 0;
    auto below = boundaries.lower_bound(o.size);
    if (below != boundaries.begin()) expected = *std::prev(below);
    EXPECT_EQ(o.stored, expected) << "size " << o.size;
    const bool should_terminate = termination == Termination::standard &&
                                  o.size > 0 && boundaries.count(o.size) > 0;
    EXPECT_EQ(o.terminated, should_terminate) << "size " << o.size;
  }
  return measured;
}

// For a string converter with the exports' signature and calling
// convention (ZENKODE_CALL: __stdcall on 32-bit Windows).
template <typename Out, typename In>
int check_converter(int(ZENKODE_CALL* f)(Out*, const In*, unsigned int),
                    const std::basic_string<In>& in,
                    Termination t = Termination::standard) {
  return check_protocol<Out>(
      [&](Out* out, unsigned int size) { return f(out, in.c_str(), size); }, t);
}

}  // namespace zktest

#endif  // ZENKODE_TESTS_PROTOCOL_H
