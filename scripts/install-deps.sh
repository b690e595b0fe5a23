#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# if missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev binutils python3 perl
          libgtest-dev libgmock-dev libbenchmark-dev
          pkg-config libicu-dev libuchardet-dev python3-matplotlib nkf)
# --- Windows: the cross compilers, GoogleTest's sources, wine (64-bit and
# 32-bit), a virtual display, screenshots, a Japanese locale and font.
packages+=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
           binutils-mingw-w64-x86-64 googletest wine wine64 wine32:i386 xvfb
           imagemagick locales fonts-ipafont-gothic)
if [ "$(dpkg --print-architecture)" = amd64 ] &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  $( [ "$(id -u)" -eq 0 ] || echo sudo ) dpkg --add-architecture i386
fi
# --- end of Windows ---
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --- Windows: the locale whose ANSI code page wine makes 932, and a way to
# run 32-bit x86 programs where the kernel cannot ("Exec format error").
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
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
# --- end of Windows ---
