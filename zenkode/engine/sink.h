// The two-pass buffer protocol, written once.
//
// A converter walks its input and hands every piece of output (the units of
// one character, one escape sequence, one prefix byte, one UTF-7 digit) to a
// sink, then returns finish(). The sink owns the count, the stop rule and
// the terminator, so the measuring pass (out == nullptr) and the converting
// pass run the very same loop and cannot disagree:
//
//   - every piece's length is added to the count before anything is stored;
//   - converting: once the count reaches size the piece is dropped and the
//     conversion stops, so every stored piece leaves room for a terminator;
//   - finish(): count < size stores a terminator and returns the count;
//     count == size stores a terminator and returns -1; count > size (or
//     size 0) stores nothing and returns -1; measuring returns the count.
//
// The UTF-7 routines differ in three documented ways, each one call here:
// finish_strict() (no terminator unless the count is below size), fail()
// (input that is refused outright), and nested runs written by an inner
// routine through room(), room_size() and advance():
//
//   room()             where an inner routine writes its piece (null when
//                      measuring: the inner routine then measures too);
//   room_size()        the size to pass it: the room left, terminator
//                      included (0 when measuring);
//   advance(n)         records the n units it wrote, which fitted by its
//                      own check (measuring: the n it counted).
//
// Two sink types share this interface:
//
//   CountSink<Unit>  the measuring pass: only adds up the count; stores
//                    nothing and never stops.
//   WriteSink<Unit>  the converting pass: the stop rule and the stores.
//
// A converter writes its loop once as a template over the sink and lets
// with_sink() instantiate it twice, once per pass:
//
//   i32 convert(u16* out, const u8* in, u32 size) noexcept {
//     return with_sink(out, size, [&](auto& sink) {
//       ... sink.put(...) ... return sink.finish();
//     });
//   }
//
// Pieces:
//
//   put(u)             a piece of one unit;
//   put(a, b)          a piece of two units;
//   put({...}), put(p, n)   a piece of any length.
//   put_run(p, n)      n pieces of one unit each (an ASCII run, say), taken
//                      from p (of any unit type, each element converted to
//                      Unit). Exactly the outcome of n single puts: the
//                      units that fit while the count stays below size are
//                      stored with one copy; if one does not fit, the count
//                      includes it, nothing of it is stored and the result
//                      is false (stop).
//
// Each returns false when the converting pass has to stop; the caller must
// emit nothing more and return finish().
//
// Blocks, for code that writes many pieces at once without a check per
// piece. The sink decides whether they fit; the converter only asks:
//
//   WriteSink::reserve(n)  where to write up to n units of whole pieces, or
//                          nullptr when n units plus a terminator might not
//                          fit (count + n >= size); the caller then goes
//                          on piece by piece, which stops where the rule
//                          says. Nothing the caller stores there can be a
//                          unit the piecewise rule would have dropped.
//   WriteSink::commit(k)   records the k <= n units stored at reserve().
//                          Every store the caller made must lie below
//                          dst + k when it commits (a store overwritten
//                          later in the same block is fine), so the buffer
//                          holds nothing the piecewise rule would not.
//   CountSink::add(k)      records k units of pieces (the measuring twin of
//                          a block: a count without stores).
//
// Code that uses reserve() or add() tests S::measuring (a constant of
// the two pass sinks) with `if constexpr`.
//
// Kernels (engine/kernel.h has their contract): sink.kernel(in, kernel)
// runs a tier's kernel pair and returns its Step: converting, into the room
// that certainly holds whole pieces and a terminator after them (with none
// left the kernel is not called and the step says Stop::room); measuring,
// its counting twin. A kernel never sees the buffer's size, the terminator
// or a null output: that is all here.
//
// The count and the stop rule themselves live in Budget, which WriteSink
// uses; CountSink has no rule to apply.
#ifndef ZENKODE_SINK_H
#define ZENKODE_SINK_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "zenkode/engine/kernel.h"
#include "zenkode/engine/types.h"

