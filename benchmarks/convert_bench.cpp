// Throughput of every string converter of the library, called through its
// exported C interface as users call it, against glibc iconv and ICU doing
// the same conversion on the same input in the same run; GetKanjiCodeType
// against uchardet and ICU's charset detector; memcpy of the same bytes for
// scale. The library runs on the tier ZENKODE_ISA names (--isa prints the
// tier in use and exits; the run records it as the context zenkode_isa).
//
// Peers: for every conversion iconv's JIS X 0213 converter ("iconv": e.g.
// SHIFT_JISX0213), its plain JIS X 0208 one where there is one
// ("iconv-0208": SJIS, EUC-JP, ISO-2022-JP) and ICU's ("icu"), so that the
// fastest converter a user could pick is among them. Where the benchmark
// is built with simdutf (ZENKODE_BENCH_SIMDUTF), the two UTF-8 conversions
// are also timed against it ("simdutf:measure", "simdutf:convert",
// "simdutf:2pass", its passes as the library's), each tier against
// simdutf's implementation for the same instruction set (simdutf_peer;
// --simdutf-peer prints it, and SIMDUTF_FORCE_IMPLEMENTATION must choose
// it: a run where simdutf runs another, or lacks it, times no simdutf and
// says why in the context "simdutf_missing"). simdutf is kept apart from
// the fastest peer: it is a peer for these two conversions only.
//
// Inputs are the corpora of benchmarks/make_corpus.py (ja: Japanese prose,
// mix: HTML-like pages with 5% Japanese), read from --corpus=DIR (by default
// the build folder's corpus/, made by the target bench_corpus). Before
// anything is timed, every competitor converts the "-common" corpus, whose
// characters all converters map alike, and its output is compared with the
// library's; a competitor that disagrees is reported and not timed. One
// that agrees there but cannot convert the full corpus (iconv's plain
// JIS X 0208 converters stop at the first JIS X 0213 kanji) is timed on the
// "-common" corpus instead, which bench.sh writes at the same size, and the
// run records that as the context "substitute:<benchmark>"; report.py marks
// it. A detector's answer for each file is recorded as the context
// "answer:<benchmark>", and "wrong:<benchmark>" where it is not the file's
// encoding.
//
// Names: <corpus>/<converter>/<who>, where who is zenkode:measure (null
// output), zenkode:convert (one pass into a buffer that is large enough),
// zenkode:2pass (measure, then convert into measured + 1, as callers do),
// iconv, iconv-0208 or icu; <corpus>/GetKanjiCodeType.<encoding>/<who>,
// where who is zenkode:measure, uchardet or icu; <corpus>/memcpy/<encoding>;
// sweep/<converter>/<bytes> times the two passes on the first bytes of ja
// (repeated beyond its size). --no-measure leaves out the measuring pass of
// the converters (simdutf's too) and memcpy. benchmarks/report.py turns the
// JSON output of every tier and width into the ratio tables and plots.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zenkode.h"
#include "zenkode/engine/isa.h"

#ifdef ZENKODE_BENCH_SIMDUTF
#include "simdutf.h"
#endif

#ifndef ZENKODE_BENCH_CORPUS
#define ZENKODE_BENCH_CORPUS "corpus"
#endif

namespace {

// One input: the file's bytes followed by two 0 bytes, so that byte and
// UCS-2 readers both find their terminator. Held in 16-bit units so that a
// UCS-2 text is aligned.
class Text {
 public:
  Text() = default;
  explicit Text(const std::string& bytes) : size_(bytes.size()) {
    store_.assign(size_ / 2 + 2, 0);
    std::memcpy(store_.data(), bytes.data(), size_);
  }
  const char* bytes() const {
    return reinterpret_cast<const char*>(store_.data());
  }
  const unsigned short* units() const { return store_.data(); }
  std::size_t size() const { return size_; }  // bytes, terminator excluded

 private:
  std::vector<unsigned short> store_;
  std::size_t size_ = 0;
};

bool read_file(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f),
             std::istreambuf_iterator<char>());
  return true;
}

const char* const kEncodings[] = {"sjis", "euc",  "jis",  "utf8",
                                  "utf7", "ucs2", "cp932"};

// The files of one corpus, by encoding.
using Corpus = std::map<std::string, Text>;

// An output buffer for any converter: 16-bit units, seen as bytes where
// the output is bytes.
struct Buffer {
  explicit Buffer(std::size_t bytes) : units(bytes / 2 + 1) {}
  char* bytes() { return reinterpret_cast<char*>(units.data()); }
  std::size_t capacity() const { return units.size() * 2; }
  std::vector<unsigned short> units;
};

// --- the library ------------------------------------------------------------

// The passes of a converter: measuring (no output), converting into a
// buffer that is large enough, or both, as a caller who cannot bound the
// output runs them.
enum class Pass { kMeasure, kConvert, kBoth };

