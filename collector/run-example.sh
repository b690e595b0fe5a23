#!/bin/sh
# Runs the built harvelle on the bundled example cache (examples/cache) and
# says where it wrote the reading page.
#   collector/run-example.sh BUILD_FOLDER
# harvelle opens the page with xdg-open when it is done. So that this shows
# nothing and needs no browser, a stand-in that only notes the file goes
# first on PATH.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_FOLDER" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
program="$build/bin/harvelle"
if [ ! -x "$program" ]; then
  echo "$0: $program is not built" >&2
  exit 1
fi

stand_in="$build/example-bin"
mkdir -p "$stand_in"
opened="$stand_in/opened"
rm -f "$opened"
cat > "$stand_in/xdg-open" <<STAND_IN
#!/bin/sh
printf '%s\n' "\$*" >> '$opened'
STAND_IN
chmod +x "$stand_in/xdg-open"

PATH="$stand_in:$PATH" XDG_CACHE_HOME="$source_dir/examples/cache" "$program"

# harvelle starts xdg-open without waiting for it: give the stand-in a
# moment to note what it was asked to open.
tries=0
while [ ! -s "$opened" ] && [ $tries -lt 50 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
if [ -s "$opened" ]; then
  echo "harvelle asked xdg-open to open: $(cat "$opened")"
fi
echo "The reading page was written to $build/bin/temp.html"