namespace zenkode {

// Copies n units from src to dst, converting each to the destination type.
// Stores exactly dst[0..n), nothing else.
template <typename Unit, typename Src>
inline void copy_units(Unit* dst, const Src* src, std::size_t n) noexcept {
  if constexpr (std::is_same_v<Unit, Src>) {
    if (n <= 4) {
      for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    } else {
      std::memcpy(dst, src, n * sizeof(Unit));
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<Unit>(src[i]);
  }
}

// The count and the stop rule of the converting pass, shared by the sinks
// that store.
class Budget {
 public:
  constexpr explicit Budget(std::uint32_t size) noexcept : size_(size) {}

  constexpr std::uint64_t count() const noexcept { return count_; }

  // Counts a piece of n units; true if it is to be stored.
  constexpr bool take(std::size_t n) noexcept {
    count_ += n;
    return count_ < size_;
  }

  // Counts up to n single-unit pieces and returns how many of them are to be
  // stored: all n, or fewer when one does not fit, which is then counted
  // too and ends the conversion. While running the count is at most size
  // (equal only for size 0 before any piece).
  constexpr std::size_t take_run(std::size_t n) noexcept {
    const std::uint64_t left = size_ - count_;
    if (n < left || n == 0) {
      count_ += n;
      return n;
    }
    const std::size_t kept = left > 0 ? static_cast<std::size_t>(left - 1) : 0;
    count_ += kept + 1;
    return kept;
  }

  // How many units of whole pieces certainly fit with a terminator after
  // them: fits(n) for every n up to it.
  constexpr std::size_t grant() const noexcept {
    return count_ < size_ ? static_cast<std::size_t>(size_ - count_ - 1) : 0;
  }

  // True when n more units of pieces and a terminator certainly fit.
  constexpr bool fits(std::size_t n) const noexcept {
    return count_ + n < size_;
  }
  constexpr void add(std::size_t n) noexcept { count_ += n; }

  constexpr std::uint32_t room_size() const noexcept {
    return count_ >= size_ ? 0 : static_cast<std::uint32_t>(size_ - count_);
  }

  // Whether finish() stores a terminator: below size, or exactly at it
  // (the piece that stopped would have ended one unit short of the end).
  constexpr bool terminated() const noexcept {
    return size_ != 0 && count_ <= size_;
  }
  // Whether finish_strict() stores one: only below size.
  constexpr bool terminated_strict() const noexcept { return count_ < size_; }
  constexpr std::int32_t result() const noexcept {
    return count_ < size_ ? static_cast<std::int32_t>(count_) : -1;
  }

 private:
  std::uint64_t size_;
  std::uint64_t count_ = 0;
};

template <typename Unit>
class CountSink {
 public:
  static constexpr bool measuring = true;

  constexpr std::uint64_t count() const noexcept { return count_; }

  constexpr bool put(Unit) noexcept {
    ++count_;
    return true;
  }
  constexpr bool put(Unit, Unit) noexcept {
    count_ += 2;
    return true;
  }
  constexpr bool put(std::initializer_list<Unit> piece) noexcept {
    count_ += piece.size();
    return true;
  }
  constexpr bool put(const Unit*, std::size_t n) noexcept {
    count_ += n;
    return true;
  }
  template <typename Src>
  constexpr bool put_run(const Src*, std::size_t n) noexcept {
    count_ += n;
    return true;
  }

  // Counts k units of pieces without storing them.
  constexpr void add(std::uint64_t k) noexcept { count_ += k; }

  // Runs a kernel's counting twin (see the top of this file).
  template <typename In>
  Step<In> kernel(const In* in, const Kernel<In, Unit>& k) noexcept {
    const Step<In> step = k.count(in);
    count_ += step.written;
    return step;
  }

  constexpr Unit* room() const noexcept { return nullptr; }
  constexpr std::uint32_t room_size() const noexcept { return 0; }
  constexpr void advance(std::uint32_t n) noexcept { count_ += n; }

  constexpr std::int32_t finish() const noexcept { return result(); }
  constexpr std::int32_t finish_strict() const noexcept { return result(); }
  static constexpr std::int32_t fail() noexcept { return -1; }

 private:
  constexpr std::int32_t result() const noexcept {
    return static_cast<std::int32_t>(count_);
  }

  std::uint64_t count_ = 0;
};

template <typename Unit>
class WriteSink {
 public:
  static constexpr bool measuring = false;

  constexpr WriteSink(Unit* out, std::uint32_t size) noexcept
      : out_(out), budget_(size) {}

  constexpr std::uint64_t count() const noexcept { return budget_.count(); }

  constexpr bool put(Unit u) noexcept {
    if (!budget_.take(1)) return false;
    *out_++ = u;
    return true;
  }
  constexpr bool put(Unit a, Unit b) noexcept {
    if (!budget_.take(2)) return false;
    out_[0] = a;
    out_[1] = b;
    out_ += 2;
    return true;
  }
  constexpr bool put(std::initializer_list<Unit> piece) noexcept {
    return put(piece.begin(), piece.size());
  }
  constexpr bool put(const Unit* units, std::size_t n) noexcept {
    if (!budget_.take(n)) return false;
    for (std::size_t i = 0; i < n; ++i) *out_++ = units[i];
    return true;
  }
  template <typename Src>
  bool put_run(const Src* units, std::size_t n) noexcept {
    const std::size_t kept = budget_.take_run(n);
    copy_units(out_, units, kept);
    out_ += kept;
    return kept == n;
  }

  // Where n units of whole pieces may go, if they certainly fit with a
  // terminator after them; else nullptr.
  constexpr Unit* reserve(std::size_t n) const noexcept {
    return budget_.fits(n) ? out_ : nullptr;
  }
  // Records the k units stored at reserve(n), k <= n.
  constexpr void commit(std::size_t k) noexcept {
    budget_.add(k);
    out_ += k;
  }

  // Runs a kernel into the room that certainly fits (see the top of this
  // file); with none left, the kernel is not called.
  template <typename In>
  Step<In> kernel(const In* in, const Kernel<In, Unit>& k) noexcept {
    const std::size_t capacity = budget_.grant();
    if (capacity == 0) return {in, 0, Stop::room};
    const Step<In> step = k.convert(in, out_, capacity);
    commit(step.written);
    return step;
  }

  constexpr Unit* room() const noexcept { return out_; }
  constexpr std::uint32_t room_size() const noexcept {
    return budget_.room_size();
  }
  constexpr void advance(std::uint32_t n) noexcept {
    budget_.add(n);
    out_ += n;
  }

  constexpr std::int32_t finish() noexcept {
    if (budget_.terminated()) *out_ = Unit{0};
    return budget_.result();
  }
  constexpr std::int32_t finish_strict() noexcept {
    if (budget_.terminated_strict()) *out_ = Unit{0};
    return budget_.result();
  }
  static constexpr std::int32_t fail() noexcept { return -1; }

 private:
  Unit* out_;
  Budget budget_;
};

// Runs body(sink) with a CountSink when out is null, else with a WriteSink
// over (out, size), and returns what body returns (normally finish()).
template <typename Unit, typename Body>
inline std::int32_t with_sink(Unit* out, std::uint32_t size, Body&& body) {
  if (out == nullptr) {
    CountSink<Unit> sink;
    return body(sink);
  }
  WriteSink<Unit> sink(out, size);
  return body(sink);
}

}  // namespace zenkode

#endif  // ZENKODE_SINK_H
