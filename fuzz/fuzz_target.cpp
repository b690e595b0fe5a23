// One libFuzzer target per entry point; the program's zk_fuzz_target_name
// says which (each target program is this file plus that one name). Each input
// is placed, terminated, at the very end of readable memory, so one read past
// the terminator faults; then both passes of the buffer protocol are run and
// compared, into exact-size buffers fenced by canaries.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/input.h"
#include "fuzz/targets.h"
#include "support/guarded.h"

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

// Runs convert into `size` units placed between fences of `canary`; checks
// the fences and returns the result and the whole buffer.
template <typename Unit, typename F>
i32 fenced(F convert, u32 size, Unit canary, std::vector<Unit>& buffer) {
  buffer.assign(kFence + size + kFence, canary);
  const i32 result = convert(buffer.data() + kFence, size);
  for (std::size_t i = 0; i < kFence; ++i) {
    require(buffer[i] == canary, "wrote before the buffer", size);
    require(buffer[kFence + size + i] == canary, "wrote past size", size);
  }
  buffer.erase(buffer.begin(), buffer.begin() + kFence);
  buffer.resize(size);
  return result;
}

template <typename Unit, typename F>
void check(F convert, std::uint32_t seed) {
  const i32 measured = convert(nullptr, 0);
  require(convert(nullptr, 0xFFFFFFFFu) == measured,
          "measuring depends on size");
  if (measured < 0) {
    require(target().may_refuse && measured == -1, "negative measure",
            measured);
    std::vector<Unit> buffer;
    require(fenced<Unit>(convert, 64, Unit(0x5A), buffer) == -1,
            "refused when measuring, not when converting");
    return;
  }
  const auto total = static_cast<u32>(measured);
  std::vector<Unit> full;
  require(fenced<Unit>(convert, total + 1, Unit(0xA5), full) == measured,
          "measured + 1 units did not convert", measured);
  require(full[total] == Unit{0}, "no terminator", measured);

  // A few sizes that overflow: 0, 1, one short, and some picked by the input.
  const u32 sizes[] = {
      0, 1, total, total / 2, seed % (total + 1), (seed >> 8) % (total + 1)};
  for (const u32 size : sizes) {
    if (size > total) continue;
    std::vector<Unit> a, b;
    require(fenced<Unit>(convert, size, Unit(0xA5), a) == -1, "overflow not -1",
            size);
    require(fenced<Unit>(convert, size, Unit(0x5A), b) == -1, "overflow not -1",
            size);
    std::size_t written = 0;
    while (written < size && a[written] == b[written]) ++written;
    for (std::size_t i = written; i < size; ++i) {
      require(a[i] != b[i], "wrote after a gap", size, static_cast<long>(i));
    }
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
  }
}

}  // namespace

int one_input(const std::uint8_t* data, std::size_t size) {
  const Target& t = target();
  const std::uint32_t seed = seed_of(data, size);

  switch (t.shape) {
    case Shape::detect: {
      // NULs inside are data; the text is followed by one terminator, which
      // may lie inside the examined length or just past it.
      const std::string raw(reinterpret_cast<const char*>(data), size);
      const auto text = zktest::GuardedText::bytes(raw);
      const auto* p = reinterpret_cast<const u8*>(text.chars());
      const i32 n = static_cast<i32>(size);
      for (const i32 count : {n + 1, n, n / 2, 0}) {
        const i32 type = t.detect(p, count);
        require(type == 0 || type == 0x100 || type == 0x200 || type == 0x400 ||
                    type == 0x800 || type == 0x801 || type == 0x802 ||
                    type == 0x1000 || type == 0x2000,
                "not a code type", type);
      }
      break;
    }
    case Shape::bytes_to_bytes:
    case Shape::bytes_to_units: {
      const auto text =
          zktest::GuardedText::bytes(as_text(data, size, t.run_only));
      const auto* in = reinterpret_cast<const u8*>(text.chars());
      if (t.b2b != nullptr) {
        check<u8>([&](u8* out, u32 n) { return t.b2b(out, in, n); }, seed);
      } else {
        check<u16>([&](u16* out, u32 n) { return t.b2u(out, in, n); }, seed);
      }
      break;
    }
    case Shape::units_to_bytes: {
      const auto text = zktest::GuardedText::of(as_units(data, size));
      const auto* in = reinterpret_cast<const u16*>(text.units());
      check<u8>([&](u8* out, u32 n) { return t.u2b(out, in, n); }, seed);
      break;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  return zkfuzz::for_each_tier(one_input, data, size);
}
