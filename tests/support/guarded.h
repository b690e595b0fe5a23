// Places a terminated text at the very end of a readable region that is
// followed by an unreadable page, so that a single read past the
// terminator faults.
#ifndef ZENKODE_TESTS_GUARDED_H
#define ZENKODE_TESTS_GUARDED_H

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zktest {

class GuardedText {
 public:
  // text is copied, followed by one terminator unit; the terminator is the
  // last readable unit.
  template <typename Unit>
  static GuardedText of(const std::basic_string<Unit>& text) {
    return GuardedText(text.data(), text.size() * sizeof(Unit), sizeof(Unit));
  }
  static GuardedText bytes(const std::string& text) { return of(text); }
  // text is copied without a terminator: its last byte is the last
  // readable one (for routines that take a length).
  static GuardedText unterminated(const std::string& text) {
    return GuardedText(text.data(), text.size(), 0);
  }

  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;
  GuardedText(GuardedText&& other) noexcept
      : base_(other.base_), mapped_(other.mapped_), data_(other.data_) {
    other.base_ = nullptr;
  }
  ~GuardedText() {
    if (base_ != nullptr) unmap(base_, mapped_);
  }

  const char* chars() const { return static_cast<const char*>(data_); }
  const unsigned short* units() const {
    return static_cast<const unsigned short*>(data_);
  }

 private:
  GuardedText(const void* text, std::size_t n, std::size_t unit) {
    const std::size_t page = page_size();
    const std::size_t used = n + unit;
    const std::size_t readable = (used + page - 1) / page * page;
    mapped_ = readable + page;
    void* p = map(mapped_);
    base_ = p;
    char* end = static_cast<char*>(p) + readable;
    protect(end, page);
    char* start = end - used;
    std::memcpy(start, text, n);
    std::memset(start + n, 0, unit);
    data_ = start;
  }

  // Readable and writable pages, and one page made unreadable.
#if defined(_WIN32)
  static std::size_t page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
  }
  static void* map(std::size_t size) {
    void* p =
        VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) std::abort();
    return p;
  }
  static void protect(void* page, std::size_t size) {
    DWORD old = 0;
    if (!VirtualProtect(page, size, PAGE_NOACCESS, &old)) std::abort();
  }
  static void unmap(void* p, std::size_t) { VirtualFree(p, 0, MEM_RELEASE); }
#else
  static std::size_t page_size() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  }
  static void* map(std::size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    return p;
  }
  static void protect(void* page, std::size_t size) {
    if (mprotect(page, size, PROT_NONE) != 0) std::abort();
  }
  static void unmap(void* p, std::size_t size) { munmap(p, size); }
#endif

  void* base_;
  std::size_t mapped_;
  void* data_;
};

}  // namespace zktest

#endif  // ZENKODE_TESTS_GUARDED_H
