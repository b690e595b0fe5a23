// The guard page behind a GuardedText is really unreadable: every
// terminator test relies on a read past the text faulting, on each system
// the suite runs on (mmap/mprotect, or VirtualAlloc/VirtualProtect).
#include <gtest/gtest.h>

#include <string>

#include "support/guarded.h"

namespace {

using zktest::GuardedText;

// Reads the byte at Offset from the text's start.
int ReadAt(const GuardedText& Text, std::size_t Offset) {
  return static_cast<const volatile char*>(Text.chars())[Offset];
}

TEST(GuardedTextDeathTest, TheByteAfterTheTerminatorIsUnreadable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Lengths around a page boundary, so that the text fills its pages
  // exactly or leaves room before them.
  for (const std::size_t length : {0u, 1u, 4095u, 4096u, 5000u}) {
    const GuardedText text = GuardedText::bytes(std::string(length, 'a'));
    EXPECT_EQ(ReadAt(text, length), 0) << length;
    if (length > 0) {
      EXPECT_EQ(ReadAt(text, 0), 'a');
    }
    EXPECT_DEATH(ReadAt(text, length + 1), "") << length;
  }
}

TEST(GuardedTextDeathTest, UnitTextsEndAtTheGuardToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const GuardedText text = GuardedText::of(std::u16string(3, u'x'));
  EXPECT_EQ(text.units()[3], 0);
  EXPECT_DEATH(ReadAt(text, 4 * sizeof(char16_t)), "");
}

}  // namespace
