// Several threads call every converter at once on one shared input; each
// must get what a single-threaded run gets. Meaningful under ThreadSanitizer
// (scripts/test.sh runs it in such a build too).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/zenkode_api.h"

namespace {

using zktest::zk;

// A converter applied to the shared inputs, its output as bytes.
using Job = std::function<std::string()>;

// Runs a converter by the two-call protocol: first with a null buffer and size 0 to measure, then
// into a buffer one unit larger. It returns the buffer's raw bytes followed by the second call's
// result in decimal, so a job's string changes if either the stored units or the returned count
// change.
template <typename Out, typename In>
std::string convert(int(ZENKODE_CALL* f)(Out*, const In*, unsigned int),
                    const In* in) {
  const int n = f(nullptr, in, 0);
  // A negative measure stops here; cast to size_t, it would wrap to a huge vector size.
  if (n < 0) return "refused";
  // One extra unit for the terminator: a measure of 5 gives a 6-unit buffer.
  std::vector<Out> out(static_cast<std::size_t>(n) + 1);
  const int m = f(out.data(), in, static_cast<unsigned int>(out.size()));
  return std::string(reinterpret_cast<const char*>(out.data()),
                     out.size() * sizeof(Out)) +
         std::to_string(m);
}

TEST(Threads, EveryConverterAtOnceOnSharedInput) {
  const auto& api = zk();
  // One Shift_JIS text with kana, kanji, plane-2 kanji, half-width katakana.
  static const std::string sjis =
      "abc \x82\xA0\x82\xA2 \x88\x9F\x88\xA0 \xF0\x40 \xB6\xDE\xCA\xDF\r\n";
  // The UCS-2 input is measured and converted once, before any thread exists; after that the
  // threads only read it.
  std::vector<unsigned short> ucs2(
      static_cast<std::size_t>(api.SjisToUnicode(nullptr, sjis.c_str(), 0)) +
      1);
  api.SjisToUnicode(ucs2.data(), sjis.c_str(),
                    static_cast<unsigned int>(ucs2.size()));
  // These encoded forms are made single-threaded so the decoding jobs below have inputs; every
  // lambda captures them by reference and only reads them.
  const std::string euc = convert(api.SjisToEuc, sjis.c_str());
  const std::string iso = convert(api.SjisToIso2022jp3, sjis.c_str());
  const std::string utf8 = convert(api.UnicodeToUTF8, ucs2.data());
  const std::string utf7 = convert(api.UnicodeToUTF7, ucs2.data());
  const unsigned short* u = ucs2.data();

  const std::vector<Job> jobs = {
      [&] { return convert(api.SjisToUnicode, sjis.c_str()); },
      [&] { return convert(api.UnicodeToSjis, u); },
      [&] { return convert(api.SjisToIso2022jp3, sjis.c_str()); },
      [&] { return convert(api.SjisToIso2022jp3Strict, sjis.c_str()); },
      [&] { return convert(api.SjisToIso2022jp3Compatible, sjis.c_str()); },
      [&] { return convert(api.Iso2022jpToSjis, iso.c_str()); },
      [&] { return convert(api.SjisToEuc, sjis.c_str()); },
      [&] { return convert(api.EucToSjis, euc.c_str()); },
      [&] { return convert(api.X0201ToX0208Kana, sjis.c_str()); },
      [&] { return convert(api.WinsjisToSzenkode, sjis.c_str()); },
      [&] { return convert(api.UnicodeToUTF8, u); },
      [&] { return convert(api.UTF8ToUnicode, utf8.c_str()); },
      [&] { return convert(api.UnicodeToUTF7, u); },
      [&] { return convert(api.UnicodeToUTF7Strict, u); },
      [&] { return convert(api.UTF7ToUnicode, utf7.c_str()); },
      [&] {
        // GetKanjiCodeType returns a number, turned into a string so it fits the Job type.
        return std::to_string(
            api.GetKanjiCodeType(sjis.c_str(), static_cast<int>(sjis.size())));
      },
  };
  // The baseline comes from one serial pass before the threads start, so each concurrent result is
  // compared with a single-threaded one.
  std::vector<std::string> expected;
  for (const Job& job : jobs) expected.push_back(job());

  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  // Each thread counts into its own slot, so no two threads write the same element.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes while the threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        // Each thread walks the converters from a different start.
        for (std::size_t k = 0; k < jobs.size(); ++k) {
          // With 16 jobs, threads start at jobs 0, 3, 6 and 9, so at a given moment they mostly
          // run different converters on the shared inputs.
          const std::size_t j =
              (k + static_cast<std::size_t>(t) * 3) % jobs.size();
          if (jobs[j]() != expected[j])
            ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  // Joining first makes every thread's counts final before they are read.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