using ZkFn = int (*)(void* out, const void* in, unsigned size);

template <typename Out, typename In,
          int(ZENKODE_CALL* F)(Out*, const In*, unsigned int)>
int zk(void* out, const void* in, unsigned size) {
  return F(static_cast<Out*>(out), static_cast<const In*>(in), size);
}

// The library's output for a whole text in bytes (unit size 1 or 2), both
// passes; false if they disagree.
bool zenkode_output(ZkFn f, const Text& in, int unit, std::string& out) {
  const int n = f(nullptr, in.bytes(), 0);
  if (n < 0) return false;
  Buffer buf((static_cast<std::size_t>(n) + 1) * unit);
  if (f(buf.bytes(), in.bytes(), static_cast<unsigned>(n) + 1) != n)
    return false;
  out.assign(buf.bytes(), static_cast<std::size_t>(n) * unit);
  return true;
}

// --- the competitors -------------------------------------------------------

// A competitor's converter, opened once (not timed) and run per iteration.
class Rival {
 public:
  virtual ~Rival() = default;
  virtual bool ok() const = 0;
  // Converts the whole input into out; the bytes written, or -1.
  virtual long run(const Text& in, char* out, std::size_t cap) = 0;
};

class Iconv final : public Rival {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() override {
    if (ok()) iconv_close(cd_);
  }
  bool ok() const override { return cd_ != reinterpret_cast<iconv_t>(-1); }
  long run(const Text& in, char* out, std::size_t cap) override {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.bytes());
    std::size_t left = in.size();
    char* dst = out;
    std::size_t room = cap;
    if (iconv(cd_, &src, &left, &dst, &room) == static_cast<std::size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &dst, &room) ==
            static_cast<std::size_t>(-1))
      return -1;
    return dst - out;
  }

 private:
  iconv_t cd_;
};

// ICU converter handle, closed with its owner.
struct UConverterClose {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using IcuConverter = std::unique_ptr<UConverter, UConverterClose>;

IcuConverter icu_open(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  IcuConverter c(ucnv_open(name, &err));
  if (U_FAILURE(err)) c.reset();
  return c;
}

UChar* uchars(char* p) { return reinterpret_cast<UChar*>(p); }
const UChar* uchars(const Text& t) {
  return reinterpret_cast<const UChar*>(t.units());
}
int32_t uchar_count(const Text& t) {
  return static_cast<int32_t>(t.size() / 2);
}
int32_t byte_count(const Text& t) { return static_cast<int32_t>(t.size()); }
int32_t cap32(std::size_t cap) {
  return static_cast<int32_t>(std::min<std::size_t>(cap, INT32_MAX));
}

// Bytes of one encoding to UTF-16 (ucnv_toUChars).
class IcuToUChars final : public Rival {
 public:
  explicit IcuToUChars(const char* from) : cnv_(icu_open(from)) {}
  bool ok() const override { return cnv_ != nullptr; }
  long run(const Text& in, char* out, std::size_t cap) override {
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(cnv_.get(), uchars(out), cap32(cap / 2),
                                    in.bytes(), byte_count(in), &err);
    return U_FAILURE(err) ? -1 : 2L * n;
  }

 private:
  IcuConverter cnv_;
};

// UTF-16 to the bytes of one encoding (ucnv_fromUChars).
class IcuFromUChars final : public Rival {
 public:
  explicit IcuFromUChars(const char* to) : cnv_(icu_open(to)) {}
  bool ok() const override { return cnv_ != nullptr; }
  long run(const Text& in, char* out, std::size_t cap) override {
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(cnv_.get(), out, cap32(cap), uchars(in),
                                      uchar_count(in), &err);
    return U_FAILURE(err) ? -1 : n;
  }

 private:
  IcuConverter cnv_;
};

// Bytes to bytes through ICU's UTF-16 pivot (ucnv_convertEx).
class IcuConvertEx final : public Rival {
 public:
  IcuConvertEx(const char* to, const char* from)
      : to_(icu_open(to)), from_(icu_open(from)), pivot_(8192) {}
  bool ok() const override { return to_ && from_; }
  long run(const Text& in, char* out, std::size_t cap) override {
    UErrorCode err = U_ZERO_ERROR;
    const char* src = in.bytes();
    char* dst = out;
    UChar* pivot_source = pivot_.data();
    UChar* pivot_target = pivot_.data();
    ucnv_convertEx(to_.get(), from_.get(), &dst, out + cap32(cap), &src,
                   src + in.size(), pivot_.data(), &pivot_source, &pivot_target,
                   pivot_.data() + pivot_.size(), true, true, &err);
    return U_FAILURE(err) ? -1 : dst - out;
  }

