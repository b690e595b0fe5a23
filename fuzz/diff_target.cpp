// Differential targets: the library's converter and its frozen plain twin
// (tests/reference/) on the same input, which is placed, terminated, at the
// very end of readable memory. Both must measure alike, stay within the
// output bound zenkode.h documents, and, converting into every buffer size
// from 0 to measured + 2 (for long outputs: every small size, the sizes near
// the end and a sample of the rest), give the same result and leave the
// same units in the whole buffer and in the fences around it, both buffers
// filled beforehand with the same canary. The program is this file plus a
// zk_fuzz_target_name naming the converter, as for the protocol targets.
#include <cstdint>
#include <vector>

#include "fuzz/input.h"
#include "fuzz/targets.h"
#include "reference/reference.h"
#include "support/bounds.h"
#include "support/guarded.h"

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

// Every size up to kAllSizes and within kTail of the end is tried, and
// kSampled sizes between, picked by the input.
constexpr std::uint32_t kAllSizes = 256;
constexpr std::uint32_t kTail = 64;
constexpr std::uint32_t kSampled = 64;
constexpr std::uint32_t kFence = 8;

std::uint32_t next(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Calls try_size(size) for the sizes 0 to last, all of them when there are
// few, else the small ones, the ones near last and a sample between.
template <typename F>
void for_sizes(std::uint32_t last, std::uint32_t seed, F try_size) {
  if (last <= kAllSizes + kTail + kSampled) {
    for (std::uint32_t size = 0; size <= last; ++size) try_size(size);
    return;
  }
  for (std::uint32_t size = 0; size < kAllSizes; ++size) try_size(size);
  const std::uint32_t tail = last - kTail;
  for (std::uint32_t i = 0; i < kSampled; ++i) {
    try_size(kAllSizes + next(seed) % (tail - kAllSizes));
  }
  for (std::uint32_t size = tail; size <= last; ++size) try_size(size);
}

// Runs convert into `size` units between fences of kFence units, all
// filled with canary first.
template <typename Unit, typename F>
i32 run(F convert, std::uint32_t size, Unit canary, std::vector<Unit>& buffer) {
  buffer.assign(kFence + size + kFence, canary);
  return convert(buffer.data() + kFence, size);
}

// Compares the two implementations of one converter on one input of n
// units; `after` compares anything else the calls returned.
template <typename Unit, typename F, typename G, typename After>
void compare(F lib, G ref, std::uint64_t n, std::uint32_t seed, After after) {
  const i32 measured = lib(nullptr, 0);
  const i32 measured_ref = ref(nullptr, 0);
  require(measured == measured_ref, "measured differently", measured,
          measured_ref);
  after(-1);
  if (measured >= 0) {
    if (const auto* bound = zktest::output_bound(zk_fuzz_target_name)) {
      require(static_cast<std::uint64_t>(measured) <= bound->max(n),
              "measured more than the documented bound", measured,
              static_cast<long>(n));
    }
  }
  // A refused input is refused at every size: try a few.
  const std::uint32_t last =
      measured < 0 ? 16 : static_cast<std::uint32_t>(measured) + 2;
  std::vector<Unit> a, b;
  const auto try_size = [&](std::uint32_t size) {
    const auto canary = static_cast<Unit>((seed ^ size) * 2654435761u >> 13);
    const i32 ra = run<Unit>(lib, size, canary, a);
    const i32 rb = run<Unit>(ref, size, canary, b);
    require(ra == rb, "results differ", ra, rb);
    after(static_cast<long>(size));
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) {
        fail("buffers differ (size, unit)", size,
             static_cast<long>(i) - static_cast<long>(kFence));
      }
    }
  };
  for_sizes(last, seed, try_size);
  // Buffers with room to spare, as callers who size by the documented bound
  // pass them: the fast paths that write whole blocks only run there.
  if (measured >= 0) {
    for (const std::uint32_t spare : {64u, 200u, 1000u}) try_size(last + spare);
  }
}

template <typename Unit, typename F, typename G>
void compare(F lib, G ref, std::uint64_t n, std::uint32_t seed) {
  compare<Unit>(lib, ref, n, seed, [](long) {});
}

}  // namespace

int one_input(const std::uint8_t* data, std::size_t size) {
  const Target& f = fast();
  const Target& r = plain();
  const std::uint32_t seed = seed_of(data, size);

  switch (f.shape) {
    case Shape::detect: {
      // NULs inside are data; the terminator after the text may lie inside
      // the examined length or just past it. Every length is tried, or for
      // a long text the short ones, the ones near the end and a sample.
      const std::string raw(reinterpret_cast<const char*>(data), size);
      const auto text = zktest::GuardedText::bytes(raw);
      const auto* p = reinterpret_cast<const u8*>(text.chars());
      for_sizes(static_cast<std::uint32_t>(size) + 1, seed,
                [&](std::uint32_t n) {
                  const i32 length = static_cast<i32>(n);
                  const i32 a = f.detect(p, length);
                  const i32 b = r.detect(p, length);
                  require(a == b, "detected differently", a, b);
                });
      break;
    }
    case Shape::bytes_to_bytes:
    case Shape::bytes_to_units: {
      const std::string bytes = as_text(data, size, f.run_only);
      const auto text = zktest::GuardedText::bytes(bytes);
      const auto* in = reinterpret_cast<const u8*>(text.chars());
      if (f.run_only) {
        // The bytes of the run that each call used must agree too.
        i32 used_lib = -2, used_ref = -2;
        compare<u16>(
            [&](u16* out, u32 n) {
              return Library::utf7_decode(out, in, n, &used_lib);
            },
            [&](u16* out, u32 n) {
              return Reference::utf7_decode(out, in, n, &used_ref);
            },
            bytes.size(), seed,
            [&](long at) {
              require(used_lib == used_ref, "used differently", at, used_lib);
            });
      } else if (f.b2b != nullptr) {
        compare<u8>([&](u8* out, u32 n) { return f.b2b(out, in, n); },
                    [&](u8* out, u32 n) { return r.b2b(out, in, n); },
                    bytes.size(), seed);
      } else {
        compare<u16>([&](u16* out, u32 n) { return f.b2u(out, in, n); },
                     [&](u16* out, u32 n) { return r.b2u(out, in, n); },
                     bytes.size(), seed);
      }
      break;
    }
    case Shape::units_to_bytes: {
      const std::u16string units = as_units(data, size);
      const auto text = zktest::GuardedText::of(units);
      const auto* in = reinterpret_cast<const u16*>(text.units());
      compare<u8>([&](u8* out, u32 n) { return f.u2b(out, in, n); },
                  [&](u8* out, u32 n) { return r.u2b(out, in, n); },
                  units.size(), seed);
      break;
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  return zkfuzz::for_each_tier(one_input, data, size);
}
