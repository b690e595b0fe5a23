// GetKanjiCodeType on texts of nearly INT32_MAX bytes, the longest length
// it takes. Near the end of such a text every bound on a block is where a
// sum position + block would overflow, so a bound written that way lets a
// block run past the text.
//
// The texts cost little memory. The whole routine reads every byte of its
// text, and the bytes must keep it in one stretch of the scan (pages that
// were never written read as zeros, and two NULs make a text binary at
// once): one block of memory holding a short period of text is mapped over
// and over across a reserved range of addresses. The tiers' kernels of
// the long stretches (engine/implementation.h) read only from the position
// they are given, so for them a few readable pages at the end of an
// otherwise unreadable range suffice, and every length and start near the
// limit is cheap. Either way the text ends at an
// unreadable page, so a read past it faults.
//
// Linux only (the mappings are made with mmap); a 32-bit process whose
// address space has no free range of 2 GB skips.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "zenkode/chars/detect_pairs.h"
#include "zenkode/engine/implementation.h"
#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"
#include "zenkode/zenkode.h"

namespace {

using zenkode::i32;
using zenkode::Isa;
using zenkode::u8;

constexpr i32 kLongest = std::numeric_limits<i32>::max();

// A text that repeats `period` from its first byte on, and what the
// routine decides for it. Each keeps the scan in one of its stretches to
// the end: 7-bit text, text past a first byte above 0x80 (the settled
// stretch), UCS-2 past a first NUL.
struct Stretch {
  const char* name;
  std::string period;
  int expected;
};

void PrintTo(const Stretch& stretch, std::ostream* os) { *os << stretch.name; }

const Stretch kStretches[] = {
    {"seven_bit", "a", KC_UTF7},
    // テ in Shift_JIS.
    {"settled", "\x83\x65", KC_SJIS},
    // あ and LF in UCS-2 little-endian.
    {"ucs2", std::string("\x42\x30\x0A\x00", 4), KC_UNICODE},
};

#if defined(__linux__)
std::size_t page_size() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t round_up(std::size_t n, std::size_t unit) {
  return (n + unit - 1) / unit * unit;
}

// An unreadable range of addresses, with no memory behind it, of at least
// `size` bytes and one page more; end() is the start of that last page,
// which stays unreadable.
class Reserved {
 public:
  explicit Reserved(std::size_t size) : size_(round_up(size, page_size())) {
    void* p = mmap(nullptr, size_ + page_size(), PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      why_not_ = "no free range of " + std::to_string(size_) +
                 " bytes of address space: " + std::strerror(errno);
    } else {
      base_ = static_cast<char*>(p);
    }
  }
  Reserved(const Reserved&) = delete;
  Reserved& operator=(const Reserved&) = delete;
  ~Reserved() {
    if (base_ != nullptr) munmap(base_, size_ + page_size());
  }

  // Empty when the range exists, else why not.
  const std::string& why_not() const { return why_not_; }
  char* begin() const { return base_; }
  char* end() const { return base_ + size_; }

