// The buffer protocol on its own, through a toy converter whose pieces are
// given by its input: "abc" emits one piece per letter, the letter's
// position in the alphabet units long, each unit the letter itself.
#include "zenkode/engine/sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/protocol.h"

namespace {

using zenkode::CountSink;
using zenkode::with_sink;
using zenkode::WriteSink;

// Called as the exports are (zktest::check_converter takes their type).
template <bool strict>
int ZENKODE_CALL toy(char* out, const char* in, unsigned int size) {
  return with_sink(out, size, [&](auto& sink) {
    for (; *in != '\0'; ++in) {
      const std::string piece(static_cast<std::size_t>(*in - 'a' + 1), *in);
      if (!sink.put(piece.data(), piece.size())) break;
    }
    return strict ? sink.finish_strict() : sink.finish();
  });
}

struct Case {
  const char* in;
  unsigned int size;
  int result;
  std::string stored;  // what the buffer holds, terminator included
};

TEST(Sink, StopRuleAndTerminator) {
  const Case cases[] = {
      {"", 0, -1, ""},
      {"", 1, 0, std::string(1, '\0')},
      {"bbb", 7, 6, std::string("bbbbbb\0", 7)},
      {"bbb", 6, -1, std::string("bbbb\0", 5)},  // one unit short: terminated
      {"bbb", 5, -1, "bbbb"},                    // past it: not terminated
      {"aa", 2, -1, std::string("a\0", 2)},
      {"c", 3, -1, std::string(1, '\0')},
      {"c", 2, -1, ""},
      {"ab", 0xFFFFFFFFu, 3, std::string("abb\0", 4)},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(16, '#');
    EXPECT_EQ(toy<false>(buffer.data(), c.in, c.size), c.result)
        << c.in << " into " << c.size;
    EXPECT_EQ(std::string(buffer.data(), c.stored.size()), c.stored)
        << c.in << " into " << c.size;
    EXPECT_EQ(buffer[c.stored.size()], '#') << c.in << " into " << c.size;
  }
}

TEST(Sink, MeasuringIgnoresSize) {
  for (unsigned int size : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    EXPECT_EQ(toy<false>(nullptr, "abcd", size), 10);
    EXPECT_EQ(toy<true>(nullptr, "abcd", size), 10);
  }
}

TEST(Sink, StrictFinishNeverTerminatesAnOverflow) {
  std::vector<char> buffer(8, '#');
  EXPECT_EQ(toy<true>(buffer.data(), "bbb", 6), -1);
  EXPECT_EQ(std::string(buffer.data(), 5), "bbbb#");
  EXPECT_EQ(toy<true>(buffer.data(), "b", 3), 2);
  EXPECT_EQ(std::string(buffer.data(), 3), std::string("bb\0", 3));
}

TEST(Sink, PropertiesOverEveryPieceMix) {
  for (const char* in : {"", "a", "abc", "cba", "aaaa", "dadb", "bcbcbcd"}) {
    SCOPED_TRACE(in);
    zktest::check_converter(&toy<false>, std::string(in));
    zktest::check_converter(&toy<true>, std::string(in),
                            zktest::Termination::strict);
  }
}

// An inner routine writes a run into the room the outer sink leaves.
int nested(char* out, const char* in, unsigned int size) {
  return with_sink(out, size, [&](auto& sink) {
    for (; *in != '\0'; ++in) {
      if (*in == '[') {
        const int run = toy<true>(sink.room(), "bb", sink.room_size());
        if (run < 0) return sink.fail();
        sink.advance(static_cast<unsigned int>(run));
      } else if (!sink.put({*in})) {
        break;
      }
    }
    return sink.finish_strict();
  });
}

TEST(Sink, NestedRunsUseTheRoomLeft) {
  std::vector<char> buffer(16, '#');
  EXPECT_EQ(nested(nullptr, "x[y", 0), 6);
  EXPECT_EQ(nested(buffer.data(), "x[y", 7), 6);
  EXPECT_EQ(std::string(buffer.data(), 7), std::string("xbbbby\0", 7));
  buffer.assign(16, '#');
  EXPECT_EQ(nested(buffer.data(), "x[y", 5), -1);  // the run does not fit
  EXPECT_EQ(std::string(buffer.data(), 4), "xbb#");
}

// Output given as a script: a piece of several units, a run of one-unit
// pieces, or a block of one-unit pieces written through reserve().
struct Step {
  enum Kind { piece, run, block } kind;
  std::string units;
};
using Script = std::vector<Step>;

// The plain way: every piece through put(), one at a time.
template <typename Unit>
int plain(Unit* out, const Script& script, unsigned int size) {
  return with_sink(out, size, [&](auto& sink) {
    for (const Step& step : script) {
      if (step.kind == Step::piece) {
        std::vector<Unit> piece(step.units.begin(), step.units.end());
        if (!sink.put(piece.data(), piece.size())) break;
        continue;
      }
      bool stopped = false;
      for (const char c : step.units) {
        if (!sink.put(static_cast<Unit>(c))) {
          stopped = true;
          break;
        }
      }
      if (stopped) break;
    }
    return sink.finish();
  });
}

// The fast way: runs through put_run() (from bytes, widened when Unit is
// wider), blocks through reserve()/commit() when the sink says they fit,
// else piece by piece; the pass chosen by with_sink().
template <typename S>
bool emit_fast(S& sink, const Script& script) {
  using Unit = std::remove_pointer_t<decltype(sink.room())>;
  for (const Step& step : script) {
    const auto* bytes =
        reinterpret_cast<const unsigned char*>(step.units.data());
    const std::size_t n = step.units.size();
    switch (step.kind) {
      case Step::piece: {
        std::vector<Unit> piece(step.units.begin(), step.units.end());
        if (!sink.put(piece.data(), piece.size())) return false;
        break;
      }
      case Step::run:
        if (!sink.put_run(bytes, n)) return false;
        break;
      case Step::block:
        if constexpr (S::measuring) {
          sink.add(n);
        } else if (Unit* dst = sink.reserve(n)) {
          for (std::size_t i = 0; i < n; ++i)
            dst[i] = static_cast<Unit>(bytes[i]);
          sink.commit(n);
        } else {
          for (std::size_t i = 0; i < n; ++i) {
            if (!sink.put(static_cast<Unit>(bytes[i]))) return false;
          }
        }
        break;
    }
  }
  return true;
}

template <typename Unit>
int fast(Unit* out, const Script& script, unsigned int size) {
  return with_sink(out, size, [&](auto& sink) {
    emit_fast(sink, script);
    return sink.finish();
  });
}

std::string letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

const Script kScripts[] = {
    {},
    {{Step::run, ""}},
    {{Step::run, "x"}},
    {{Step::run, letters(40)}},
    {{Step::piece, "PQ"}, {Step::run, letters(17)}, {Step::piece, "RST"}},
    {{Step::run, letters(15)},
     {Step::run, ""},
     {Step::run, letters(16)},
     {Step::piece, "UV"},
     {Step::run, letters(33)}},
    {{Step::block, letters(8)},
     {Step::piece, "WX"},
     {Step::block, letters(5)},
     {Step::run, letters(3)},
     {Step::block, "y"}},
    {{Step::piece, "ABCD"}, {Step::block, letters(32)}, {Step::piece, "EF"}},
};

// Runs convert into `size` units between canaries and returns the result
// and the whole buffer.
template <typename Unit, typename F>
std::pair<int, std::vector<Unit>> run_sized(F convert, const Script& script,
                                            unsigned int size) {
  std::vector<Unit> buffer(size + 4, static_cast<Unit>(0xA5A5));
  const int result = convert(buffer.data(), script, size);
  return {result, buffer};
}

template <typename Unit>
void check_same_as_single_puts() {
  for (std::size_t i = 0; i < std::size(kScripts); ++i) {
    const Script& script = kScripts[i];
    SCOPED_TRACE("script " + std::to_string(i));
    const int measured = plain<Unit>(nullptr, script, 0);
    EXPECT_EQ(fast<Unit>(nullptr, script, 0), measured);
    EXPECT_EQ(fast<Unit>(nullptr, script, 1), measured);
    for (unsigned int size = 0; size <= static_cast<unsigned int>(measured) + 2;
         ++size) {
      SCOPED_TRACE("size " + std::to_string(size));
      const auto expected = run_sized<Unit>(&plain<Unit>, script, size);
      EXPECT_EQ(run_sized<Unit>(&fast<Unit>, script, size), expected);
    }
  }
}

TEST(Sink, RunsAndBlocksFollowTheRuleOfSinglePuts) {
  check_same_as_single_puts<char>();
  check_same_as_single_puts<unsigned char>();
  check_same_as_single_puts<std::uint16_t>();  // runs widened from bytes
}

TEST(Sink, CountingSinkCountsAsTheMeasuringPass) {
  for (const Script& script : kScripts) {
    CountSink<std::uint16_t> sink;
    EXPECT_TRUE(emit_fast(sink, script));
    EXPECT_EQ(sink.finish(), plain<std::uint16_t>(nullptr, script, 0));
    EXPECT_EQ(sink.finish_strict(), sink.finish());
  }
}

TEST(Sink, ReserveOnlyWhereThePiecesAndATerminatorFit) {
  char buffer[8];
  WriteSink<char> sink(buffer, 6);
  EXPECT_EQ(sink.reserve(5), buffer);
  EXPECT_EQ(sink.reserve(6), nullptr);
  EXPECT_TRUE(sink.put('a', 'b'));
  EXPECT_EQ(sink.reserve(3), buffer + 2);
  EXPECT_EQ(sink.reserve(4), nullptr);
  sink.commit(0);
  EXPECT_EQ(sink.reserve(3), buffer + 2);
  WriteSink<char> empty(buffer, 0);
  EXPECT_EQ(empty.reserve(0), nullptr);
}

TEST(Sink, RunPutMatchesSinglePutsAtTheLimit) {
  // A run that meets the end: kept while the count stays below size, the
  // first that does not fit counted, then a stop.
  struct RunCase {
    unsigned int size;
    std::size_t run;
    bool ok;
    std::uint64_t count;
    std::size_t stored;
  };
  const RunCase cases[] = {
      {0, 0, true, 0, 0},           {0, 3, false, 1, 0}, {1, 3, false, 1, 0},
      {3, 2, true, 2, 2},           {3, 3, false, 3, 2}, {4, 4, false, 4, 3},
      {0xFFFFFFFFu, 5, true, 5, 5},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.run));
    std::vector<char> buffer(8, '#');
    WriteSink<char> sink(buffer.data(), c.size);
    EXPECT_EQ(sink.put_run("vwxyz", c.run), c.ok);
    EXPECT_EQ(sink.count(), c.count);
    EXPECT_EQ(std::string(buffer.data(), c.stored + 1),
              std::string("vwxyz", c.stored) + "#");
  }
}

}  // namespace
