// The two-pass buffer protocol, written once.
//
// A converter walks its input and hands every piece of output (the units of
// one character, one escape sequence, one prefix byte, one UTF-7 digit) to a
// Sink, then returns finish(). The sink owns the count, the stop rule and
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
// routine through room() and advance().
#ifndef ZENKODE_REFERENCE_SINK_H
#define ZENKODE_REFERENCE_SINK_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace zenkode::reference {

template <typename Unit>
class Sink {
 public:
  constexpr Sink(Unit* out, std::uint32_t size) noexcept
      : out_(out), size_(size) {}

  constexpr bool measuring() const noexcept { return out_ == nullptr; }
  constexpr std::uint64_t count() const noexcept { return count_; }

  // Emits one piece. Returns false when the converting pass has to stop; the
  // piece was then not stored and the caller must emit nothing more.
  constexpr bool put(std::initializer_list<Unit> piece) noexcept {
    return put(piece.begin(), piece.size());
  }

  constexpr bool put(const Unit* units, std::size_t n) noexcept {
    count_ += n;
    if (measuring()) return true;
    if (count_ >= size_) return false;
    for (std::size_t i = 0; i < n; ++i) *out_++ = units[i];
    return true;
  }

  // For a piece that an inner routine writes itself: where it goes (null
  // when measuring) and how many units it may use, terminator included.
  constexpr Unit* room() const noexcept { return out_; }
  constexpr std::uint32_t room_size() const noexcept {
    return count_ >= size_ ? 0 : static_cast<std::uint32_t>(size_ - count_);
  }

  // Records a piece of n units that an inner routine stored at room() and
  // that fitted by the inner routine's own check.
  constexpr void advance(std::uint32_t n) noexcept {
    count_ += n;
    if (!measuring()) out_ += n;
  }

  // Ends the conversion by the standard rule.
  constexpr std::int32_t finish() noexcept {
    if (measuring()) return result();
    if (count_ > size_ || size_ == 0) return -1;
    *out_ = Unit{0};
    return count_ == size_ ? -1 : result();
  }

  // Ends the conversion without the "one unit short" terminator: the output
  // is terminated only when the count is below size.
  constexpr std::int32_t finish_strict() noexcept {
    if (measuring()) return result();
    if (count_ >= size_) return -1;
    *out_ = Unit{0};
    return result();
  }

  // Refuses the input: -1 in both passes, nothing more stored.
  static constexpr std::int32_t fail() noexcept { return -1; }

 private:
  constexpr std::int32_t result() const noexcept {
    return static_cast<std::int32_t>(count_);
  }

  Unit* out_;
  std::uint64_t size_;
  std::uint64_t count_ = 0;
};

}  // namespace zenkode::reference

#endif  // ZENKODE_REFERENCE_SINK_H