 private:
  std::size_t size_;
  char* base_ = nullptr;
  std::string why_not_;
};

// The byte at address `at` of a text starting at `text` that repeats
// `period`.
char byte_at(const char* at, const char* text, const std::string& period) {
  const auto position = static_cast<std::size_t>(at - text);
  return period[position % period.size()];
}

// A text of `length` bytes repeating `period`, every byte of it readable,
// ending at the reserved range's unreadable page: one block of memory
// mapped over the whole range.
class PeriodicText {
 public:
  PeriodicText(i32 length, const std::string& period)
      : range_(static_cast<std::size_t>(length) + kBlock) {
    if (!range_.why_not().empty()) {
      why_not_ = range_.why_not();
      return;
    }
    const int fd = memfd_create("zenkode-period", 0);
    if (fd < 0 || ftruncate(fd, kBlock) != 0) {
      why_not_ = std::string("no memory file: ") + std::strerror(errno);
      if (fd >= 0) close(fd);
      return;
    }
    text_ = range_.end() - length;
    // The block holds the bytes of the last place it is mapped at; the
    // copies lie whole blocks apart, and the period divides a block, so each
    // holds the bytes of its own place too.
    char* block = range_.end() - kBlock;
    void* bytes = mmap(block, kBlock, PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_FIXED, fd, 0);
    if (bytes == MAP_FAILED) {
      why_not_ = std::string("cannot map the block: ") + std::strerror(errno);
      close(fd);
      return;
    }
    for (std::size_t k = 0; k < kBlock; ++k) {
      block[k] = byte_at(block + k, text_, period);
    }
    for (char* at = block - kBlock; at + kBlock > text_; at -= kBlock) {
      if (mmap(at, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) ==
          MAP_FAILED) {
        why_not_ =
            std::string("cannot map the block again: ") + std::strerror(errno);
        break;
      }
    }
    close(fd);
  }

  const std::string& why_not() const { return why_not_; }
  const u8* text() const { return reinterpret_cast<const u8*>(text_); }

