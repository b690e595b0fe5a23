// A growing buffer of the conversion's steps.
#ifndef ZENKODE_TOOL_UNITS_H
#define ZENKODE_TOOL_UNITS_H

#include <algorithm>
#include <cstddef>
#include <memory>

namespace zenkode_tool {

using u8 = unsigned char;
using u16 = unsigned short;

// A buffer that grows and is kept for the whole run, its room left
// uninitialised: pages are touched only where units are written.
template <typename Unit>
class Units {
 public:
  Unit* data() { return Data.get(); }
  std::size_t size() const { return Size; }
  // Room for Count units, the first Keep of them kept.
  void Reserve(std::size_t Count, std::size_t Keep) {
    if (Count <= Size) return;
    const std::size_t Grown = std::max(Count, Size + Size / 2);
    std::unique_ptr<Unit[]> More(new Unit[Grown]);
    std::copy(Data.get(), Data.get() + std::min(Keep, Size), More.get());
    Data = std::move(More);
    Size = Grown;
  }

 private:
  std::unique_ptr<Unit[]> Data;
  std::size_t Size = 0;
};

}  // namespace zenkode_tool

#endif  // ZENKODE_TOOL_UNITS_H