 private:
  IcuConverter to_, from_;
  std::vector<UChar> pivot_;
};

class IcuFromUtf8 final : public Rival {
 public:
  bool ok() const override { return true; }
  long run(const Text& in, char* out, std::size_t cap) override {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(uchars(out), cap32(cap / 2), &n, in.bytes(), byte_count(in),
                  &err);
    return U_FAILURE(err) ? -1 : 2L * n;
  }
};

class IcuToUtf8 final : public Rival {
 public:
  bool ok() const override { return true; }
  long run(const Text& in, char* out, std::size_t cap) override {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8(out, cap32(cap), &n, uchars(in), uchar_count(in), &err);
    return U_FAILURE(err) ? -1 : n;
  }
};

// simdutf's implementation for the same instruction set as each tier of the
// library, the one place that pairs them. westmere is simdutf's 128-bit
// implementation (SSE4.2, with the byte shuffle that SSE2 lacks): the
// sse4 tier's peer, and the nearest there is for the sse tier.
constexpr const char* simdutf_peer(zenkode::Isa isa) {
  switch (isa) {
    case zenkode::Isa::portable:
      return "fallback";
    case zenkode::Isa::sse2:
    case zenkode::Isa::sse4:
      return "westmere";
    case zenkode::Isa::avx2:
      return "haswell";
    case zenkode::Isa::avx512:
      return "icelake";
  }
  return "fallback";
}

#ifdef ZENKODE_BENCH_SIMDUTF
// simdutf's UTF-8 <-> UTF-16LE (UCS-2 text is UTF-16 without surrogates),
// one pass or both: measuring returns the output's length in bytes and
// writes nothing; converting validates (0 units for invalid input); both
// measure, then convert into what was measured.
template <bool kFromUtf8>
class Simdutf final : public Rival {
 public:
  explicit Simdutf(Pass pass) : pass_(pass) {}
  bool ok() const override { return true; }
  long run(const Text& in, char* out, std::size_t cap) override {
    constexpr std::size_t unit = kFromUtf8 ? 2 : 1;
    std::size_t n = 0;
    if (pass_ != Pass::kConvert) {
      n = measure(in);
      if (pass_ == Pass::kMeasure) return static_cast<long>(n * unit);
      if (n * unit > cap) return -1;
    }
    const std::size_t written = convert(in, out);
    if (written == 0 && in.size() != 0) return -1;
    return static_cast<long>(written * unit);
  }

 private:
  static const char16_t* utf16(const Text& in) {
    return reinterpret_cast<const char16_t*>(in.units());
  }
  static std::size_t measure(const Text& in) {
    if constexpr (kFromUtf8) {
      return simdutf::utf16_length_from_utf8(in.bytes(), in.size());
    } else {
      return simdutf::utf8_length_from_utf16le(utf16(in), in.size() / 2);
    }
  }
  static std::size_t convert(const Text& in, char* out) {
    if constexpr (kFromUtf8) {
      return simdutf::convert_utf8_to_utf16le(in.bytes(), in.size(),
                                              reinterpret_cast<char16_t*>(out));
    } else {
      return simdutf::convert_utf16le_to_utf8(utf16(in), in.size() / 2, out);
    }
  }