 private:
  // A multiple of the page size and of every period.
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  Reserved range_;
  char* text_ = nullptr;
  std::string why_not_;
};
#endif

class LongestText : public testing::TestWithParam<std::tuple<Stretch, Isa>> {
 protected:
  void SetUp() override {
    const Isa isa = std::get<1>(GetParam());
    if (!zenkode::isa::runs(isa)) {
      GTEST_SKIP() << "this processor lacks " << zenkode::isa::name(isa);
    }
  }
};

// The whole routine over a text of INT32_MAX bytes, on each tier: it
// decides as for any length of the same text and reads nothing past it.
TEST_P(LongestText, IsReadToItsEndAndNoFurther) {
#if defined(__linux__)
  const auto& [stretch, isa] = GetParam();
  const PeriodicText text(kLongest, stretch.period);
  if (!text.why_not().empty()) GTEST_SKIP() << text.why_not();
  EXPECT_EQ(zenkode::kanji_code_type(text.text(), kLongest, isa),
            stretch.expected);
#else
  GTEST_SKIP() << "the long texts are made with Linux's mmap";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    StretchesAndTiers, LongestText,
    testing::Combine(testing::ValuesIn(kStretches),
                     testing::ValuesIn(zenkode::kAllIsas)),
    [](const testing::TestParamInfo<std::tuple<Stretch, Isa>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             zenkode::isa::name(std::get<1>(info.param));
    });

// The blocks a tier's kernel takes, widest first: `advance` positions at a
// time while `need` bytes are left from the position (the wider tiers end
// with the sse2 tier's blocks).
struct Blocks {
  i32 advance;
  i32 need;
};

struct Ladder {
  Blocks steps[2];
  int count;
};

// The kernels' blocks by stretch (as in kStretches) and tier. The portable
// UCS-2 kernel goes a code unit at a time, from even positions only.
Ladder ladder(int stretch, Isa isa) {
  const bool portable = isa == Isa::portable;
  const bool wide = isa == Isa::avx2 || isa == Isa::avx512;
  switch (stretch) {
    case 0:
      if (portable) return {{{8, 11}}, 1};
      return wide ? Ladder{{{64, 67}, {16, 19}}, 2} : Ladder{{{16, 19}}, 1};
    case 1:
      return portable ? Ladder{{{64, 66}, {8, 10}}, 2}
                      : Ladder{{{64, 66}, {16, 18}}, 2};
    default:
      if (portable) return {{{2, 3}}, 1};
      return wide ? Ladder{{{64, 65}, {16, 17}}, 2} : Ladder{{{16, 17}}, 1};
  }
}

// Where the kernel must stop from `from` on a text that never makes it
// stop early, worked out without sums that could overflow.
i32 expected_end(const Ladder& l, i32 from, i32 length) {
  std::int64_t i = from;
  for (int k = 0; k < l.count; ++k) {
    while (length - i >= l.steps[k].need) i += l.steps[k].advance;
  }
  return static_cast<i32>(i);
}

// What the kernel of a stretch counts over positions from .. end - 1 of
// its periodic text: no designations in the 7-bit text; a Shift_JIS pair
// at every even position of the settled one (the lead bytes); a line
// break at the positions 2 mod 4 of the UCS-2 one.
i32 expected_count(int stretch, i32 from, i32 end) {
  i32 n = 0;
  for (i32 i = from; i < end; ++i) {
    if ((stretch == 1 && i % 2 == 0) || (stretch == 2 && i % 4 == 2)) ++n;
  }
  return n;
}

// Runs the tier's kernel of the stretch from position i; returns where it
// stopped and sets what it counted.
i32 run_kernel(int stretch, Isa isa, const u8* text, i32 i, i32 length,
               i32& counted) {
  const zenkode::Implementation& kernels = zenkode::implementation(isa);
  counted = 0;
  switch (stretch) {
    case 0:
      return kernels.detect_seven_bit(text, i, length, true, counted);
    case 1: {
      zenkode::detect::PairEvidence st;
      i = kernels.detect_settled(text, i, length, st);
      counted = st.sjis;
      return i;
    }
    default:
      return kernels.detect_ucs2(text, i, length, counted);
  }
}

class KernelNearTheLimit : public testing::TestWithParam<std::tuple<int, Isa>> {
 protected:
  void SetUp() override {
    const Isa isa = std::get<1>(GetParam());
    if (!zenkode::isa::runs(isa)) {
      GTEST_SKIP() << "this processor lacks " << zenkode::isa::name(isa);
    }
  }
};

// Every length from INT32_MAX - 70 to INT32_MAX, every start in the last
// 200 positions: the last few pages of the range are the only readable
// ones, and the kernel must not read past the text.
TEST_P(KernelNearTheLimit, TakesEveryWholeBlockAndNoMore) {
  const auto& [stretch, isa] = GetParam();
  const Stretch& kind = kStretches[stretch];
#if defined(__linux__)
  const Reserved range(static_cast<std::size_t>(kLongest));
  if (!range.why_not().empty()) GTEST_SKIP() << range.why_not();
  const std::size_t tail = round_up(400, page_size());
  char* const readable = range.end() - tail;
  ASSERT_EQ(mprotect(readable, tail, PROT_READ | PROT_WRITE), 0)
      << std::strerror(errno);
  const Ladder steps = ladder(stretch, isa);
  const bool even_only = stretch == 2 && isa == Isa::portable;
  for (i32 short_of = 70; short_of >= 0; --short_of) {
    const i32 length = kLongest - short_of;
    const char* text = range.end() - length;
    for (char* at = readable; at < range.end(); ++at) {
      *at = byte_at(at, text, kind.period);
    }
    for (i32 left = 0; left <= 200; ++left) {
      const i32 from = length - left;
      const i32 end =
          even_only && from % 2 != 0 ? from : expected_end(steps, from, length);
      i32 counted = 0;
      ASSERT_EQ(run_kernel(stretch, isa, reinterpret_cast<const u8*>(text),
                           from, length, counted),
                end)
          << kind.name << ", length " << length << ", from " << from;
      ASSERT_EQ(counted, expected_count(stretch, from, end))
          << kind.name << ", length " << length << ", from " << from;
    }
  }
#else
  GTEST_SKIP() << "the range is reserved with Linux's mmap (" << kind.name
               << ")";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    StretchesAndTiers, KernelNearTheLimit,
    testing::Combine(testing::Range(0, 3),
                     testing::ValuesIn(zenkode::kAllIsas)),
    [](const testing::TestParamInfo<std::tuple<int, Isa>>& info) {
      return std::string(kStretches[std::get<0>(info.param)].name) + "_" +
             zenkode::isa::name(std::get<1>(info.param));
    });

}  // namespace
