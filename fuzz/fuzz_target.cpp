// One libFuzzer target per entry point; the program's zk_fuzz_target_name
// says which (each target program is this file plus that one name). Each input
// is placed, terminated, at the very end of readable memory, so one read past
// the terminator faults; then both passes of the buffer protocol are run and
// compared, into exact-size buffers fenced by canaries: the whole output and
// a few sizes that overflow (every size when replaying).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/input.h"
#include "fuzz/targets.h"

namespace {

using namespace zkfuzz;

const Target& target() {
  static const Target* const t = [] {
    const Target* found = find_target<Library>(zk_fuzz_target_name);
    if (found == nullptr) fail("no such target");
    return found;
  }();
  return *t;
}

constexpr std::size_t kFence = 16;

// The buffers, kept from input to input and grown as needed: the whole
// output, and one or two overflowing ones.
template <typename Unit>
std::vector<Unit>& buffer(int which) {
  static std::vector<Unit> buffers[3];
  return buffers[which];
}

// Runs convert into `size` units placed between fences of `canary`; checks
// the fences. The buffer's units start at out.data() + kFence.
template <typename Unit, typename F>
i32 fenced(F convert, u32 size, Unit canary, std::vector<Unit>& out) {
  const std::size_t n = kFence + std::size_t{size} + kFence;
  if (out.size() < n) out.resize(n);
  std::fill_n(out.begin(), n, canary);
  const i32 result = convert(out.data() + kFence, size);
  for (std::size_t i = 0; i < kFence; ++i) {
    require(out[i] == canary, "wrote before the buffer", size);
    require(out[kFence + size + i] == canary, "wrote past size", size);
  }
  return result;
}

// A canary that is neither 0 nor any unit of the whole output, from the
// input's hash: a unit of an overflowing buffer that still holds it was not
// written. false when every unit occurs (bytes only, in long outputs).
template <typename Unit>
bool pick_canary(const Unit* full, u32 units, std::uint32_t seed,
                 Unit& canary) {
  constexpr std::size_t kValues = std::size_t{1} << (8 * sizeof(Unit));
  static std::vector<bool> seen;
  seen.assign(kValues, false);
  seen[0] = true;
  for (u32 i = 0; i < units; ++i) seen[full[i]] = true;
  for (std::size_t k = 0; k < kValues; ++k) {
    const std::size_t value = (seed + k) % kValues;
    if (!seen[value]) {
      canary = static_cast<Unit>(value);
      return true;
    }
  }
  return false;
}

template <typename Unit, typename F>
void check(F convert, std::uint32_t seed) {
  const i32 measured = convert(nullptr, 0);
  require(convert(nullptr, 0xFFFFFFFFu) == measured,
          "measuring depends on size");
  if (measured < 0) {
    require(target().may_refuse && measured == -1, "negative measure",
            measured);
    require(fenced<Unit>(convert, 64, Unit(0x5A), buffer<Unit>(0)) == -1,
            "refused when measuring, not when converting");
    return;
  }
  const auto total = static_cast<u32>(measured);
  require(
      fenced<Unit>(convert, total + 1, Unit(0xA5), buffer<Unit>(0)) == measured,
      "measured + 1 units did not convert", measured);
  const Unit* const full = buffer<Unit>(0).data() + kFence;
  require(full[total] == Unit{0}, "no terminator", measured);

  // What an overflowing conversion wrote is told apart from the canary
  // around it: with a canary the output never holds, one run shows it;
  // else two runs with different canaries do.
  Unit canary{};
  const bool one_run = pick_canary(full, total, seed, canary);

  const auto overflow = [&](u32 size) {
    std::vector<Unit>& first = buffer<Unit>(1);
    std::vector<Unit>& second = buffer<Unit>(2);
    std::size_t written = 0;
    if (one_run) {
      require(fenced<Unit>(convert, size, canary, first) == -1,
              "overflow not -1", size);
      const Unit* a = first.data() + kFence;
      while (written < size && a[written] != canary) ++written;
      for (std::size_t i = written; i < size; ++i) {
        require(a[i] == canary, "wrote after a gap", size,
                static_cast<long>(i));
      }
    } else {
      require(fenced<Unit>(convert, size, Unit(0xA5), first) == -1,
              "overflow not -1", size);
      require(fenced<Unit>(convert, size, Unit(0x5A), second) == -1,
              "overflow not -1", size);
      const Unit* a = first.data() + kFence;
      const Unit* b = second.data() + kFence;
      while (written < size && a[written] == b[written]) ++written;
      for (std::size_t i = written; i < size; ++i) {
        require(a[i] != b[i], "wrote after a gap", size, static_cast<long>(i));
      }
    }
    const Unit* a = first.data() + kFence;
    std::size_t stored = written;
    const bool terminated =
        written > 0 && a[written - 1] == Unit{0} &&
        (written - 1 == total || full[written - 1] != Unit{0});
    const bool ambiguous =
        written > 0 && a[written - 1] == Unit{0} && !terminated;
    if (terminated) {
      stored = written - 1;
      require(target().overflow != Overflow::strict, "terminated an overflow",
              size);
    }
    // One unit short of the whole output: the last piece ends exactly at
    // size, which leaves room for the terminator alone.
    if (size == total && size > 0 && target().overflow == Overflow::standard &&
        !ambiguous) {
      require(terminated, "one unit short but not terminated", size);
    }
    for (std::size_t i = 0; i < stored; ++i) {
      require(a[i] == full[i], "overflow output is not a prefix", size,
              static_cast<long>(i));
    }
  };

  // Sizes that overflow: 0, 1, one short, one anywhere and one among the
  // last 64, both picked by the input; replaying, every size as well.
  const u32 sizes[] = {0, 1, total, seed % (total + 1),
                       total - (seed >> 16) % (total < 64 ? total + 1 : 64)};
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    const u32 size = sizes[k];
    if (size > total || std::find(sizes, sizes + k, size) != sizes + k) {
      continue;
    }
    overflow(size);
  }
  if (kEverySize) {
    for (u32 size = 0; size <= total; ++size) overflow(size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Target& t = target();
  const std::uint32_t seed = seed_of(data, size);
  GuardedSlot& slot = guarded_slot();

  switch (t.shape) {
    case Shape::detect: {
      // NULs inside are data; the text is followed by one terminator, which
      // may lie inside the examined length or just past it.
      const u8* p = slot.place(data, size);
      const i32 n = static_cast<i32>(size);
      for_each_tier([&] {
        for (const i32 count : {n + 1, n, n / 2, 0}) {
          const i32 type = t.detect(p, count);
          require(type == 0 || type == 0x100 || type == 0x200 ||
                      type == 0x400 || type == 0x800 || type == 0x801 ||
                      type == 0x802 || type == 0x1000 || type == 0x2000,
                  "not a code type", type);
        }
      });
      break;
    }
    case Shape::bytes_to_bytes:
    case Shape::bytes_to_units: {
      const auto* in = reinterpret_cast<const u8*>(
          slot.place(as_text(data, size, t.run_only)));
      for_each_tier([&] {
        if (t.b2b != nullptr) {
          check<u8>([&](u8* out, u32 n) { return t.b2b(out, in, n); }, seed);
        } else {
          check<u16>([&](u16* out, u32 n) { return t.b2u(out, in, n); }, seed);
        }
      });
      break;
    }
    case Shape::units_to_bytes: {
      const auto* in =
          reinterpret_cast<const u16*>(slot.place(as_units(data, size)));
      for_each_tier([&] {
        check<u8>([&](u8* out, u32 n) { return t.u2b(out, in, n); }, seed);
      });
      break;
    }
  }
  return 0;
}
