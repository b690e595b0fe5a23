#!/usr/bin/env bash
# The Windows stage: cross-builds the Windows files with mingw-w64 and tests
# them under wine, in a throwaway wine prefix and a virtual X display.
#
#  1. builds zenkode.dll and harvelle.exe for 32-bit and 64-bit x86 (the
#     64-bit build with the test suite), and the 32-bit files a second time
#     in another folder: both builds must give the same bytes;
#  2. checks the files without running them: export table (names and
#     ordinals, nothing else), imports (system DLLs only), version resource;
#  3. runs the library's test suite under wine: the 64-bit build always,
#     the 32-bit build (the i686 DLL) where 32-bit code runs natively;
#  4. runs a smoke program that calls every export by name and by ordinal
#     against the 32-bit and the 64-bit library, and a C caller linked with
#     the 32-bit import library;
#  5. runs harvelle.exe (64-bit, then 32-bit) on the example cache, which
#     has a folder link that makes a cycle; then (64-bit) with one of its
#     pages held open by another program, and without the registry value. A
#     stand-in program is the ".html" handler; each page must be byte for
#     byte the Linux build's on the same cache;
#  6. runs it (64-bit, then 32-bit) without zenkode.dll: the error box is
#     closed from outside, the program must fail and write nothing;
#  7. takes a screenshot of the dialog during a run on a system whose ANSI
#     code page is 1252, and checks its size, place and progress text.
#
# 64-bit programs always run with the 64-bit loader (wine64) itself. Where
# the kernel runs 32-bit x86 code natively, 32-bit programs run as fast and
# the whole 32-bit suite runs too. Where 32-bit code runs only through
# qemu-user (a binfmt handler for i386 programs), the 64-bit prefix is made
# without its 32-bit half, and 32-bit code runs only for the smoke program,
# the import-library caller, one harvelle.exe run and the run without the
# library, each within a bound.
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

# --- how wine runs here --------------------------------------------------
# The 64-bit loader; "wine" would start the 32-bit loader first.
wine64=
for candidate in /usr/lib/wine/wine64 /usr/bin/wine64 "$(command -v wine64 || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    wine64=$candidate
    break
  fi
done
[ -n "$wine64" ] || fail "no wine64 (Debian package wine64)"
wine32=/usr/lib/wine/wine
[ -x "$wine32" ] || wine32=$(command -v wine || true)
[ -n "$wine32" ] || fail "no 32-bit wine loader (Debian package wine32:i386)"

# A binfmt handler for i386 programs is consulted before the kernel's own
# loader: with one, 32-bit code runs through qemu-user, far slower.
binfmt=/proc/sys/fs/binfmt_misc
if ! "$wine32" --version >/dev/null 2>&1; then
  fail "this machine cannot run 32-bit x86 programs (see install-deps.sh)"
elif grep -qsx enabled "$binfmt/status" &&
     grep -qsx enabled "$binfmt/qemu-i386"; then
  native32=false
  runs32="through qemu-user ($(sed -n 's/^interpreter //p' "$binfmt/qemu-i386"))"
  # A bound for each 32-bit program: the loader alone takes about a minute.
  bound32=600
else
  native32=true
  runs32="natively"
  bound32=120
fi

if ! $native32; then
  # A copy of the 64-bit loader with no 32-bit loader beside it, so that
  # wine finds none: the prefix is then made without its 32-bit half (some
  # twenty minutes under emulation), and no 64-bit program can be started
  # through the 32-bit loader. Debian's layout: the loader in lib/wine,
  # ntdll.so in lib/<triplet>/wine, wine.inf and the fonts in share/wine.
  real=$(realpath "$wine64")
  private=$PWD/$win64/wine64-only
  rm -rf "$private"
  mkdir -p "$private/lib/wine" "$private/share"
  cp "$real" "$private/lib/wine/wine64"
  ln -s "$(realpath "$(dirname "$real")/../x86_64-linux-gnu")" \
    "$private/lib/x86_64-linux-gnu"
  ln -s "$(realpath "$(dirname "$real")/../../share/wine")" \
    "$private/share/wine"
  if "$private/lib/wine/wine64" --version >/dev/null 2>&1; then
    wine64=$private/lib/wine/wine64
  else
    echo "wine64 is not laid out as on Debian: the prefix gets its 32-bit" \
      "half, under emulation" >&2
  fi
fi
step "64-bit wine: $wine64; 32-bit code runs $runs32"

# Windows files are built in Release: no debug information, nothing of the
# build folder in them.
configure() {  # folder toolchain tests emulator
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-$2-w64-mingw32.cmake" \
    -DZENKODE_TESTS="$3" -DCMAKE_CROSSCOMPILING_EMULATOR="$4" >/dev/null
}

