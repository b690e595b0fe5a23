// GetKanjiCodeType on texts of nearly INT32_MAX bytes, the longest length
// it takes. Near the end of such a text every bound on a block is where a
// sum position + block would overflow, so a bound written that way lets a
// block run past the text.
//
// The texts cost little memory. The whole routine reads every byte of its
// text, and the bytes must keep it in one stretch of the scan (pages that
// were never written read as zeros, and two NULs make a text binary at
// once): one block of memory holding a short period of text is mapped over
// and over across a reserved range of addresses. The wide kernels read
// only from the position they are given, so for them a few readable pages
// at the end of an otherwise unreadable range suffice, and every length
// and start near the limit is cheap. Either way the text ends at an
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

#include "zenkode/engine/isa.h"
#include "zenkode/internal.h"
#include "zenkode/x86/detect.h"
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

#if defined(ZENKODE_DETECT_WIDE)
namespace wide = zenkode::detect_wide;

// One wide kernel over the positions from i on of a text of `length`
// bytes that repeats its stretch's period; what it must do there: take
// every whole block while `need` bytes are left (the text never makes it
// stop early), counting `per_block` of what it counts in each.
struct Kernel {
  const char* name;
  Isa isa;
  const Stretch* stretch;
  i32 need;
  i32 per_block;
  // Returns the position it stopped at and sets what it counted.
  i32 (*run)(const u8* text, i32 i, i32 length, i32& counted);
};

const Kernel kKernels[] = {
    {"settled_sse2", Isa::sse, &kStretches[1], 66, 32,
     [](const u8* text, i32 i, i32 length, i32& counted) {
       wide::Pairs st{0, false, false, 0, 0, 0, false};
       i = wide::settled_sse2(text, i, length, st);
       counted = st.sjis;
       return i;
     }},
    {"settled_avx2", Isa::avx2, &kStretches[1], 66, 32,
     [](const u8* text, i32 i, i32 length, i32& counted) {
       wide::Pairs st{0, false, false, 0, 0, 0, false};
       i = wide::settled_avx2(text, i, length, st);
       counted = st.sjis;
       return i;
     }},
    {"settled_avx512", Isa::avx512, &kStretches[1], 66, 32,
     [](const u8* text, i32 i, i32 length, i32& counted) {
       wide::Pairs st{0, false, false, 0, 0, 0, false};
       i = wide::settled_avx512(text, i, length, st);
       counted = st.sjis;
       return i;
     }},
    {"seven_bit_avx2", Isa::avx2, &kStretches[0], 67, 0,
     [](const u8* text, i32 i, i32 length, i32& counted) {
       return wide::seven_bit_avx2(text, i, length, true, counted);
     }},
    {"seven_bit_avx512", Isa::avx512, &kStretches[0], 67, 0,
     [](const u8* text, i32 i, i32 length, i32& counted) {
       return wide::seven_bit_avx512(text, i, length, true, counted);
     }},
    {"ucs2_avx2", Isa::avx2, &kStretches[2], 65, 16,
     [](const u8* text, i32 i, i32 length, i32& counted) {
       return wide::ucs2_avx2(text, i, length, counted);
     }},
    {"ucs2_avx512", Isa::avx512, &kStretches[2], 65, 16,
     [](const u8* text, i32 i, i32 length, i32& counted) {
       return wide::ucs2_avx512(text, i, length, counted);
     }},
};

void PrintTo(const Kernel& kernel, std::ostream* os) { *os << kernel.name; }

class WideKernelNearTheLimit : public testing::TestWithParam<Kernel> {
 protected:
  void SetUp() override {
    if (!zenkode::isa::runs(GetParam().isa)) {
      GTEST_SKIP() << "this processor lacks "
                   << zenkode::isa::name(GetParam().isa);
    }
  }
};

// Every length from INT32_MAX - 70 to INT32_MAX, every start in the last
// 200 positions: the last few pages of the range are the only readable
// ones, and the kernel must not read past the text.
TEST_P(WideKernelNearTheLimit, TakesEveryWholeBlockAndNoMore) {
  const Kernel& k = GetParam();
#if defined(__linux__)
  const Reserved range(static_cast<std::size_t>(kLongest));
  if (!range.why_not().empty()) GTEST_SKIP() << range.why_not();
  const std::size_t tail = round_up(400, page_size());
  char* const readable = range.end() - tail;
  ASSERT_EQ(mprotect(readable, tail, PROT_READ | PROT_WRITE), 0)
      << std::strerror(errno);
  for (i32 short_of = 70; short_of >= 0; --short_of) {
    const i32 length = kLongest - short_of;
    const char* text = range.end() - length;
    for (char* at = readable; at < range.end(); ++at) {
      *at = byte_at(at, text, k.stretch->period);
    }
    for (i32 left = 0; left <= 200; ++left) {
      const i32 from = length - left;
      const i32 blocks = left >= k.need ? (left - k.need) / 64 + 1 : 0;
      i32 counted = 0;
      const i32 end =
          k.run(reinterpret_cast<const u8*>(text), from, length, counted);
      ASSERT_EQ(end, from + 64 * blocks)
          << k.name << ", length " << length << ", from " << from;
      ASSERT_EQ(counted, k.per_block * blocks)
          << k.name << ", length " << length << ", from " << from;
    }
  }
#else
  GTEST_SKIP() << "the range is reserved with Linux's mmap (" << k.name << ")";
#endif
}

INSTANTIATE_TEST_SUITE_P(Kernels, WideKernelNearTheLimit,
                         testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<Kernel>& info) {
                           return std::string(info.param.name);
                         });
#endif

}  // namespace
