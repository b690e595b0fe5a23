#!/usr/bin/env bash
# The Windows stage: cross-builds the Windows files with mingw-w64 and tests
# them under wine, in a throwaway wine prefix and a virtual X display.
#
#  1. builds zenkode.dll and harvelle.exe for 32-bit and 64-bit x86 (the
#     64-bit build with the test suite), and the 32-bit files a second time
#     in another folder: both builds must give the same bytes;
#  2. checks the files without running them: export table (names and
#     ordinals, nothing else), imports (system DLLs only), version resource;
#  3. runs the library's test suite (64-bit) under wine;
#  4. runs a smoke program that calls every export by name and by ordinal
#     against the 32-bit and the 64-bit library, and a C caller linked with
#     the 32-bit import library;
#  5. runs harvelle.exe (64-bit, then 32-bit) on the example cache, which
#     has a folder link that makes a cycle; then with one of its pages held
#     open by another program, and without the registry value. A stand-in
#     program is the ".html" handler; each page must be byte for byte the
#     Linux build's on the same cache;
#  6. runs it without zenkode.dll: the error box is closed from outside, the
#     program must fail and write nothing;
#  7. takes a screenshot of the dialog during a run on a system whose ANSI
#     code page is 1252, and checks its size, place and progress text.
#
# Usage: scripts/windows-test.sh [LINUX_BUILD_FOLDER]  (default: build)
# The Linux build folder gives the reference page; the program and the
# library are built there if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
linux_build=${1:-${BUILD_DIR:-build}}
win32=${linux_build}-mingw32
win64=${linux_build}-mingw64
stage_start=$SECONDS

step() { echo "-- windows: $* ($((SECONDS - stage_start)) s)"; }
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Windows files are built in Release: no debug information, nothing of the
# build folder in them.
configure() {  # folder toolchain tests
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-$2-w64-mingw32.cmake" \
    -DZENKODE_TESTS="$3" >/dev/null
}

step "building"
configure "$win32" i686 OFF
cmake --build "$win32" -j2 --target zenkode harvelle
configure "$win64" x86_64 ON
cmake --build "$win64" -j2
configure "$win32-again" i686 OFF
cmake --build "$win32-again" -j2 --target zenkode harvelle
for file in zenkode.dll zenkode.lib harvelle.exe; do
  cmp "$win32/bin/$file" "$win32-again/bin/$file" ||
    fail "two builds of $file differ"
done
cmake -S . -B "$linux_build" -G Ninja >/dev/null
cmake --build "$linux_build" -j2 --target harvelle zenkode

