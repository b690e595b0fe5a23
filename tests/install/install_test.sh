#!/usr/bin/env bash
# install_test.sh BUILD SOURCE WORK
# Installs BUILD into WORK/prefix and checks the installed copy as a user
# gets it: the library's names and version, the command, the man page, and
# the README's C and C++ examples built and run through pkg-config and
# through find_package(zenkode), with nothing of BUILD on their paths.
set -euo pipefail
build=$1 source=$2 work=$3
rm -rf "$work"
mkdir -p "$work/examples"
prefix=$work/prefix
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The installed files.
lib=$(dirname "$(find "$prefix" -name 'libzenkode.so.1.22.0' -print -quit)")
[ -f "$lib/libzenkode.so.1.22.0" ] || fail "no libzenkode.so.1.22.0"
[ "$(readlink "$lib/libzenkode.so.1")" = libzenkode.so.1.22.0 ] ||
  fail "libzenkode.so.1 does not link to libzenkode.so.1.22.0"
[ "$(readlink "$lib/libzenkode.so")" = libzenkode.so.1 ] ||
  fail "libzenkode.so does not link to libzenkode.so.1"
readelf -d "$lib/libzenkode.so.1.22.0" | grep -q 'Library soname: \[libzenkode.so.1\]' ||
  fail "the soname is not libzenkode.so.1"
[ "$(nm -D --defined-only "$lib/libzenkode.so.1.22.0" | wc -l)" -eq 32 ] ||
  fail "the installed library does not export exactly 32 names"
[ -f "$prefix/include/zenkode.h" ] || fail "no include/zenkode.h"
[ -f "$prefix/share/man/man1/zenkode.1" ] || fail "no man page"
[ -f "$lib/pkgconfig/zenkode.pc" ] || fail "no zenkode.pc"
[ -f "$lib/cmake/zenkode/zenkode-config.cmake" ] || fail "no CMake package"

# Whether a program, run with the environment given, loads the installed
# library file.
loads_installed() {  # loads_installed PROGRAM [ENV...]
  local program=$1 loaded
  shift
  loaded=$(env "$@" ldd "$program" | awk '/libzenkode/ { print $3 }')
  [ -n "$loaded" ] &&
    [ "$(realpath "$loaded")" = "$(realpath "$lib/libzenkode.so.1.22.0")" ]
}

# Nothing of the build tree may be found at run time.
unset LD_LIBRARY_PATH
export PATH=/usr/bin:/bin

# The installed command finds the installed library by itself.
[ "$("$prefix/bin/zenkode" --version | head -n 1)" = "zenkode 1.22" ] ||
  fail "the installed command does not run"
loads_installed "$prefix/bin/zenkode" ||
  fail "the installed command does not load the installed library"
converted=$(printf '\xA4\xDF\xA4\xAB\xA4\xF3' | "$prefix/bin/zenkode" -f euc -t utf8)
[ "$converted" = "みかん" ] || fail "the installed command converts wrongly: $converted"

# The README's examples for Linux, exactly as written there: the C and C++
# blocks of its section "Using the library" (other sections show Windows).
awk -v dir="$work/examples" '
  /^## / { linux = ($0 == "## Using the library"); next }
  !linux { next }
  /^```c$/ { file = dir "/sjis2utf8.c"; next }
  /^```cpp$/ { file = dir "/euc2sjis.cpp"; next }
  /^```/ { file = ""; next }
  file != "" { print > file }' "$source/README.md"
[ -s "$work/examples/sjis2utf8.c" ] && [ -s "$work/examples/euc2sjis.cpp" ] ||
  fail "the README has no C or C++ example"
expect_c="日本語 (zenkode 122)"
expect_cpp="82 B1 82 C6 82 CE 82 CC 82 A2 82 DD "
check() {  # check PROGRAM EXPECTED [ENV...]
  local program=$1 expected=$2
  shift 2
  local got
  got=$(env "$@" "$program") || fail "$program failed"
  [ "$got" = "$expected" ] || fail "$program printed '$got', not '$expected'"
  loads_installed "$program" "$@" ||
    fail "$program does not load the installed library"
}

# pkg-config, as the README shows it; at run time the library is found
# where it was installed.
export PKG_CONFIG_PATH="$lib/pkgconfig" PKG_CONFIG_LIBDIR="$lib/pkgconfig"
out=$work/pkg-config
mkdir -p "$out"
cc -Wall -Werror "$work/examples/sjis2utf8.c" $(pkg-config --cflags --libs zenkode) \
  -o "$out/sjis2utf8"
c++ -Wall -Werror -std=c++17 "$work/examples/euc2sjis.cpp" \
  $(pkg-config --cflags --libs zenkode) -o "$out/euc2sjis"
check "$out/sjis2utf8" "$expect_c" LD_LIBRARY_PATH="$lib"
check "$out/euc2sjis" "$expect_cpp" LD_LIBRARY_PATH="$lib"
[ "$(pkg-config --modversion zenkode)" = 1.22.0 ] || fail "pkg-config version"
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR

# find_package(zenkode): CMake sets the run path itself.
cmake -S "$source/tests/install/consumer" -B "$work/cmake" \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLES="$work/examples" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
cmake --build "$work/cmake" >/dev/null
check "$work/cmake/sjis2utf8" "$expect_c"
check "$work/cmake/euc2sjis" "$expect_cpp"
if [ -f "$lib/libzenkode.a" ]; then
  # Linked statically: no shared library at all.
  got=$("$work/cmake/sjis2utf8_static")
  [ "$got" = "$expect_c" ] || fail "the static example printed '$got'"
  ! ldd "$work/cmake/sjis2utf8_static" | grep -q libzenkode ||
    fail "the static example loads the shared library"
fi
echo "install test passed: $prefix"
