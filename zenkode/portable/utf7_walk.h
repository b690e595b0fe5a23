// The walk of the UTF-7 kernels through a text, written once for every
// tier: direct characters copied, '+' as "+-", and each base64 run written
// or decoded whole, as far as the room holds whole pieces; the converter
// (codecs/utf7.cpp) takes the rest piece by piece. A kernel stops at the
// terminator (Stop::end), before a piece that does not fit (Stop::room) or,
// decoding, before a byte that UTF-7 refuses outside a run
// (Stop::character).
//
// Each tier's utf7.cpp includes this file inside its namespace, after its
// Ops (the copies and base64 of whole runs, stored exactly, and on x86 the
// classification of a window) and with ZENKODE_UTF7_TARGET naming its
// instruction set; hence no include guard. The runs' ends are found
// character by character (Plain) or, on x86 where the text is aligned to
// its units, from windows of 64 units or bytes classified at once into bit
// masks, so that a short run costs a bit scan (Windows).

// Where runs end, one character at a time, four at a time over direct
// characters (the bulk of most texts).
template <bool kStrict>
struct PlainUnits {
  explicit PlainUnits(const u16*) noexcept {}
  static bool direct(u16 u) noexcept { return utf7::direct(u, kStrict); }
  static const u16* direct_end(const u16* p) noexcept {
    while (direct(p[0]) && direct(p[1]) && direct(p[2]) && direct(p[3])) p += 4;
    while (direct(*p)) ++p;
    return p;
  }
  static const u16* run_end(const u16* p) noexcept {
    while (*p != 0 && !direct(*p)) ++p;
    return p;
  }
};
struct PlainBytes {
  explicit PlainBytes(const u8*) noexcept {}
  static bool direct(u8 b) noexcept { return utf7::direct(b, false); }
  static const u8* direct_end(const u8* p) noexcept {
    while (direct(p[0]) && direct(p[1]) && direct(p[2]) && direct(p[3])) p += 4;
    while (direct(*p)) ++p;
    return p;
  }
  static const u8* run_end(const u8* p) noexcept {
    while (utf7::base64_value(*p) != utf7::kNotBase64) ++p;
    return p;
  }
};

#if defined(ZENKODE_UTF7_WINDOWS)
// The same from windows of 64 positions from a base aligned to Ops::kAlign
// bytes: Classify(base, first) gives a bit per position for the direct
// characters and for those that end a base64 run (the terminator among
// them); zero units before `first` do not count. A window is read in
// aligned blocks up to the one that holds the terminator.
template <typename T, typename Classify>
class Windows {
 public:
  ZENKODE_UTF7_TARGET explicit Windows(const T* p) noexcept
      : base_(reinterpret_cast<const T*>(reinterpret_cast<std::uintptr_t>(p) &
                                         ~(Ops::kAlign - 1))),
        window_(Classify::window(base_, static_cast<unsigned>(p - base_))) {}

  ZENKODE_UTF7_TARGET const T* direct_end(const T* p) noexcept {
    return find<true>(p);
  }
  ZENKODE_UTF7_TARGET const T* run_end(const T* p) noexcept {
    return find<false>(p);
  }

 private:
  template <bool kDirect>
  ZENKODE_UTF7_TARGET const T* find(const T* p) noexcept {
    for (;;) {
      const auto i = static_cast<std::size_t>(p - base_);
      if (i < 64) {
        const std::uint64_t m =
            (kDirect ? ~window_.direct : window_.run_stop) >> i;
        if (m != 0) return p + bits::first_bit(m);
        p = base_ + 64;
      }
      base_ += 64;
      window_ = Classify::window(base_, static_cast<unsigned>(p - base_));
    }
  }

  const T* base_;
  utf7::Window window_;
};
#endif

// Where the decoder stops: before the piece at `at`, but right after a
// run, before the run. The converter decodes a run through an inner
// routine that ends it with a terminator (codecs/utf7.cpp), which stays in
// the buffer where nothing is written over it: taking the run again, it
// leaves the buffer as that routine does. (After an encoded run comes a
// direct character, whose stop rule leaves a terminator there anyway.)
template <typename In>
struct Last {
  const In* run = nullptr;  // the last run, if it is the last piece
  std::size_t written = 0;  // the units written before it
  Step<In> stop(const In* at, std::size_t w, Stop why) const noexcept {
    return run != nullptr ? Step<In>{run, written, why} : Step<In>{at, w, why};
  }
};