  Pass pass_;
};

// Whether simdutf runs its implementation for the library's tier in this
// process; if not, why. Nothing of simdutf's runs before this says yes:
// forcing an implementation the processor lacks would fault.
bool simdutf_usable(std::string& why) {
  const char* wanted = simdutf_peer(zenkode::isa::chosen());
  const simdutf::implementation* impl =
      simdutf::get_available_implementations()[wanted];
  const std::string active(simdutf::get_active_implementation()->name());
  if (!impl) {
    why = std::string("simdutf has no ") + wanted + " implementation in " +
          (sizeof(void*) == 4 ? "32-bit code" : "this build");
  } else if (!impl->supported_by_runtime_system()) {
    why =
        std::string("the processor lacks what simdutf's ") + wanted + " needs";
  } else if (active != wanted) {
    why = "simdutf runs " + active + ", not " + wanted +
          " (SIMDUTF_FORCE_IMPLEMENTATION=" + wanted + " chooses it)";
  }
  std::fprintf(stderr, "check simdutf: tier %s, simdutf %s%s%s\n",
               zenkode::isa::name(zenkode::isa::chosen()), active.c_str(),
               why.empty() ? "" : ": ", why.c_str());
  benchmark::AddCustomContext("simdutf_wanted", wanted);
  benchmark::AddCustomContext("simdutf_active", active);
  benchmark::AddCustomContext("simdutf_version", SIMDUTF_VERSION);
  if (!why.empty()) benchmark::AddCustomContext("simdutf_missing", why);
  return why.empty();
}
#endif

// --- the conversions ---------------------------------------------------------

// How a competitor's output must match the library's.
enum class Match {
  kBytes,    // byte for byte
  kIso2022,  // the same text: designations may be chosen differently
  kUtf7,     // the same text: base64 runs may be cut differently
};

struct RivalEntry {
  const char* who;  // "iconv", "iconv-0208", "icu" or "simdutf:<pass>"
  std::function<std::unique_ptr<Rival>()> open;
  // Measures only: checked by the length it returns, since it writes nothing.
  bool measures = false;
};

RivalEntry by_iconv(const char* to, const char* from) {
  return {"iconv", [=] { return std::unique_ptr<Rival>(new Iconv(to, from)); }};
}

// iconv's plain JIS X 0208 converters: faster than the JIS X 0213 ones, and
// enough for text without the characters JIS X 0213 adds.
RivalEntry by_iconv_0208(const char* to, const char* from) {
  return {"iconv-0208",
          [=] { return std::unique_ptr<Rival>(new Iconv(to, from)); }};
}

template <typename R, typename... Args>
RivalEntry by_icu(Args... args) {
  return {"icu", [=] { return std::unique_ptr<Rival>(new R(args...)); }};
}

// The rivals and, where simdutf is timed, its passes for one direction,
// the measuring one only where the library's is timed too.
template <bool kFromUtf8>
std::vector<RivalEntry> with_simdutf(std::vector<RivalEntry> rivals,
                                     bool simdutf, bool measure) {
  if (!simdutf) return rivals;
#ifdef ZENKODE_BENCH_SIMDUTF
  const std::pair<const char*, Pass> passes[] = {
      {"simdutf:measure", Pass::kMeasure},
      {"simdutf:convert", Pass::kConvert},
      {"simdutf:2pass", Pass::kBoth}};
  for (const auto& [who, pass] : passes) {
    if (pass == Pass::kMeasure && !measure) continue;
    rivals.push_back({who,
                      [pass = pass] {
                        return std::unique_ptr<Rival>(
                            new Simdutf<kFromUtf8>(pass));
                      },
                      pass == Pass::kMeasure});
  }
#else
  static_cast<void>(measure);
#endif
  return rivals;
}

struct Conversion {
  const char* name;
  const char* input;  // encoding of the input file
  int unit;           // bytes per output unit
  ZkFn zenkode;
  Match match;
  std::vector<RivalEntry> rivals;
  bool sweep;  // also timed over input sizes
};

// ICU has no JIS X 0213: its Shift_JIS, EUC-JP and ISO-2022-JP (here the
// variant that also reads JIS X 0201 katakana and JIS X 0212) agree with
// the library on the JIS X 0208 text of the common corpus.
constexpr const char* kIcuSjis = "Shift_JIS";
constexpr const char* kIcuEuc = "EUC-JP";
constexpr const char* kIcuJis = "ISO_2022,locale=ja,version=4";

// simdutf: time the UTF-8 conversions against it too (its measuring pass
// where measure says).
std::vector<Conversion> conversions(bool simdutf, bool measure) {
  std::vector<Conversion> c;
  c.push_back(
      {"SjisToUnicode",
       "sjis",
       2,
       zk<unsigned short, char, SjisToUnicode>,
       Match::kBytes,
       {by_iconv("UCS-2LE", "SHIFT_JISX0213"), by_iconv_0208("UCS-2LE", "SJIS"),
        by_icu<IcuToUChars>(kIcuSjis)},
       true});
  c.push_back(
      {"UnicodeToSjis",
       "ucs2",
       1,
       zk<char, unsigned short, UnicodeToSjis>,
       Match::kBytes,
       {by_iconv("SHIFT_JISX0213", "UCS-2LE"), by_iconv_0208("SJIS", "UCS-2LE"),
        by_icu<IcuFromUChars>(kIcuSjis)},
       true});
  c.push_back(
      {"UTF8ToUnicode", "utf8", 2, zk<unsigned short, char, UTF8ToUnicode>,
       Match::kBytes,
       with_simdutf<true>({by_iconv("UCS-2LE", "UTF-8"), by_icu<IcuFromUtf8>()},
                          simdutf, measure),
       true});
  c.push_back(
      {"UnicodeToUTF8", "ucs2", 1, zk<char, unsigned short, UnicodeToUTF8>,
       Match::kBytes,
       with_simdutf<false>({by_iconv("UTF-8", "UCS-2LE"), by_icu<IcuToUtf8>()},
                           simdutf, measure),
       true});
  c.push_back({"EucToSjis",
               "euc",
               1,
               zk<char, char, EucToSjis>,
               Match::kBytes,
               {by_iconv("SHIFT_JISX0213", "EUC-JISX0213"),
                by_iconv_0208("SJIS", "EUC-JP"),
                by_icu<IcuConvertEx>(kIcuSjis, kIcuEuc)},
               true});
  c.push_back({"SjisToEuc",
               "sjis",
               1,
               zk<char, char, SjisToEuc>,
               Match::kBytes,
               {by_iconv("EUC-JISX0213", "SHIFT_JISX0213"),
                by_iconv_0208("EUC-JP", "SJIS"),
                by_icu<IcuConvertEx>(kIcuEuc, kIcuSjis)},
               true});
  c.push_back({"Iso2022jpToSjis",
               "jis",
               1,
               zk<char, char, Iso2022jpToSjis>,
               Match::kBytes,
               {by_iconv("SHIFT_JISX0213", "ISO-2022-JP-3"),
                by_iconv_0208("SJIS", "ISO-2022-JP"),
                by_icu<IcuConvertEx>(kIcuSjis, kIcuJis)},
               true});
  const std::vector<RivalEntry> to_jis = {
      by_iconv("ISO-2022-JP-3", "SHIFT_JISX0213"),
      by_iconv_0208("ISO-2022-JP", "SJIS"),
      by_icu<IcuConvertEx>(kIcuJis, kIcuSjis)};
  c.push_back({"SjisToIso2022jp3", "sjis", 1, zk<char, char, SjisToIso2022jp3>,
               Match::kIso2022, to_jis, true});
  c.push_back({"SjisToIso2022jp3Strict", "sjis", 1,
               zk<char, char, SjisToIso2022jp3Strict>, Match::kIso2022, to_jis,
               false});
  c.push_back({"SjisToIso2022jp3Compatible", "sjis", 1,
               zk<char, char, SjisToIso2022jp3Compatible>, Match::kIso2022,
               to_jis, false});
  c.push_back({"UTF7ToUnicode",
               "utf7",
               2,
               zk<unsigned short, char, UTF7ToUnicode>,
               Match::kBytes,
               {by_iconv("UCS-2LE", "UTF-7"), by_icu<IcuToUChars>("UTF-7")},
               true});
  const std::vector<RivalEntry> to_utf7 = {by_iconv("UTF-7", "UCS-2LE"),
                                           by_icu<IcuFromUChars>("UTF-7")};
  c.push_back({"UnicodeToUTF7", "ucs2", 1,
               zk<char, unsigned short, UnicodeToUTF7>, Match::kUtf7, to_utf7,
               true});
  c.push_back({"UnicodeToUTF7Strict", "ucs2", 1,
               zk<char, unsigned short, UnicodeToUTF7Strict>, Match::kUtf7,
               to_utf7, false});
  // Code page 932 to Shift_JIS: iconv goes through Unicode to the JIS X 0213
  // codes as the library does; ICU's Shift_JIS is code page 932 itself, so
  // on the common corpus (JIS X 0208 only) all three give the input back.
  c.push_back(
      {"WinsjisToSzenkode",
       "cp932",
       1,
       zk<char, char, WinsjisToSzenkode>,
       Match::kBytes,
       {by_iconv("SHIFT_JISX0213", "CP932"), by_iconv_0208("SJIS", "CP932"),
        by_icu<IcuConvertEx>(kIcuSjis, "windows-31j")},
       false});
  // Nobody else widens half-width katakana inside Shift_JIS.
  c.push_back({"X0201ToX0208Kana",
               "sjis",
               1,
               zk<char, char, X0201ToX0208Kana>,
               Match::kBytes,
               {},
               false});
  return c;
}

// --- checking outputs before timing
// -------------------------------------------

// The first byte at which a and b differ.
std::size_t first_difference(const std::string& a, const std::string& b) {
  const auto n = std::min(a.size(), b.size());
  return static_cast<std::size_t>(
      std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n),
                    b.begin())
          .first -
      a.begin());
}