step "building"
if $native32; then
  # The 32-bit suite as well: the DLL is the same as without it (compared
  # with the second build below).
  configure "$win32" i686 ON "$wine32"
  cmake --build "$win32" -j2
else
  configure "$win32" i686 OFF "$wine32"
  cmake --build "$win32" -j2 --target zenkode harvelle
fi
configure "$win64" x86_64 ON "$wine64"
cmake --build "$win64" -j2
configure "$win32-again" i686 OFF "$wine32"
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
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
# The ANSI code page is then 932, as on the systems the program serves.
export LC_ALL=ja_JP.UTF-8
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" \
  >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

step "creating the wine prefix"
timeout 600 "$wine64" wineboot -i
if ! $native32; then
  # The prefix's 32-bit half without running its installation under
  # emulation: wine's own 32-bit DLLs and programs in syswow64, where the
  # 32-bit loader looks for them.
  dlls32=$(realpath "$(dirname "$(realpath "$wine32")")/../i386-linux-gnu/wine/i386-windows")
  syswow64=$WINEPREFIX/drive_c/windows/syswow64
  mkdir -p "$syswow64"
  for file in "$dlls32"/*; do
    [ -e "$syswow64/${file##*/}" ] || ln -s "$file" "$syswow64/"
  done
fi
# Windows draw their own frames and captions (no window manager here); a
# Japanese font under the dialog's font name.
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
fonts_key='HKCU\Software\Wine\Fonts\Replacements'
"$wine64" reg add "$fonts_key" /v "ＭＳ Ｐゴシック" /d "IPAPGothic" /f >/dev/null
# A program that crashes (the guard-page tests make their children crash on
# purpose) gets its backtrace printed, not a crash dialog that waits for a
# click.
"$wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
  /d 0 /f >/dev/null
# The stand-in handler for ".html" pages.
tools=$work/tools
mkdir -p "$tools"
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -o "$tools/open_recorder.exe" \
  tests/windows/open_recorder.c
x86_64-w64-mingw32-gcc -O2 -Wall -Wextra -o "$tools/window_probe.exe" \
  tests/windows/window_probe.c
recorder=$("$wine64" winepath -w "$tools/open_recorder.exe")
# In the registry views of both widths: 32-bit programs see their own.
for view in 64 32; do
  "$wine64" reg add 'HKCR\.html' /ve /d harvelle.test.page /f /reg:$view \
    >/dev/null
  "$wine64" reg add 'HKCR\harvelle.test.page\shell\open\command' /ve \
    /d "\"$recorder\" \"%1\"" /f /reg:$view >/dev/null
done
wineserver -w

# One wine server for a whole suite: two test programs starting a server
# at the same moment have been seen to fail before the program ran ("the
# application could not be started"). Its background programs are started
# first, with nothing of ctest's: they live as long as the server, and
# ctest would wait for them on the first test's output. A test that fails
# is run once more, so that such a start-up failure does not fail the
# stage, while a fault in the test itself fails it both times.
run_suite() {  # build_folder
  wineserver -p
  "$wine64" wineboot </dev/null >/dev/null 2>&1
  ctest --test-dir "$1" --output-on-failure -j2 --timeout 300 \
    --repeat until-pass:2
  wineserver -k 2>/dev/null || true
  wineserver -w
}
step "the library's tests (64-bit)"
run_suite "$win64"
if $native32; then
  step "the library's tests (32-bit)"
  run_suite "$win32"
else
  echo "SKIPPED: the library's tests (32-bit) under wine: 32-bit code runs" \
    "$runs32 here"
fi

