#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, if missing:
#   scripts/install-deps.sh GROUP...      (default: build)
#
#   build    the compiler, CMake and Ninja: the library, the command and the
#            program;
#   test     GoogleTest, Google Benchmark, ICU, uchardet, nkf, Python and
#            clang with libFuzzer and the sanitizers: the tests, the fuzz
#            targets and the benchmarks, and the 32-bit (multilib) builds
#            of the tests;
#   windows  mingw-w64, wine (64- and 32-bit), a virtual display, screen
#            shots, a Japanese locale and font, the i386 architecture, and
#            a way to run 32-bit x86 programs where the kernel cannot;
#   bench32  the i386 builds of ICU, uchardet, Google Benchmark and glibc
#            (its iconv modules), for the 32-bit converters' benchmark.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

groups=("$@")
((${#groups[@]})) || groups=(build)

packages=()
windows=false
i386=false
for group in "${groups[@]}"; do
  case "$group" in
    build)
      packages+=(cmake ninja-build g++ binutils) ;;
    test)
      packages+=(cmake ninja-build g++ g++-multilib binutils clang
                 libclang-rt-14-dev python3 perl libgtest-dev libgmock-dev
                 googletest libbenchmark-dev pkg-config libicu-dev
                 libuchardet-dev python3-matplotlib nkf clang-format-14) ;;
    windows)
      windows=true i386=true
      packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64
                 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 googletest
                 wine wine64 wine32:i386 xvfb imagemagick locales
                 fonts-ipafont-gothic) ;;
    bench32)
      i386=true
      packages+=(g++-multilib libc6:i386 libicu-dev:i386 libuchardet-dev:i386
                 libbenchmark-dev:i386) ;;
    *)
      echo "install-deps.sh: unknown group '$group' (build, test, windows, bench32)" >&2
      exit 2 ;;
  esac
done

if $i386 && [ "$(dpkg --print-architecture)" = amd64 ] &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

$windows || exit 0
# The locale whose ANSI code page wine makes 932, and a way to run 32-bit
# x86 programs where the kernel cannot ("Exec format error").
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
if ! /usr/lib/wine/wine --version >/dev/null 2>&1 &&
   [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends qemu-user-static
  # Debian registers no i386 handler on amd64, where the kernel usually
  # runs such code itself: register one for 32-bit x86 ELF programs.
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    $sudo mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || true
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-i386:M::$magic:$mask:/usr/bin/qemu-i386-static:F" |
    $sudo tee /proc/sys/fs/binfmt_misc/register >/dev/null || true
fi