// UTF-8 of an ISO-2022-JP-3 or UTF-7 output, decoded by iconv.
bool decode(const char* from, const std::string& bytes, std::string& utf8) {
  Iconv cd("UTF-8", from);
  const Text in(bytes);
  Buffer out(4 * bytes.size() + 64);
  const long n = cd.ok() ? cd.run(in, out.bytes(), out.capacity()) : -1;
  if (n < 0) return false;
  utf8.assign(out.bytes(), static_cast<std::size_t>(n));
  return true;
}

// Whether a competitor's output is the library's, as `match` demands; how
// they relate, in words.
bool same_output(Match match, const std::string& ours,
                 const std::string& theirs, std::string& how) {
  if (ours == theirs) {
    how = "identical";
    return true;
  }
  how = "differs at byte " + std::to_string(first_difference(ours, theirs));
  if (match == Match::kBytes) return false;
  const char* code = match == Match::kIso2022 ? "ISO-2022-JP-3" : "UTF-7";
  std::string a, b;
  if (!decode(code, ours, a) || !decode(code, theirs, b) || a != b)
    return false;
  how += match == Match::kIso2022
             ? ", same text (escape sequences chosen differently)"
             : ", same text (base64 runs cut differently)";
  return true;
}

std::size_t output_capacity(const Text& in) { return 4 * in.size() + 64; }

// What the checks decided, by benchmark name (<corpus>/<conversion>/<who>).
struct Checks {
  std::set<std::string> failed;      // not timed
  std::set<std::string> substitute;  // timed on the common corpus
};

