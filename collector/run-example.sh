#!/bin/sh
# Runs the built harvelle on the bundled example cache (examples/cache) and
# says where it wrote the reading page.
#   collector/run-example.sh BUILD_FOLDER
# harvelle opens the page with xdg-open when it is done. So that this shows
# nothing and needs no browser, a stand-in that only names the file goes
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
cat > "$stand_in/xdg-open" <<'STAND_IN'
#!/bin/sh
echo "xdg-open (stand-in): would open $*"
STAND_IN
chmod +x "$stand_in/xdg-open"

PATH="$stand_in:$PATH" XDG_CACHE_HOME="$source_dir/examples/cache" "$program"
echo "The reading page was written to $build/bin/temp.html"
