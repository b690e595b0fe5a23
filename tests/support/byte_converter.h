// Byte-to-byte string converters (out, in, size): byte texts written as
// spaced hex, one call that measures, converts and checks that both passes
// agree, tables of cases run from the end of readable memory, and random
// texts built from pieces.
#ifndef ZENKODE_TESTS_BYTE_CONVERTER_H
#define ZENKODE_TESTS_BYTE_CONVERTER_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/guarded.h"
#include "zenkode/zenkode.h"

namespace zktest {

// An export's type, calling convention included (ZENKODE_CALL).
using ByteConverter = int(ZENKODE_CALL*)(char* out, const char* in,
                                         unsigned int size);

// "41 8A BF" -> the three bytes. Aborts on anything but hex pairs and
// blanks, so a typo in a table cannot pass silently.
inline std::string unhex(const std::string& spaced) {
  std::string bytes;
  std::size_t i = 0;
  while (i < spaced.size()) {
    if (spaced[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= spaced.size()) std::abort();
    const std::string pair = spaced.substr(i, 2);
    char* end = nullptr;
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (end != pair.c_str() + 2) std::abort();
    bytes += static_cast<char>(value);
    i += 2;
  }
  return bytes;
}

// The bytes as "41 8A BF", for messages.
inline std::string hex(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    if (!text.empty()) text += ' ';
    text += pair;
  }
  return text;
}

struct Converted {
  int result;
  std::string out;  // the result's bytes, terminator not included
};

// Measures, then converts into exactly measured + 1 bytes; both passes must
// agree and the output must be terminated.
inline Converted convert(ByteConverter f, const char* in) {
  const int measured = f(nullptr, in, 0);
  EXPECT_GE(measured, 0);
  if (measured < 0) return {measured, {}};
  std::string buffer(static_cast<std::size_t>(measured) + 1, '\xCC');
  const int result =
      f(buffer.data(), in, static_cast<unsigned int>(buffer.size()));
  EXPECT_EQ(result, measured) << "input " << hex(in);
  EXPECT_EQ(buffer.back(), '\0') << "input " << hex(in);
  buffer.pop_back();
  return {result, buffer};
}

inline Converted convert(ByteConverter f, const std::string& in) {
  return convert(f, in.c_str());
}

struct ByteCase {
  static constexpr int kOutLength = -2;

  const char* in;           // spaced hex
  const char* out;          // spaced hex; nullptr: only the result is fixed
  int result = kOutLength;  // by default the number of bytes of out
};

// Converts each case's input from the very end of readable memory, so that
// reading past its terminator faults.
inline void check_cases(ByteConverter f, const std::vector<ByteCase>& cases) {
  for (const ByteCase& c : cases) {
    const auto in = GuardedText::bytes(unhex(c.in));
    const Converted got = convert(f, in.chars());
    if (c.out != nullptr) {
      EXPECT_EQ(hex(got.out), hex(unhex(c.out))) << "input " << c.in;
    }
    const int result = c.result != ByteCase::kOutLength
                           ? c.result
                           : static_cast<int>(unhex(c.out).size());
    EXPECT_EQ(got.result, result) << "input " << c.in;
  }
}

// An empty input: 0 and a lone terminator; size 0 stores nothing.
inline void check_empty_input(ByteConverter f) {
  char byte = '\x55';
  EXPECT_EQ(f(&byte, "", 0), -1);
  EXPECT_EQ(byte, '\x55');
  EXPECT_EQ(f(&byte, "", 1), 0);
  EXPECT_EQ(byte, '\0');
  EXPECT_EQ(f(nullptr, "", 0), 0);
}

// Texts of one and two bytes, placed so that the terminator is the last
// readable byte: f must stop at it whatever comes before. Every first byte
// is tried, alone and before second bytes from each class that a
// converter tells apart (mapping each page costs a few system calls, so
// not all 65,280 pairs).
inline void check_stops_at_terminator(ByteConverter f) {
  const unsigned seconds[] = {0x00, 0x01, 0x1B, 0x20, 0x3F, 0x40, 0x7E,
                              0x7F, 0x80, 0x8E, 0x8F, 0x9E, 0x9F, 0xA0,
                              0xA1, 0xAF, 0xB0, 0xDE, 0xDF, 0xE0, 0xED,
                              0xEE, 0xFC, 0xFD, 0xFE, 0xFF};
  for (unsigned first = 1; first <= 0xFF; ++first) {
    for (const unsigned second : seconds) {
      std::string text(1, static_cast<char>(first));
      if (second != 0) text += static_cast<char>(second);
      const auto in = GuardedText::bytes(text);
      const int measured = f(nullptr, in.chars(), 0);
      ASSERT_GT(measured, 0) << hex(text);
      std::string out(static_cast<std::size_t>(measured) + 1, '\xCC');
      ASSERT_EQ(f(out.data(), in.chars(), measured + 1u), measured)
          << hex(text);
    }
  }
}

// Up to 12 pieces drawn from `pieces`; an empty piece stands for one random
// byte 0x01-0xFF.
inline std::string random_text(std::mt19937& rng,
                               const std::vector<std::string>& pieces) {
  std::uniform_int_distribution<std::size_t> count(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> byte(1, 0xFF);
  std::string text;
  for (std::size_t n = count(rng); n > 0; --n) {
    const std::string& piece = pieces[pick(rng)];
    text +=
        piece.empty() ? std::string(1, static_cast<char>(byte(rng))) : piece;
  }
  return text;
}

}  // namespace zktest

#endif  // ZENKODE_TESTS_BYTE_CONVERTER_H