// The detectors other than the library, each answering with a charset name.
class Detector {
 public:
  virtual ~Detector() = default;
  virtual const char* detect(const Text& in) = 0;
};

class Uchardet final : public Detector {
 public:
  Uchardet() : ud_(uchardet_new()) {}
  ~Uchardet() override { uchardet_delete(ud_); }
  const char* detect(const Text& in) override {
    uchardet_reset(ud_);
    uchardet_handle_data(ud_, in.bytes(), in.size());
    uchardet_data_end(ud_);
    return uchardet_get_charset(ud_);
  }

 private:
  uchardet_t ud_;
};

// ICU's charset detector: its best match.
class IcuDetector final : public Detector {
 public:
  IcuDetector() {
    UErrorCode err = U_ZERO_ERROR;
    csd_ = ucsdet_open(&err);
  }
  ~IcuDetector() override { ucsdet_close(csd_); }
  const char* detect(const Text& in) override {
    UErrorCode err = U_ZERO_ERROR;
    ucsdet_setText(csd_, in.bytes(), byte_count(in), &err);
    const UCharsetMatch* match = ucsdet_detect(csd_, &err);
    const char* name = match ? ucsdet_getName(match, &err) : nullptr;
    return U_FAILURE(err) || !name ? "" : name;
  }

 private:
  UCharsetDetector* csd_ = nullptr;
};

const char* const kDetectors[] = {"uchardet", "icu"};

std::unique_ptr<Detector> open_detector(const std::string& who) {
  if (who == "icu") return std::unique_ptr<Detector>(new IcuDetector);
  return std::unique_ptr<Detector>(new Uchardet);
}

// The files detection is timed on, with the library's code type for each
// and the charset name a detector must give.
struct DetectionCase {
  const char* encoding;
  int code;
  const char* charset;
};
const DetectionCase kDetection[] = {{"sjis", KC_SJIS, "SHIFT_JIS"},
                                    {"euc", KC_EUC, "EUC-JP"},
                                    {"jis", KC_JIS, "ISO-2022-JP"},
                                    {"utf8", KC_UTF8, "UTF-8"},
                                    {"ucs2", KC_UNICODE, "UTF-16LE"}};

bool same_charset(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if ((*a | 0x20) != (*b | 0x20)) return false;
  }
  return *a == *b;
}

