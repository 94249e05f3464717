#!/usr/bin/env bash
# VaCmd at scale: a project made from a frozen copy of the demo project
# (bench/engine/demo, so that later changes to examples/demo do not move the
# figures) plus generated sources, each playing an equation of generated
# short sounds, at two sizes:
#   1x:  200 sources, 2,000 sounds through 200 equations of 10 sounds;
#   10x: 2,000 sources, 20,000 sounds through 200 equations of 100 sounds
#        (an equation list holds at most 255 sentences, so the equations
#        grow in length, not in number; ten sources play each).
# At each size, with `VaCmd -q build`:
#   - a full build of the fresh project (FULL_RUNS runs, default 1, each on
#     a fresh copy);
#   - the no-op build of the built project (median of RUNS), against
#     `make -q` over a makefile of the same files (sources to objects,
#     sounds to their binaries and objects, all of them and the project's
#     files to the linked output; built-in rules off) as its floor;
#   - the build after one source is touched, and after one sound is touched
#     (TOUCH_RUNS runs each, default 1; the median counts; 0 leaves them
#     out).
# It prints the times and the ratios the speed goals are set on. Before each
# timed build the page cache is written out (sync), so that the writing-back
# of the copy or of the build before it is not timed with the build.
#
#   bench/engine/uptodate.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR holds VaCmd, the build library and its stand-ins (a Release
# build: bench/run.sh makes one in out-bench). Builds nothing; RUNS defaults
# to 5. SIZES="1 10" chooses the sizes (the ratios between the sizes need
# both); KEEP_WORK=1 keeps the work folder and prints its path.
set -euo pipefail

bin_dir=$(cd "${1:?usage: uptodate.sh OUT_BIN_DIR [RUNS]}" && pwd)
runs=${2:-5}
full_runs=${FULL_RUNS:-1}
touch_runs=${TOUCH_RUNS:-1}
sizes=${SIZES:-1 10}
vacmd="$bin_dir/VaCmd"
[ -x "$vacmd" ] || { echo "no VaCmd in $bin_dir" >&2; exit 1; }
command -v make >/dev/null || { echo "make is not installed" >&2; exit 1; }
command -v perl >/dev/null || { echo "perl is not installed" >&2; exit 1; }
source "$(dirname "$0")/../timing.sh"
frozen="$(cd "$(dirname "$0")/demo" && pwd)"

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] && echo "work: $work" >&2 || trap 'rm -rf "$work"' EXIT