step "every export by name and by ordinal"
for arch in i686:"$win32":32 x86_64:"$win64":64; do
  loader=$wine64 bound=60
  [ "${arch%%:*}" = i686 ] && loader=$wine32 bound=$bound32
  tools_prefix=${arch%%:*}-w64-mingw32
  rest=${arch#*:}
  folder=${rest%:*}
  bits=${rest#*:}
  smoke=$work/smoke$bits
  mkdir -p "$smoke"
  "$tools_prefix-gcc" -O2 -Wall -Wextra -I. -o "$smoke/smoke.exe" \
    tests/windows/smoke.c
  cp "$folder/bin/zenkode.dll" "$smoke/"
  start=$SECONDS
  (cd "$smoke" && timeout "$bound" "$loader" smoke.exe)
  echo "smoke.exe ($bits-bit): $((SECONDS - start)) s"
done
# A C caller linked the ordinary way, through the import library.
i686-w64-mingw32-gcc -O2 -Wall -Wextra -Izenkode -o "$work/smoke32/c_caller.exe" \
  tests/c_caller.c "$win32/bin/zenkode.lib"
start=$SECONDS
(cd "$work/smoke32" && timeout "$bound32" "$wine32" c_caller.exe) ||
  fail "a 32-bit C caller linked with zenkode.lib failed"
echo "a 32-bit C caller linked with zenkode.lib runs ($((SECONDS - start)) s)"

# --- harvelle.exe from start to end -----------------------------------------
shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
set_cache() {
  "$wine64" reg add "$shell_folders" /v Cache /d "$("$wine64" winepath -w "$1")" /f >/dev/null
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

run_program() {  # folder seconds loader: runs harvelle.exe there, with its
                 # status
  local status=0
  (cd "$1" && timeout "$2" "$3" harvelle.exe >&2) || status=$?
  echo "$status"
}

# Runs harvelle.exe from a folder of its own; its page must be the Linux
# one, and the ".html" handler must have been asked to open it.
run_and_compare() {  # bits build_folder reference
  local run=$work/run$1-$3 status want opened loader=$wine64 bound=60
  local start=$SECONDS
  [ "$1" = 32 ] && loader=$wine32 bound=$bound32
  mkdir -p "$run"
  cp "$2/bin/harvelle.exe" "$2/bin/zenkode.dll" "$run/"
  rm -f "$tools/opened.txt"
  status=$(run_program "$run" "$bound" "$loader")
  [ "$status" = 0 ] || fail "harvelle.exe ($1-bit) ended with $status"
  cmp "$work/linux/$3.html" "$run/temp.html" ||
    fail "the $1-bit page differs from the Linux build's"
  # The handler is started, not waited for.
  want="$("$wine64" winepath -w "$run")\\temp.html"
  for _ in $(seq 100); do [ -s "$tools/opened.txt" ] && break; sleep 0.1; done
  opened=$(tr -d '\r' <"$tools/opened.txt" 2>/dev/null || true)
  [ "$opened" = "$want" ] ||
    fail "the handler was asked to open '$opened', not '$want'"
  echo "same page as the Linux build; the handler opened $opened" \
    "($1-bit, $((SECONDS - start)) s)"
}

set_cache "$work/cache"
step "harvelle.exe (64-bit) on the example cache"
run_and_compare 64 "$win64" cache
step "harvelle.exe (32-bit, runs $runs32) on the example cache"
run_and_compare 32 "$win32" cache

step "harvelle.exe (64-bit) with a page another program holds open"
rm -f "$work/release"
"$wine64" "$tools/window_probe.exe" lock "$("$wine64" winepath -w "$work/cache/$held_page")" \
  60 "$("$wine64" winepath -w "$work/release")" >"$work/lock.txt" &
locker=$!
for _ in $(seq 300); do grep -qs locked "$work/lock.txt" && break; sleep 0.1; done
grep -qs locked "$work/lock.txt" || fail "could not hold $held_page open"
run_and_compare 64 "$win64" held
touch "$work/release"
wait "$locker"
rm -f "$work/release"

step "harvelle.exe without the Cache value"
"$wine64" reg delete "$shell_folders" /v Cache /f >/dev/null
run_and_compare 64 "$win64" empty

for bits in 64 32; do
  step "harvelle.exe ($bits-bit) without zenkode.dll"
  run=$work/nolibrary$bits
  loader=$wine64 bound=120 folder=$win64
  [ "$bits" = 32 ] && loader=$wine32 bound=$bound32 folder=$win32
  mkdir -p "$run"
  cp "$folder/bin/harvelle.exe" "$run/"
  rm -f "$tools/opened.txt"
  "$wine64" "$tools/window_probe.exe" error-box $((bound / 2)) \
    >"$work/box.txt" &
  probe=$!
  start=$SECONDS
  status=$(run_program "$run" "$bound" "$loader")
  wait "$probe" || fail "no error box appeared ($bits-bit)"
  box=$(tr -d '\r' <"$work/box.txt")
  [ "$box" = "text zenkode.dll isn't exist" ] || fail "error box: $box"
  [ "$status" != 0 ] || fail "harvelle.exe without the library ended with 0"
  [ "$status" != 124 ] || fail "harvelle.exe did not end after the box"
  [ ! -e "$run/temp.html" ] || fail "a page was written without the library"
  [ ! -e "$tools/opened.txt" ] || fail "a page was opened without the library"
  echo "error box \"${box#text }\" closed; exit status $status; nothing" \
    "written ($bits-bit, $((SECONDS - start)) s)"
done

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
"$wine64" "$tools/window_probe.exe" dialog 60 "$("$wine64" winepath -w "$work/release")" \
  >"$work/dialog.txt" &
probe=$!
for _ in $(seq 600); do grep -qs ready "$work/dialog.txt" && break; sleep 0.1; done
# On a system whose ANSI code page is not 932 (here 1252): the captions
# must read right all the same.
(cd "$run" && LC_ALL=C.UTF-8 timeout 120 "$wine64" harvelle.exe) &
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
