#!/usr/bin/env bash
# The up-to-date check of VaCmd, medians of RUNS runs each:
#   - a no-op `VaCmd build` of the unchanged example against its full
#     `VaCmd rebuild` (target <= 0.05);
#   - on a generated project of 5,000 sources, each including one of 50
#     shared includes, the no-op `VaCmd build` against `make -q` over a
#     makefile of the same graph (target <= 2);
#   - the no-op's growth from 500 to 5,000 sources (target <= 12).
# A generated project is made as a finished build leaves it: sources and
# includes old, each object newer, the linked output newest, and the
# dependency record naming each source's include.
#
#   bench/build/uptodate.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR holds VaCmd, the build library and its stand-ins. Builds
# nothing; RUNS defaults to 5.
set -euo pipefail

bin_dir=$(cd "${1:?usage: uptodate.sh OUT_BIN_DIR [RUNS]}" && pwd)
runs=${2:-5}
vacmd="$bin_dir/VaCmd"
[ -x "$vacmd" ] || { echo "no VaCmd in $bin_dir" >&2; exit 1; }
command -v make >/dev/null || { echo "make is not installed" >&2; exit 1; }
source "$(dirname "$0")/../timing.sh"
example="$(cd "$(dirname "$0")/../../examples/demo" && pwd)"

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] && echo "work: $work" >&2 || trap 'rm -rf "$work"' EXIT

# A copy of the example whose objects are newer than its sources.
cp -r "$example" "$work/demo"
demo="$work/demo"
"$vacmd" -q rebuild "$demo/Demo.prj" >/dev/null 2>&1 || true
for source in Main.asm Tables.asm; do
  "$vacmd" -q compile "$demo/Demo.prj" "$demo/$source" >/dev/null 2>&1 || true
done

# Makes the state a finished build leaves.
settle() {  # folder
  find "$1" -type f -exec touch -d @1600000000 {} +
  find "$1/Output" -name '*.oc' -exec touch -d @1600000100 {} +
  echo image >"$1/Output/Demo.bin"
  touch -d @1600000200 "$1/Output/Demo.bin"
  touch -d @1600000300 "$1/Output/Demo.dep"
}
settle "$demo"
noop() { "$vacmd" build "$1/Demo.prj" >"$work/noop.out" 2>&1; }
noop "$demo"
grep -q "Demo: up to date." "$work/noop.out" || { echo "the example is not up to date:" >&2; cat "$work/noop.out" >&2; exit 1; }
full() { "$vacmd" -q rebuild "$demo/Demo.prj" >/dev/null 2>&1 || true; }
n=$(median noop "$demo")
f=$(median full)
settle "$demo"

# A project of N sources over 50 includes, its record and its makefile.
generate() {  # folder count
  local dir=$1 count=$2
  cp -r "$example" "$dir"
  rm -f "$dir/Main.asm" "$dir/Tables.asm" "$dir/Steps.inc"
  mkdir -p "$dir/inc" "$dir/Output"
  for ((k = 0; k < 50; k++)); do printf 'Value%d\tEQU\t%d\n' "$k" "$k" >"$dir/inc/I$k.inc"; done
  awk -v dir="$dir" -v n="$count" '
    BEGIN {
      record = dir "/Output/Demo.dep"; make = dir "/Makefile"; list = dir "/list.ini"
      print "VaCmd dependency record 1" > record
      print "Output/Demo.bin: $(OBJS)\n\t@true" > make
      print "[Internal Asm Folder]" > list
      for (i = 1; i <= n; i++) {
        src = sprintf("S%05d.asm", i); inc = sprintf("inc/I%d.inc", i % 50)
        printf "\tINCLUDE\t\"%s\"\n\tRTS\n", inc > (dir "/" src)
        close(dir "/" src)
        printf "source\t%s/%s\ninclude\t%s/%s\n", dir, src, dir, inc > record
        printf "OBJS += Output/S%05d.oc\nOutput/S%05d.oc: %s %s\n\t@true\n", i, i, src, inc > make
        printf "File%d = %s\n", i, src > list
        printf "" > sprintf("%s/Output/S%05d.oc", dir, i)
      }
      print "end" > record
    }'
  # The project's own source list gives way to the generated one.
  awk 'FNR == NR { list = list $0 "\n"; next }
       /^\[Internal Asm Folder\]/ { printf "%s", list; skip = 1; next }
       /^\[/ { skip = 0 }
       !skip' "$dir/list.ini" "$dir/Demo.prj" >"$dir/Demo.new"
  mv "$dir/Demo.new" "$dir/Demo.prj"
  rm "$dir/list.ini"
  settle "$dir"
}
makeq() { make -q -C "$1" -f Makefile Output/Demo.bin; }

declare -A ours
for count in 500 5000; do
  generate "$work/p$count" "$count"
  noop "$work/p$count"
  grep -q "Demo: up to date." "$work/noop.out" || { echo "$count sources are not up to date:" >&2; cat "$work/noop.out" >&2; exit 1; }
  makeq "$work/p$count" || { echo "make -q finds $count sources out of date" >&2; exit 1; }
  ours[$count]=$(median noop "$work/p$count")
done
m=$(median makeq "$work/p5000")

awk -v n="$n" -v f="$f" -v s="${ours[500]}" -v l="${ours[5000]}" -v m="$m" -v r="$runs" 'BEGIN {
  printf "no-op build of the example:          %8.2f ms (median of %d)\n", n / 1e6, r
  printf "full rebuild of the example:         %8.2f ms\n", f / 1e6
  printf "ratio no-op / rebuild:               %8.3f (target <= 0.05)\n", n / f
  printf "no-op build, 5,000 sources:          %8.2f ms\n", l / 1e6
  printf "make -q, the same graph:             %8.2f ms\n", m / 1e6
  printf "ratio ours / make -q:                %8.2f (target <= 2)\n", l / m
  printf "no-op build, 500 sources:            %8.2f ms\n", s / 1e6
  printf "growth 5,000 / 500:                  %8.2f (target <= 12)\n", l / s
}'
