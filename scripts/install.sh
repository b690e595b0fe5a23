#!/usr/bin/env bash
# Builds and installs the library (header, shared library, pkg-config file,
# CMake package) and the zenkode command with its man page:
#   scripts/install.sh [PREFIX]        (PREFIX defaults to /usr/local)
# Run it as root, or it asks sudo for the steps that need it.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=${1:-/usr/local}
build=${BUILD_DIR:-build-install}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
scripts/install-deps.sh build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZENKODE_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j2 --target zenkode zenkode_command
if [ -w "$prefix" ] || { [ ! -e "$prefix" ] && [ -w "$(dirname "$prefix")" ]; }; then
  sudo=""
fi
$sudo cmake --install "$build"
# Programs linked with -lzenkode find the new library at once.
if command -v ldconfig >/dev/null && [ -z "$sudo" ] && [ "$(id -u)" -eq 0 ]; then
  ldconfig
elif command -v ldconfig >/dev/null && [ -n "$sudo" ]; then
  $sudo ldconfig
fi
echo "installed into $prefix: try  $prefix/bin/zenkode --help"
