// The buffer protocol on its own, through a toy converter whose pieces are
// given by its input: "abc" emits one piece per letter, the letter's
// position in the alphabet units long, each unit the letter itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/protocol.h"
#include "zenkode/sink.h"

namespace {

using zenkode::Sink;

template <bool strict>
int toy(char* out, const char* in, unsigned int size) {
  Sink<char> sink(out, size);
  for (; *in != '\0'; ++in) {
    const std::string piece(static_cast<std::size_t>(*in - 'a' + 1), *in);
    if (!sink.put(piece.data(), piece.size())) break;
  }
  return strict ? sink.finish_strict() : sink.finish();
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
  Sink<char> sink(out, size);
  for (; *in != '\0'; ++in) {
    if (*in == '[') {
      const int run = toy<true>(sink.room(), "bb", sink.room_size());
      if (run < 0) return Sink<char>::fail();
      sink.advance(static_cast<unsigned int>(run));
    } else if (!sink.put({*in})) {
      break;
    }
  }
  return sink.finish_strict();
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

}  // namespace