// UCS-2 to UTF-7; with kStore false, the count of the same walk.
template <bool kStrict, bool kStore, typename Scan>
ZENKODE_UTF7_TARGET ZENKODE_NO_ASAN inline Step<u16> encode_walk(
    const u16* p, u8* dst, std::size_t capacity) noexcept {
  Scan scan(p);
  std::size_t w = 0;
  for (;;) {
    const u16* q = scan.direct_end(p);
    const auto n = static_cast<std::size_t>(q - p);
    if (n != 0) {
      if (kStore) {
        if (n > capacity - w) return {p, w, Stop::room};
        Ops::narrow(dst + w, p, n);
      }
      w += n;
    }
    if (*q == 0) return {q, w, Stop::end};
    if (*q == '+') {
      if (kStore) {
        if (capacity - w < 2) return {q, w, Stop::room};
        dst[w] = '+';
        dst[w + 1] = '-';
      }
      w += 2;
      p = q + 1;
      continue;
    }
    // A run of units that are not direct; a '+' inside is encoded with it.
    p = scan.run_end(q + 1);
    const auto units = static_cast<std::size_t>(p - q);
    const std::size_t length = utf7::encoded_length(units);
    if (kStore) {
      if (length > capacity - w) return {q, w, Stop::room};
      Ops::encode(dst + w, q, units);
    }
    w += length;
  }
}

// UTF-7 to UCS-2; with kStore false, the count of the same walk. Every
// sequence from a '+' counts as a run.
template <bool kStore, typename Scan>
ZENKODE_UTF7_TARGET ZENKODE_NO_ASAN inline Step<u8> decode_walk(
    const u8* p, u16* dst, std::size_t capacity) noexcept {
  Scan scan(p);
  std::size_t w = 0;
  Last<u8> last;
  for (;;) {
    const u8* q = scan.direct_end(p);
    const auto n = static_cast<std::size_t>(q - p);
    if (n != 0) {
      if (kStore) {
        if (n > capacity - w) return last.stop(p, w, Stop::room);
        Ops::widen(dst + w, p, n);
      }
      w += n;
      last.run = nullptr;
    }
    if (*q == 0) return {q, w, Stop::end};
    if (*q != '+') return last.stop(q, w, Stop::character);
    // '+-' stands for '+'; otherwise the digits up to a byte that is not
    // base64, and a '-' there is used up. A '+' before neither vanishes.
    const u8* r = scan.run_end(q + 1);
    const auto d = static_cast<std::size_t>(r - (q + 1));
    const std::size_t units = d != 0 ? utf7::decoded_units(d) : *r == '-';
    if (kStore) {
      if (units > capacity - w) return {q, w, Stop::room};
      if (d != 0) {
        Ops::decode(dst + w, q + 1, d);
      } else if (units != 0) {
        dst[w] = '+';
      }
    }
    last = {q, w};
    w += units;
    p = r + (*r == '-');
  }
}

#if defined(ZENKODE_UTF7_WINDOWS)
template <bool kStrict>
struct UnitWindows {
  ZENKODE_UTF7_TARGET static utf7::Window window(const u16* base,
                                                 unsigned first) noexcept {
    return Ops::units(base, first, kStrict);
  }
};
struct ByteWindows {
  ZENKODE_UTF7_TARGET static utf7::Window window(const u8* base,
                                                 unsigned first) noexcept {
    return Ops::bytes(base, first);
  }
};
template <bool kStrict, bool kStore>
ZENKODE_UTF7_TARGET inline Step<u16> encode_text(
    const u16* in, u8* dst, std::size_t capacity) noexcept {
  // Units that straddle the aligned blocks are found one by one.
  if ((reinterpret_cast<std::uintptr_t>(in) & 1) != 0) {
    return encode_walk<kStrict, kStore, PlainUnits<kStrict>>(in, dst, capacity);
  }
  return encode_walk<kStrict, kStore, Windows<u16, UnitWindows<kStrict>>>(
      in, dst, capacity);
}
using ByteScan = Windows<u8, ByteWindows>;
#else
template <bool kStrict, bool kStore>
inline Step<u16> encode_text(const u16* in, u8* dst,
                             std::size_t capacity) noexcept {
  return encode_walk<kStrict, kStore, PlainUnits<kStrict>>(in, dst, capacity);
}
using ByteScan = PlainBytes;
#endif

ZENKODE_UTF7_TARGET Step<u16> ucs2_to_utf7(const u16* in, u8* dst,
                                           std::size_t capacity) noexcept {
  return encode_text<false, true>(in, dst, capacity);
}
ZENKODE_UTF7_TARGET Step<u16> ucs2_to_utf7_count(const u16* in) noexcept {
  return encode_text<false, false>(in, nullptr, 0);
}
ZENKODE_UTF7_TARGET Step<u16> ucs2_to_utf7_strict(
    const u16* in, u8* dst, std::size_t capacity) noexcept {
  return encode_text<true, true>(in, dst, capacity);
}
ZENKODE_UTF7_TARGET Step<u16> ucs2_to_utf7_strict_count(
    const u16* in) noexcept {
  return encode_text<true, false>(in, nullptr, 0);
}
ZENKODE_UTF7_TARGET Step<u8> utf7_to_ucs2(const u8* in, u16* dst,
                                          std::size_t capacity) noexcept {
  return decode_walk<true, ByteScan>(in, dst, capacity);
}
ZENKODE_UTF7_TARGET Step<u8> utf7_to_ucs2_count(const u8* in) noexcept {
  return decode_walk<false, ByteScan>(in, nullptr, 0);
}