// Runs every converter and every competitor once on the common corpus of
// each kind and compares outputs; then once on the full corpus, where only
// a failure to convert matters (outputs may differ there by the definitions
// of the conversions): such a competitor is timed on the common corpus.
// Detectors are asked about every file and their answers recorded.
Checks check_outputs(const std::map<std::string, Corpus>& corpora,
                     const std::vector<Conversion>& convs) {
  Checks checks;
  for (const char* kind : {"ja", "mix"}) {
    const Corpus& common = corpora.at(std::string(kind) + "-common");
    const Corpus& full = corpora.at(kind);
    for (const Conversion& c : convs) {
      const std::string prefix = std::string(kind) + "/" + c.name + "/";
      std::string ours, ours_full;
      if (!zenkode_output(c.zenkode, common.at(c.input), c.unit, ours) ||
          !zenkode_output(c.zenkode, full.at(c.input), c.unit, ours_full)) {
        std::fprintf(stderr,
                     "check %s %s: the two passes of zenkode disagree\n", kind,
                     c.name);
        checks.failed.insert(prefix + "zenkode");
        continue;
      }
      for (const RivalEntry& entry : c.rivals) {
        const std::unique_ptr<Rival> rival = entry.open();
        const std::string name = prefix + entry.who;
        std::string line = std::string("check ") + kind + " " + c.name + " " +
                           entry.who + ": ";
        bool good = rival->ok();
        if (!good) line += "cannot open the converter";
        for (const bool on_common : {true, false}) {
          if (!good) break;
          const Text& in = (on_common ? common : full).at(c.input);
          Buffer out(output_capacity(in));
          const long n = rival->run(in, out.bytes(), out.capacity());
          line += on_common ? "common corpus " : "; full corpus ";
          if (n < 0 && on_common) {
            line += "fails to convert";
            good = false;
            break;
          }
          if (n < 0) {
            line += "fails to convert -> timed on the common corpus";
            checks.substitute.insert(name);
            benchmark::AddCustomContext("substitute:" + name,
                                        std::string(kind) + "-common");
            break;
          }
          std::string how;
          const std::string& expected = on_common ? ours : ours_full;
          bool same = false;
          if (entry.measures) {
            same = static_cast<std::size_t>(n) == expected.size();
            how = same ? "same length"
                       : "length " + std::to_string(n) + ", zenkode's " +
                             std::to_string(expected.size());
          } else {
            same = same_output(
                c.match, expected,
                std::string(out.bytes(), static_cast<std::size_t>(n)), how);
          }
          line += how;
          if (on_common && !same) good = false;
        }
        if (!good) checks.failed.insert(name);
        std::fprintf(stderr, "%s%s\n", line.c_str(),
                     good ? "" : "  -> NOT TIMED");
      }
    }
    for (const DetectionCase& d : kDetection) {
      const Text& in = full.at(d.encoding);
      const std::string prefix =
          std::string(kind) + "/GetKanjiCodeType." + d.encoding + "/";
      const int code =
          GetKanjiCodeType(in.bytes(), static_cast<int>(in.size()));
      std::string line = std::string("check ") + kind + "." + d.encoding +
                         " detection (" + d.charset + "): zenkode ";
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04X", code);
      line += hex;
      if (code != d.code) {
        line += " (WRONG)";
        benchmark::AddCustomContext("wrong:" + prefix + "zenkode:measure", hex);
      }
      for (const char* who : kDetectors) {
        const std::string answer = open_detector(who)->detect(in);
        line += std::string(", ") + who + " " +
                (answer.empty() ? "(none)" : answer);
        benchmark::AddCustomContext("answer:" + prefix + who, answer);
        if (!same_charset(answer.c_str(), d.charset)) {
          line += " (WRONG)";
          benchmark::AddCustomContext("wrong:" + prefix + who,
                                      answer.empty() ? "none" : answer);
        }
      }
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }
  return checks;
}

// --- the timed loops
// -----------------------------------------------------------

void time_zenkode(benchmark::State& state, ZkFn f, const Text& in, int unit,
                  Pass pass) {
  const int n = f(nullptr, in.bytes(), 0);
  Buffer out((static_cast<std::size_t>(n) + 1) * unit);
  const unsigned size = static_cast<unsigned>(n) + 1;
  for (auto _ : state) {
    int r = 0;
    switch (pass) {
      case Pass::kMeasure:
        r = f(nullptr, in.bytes(), 0);
        break;
      case Pass::kConvert:
        r = f(out.bytes(), in.bytes(), size);
        break;
      case Pass::kBoth:
        r = f(out.bytes(), in.bytes(),
              static_cast<unsigned>(f(nullptr, in.bytes(), 0)) + 1);
        break;
    }
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void time_rival(benchmark::State& state, const RivalEntry& entry,
                const Text& in) {
  const std::unique_ptr<Rival> rival = entry.open();
  Buffer out(output_capacity(in));
  for (auto _ : state) {
    const long n = rival->run(in, out.bytes(), out.capacity());
    if (n < 0) {
      state.SkipWithError("conversion failed");
      break;
    }
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void time_memcpy(benchmark::State& state, const Text& in) {
  Buffer out(in.size());
  for (auto _ : state) {
    std::memcpy(out.bytes(), in.bytes(), in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void time_detection(benchmark::State& state, const Text& in,
                    const std::string& who) {
  if (who == "zenkode") {
    for (auto _ : state) {
      benchmark::DoNotOptimize(
          GetKanjiCodeType(in.bytes(), static_cast<int>(in.size())));
    }
  } else {
    const std::unique_ptr<Detector> detector = open_detector(who);
    for (auto _ : state) benchmark::DoNotOptimize(detector->detect(in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// The first `bytes` bytes of the file repeated as often as needed (whole
// 16-bit units for UCS-2). A cut character is fine: the converters take
// any input, and only time is measured here.
Text prefix(const Text& file, std::size_t bytes, int unit_in) {
  std::string s;
  s.reserve(bytes + file.size());
  while (s.size() < bytes) s.append(file.bytes(), file.size());
  s.resize(bytes / unit_in * unit_in);
  return Text(s);
}

void register_all(const std::map<std::string, Corpus>& corpora,
                  const std::vector<Conversion>& convs, const Checks& checks,
                  bool measure) {
  auto skip = [](benchmark::State& state) {
    state.SkipWithError("output differs from zenkode's (see the check lines)");
    for (auto _ : state) {
    }
  };
  for (const char* kind : {"ja", "mix"}) {
    const Corpus& corpus = corpora.at(kind);
    for (const Conversion& c : convs) {
      const Text& in = corpus.at(c.input);
      const std::string prefix = std::string(kind) + "/" + c.name + "/";
      const std::pair<const char*, Pass> passes[] = {
          {"zenkode:measure", Pass::kMeasure},
          {"zenkode:convert", Pass::kConvert},
          {"zenkode:2pass", Pass::kBoth}};
      for (const auto& [who, pass] : passes) {
        if (pass == Pass::kMeasure && !measure) continue;
        if (checks.failed.count(prefix + "zenkode")) {
          benchmark::RegisterBenchmark((prefix + who).c_str(), skip);
          continue;
        }
        benchmark::RegisterBenchmark(
            (prefix + who).c_str(),
            [&in, &c, pass = pass](benchmark::State& s) {
              time_zenkode(s, c.zenkode, in, c.unit, pass);
            });
      }
      for (const RivalEntry& entry : c.rivals) {
        const std::string name = prefix + entry.who;
        if (checks.failed.count(name)) {
          benchmark::RegisterBenchmark(name.c_str(), skip);
          continue;
        }
        const Text& input =
            checks.substitute.count(name)
                ? corpora.at(std::string(kind) + "-common").at(c.input)
                : in;
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&input, &entry](benchmark::State& s) {
                                       time_rival(s, entry, input);
                                     });
      }
    }
    for (const DetectionCase& d : kDetection) {
      const Text& in = corpus.at(d.encoding);
      const std::string prefix =
          std::string(kind) + "/GetKanjiCodeType." + d.encoding + "/";
      benchmark::RegisterBenchmark(
          (prefix + "zenkode:measure").c_str(),
          [&in](benchmark::State& s) { time_detection(s, in, "zenkode"); });
      for (const char* who : kDetectors) {
        benchmark::RegisterBenchmark(
            (prefix + who).c_str(),
            [&in, who](benchmark::State& s) { time_detection(s, in, who); });
      }
    }
    for (const char* enc : kEncodings) {
      if (!measure) break;
      const Text& in = corpus.at(enc);
      benchmark::RegisterBenchmark(
          (std::string(kind) + "/memcpy/" + enc).c_str(),
          [&in](benchmark::State& s) { time_memcpy(s, in); });
    }
  }

  // Time against input size: the two passes on 16 bytes to 64 MB of ja.
  const Corpus& ja = corpora.at("ja");
  for (const Conversion& c : convs) {
    if (!c.sweep) continue;
    const int unit_in = std::strcmp(c.input, "ucs2") == 0 ? 2 : 1;
    for (std::size_t bytes = 16; bytes <= (std::size_t{64} << 20); bytes *= 4) {
      benchmark::RegisterBenchmark(
          (std::string("sweep/") + c.name + "/" + std::to_string(bytes))
              .c_str(),
          [&c, &ja, bytes, unit_in](benchmark::State& s) {
            const Text in = prefix(ja.at(c.input), bytes, unit_in);
            time_zenkode(s, c.zenkode, in, c.unit, Pass::kBoth);
          });
    }
  }
  for (std::size_t bytes = 16; bytes <= (std::size_t{64} << 20); bytes *= 4) {
    benchmark::RegisterBenchmark(
        ("sweep/GetKanjiCodeType/" + std::to_string(bytes)).c_str(),
        [&ja, bytes](benchmark::State& s) {
          const Text in = prefix(ja.at("sjis"), bytes, 1);
          time_detection(s, in, "zenkode");
        });
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string dir = ZENKODE_BENCH_CORPUS;
  bool measure = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--corpus=", 0) == 0) {
      dir = arg.substr(9);
    } else if (arg == "--no-measure") {
      // Fewer benchmarks for a sweep over the tiers: no measuring pass of
      // the converters on its own (detection stays), no memcpy.
      measure = false;
    } else if (arg == "--simdutf-peer") {
      // simdutf's implementation for that tier, for
      // SIMDUTF_FORCE_IMPLEMENTATION.
      std::printf("%s\n", simdutf_peer(zenkode::isa::chosen()));
      return 0;
    } else if (arg == "--isa") {
      // The tier the exported functions run on in this process: ZENKODE_ISA
      // if the processor has it, else the widest it has.
      std::printf("%s\n", zenkode::isa::name(zenkode::isa::chosen()));
      return 0;
    } else {
      std::fprintf(stderr,
                   "unknown argument %s (besides the benchmark flags: "
                   "--corpus=DIR, --isa, --simdutf-peer, "
                   "--no-measure)\n",
                   argv[i]);
      return 2;
    }
  }
  benchmark::AddCustomContext("zenkode_isa",
                              zenkode::isa::name(zenkode::isa::chosen()));
  benchmark::AddCustomContext("zenkode_width",
                              sizeof(void*) == 4 ? "x86-32" : "x86-64");

  std::map<std::string, Corpus> corpora;
  for (const char* name : {"ja", "ja-common", "mix", "mix-common"}) {
    for (const char* enc : kEncodings) {
      const std::string path = dir + "/" + name + "." + enc;
      std::string bytes;
      if (!read_file(path, bytes)) {
        std::fprintf(stderr,
                     "cannot read %s: write the corpora with "
                     "benchmarks/make_corpus.py %s "
                     "(or build the target bench_corpus)\n",
                     path.c_str(), dir.c_str());
        return 2;
      }
      corpora[name][enc] = Text(bytes);
    }
  }

  bool simdutf = false;
#ifdef ZENKODE_BENCH_SIMDUTF
  std::string why;
  simdutf = simdutf_usable(why);
#endif
  const std::vector<Conversion> convs = conversions(simdutf, measure);
  const Checks checks = check_outputs(corpora, convs);
  register_all(corpora, convs, checks, measure);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