step "static check of the files"
for arch in i686:"$win32" x86_64:"$win64"; do
  tools=${arch%%:*}-w64-mingw32
  folder=${arch#*:}
  python3 tests/windows/pe_check.py dll "$tools-objdump" "$tools-windres" \
    "$folder/bin/zenkode.dll" zenkode/zenkode.def
  python3 tests/windows/pe_check.py exe "$tools-objdump" \
    "$folder/bin/harvelle.exe"
done
python3 tests/windows/pe_check.py self-test i686-w64-mingw32-objdump \
  i686-w64-mingw32-windres "$win32/bin/zenkode.dll" zenkode/zenkode.def

# --- wine and the display --------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/zenkode-windows.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
# The ANSI code page is then 932, as on the systems the program serves.
export LC_ALL=ja_JP.UTF-8
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# 32-bit x86 code runs natively on most x86-64 kernels; where the kernel
# refuses it, qemu-user-static's binfmt handler runs it, far slower.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  fail "this machine cannot run 32-bit x86 programs (see install-deps.sh)"
elif grep -qsx enabled /proc/sys/fs/binfmt_misc/qemu-i386; then
  runs32="through qemu-user-static"
  slow=20
else
  runs32="natively"
  slow=1
fi
step "32-bit wine runs $runs32"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

step "creating the wine prefix"
timeout $((300 * slow)) wineboot -i
# Windows draw their own frames and captions (no window manager here); a
# Japanese font under the dialog's font name.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
fonts_key='HKCU\Software\Wine\Fonts\Replacements'
wine reg add "$fonts_key" /v "ＭＳ Ｐゴシック" /d "IPAPGothic" /f >/dev/null
# A program that crashes (the guard-page tests make their children crash on
# purpose) gets its backtrace printed, not a crash dialog that waits for a
# click.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
  /d 0 /f >/dev/null
# The stand-in handler for ".html" pages.
tools=$work/tools
mkdir -p "$tools"
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -o "$tools/open_recorder.exe" \
  tests/windows/open_recorder.c
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -o "$tools/window_probe.exe" \
  tests/windows/window_probe.c
recorder=$(winepath -w "$tools/open_recorder.exe")
wine reg add 'HKCR\.html' /ve /d harvelle.test.page /f >/dev/null
wine reg add 'HKCR\harvelle.test.page\shell\open\command' /ve \
  /d "\"$recorder\" \"%1\"" /f >/dev/null
wineserver -w

step "the library's tests (64-bit)"
# One wine server for the whole suite: two test programs starting a server
# at the same moment have been seen to fail before the program ran ("the
# application could not be started"). A test that fails is run once more,
# so that such a start-up failure does not fail the stage, while a fault in
# the test itself fails it both times.
wineserver -p
ctest --test-dir "$win64" --output-on-failure -j2 --timeout 120 \
  --repeat until-pass:2
wineserver -k 2>/dev/null || true
wineserver -w

step "every export by name and by ordinal"
for arch in i686:"$win32":32 x86_64:"$win64":64; do
  tools_prefix=${arch%%:*}-w64-mingw32
  rest=${arch#*:}
  folder=${rest%:*}
  bits=${rest#*:}
  smoke=$work/smoke$bits
  mkdir -p "$smoke"
  "$tools_prefix-gcc" -O2 -Wall -Wextra -I. -o "$smoke/smoke.exe" \
    tests/windows/smoke.c
  cp "$folder/bin/zenkode.dll" "$smoke/"
  (cd "$smoke" && timeout $((60 * slow)) wine smoke.exe)
done
# A C caller linked the ordinary way, through the import library.
i686-w64-mingw32-gcc -O2 -Wall -Wextra -Izenkode -o "$work/smoke32/c_caller.exe" \
  tests/c_caller.c "$win32/bin/zenkode.lib"
(cd "$work/smoke32" && timeout $((60 * slow)) wine c_caller.exe) ||
  fail "a 32-bit C caller linked with zenkode.lib failed"
echo "a 32-bit C caller linked with zenkode.lib runs"

# --- harvelle.exe from start to end -----------------------------------------
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
set_cache() {
  wine reg add "$shell_folders" /v Cache /d "$(winepath -w "$1")" /f >/dev/null
}

# The example cache, with a link from one of its folders back to its root:
# the walk must not go round it.
cp -r examples/cache "$work/cache"
ln -s .. "$work/cache/QRSTUVWX/up"
mkdir -p "$work/empty"
# The same cache less the page that another program holds open below.
held_page="E5F6A7B8/neko[3].htm"
cp -r "$work/cache" "$work/held"
rm "$work/held/$held_page"

# The reference pages: the Linux build on the same cache (and on an empty
# one), with its own stand-in for xdg-open.
mkdir -p "$work/linux/bin"
printf '#!/bin/sh\n' >"$work/linux/bin/xdg-open"
chmod +x "$work/linux/bin/xdg-open"
cp "$linux_build/bin/harvelle" "$linux_build/bin/libzenkode.so" "$work/linux/"
for cache in cache empty held; do
  PATH="$work/linux/bin:$PATH" XDG_CACHE_HOME="$work/$cache" \
    timeout 60 "$work/linux/harvelle" </dev/null
  mv "$work/linux/temp.html" "$work/linux/$cache.html"
done

run_program() {  # folder seconds: runs harvelle.exe there, with its status
  local status=0
  (cd "$1" && timeout "$2" wine harvelle.exe >&2) || status=$?
  echo "$status"
}

# Runs harvelle.exe from a folder of its own; its page must be the Linux
# one, and the ".html" handler must have been asked to open it.
run_and_compare() {  # bits build_folder reference
  local run=$work/run$1-$3 status want opened
  mkdir -p "$run"
  cp "$2/bin/harvelle.exe" "$2/bin/zenkode.dll" "$run/"
  rm -f "$tools/opened.txt"
  status=$(run_program "$run" $((60 * slow)))
  [ "$status" = 0 ] || fail "harvelle.exe ($1-bit) ended with $status"
  cmp "$work/linux/$3.html" "$run/temp.html" ||
    fail "the $1-bit page differs from the Linux build's"
  # The handler is started, not waited for.
  want="$(winepath -w "$run")\\temp.html"
  for _ in $(seq 100); do [ -s "$tools/opened.txt" ] && break; sleep 0.1; done
  opened=$(tr -d '\r' <"$tools/opened.txt" 2>/dev/null || true)
  [ "$opened" = "$want" ] ||
    fail "the handler was asked to open '$opened', not '$want'"
  echo "same page as the Linux build; the handler opened $opened"
}

set_cache "$work/cache"
step "harvelle.exe (64-bit) on the example cache"
run_and_compare 64 "$win64" cache
step "harvelle.exe (32-bit) on the example cache"
run_and_compare 32 "$win32" cache

step "harvelle.exe (64-bit) with a page another program holds open"
rm -f "$work/release"
wine "$tools/window_probe.exe" lock "$(winepath -w "$work/cache/$held_page")" \
  60 "$(winepath -w "$work/release")" >"$work/lock.txt" &
locker=$!
for _ in $(seq 300); do grep -qs locked "$work/lock.txt" && break; sleep 0.1; done
grep -qs locked "$work/lock.txt" || fail "could not hold $held_page open"
run_and_compare 64 "$win64" held
touch "$work/release"
wait "$locker"
rm -f "$work/release"

step "harvelle.exe without the Cache value"
wine reg delete "$shell_folders" /v Cache /f >/dev/null
run_and_compare 64 "$win64" empty

step "harvelle.exe without zenkode.dll"
run=$work/nolibrary
mkdir -p "$run"
cp "$win64/bin/harvelle.exe" "$run/"
rm -f "$tools/opened.txt"
wine "$tools/window_probe.exe" error-box 60 >"$work/box.txt" &
probe=$!
status=$(run_program "$run" 120)
wait "$probe" || fail "no error box appeared"
box=$(tr -d '\r' <"$work/box.txt")
[ "$box" = "text zenkode.dll isn't exist" ] || fail "error box: $box"
[ "$status" != 0 ] || fail "harvelle.exe without the library ended with 0"
[ "$status" != 124 ] || fail "harvelle.exe did not end after the box"
[ ! -e "$run/temp.html" ] || fail "a page was written without the library"
[ ! -e "$tools/opened.txt" ] || fail "a page was opened without the library"
echo "error box \"${box#text }\" closed; exit status $status; nothing written"

step "the dialog, ANSI code page 1252"
# Enough pages for the run to last while the probe finds the dialog and
# holds it.
python3 - "$work/pages" <<'PAGES'
import os, sys
folder = sys.argv[1]
os.makedirs(folder)
line = "<p>" + "吾輩は猫である。名前はまだ無い。" * 4 + "</p>\r\n"
page = ("<html><body>" + line * 30 + "</body></html>").encode("shift_jis")
for i in range(3000):
    with open(os.path.join(folder, "page%04d.htm" % i), "wb") as f:
        f.write(page)
PAGES
set_cache "$work/pages"
run=$work/dialog
mkdir -p "$run"
cp "$win64/bin/harvelle.exe" "$win64/bin/zenkode.dll" "$run/"
wine "$tools/window_probe.exe" dialog 60 "$(winepath -w "$work/release")" \
  >"$work/dialog.txt" &
probe=$!
for _ in $(seq 600); do grep -qs ready "$work/dialog.txt" && break; sleep 0.1; done
# On a system whose ANSI code page is not 932 (here 1252): the captions
# must read right all the same.
(cd "$run" && LC_ALL=C.UTF-8 timeout 120 wine harvelle.exe) &
program=$!
for _ in $(seq 600); do
  grep -qs "^label" "$work/dialog.txt" && break
  kill -0 "$probe" 2>/dev/null || break
  sleep 0.1
done
tr -d '\r' <"$work/dialog.txt" >"$work/dialog-info.txt"
cat "$work/dialog-info.txt"
read -r _ x y width height < <(grep '^window' "$work/dialog-info.txt") ||
  fail "the probe did not see the dialog"
sleep 0.5
import -window root -crop "${width}x${height}+${x}+${y}" +repage \
  "$work/dialog.png"
touch "$work/release"
wait "$probe" || fail "the probe did not see the dialog"
wait "$program" || fail "harvelle.exe failed while shown"
grep -qx 'client 178 36' "$work/dialog-info.txt" ||
  fail "the dialog's client area is not 178 x 36"
grep -qx 'label-place 8 8 153 12' "$work/dialog-info.txt" ||
  fail "the label is not at 8, 8 with 153 x 12"
# The captions are Shift_JIS; read back through the wide functions they
# must be the Japanese text.
grep -Eq '^label (検索中\.\.\.|生成中 [0-9]+|完了)$' "$work/dialog-info.txt" ||
  fail "the label shows no progress text"
shot=$(identify -format '%w %h' "$work/dialog.png")
[ "$shot" = "$width $height" ] || fail "screenshot is $shot, not $width $height"
# Centred on the 1024 x 768 screen.
((x == (1024 - width) / 2 && y == (768 - height) / 2)) ||
  fail "the dialog is at $x, $y, not centred"
# The frame is larger than the client area, but not by much.
((width > 178 && width < 178 + 40 && height > 36 && height < 36 + 80)) ||
  fail "dialog window $width x $height"
mkdir -p "$win64/screenshots"
cp "$work/dialog.png" "$win64/screenshots/dialog.png"
echo "screenshot $width x $height: $win64/screenshots/dialog.png"

step "done in $((SECONDS - stage_start)) s"
