// The kernels of jis_pairs.cpp, written once over the operations of one
// vector width. jis_pairs.cpp includes this file once per width, inside
// that width's namespace, after its Ops and with ZENKODE_JIS_TARGET naming
// its instruction set; hence no include guard.
//
// A block is cut where the first byte that no kernel of its kind takes
// lies (Cut::n), and one byte sooner when that would split a pair: a block
// that is whole but for a pair cut at its end goes on with the next one
// from that pair; any other stops the kernel.

namespace {

using Vec = Ops::Vec;
constexpr std::size_t kWidth = Ops::kWidth;
constexpr std::uint64_t kAll = bits::low_bits64(kWidth);

// All ones where the byte is lo..hi (lo at least 1).
ZENKODE_JIS_TARGET inline Vec within(Vec v, u8 lo, u8 hi) noexcept {
  return Ops::but(Ops::above(v, static_cast<u8>(lo - 1)), Ops::above(v, hi));
}

// All ones at the even bytes.
ZENKODE_JIS_TARGET inline Vec even_bytes() noexcept {
  return Ops::from_bits(kEvenBits);
}

struct Cut {
  std::size_t n;          // bytes of whole characters to take
  bool more;              // whole but for a pair cut at the block's end
  std::uint64_t openers;  // where pairs open (lead bytes)
};

// The cut before the first byte of `bad`, one sooner if that splits a pair.
inline Cut cut_before(std::uint64_t bad, std::uint64_t openers) noexcept {
  bad &= kAll;
  const std::size_t first = bad != 0 ? bits::first_bit(bad) : kWidth;
  std::size_t n = first;
  if (n != 0 && (openers >> (n - 1) & 1) != 0) --n;
  return {n, first == kWidth, openers};
}

// EUC-JP row and cell bytes (0xA1-0xFE) to Shift_JIS, at the lead and
// trail bytes given (every byte one or the other where kPairs); other
// bytes stay. Lead: ((row + 1) >> 1) + 0x70, or + 0xB0 from row 0x5F on.
// Trail: cell + 0x1F (+ 1 from cell 0x60 on) after an odd row, cell + 0x7E
// after an even one.
template <bool kPairs>
ZENKODE_JIS_TARGET inline Vec sjis_of_euc(Vec v, Vec leads,
                                          Vec trails) noexcept {
  const Vec lead =
      Ops::add(Ops::avg(Ops::xor_(v, Ops::set1(0x80)), Ops::set1(0)),
               Ops::add(Ops::set1(0x70),
                        Ops::and_(Ops::above(v, 0xDE), Ops::set1(0x40))));
  const Vec odd_row =
      Ops::eq(Ops::and_(Ops::before(v), Ops::set1(1)), Ops::set1(1));
  const Vec trail = Ops::select(
      odd_row, Ops::sub(Ops::sub(v, Ops::set1(0x61)), Ops::above(v, 0xDF)),
      Ops::sub(v, Ops::set1(2)));
  if constexpr (kPairs) {
    static_cast<void>(trails);
    return Ops::select(leads, lead, trail);
  } else {
    return Ops::select(leads, lead, Ops::select(trails, trail, v));
  }
}

// Shift_JIS lead and trail bytes (plane 1, well formed) to EUC-JP, the
// other way. Lead: 2 * lead - 0x61 up to 0x9F, 2 * lead - 0xE1 from 0xE0,
// + 1 for a trail above 0x9E (the even row). Trail: + 0x61 up to 0x7E,
// + 0x60 up to 0x9E, + 2 above.
template <bool kPairs>
ZENKODE_JIS_TARGET inline Vec euc_of_sjis(Vec v, Vec leads,
                                          Vec trails) noexcept {
  const Vec even_row = Ops::above(Ops::after(v), 0x9E);
  const Vec lead = Ops::sub(
      Ops::add(Ops::add(v, v),
               Ops::add(Ops::set1(0x9F),
                        Ops::and_(Ops::above(v, 0x9F), Ops::set1(0x80)))),
      even_row);
  const Vec trail =
      Ops::add(Ops::add(Ops::add(v, Ops::set1(0x61)), Ops::above(v, 0x7F)),
               Ops::and_(Ops::above(v, 0x9E), Ops::set1(0xA2)));
  if constexpr (kPairs) {
    static_cast<void>(trails);
    return Ops::select(leads, lead, trail);
  } else {
    return Ops::select(leads, lead, Ops::select(trails, trail, v));
  }
}

// The two kinds of byte that Shift_JIS pairs are checked for: plane-1
// lead bytes other than those of half-width katakana, and trail bytes.
ZENKODE_JIS_TARGET inline std::uint64_t plane1_leads(Vec v) noexcept {
  return Ops::mask(Ops::or_(within(v, 0x81, 0x9F), within(v, 0xE0, 0xEF)));
}
ZENKODE_JIS_TARGET inline std::uint64_t trail_bytes(Vec v) noexcept {
  return Ops::mask(
      Ops::but(within(v, 0x40, 0xFC), Ops::eq(v, Ops::set1(0x7F))));
}

// EUC-JP: ASCII 0x01-0x7F and plane-1 pairs 0xA1-0xFE 0xA1-0xFE.
struct EucToSjis {
  ZENKODE_JIS_TARGET static Cut cut(Vec v, const u8*) noexcept {
    const std::uint64_t ascii = Ops::mask(within(v, 0x01, 0x7F));
    const std::uint64_t high = Ops::mask(within(v, 0xA1, 0xFE));
    // A row byte takes the byte after it as its cell whatever it is; only
    // a cell byte 0xA1-0xFE is left to the block.
    const std::uint64_t openers = sjis::lead_bytes(high);
    return cut_before(~(ascii | high) | (openers << 1 & ~high), openers);
  }
  ZENKODE_JIS_TARGET static Vec convert(Vec v, const Cut& c) noexcept {
    return sjis_of_euc<false>(v, Ops::from_bits(c.openers),
                              Ops::from_bits(c.openers << 1));
  }
};

// Shift_JIS: ASCII and plane-1 pairs. In a run of bytes that may open a
// pair (0x81-0x9F, 0xE0-0xFC) after any other, every second one does; the
// others are their trail bytes, as is the byte after a run of odd length.
struct SjisToEuc {
  ZENKODE_JIS_TARGET static Cut cut(Vec v, const u8*) noexcept {
    const std::uint64_t ascii = Ops::mask(within(v, 0x01, 0x7F));
    const std::uint64_t openers = sjis::lead_bytes(
        Ops::mask(Ops::or_(within(v, 0x81, 0x9F), within(v, 0xE0, 0xFC))));
    const std::uint64_t trails = openers << 1;
    const std::uint64_t bad = (openers & ~plane1_leads(v)) |
                              (trails & ~trail_bytes(v)) |
                              (~openers & ~trails & ~ascii);
    return cut_before(bad, openers);
  }
  ZENKODE_JIS_TARGET static Vec convert(Vec v, const Cut& c) noexcept {
    return euc_of_sjis<false>(v, Ops::from_bits(c.openers),
                              Ops::from_bits(c.openers << 1));
  }
};

// ISO-2022-JP double-byte text: pairs 0x21-0x7E 0x21-0x7E.
struct JisToSjis {
  ZENKODE_JIS_TARGET static Cut cut(Vec v, const u8*) noexcept {
    return cut_before(~Ops::mask(within(v, 0x21, 0x7E)), kEvenBits);
  }
  ZENKODE_JIS_TARGET static Vec convert(Vec v, const Cut&) noexcept {
    const Vec even = even_bytes();
    return sjis_of_euc<true>(Ops::or_(v, Ops::set1(0x80)), even, even);
  }
};

// Shift_JIS pairs in a double-byte run, of the form given.
template <Form kForm>
struct SjisToJis {
  ZENKODE_JIS_TARGET static Cut cut(Vec v, const u8* p) noexcept {
    const std::uint64_t pairs =
        plane1_leads(v) & trail_bytes(v) >> 1 & kEvenBits;
    Cut c = cut_before(~pairs & kEvenBits, kEvenBits);
    if constexpr (kForm != Form::plane1) {
      for (std::size_t i = 0; i < c.n; i += 2) {
        if (!takes(kForm, static_cast<u32>(p[i]) << 8 | p[i + 1])) {
          c.n = i;
          c.more = false;
          break;
        }
      }
    }
    return c;
  }
  ZENKODE_JIS_TARGET static Vec convert(Vec v, const Cut&) noexcept {
    const Vec even = even_bytes();
    return Ops::xor_(euc_of_sjis<true>(v, even, even), Ops::set1(0x80));
  }
};

// Whether a whole block may be read from p.
inline bool block_in_page(const u8* p) noexcept {
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - kWidth;
}

template <class K>
ZENKODE_JIS_TARGET ZENKODE_NO_ASAN inline Step<u8> convert_blocks(
    const u8* in, u8* dst, std::size_t capacity) noexcept {
  const u8* p = in;
  std::size_t written = 0;
  while (block_in_page(p)) {
    const Vec v = Ops::load(p);
    const Cut c = K::cut(v, p);
    std::size_t n = c.n;
    bool more = c.more;
    // The output is as long as the input taken.
    if (n > capacity - written) {
      n = capacity - written;
      if (n != 0 && (c.openers >> (n - 1) & 1) != 0) --n;
      more = false;
    }
    if (n == 0) break;
    const Vec out = K::convert(v, c);
    if (n == kWidth) {
      Ops::store(dst + written, out);
    } else {
      Ops::store_prefix(dst + written, out, n);
    }
    p += n;
    written += n;
    if (!more) break;
  }
  return {p, written};
}

template <class K>
ZENKODE_JIS_TARGET ZENKODE_NO_ASAN inline Step<u8> count_blocks(
    const u8* in) noexcept {
  const u8* p = in;
  while (block_in_page(p)) {
    const Cut c = K::cut(Ops::load(p), p);
    p += c.n;
    if (!c.more) break;
  }
  return {p, static_cast<std::size_t>(p - in)};
}

}  // namespace

#define ZENKODE_JIS_KERNEL(name, K)                           \
  ZENKODE_JIS_TARGET ZENKODE_NO_ASAN Step<u8> name(           \
      const u8* in, u8* dst, std::size_t capacity) noexcept { \
    return convert_blocks<K>(in, dst, capacity);              \
  }                                                           \
  ZENKODE_JIS_TARGET ZENKODE_NO_ASAN Step<u8> name##_count(   \
      const u8* in) noexcept {                                \
    return count_blocks<K>(in);                               \
  }
ZENKODE_JIS_KERNEL(euc_to_sjis, EucToSjis)
ZENKODE_JIS_KERNEL(sjis_to_euc, SjisToEuc)
ZENKODE_JIS_KERNEL(jis_to_sjis, JisToSjis)
ZENKODE_JIS_KERNEL(sjis_to_jis_plane1, SjisToJis<Form::plane1>)
ZENKODE_JIS_KERNEL(sjis_to_jis_x0208, SjisToJis<Form::x0208>)
ZENKODE_JIS_KERNEL(sjis_to_jis_x0208_strict, SjisToJis<Form::x0208_strict>)
#undef ZENKODE_JIS_KERNEL