# generate FOLDER SCALE: the demo with 200*SCALE sources and 2,000*SCALE
# sounds (8 kHz, 8-bit, 16 samples, each a little different, so that 20,000
# of them fit the chip's ROM) in Gen/, 200 equations of 10*SCALE sounds each
# in Demo.nres, the sources in the project's source list, and the makefile
# of the same files for make -q.
generate() {
  rm -rf "$1"
  cp -r "$frozen" "$1"
  perl - "$1" "$2" <<'PERL'
use strict; use warnings;
my ($dir, $k) = @ARGV;
my ($n, $s, $e) = (200 * $k, 2000 * $k, 200);
my $per = $s / $e;
sub put { my ($path, $text) = @_; open my $f, '>:raw', $path or die "$path: $!"; print $f $text; close $f or die; }
mkdir "$dir/Gen" or die "$dir/Gen: $!";
my ($res, $equ, $list) = ('', '', '');
my $make = "all: Output/Demo.bin\n";
my @objects = ('Output/Main.oc', 'Output/Tables.oc');
for my $i (1 .. $s) {
  my $data = join '', map { chr(128 + (($_ * 7 + $i) % 32) - 16) } 0 .. 15;
  put(sprintf("%s/Gen/S%06d.wav", $dir, $i), 'RIFF' . pack('V', 36 + 16) . 'WAVE' . 'fmt '
      . pack('VvvVVvv', 16, 1, 1, 8000, 8000, 1, 8) . 'data' . pack('V', 16) . $data);
  $res .= sprintf("RES\tGen/S%06d.wav\t2\t0\t0\t0\t0\t0\n", $i);
  $make .= sprintf("Output/S%06d.wav.rbf: Gen/S%06d.wav\n\t\@true\n", $i, $i);
  $make .= sprintf("Output/S%06d.wav.oc: Output/S%06d.wav.rbf\n\t\@true\n", $i, $i);
  push @objects, sprintf('Output/S%06d.wav.oc', $i);
}
for my $q (1 .. $e) {
  my @terms = map { sprintf 'S%06d', ($q - 1) * $per + $_ } 1 .. $per;
  $equ .= sprintf("EQU\tE%05d\t1\t0\t1\t%s\n", $q, join(' + ', @terms));
}
for my $j (1 .. $n) {
  put(sprintf("%s/Gen/G%05d.asm", $dir, $j),
      sprintf("; generated: plays an equation\n\tPUBLIC\tPlay%05d\nPlay%05d:\n\tPLAY\tE%05d\n\tRTS\n",
              $j, $j, ($j - 1) % $e + 1));
  $list .= sprintf("File%d = Gen/G%05d.asm\n", $j + 2, $j);
  $make .= sprintf("Output/G%05d.oc: Gen/G%05d.asm\n\t\@true\n", $j, $j);
  push @objects, sprintf('Output/G%05d.oc', $j);
}
$make .= "Output/Main.oc: Main.asm\n\t\@true\nOutput/Tables.oc: Tables.asm Steps.inc\n\t\@true\n";
$make .= "Output/Demo.bin: Demo.prj Demo.nres " . join(' ', @objects) . "\n\t\@true\n";
open my $f, '>>', "$dir/Demo.nres" or die; print $f $res, $equ; close $f or die;
put("$dir/Makefile", $make);
local $/;
open my $p, '<', "$dir/Demo.prj" or die; my $prj = <$p>; close $p;
$prj =~ s/(\[Internal Asm Folder\]\n(?:[^\[\n][^\n]*\n)*)/$1$list/ or die "no source list in Demo.prj";
put("$dir/Demo.prj", $prj);
PERL
}

quiet() { "$vacmd" -q build "$1/Demo.prj" >"$work/build.out" 2>&1 || { echo "VaCmd build of $1 failed:" >&2; cat "$work/build.out" >&2; exit 1; }; }
makeq() { make -q -r -C "$1" -f Makefile all; }
full() {  # pristine project
  rm -rf "$work/built"
  cp -r "$1" "$work/built"
  sync
  t0=${EPOCHREALTIME/[.,]/}
  quiet "$work/built"
  t1=${EPOCHREALTIME/[.,]/}
  fulls+=($(((10#$t1 - 10#$t0) * 1000)))
}
# touched_settled FILE: the edit that the next timed build finds.
touched_settled() { touch "$1"; sync; }
mid() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A figure
for k in $sizes; do
  generate "$work/p$k" "$k"
  fulls=()
  for ((r = 0; r < full_runs; r++)); do full "$work/p$k"; done
  figure[full$k]=$(mid "${fulls[@]}")
  rm -rf "$work/p$k"
  built="$work/built"
  "$vacmd" build "$built/Demo.prj" >"$work/noop.out" 2>&1 || true
  grep -q "Demo: up to date." "$work/noop.out" || { echo "the built ${k}x project is not up to date:" >&2; cat "$work/noop.out" >&2; exit 1; }
  makeq "$built" || { echo "make -q finds the built ${k}x project out of date" >&2; exit 1; }
  sync
  figure[noop$k]=$(median quiet "$built")
  figure[make$k]=$(median makeq "$built")
  figure[source$k]=0 figure[sound$k]=0
  if ((touch_runs > 0)); then
    figure[source$k]=$(runs=$touch_runs before="touched_settled $built/$(printf 'Gen/G%05d.asm' $((100 * k)))" median quiet "$built")
    figure[sound$k]=$(runs=$touch_runs before="touched_settled $built/$(printf 'Gen/S%06d.wav' $((1000 * k)))" median quiet "$built")
  fi
  rm -rf "$built"
done

for k in $sizes; do
  awk -v k="$k" -v f="${figure[full$k]}" -v n="${figure[noop$k]}" -v m="${figure[make$k]}" \
      -v s="${figure[source$k]}" -v w="${figure[sound$k]}" -v r="$runs" -v fr="$full_runs" -v tr="$touch_runs" 'BEGIN {
    printf "%3dx: %d sources, %d sounds, 200 equations\n", k, 200 * k, 2000 * k
    printf "  full build:                        %10.2f ms (median of %d)\n", f / 1e6, fr
    printf "  no-op build:                       %10.2f ms (median of %d)\n", n / 1e6, r
    printf "  make -q, the same files:           %10.2f ms (median of %d)\n", m / 1e6, r
    if (tr > 0) {
      printf "  one source touched:                %10.2f ms (median of %d)\n", s / 1e6, tr
      printf "  one sound touched:                 %10.2f ms (median of %d)\n", w / 1e6, tr
    }
    printf "  ratio no-op / make -q:             %10.2f%s\n", n / m, k == 10 ? " (target <= 2)" : ""
    printf "  ratio no-op / full build:          %10.3f (target <= 0.05)\n", n / f
    if (tr > 0) {
      printf "  ratio source touched / full build: %10.3f%s\n", s / f, k == 1 ? " (target <= 0.3)" : ""
      printf "  ratio sound touched / full build:  %10.3f\n", w / f
    }
  }'
done
if [ -n "${figure[full1]:-}" ] && [ -n "${figure[full10]:-}" ]; then
  awk -v f1="${figure[full1]}" -v f10="${figure[full10]}" -v n1="${figure[noop1]}" -v n10="${figure[noop10]}" 'BEGIN {
    printf "growth 10x / 1x, no-op build:        %10.2f (target <= 12)\n", n10 / n1
    printf "growth 10x / 1x, full build:         %10.2f (target <= 10)\n", f10 / f1
  }'
fi
