// Differential targets: the library's converter and its frozen plain twin
// (tests/reference/) on the same input, which is placed, terminated, at the
// very end of readable memory. Both must measure alike, stay within the
// output bound zenkode.h documents, and, converting into a buffer of each
// size tried (for_sizes below: a few around the start, the end and where
// the input's hash points, and every size when replaying), give the same
// result and leave the same units in the whole buffer and in the fences
// around it, both buffers filled beforehand with the same canary. The
// converters are also held to each other at every size, on every tier,
// over a table of texts, in tests/size_sweep_test.cpp. The program is this
// file plus a zk_fuzz_target_name naming the converter, as for the
// protocol targets.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/input.h"
#include "fuzz/targets.h"
#include "reference/reference.h"
#include "support/bounds.h"

namespace zkfuzz {

struct Reference {
  ZKFUZZ_ROUTINES(zenkode::reference)
};

}  // namespace zkfuzz

namespace {

using namespace zkfuzz;

const Target& target(const Target* (*find)(const char*)) {
  const Target* found = find(zk_fuzz_target_name);
  if (found == nullptr) fail("no such target");
  return *found;
}
const Target& fast() {
  static const Target& t = target(find_target<Library>);
  return t;
}
const Target& plain() {
  static const Target& t = target(find_target<Reference>);
  return t;
}

// Replaying, every size up to kAllSizes and within kTail of the end is
// tried, and kSampled sizes between, picked by the input.
constexpr std::uint32_t kAllSizes = 256;
constexpr std::uint32_t kTail = 64;
constexpr std::uint32_t kSampled = 64;
constexpr std::uint32_t kFence = 8;

std::uint32_t next(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Replaying, every size up to every_to when there are few, else the small
// ones, the ones near the end and a sample between, picked by state.
template <typename F>
void every_size(std::uint32_t every_to, std::uint32_t state, F try_size) {
  if (!kEverySize) return;
  if (every_to <= kAllSizes + kTail + kSampled) {
    for (std::uint32_t size = 0; size <= every_to; ++size) try_size(size);
    return;
  }
  for (std::uint32_t size = 0; size < kAllSizes; ++size) try_size(size);
  const std::uint32_t tail = every_to - kTail;
  for (std::uint32_t i = 0; i < kSampled; ++i) {
    try_size(kAllSizes + next(state) % (tail - kAllSizes));
  }
  for (std::uint32_t size = tail; size <= every_to; ++size) try_size(size);
}

// Calls try_size(size) for sizes up to last, the exact size: fuzzing, 0,
// 1, the last three (one short of room for the terminator, room for the
// terminator alone, the exact size) and one the input draws, as often
// among the last 130 (where the block paths give way to the plain steps)
// as anywhere; replaying, every size up to every_to as well.
template <typename F>
void for_sizes(std::uint32_t last, std::uint32_t every_to, std::uint32_t seed,
               F try_size) {
  std::uint32_t state = seed;
  for (std::uint32_t size = 0; size <= 1 && size <= last; ++size) {
    try_size(size);
  }
  for (std::uint32_t size = last < 4 ? 2 : last - 2; size <= last; ++size) {
    try_size(size);
  }
  const std::uint32_t drawn = next(state);
  if (drawn & 1) {
    try_size(last - (drawn >> 1) % (last < 130 ? last + 1 : 130));
  } else {
    try_size((drawn >> 1) % (last + 1));
  }
  every_size(every_to, state, try_size);
}

// What one call gave: its result and, for _utf7decode, the bytes of the
// run it used (0 for the others).
struct Outcome {
  i32 result;
  i32 used;
};

std::uint32_t canary_seed(std::uint32_t seed, std::uint32_t size) {
  return (seed ^ size) * 2654435761u >> 13;
}

// Fills `size` units and kFence units on either side of them with canary
// and runs convert on the middle.
template <typename Unit, typename F>
Outcome run(F convert, std::uint32_t size, Unit canary, Unit* fenced) {
  std::fill_n(fenced, kFence + std::size_t{size} + kFence, canary);
  return convert(fenced + kFence, size);
}

// The reference's side of one input, worked out once and held against
// every tier (its results do not depend on the tier): what measuring gave,
// and for each size tried what converting gave and left in the buffer and
// its fences. Kept from input to input, so that its vectors stay grown.
template <typename Unit>
struct Expected {
  Outcome measured{};
  std::vector<std::uint32_t> sizes;
  std::vector<Outcome> outcomes;
  std::vector<std::size_t> offsets;  // of each size's fenced buffer in units
  std::vector<Unit> units;
};

template <typename Unit, typename G>
const Expected<Unit>& expect(G ref, std::uint64_t n, std::uint32_t seed) {
  static Expected<Unit> e;
  e.sizes.clear();
  e.outcomes.clear();
  e.offsets.clear();
  e.units.clear();
  e.measured = ref(nullptr, 0);
  const i32 measured = e.measured.result;
  if (measured >= 0) {
    if (const auto* bound = zktest::output_bound(zk_fuzz_target_name)) {
      require(static_cast<std::uint64_t>(measured) <= bound->max(n),
              "measured more than the documented bound", measured,
              static_cast<long>(n));
    }
  }
  // A refused input is refused at every size: try a few.
  const std::uint32_t exact =
      measured < 0 ? 16 : static_cast<std::uint32_t>(measured) + 1;
  const std::uint32_t last = measured < 0 ? 16 : exact + 1;
  for_sizes(exact, last, seed,
            [&](std::uint32_t size) { e.sizes.push_back(size); });
  // A buffer with room to spare, as callers who size by the documented
  // bound pass them: the fast paths that write whole blocks only run there.
  // Fuzzing, one with at least a block's room, up to 1063 units more;
  // replaying, a few.
  if (measured >= 0) {
    std::uint32_t state = seed ^ 0x5bd1e995u;
    e.sizes.push_back(last + 64 + next(state) % 1000);
    if (kEverySize) {
      for (const std::uint32_t spare : {64u, 200u, 1000u}) {
        e.sizes.push_back(last + spare);
      }
    }
  }
  for (const std::uint32_t size : e.sizes) {
    const std::size_t at = e.units.size();
    e.offsets.push_back(at);
    e.units.resize(at + kFence + size + kFence);
    e.outcomes.push_back(run<Unit>(
        ref, size, static_cast<Unit>(canary_seed(seed, size)), &e.units[at]));
  }
  return e;
}

// Holds the library's converter on the tier under test to the reference's
// outcomes and buffers.
template <typename Unit, typename F>
void hold(F lib, const Expected<Unit>& e, std::uint32_t seed) {
  const Outcome measured = lib(nullptr, 0);
  require(measured.result == e.measured.result, "measured differently",
          measured.result, e.measured.result);
  require(measured.used == e.measured.used, "used differently", -1,
          measured.used);
  static std::vector<Unit> buffer;
  for (std::size_t k = 0; k < e.sizes.size(); ++k) {
    const std::uint32_t size = e.sizes[k];
    const std::size_t units = kFence + std::size_t{size} + kFence;
    if (buffer.size() < units) buffer.resize(units);
    const Outcome got = run<Unit>(
        lib, size, static_cast<Unit>(canary_seed(seed, size)), buffer.data());
    const Outcome& want = e.outcomes[k];
    require(got.result == want.result, "results differ", got.result,
            want.result);
    require(got.used == want.used, "used differently", size, got.used);
    const Unit* expected = &e.units[e.offsets[k]];
    if (std::memcmp(buffer.data(), expected, units * sizeof(Unit)) == 0) {
      continue;
    }
    std::size_t i = 0;
    while (buffer[i] == expected[i]) ++i;
    fail("buffers differ (size, unit)", size,
         static_cast<long>(i) - static_cast<long>(kFence));
  }
}

// Compares the two implementations of one converter on one input of n
// units on every tier.
template <typename Unit, typename F, typename G>
void compare(F lib, G ref, std::uint64_t n, std::uint32_t seed) {
  const Expected<Unit>& e = expect<Unit>(ref, n, seed);
  for_each_tier([&] { hold<Unit>(lib, e, seed); });
}

// A converter's result as an Outcome.
template <typename Unit, typename F>
auto plain_call(F f) {
  return [f](Unit* out, u32 n) { return Outcome{f(out, n), 0}; };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Target& f = fast();
  const Target& r = plain();
  const std::uint32_t seed = seed_of(data, size);
  GuardedSlot& slot = guarded_slot();

  switch (f.shape) {
    case Shape::detect: {
      // NULs inside are data; the terminator after the text may lie inside
      // the examined length or just past it. Lengths: none, one, the
      // text's (the terminator just past it), one more (the terminator
      // inside) and one the input picks; replaying, every length as well.
      // Each long length is a read of the whole text by every tier and by
      // the reference, which takes it a byte at a time.
      const u8* p = slot.place(data, size);
      static std::vector<std::pair<i32, i32>> expected;  // length, type
      expected.clear();
      const auto add = [&](std::uint32_t length) {
        const auto n = static_cast<i32>(length);
        expected.emplace_back(n, r.detect(p, n));
      };
      const auto n = static_cast<std::uint32_t>(size);
      add(0);
      add(1);
      if (n >= 2) add(n);
      if (n >= 1) add(n + 1);
      std::uint32_t state = seed;
      add(next(state) % (n + 2));
      every_size(n + 1, state, add);
      for_each_tier([&] {
        for (const auto& [length, type] : expected) {
          const i32 got = f.detect(p, length);
          require(got == type, "detected differently", got, type);
        }
      });
      break;
    }
    case Shape::bytes_to_bytes:
    case Shape::bytes_to_units: {
      const std::string& bytes = as_text(data, size, f.run_only);
      const auto* in = reinterpret_cast<const u8*>(slot.place(bytes));
      if (f.run_only) {
        // The bytes of the run that each call used must agree too.
        compare<u16>(
            [&](u16* out, u32 n) {
              i32 used = -2;
              const i32 result = Library::utf7_decode(out, in, n, &used);
              return Outcome{result, used};
            },
            [&](u16* out, u32 n) {
              i32 used = -2;
              const i32 result = Reference::utf7_decode(out, in, n, &used);
              return Outcome{result, used};
            },
            bytes.size(), seed);
      } else if (f.b2b != nullptr) {
        compare<u8>(
            plain_call<u8>([&](u8* out, u32 n) { return f.b2b(out, in, n); }),
            plain_call<u8>([&](u8* out, u32 n) { return r.b2b(out, in, n); }),
            bytes.size(), seed);
      } else {
        compare<u16>(
            plain_call<u16>([&](u16* out, u32 n) { return f.b2u(out, in, n); }),
            plain_call<u16>([&](u16* out, u32 n) { return r.b2u(out, in, n); }),
            bytes.size(), seed);
      }
      break;
    }
    case Shape::units_to_bytes: {
      const std::u16string& units = as_units(data, size);
      const auto* in = reinterpret_cast<const u16*>(slot.place(units));
      compare<u8>(
          plain_call<u8>([&](u8* out, u32 n) { return f.u2b(out, in, n); }),
          plain_call<u8>([&](u8* out, u32 n) { return r.u2b(out, in, n); }),
          units.size(), seed);
      break;
    }
  }
  return 0;
}
