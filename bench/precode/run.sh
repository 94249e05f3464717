#!/usr/bin/env bash
# Times K630LP converting and verifying a full 1 MiB OTP image (the dialogue
# fed its answers on the command line, every text output written, the .hex
# read back and verified) against the standard hex-dump tool doing the same
# kind of work on the same bytes: `xxd -p -c 16` writes the dump, `xxd -r -p`
# reads it back, `cmp` verifies. Prints both times and their ratio.
#
#   bench/precode/run.sh OUT_BIN_DIR [RUNS]
#
# OUT_BIN_DIR is the build's output folder holding K630LP (out/bin). Builds
# nothing. Each side is run RUNS times (default 10); the best time counts.
set -euo pipefail

bin_dir=${1:?usage: run.sh OUT_BIN_DIR [RUNS]}
runs=${2:-10}
converter="$bin_dir/K630LP"
[ -x "$converter" ] || { echo "no K630LP in $bin_dir" >&2; exit 1; }
for tool in xxd cmp perl; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT

# The largest image of the chip table: chip 0x6307320, body 0xFF800 bytes,
# pseudo-random, with a correct checksum; and a test-code file of 2192
# pseudo-random bytes, 16 words a line after an 8-character prefix.
password=$(perl -e '
  my ($obj, $tst) = @ARGV;
  my $len = 0xFF800; my $x = 12345;
  sub rnd { $x = ($x * 1103515245 + 12345) & 0x7FFFFFFF; return ($x >> 16) & 0xFF; }
  my $h = "KF01" . pack("V", 256) . ("\0" x 4) . (" " x 148) . (" " x 8) .
          pack("V", 0) . pack("V", 0x6307320) . ("\0" x 12) . pack("V", 256) .
          pack("V", $len + 30) . sprintf("%-16s", "K630LP320BENCH") . (" " x 44);
  my $body = pack("C*", map { rnd() } 1 .. $len);
  my $t = pack("VV", 0, 8192000) . ("\0" x 24);
  my $data = $h . $body . $t;
  my $sum = unpack("%16C*", $data);
  open(my $o, ">:raw", $obj) or die; print $o $data . pack("v", $sum); close $o;
  open(my $f, ">", $tst) or die;
  for my $line (0 .. 136) {
    printf $f "%04X:   %s\r\n", $line * 16, join(" ", map { sprintf "%02X", rnd() } 1 .. 16);
  }
  close $f;
  printf "%X", $sum;
' "$work/bench.obj" "$work/K630LP320.TST")

now_ns() { date +%s%N; }
best_converter=0
best_dump=0
for ((i = 0; i < runs; i++)); do
  rm -f "$work"/bench.{bin,hex,NoLock,si8,row,p,t,chk} "$work"/bench_{hex,bin}.chk
  t0=$(now_ns)
  "$converter" "$work/bench.obj" K630LP320 K630LP320 - "$password" 0 </dev/null >"$work/out.log" 2>&1 ||
    { cat "$work/out.log" >&2; echo "K630LP failed" >&2; exit 1; }
  t1=$(now_ns)
  xxd -p -c 16 "$work/bench.bin" >"$work/ref.hex"
  xxd -r -p "$work/ref.hex" >"$work/ref.bin"
  cmp "$work/ref.bin" "$work/bench.bin"
  t2=$(now_ns)
  c=$((t1 - t0)) d=$((t2 - t1))
  ((best_converter == 0 || c < best_converter)) && best_converter=$c
  ((best_dump == 0 || d < best_dump)) && best_dump=$d
done

awk -v c="$best_converter" -v d="$best_dump" -v n="$runs" 'BEGIN {
  printf "K630LP convert + verify (1 MiB image): %8.2f ms (best of %d)\n", c / 1e6, n
  printf "xxd -p -c 16 + xxd -r -p + cmp:        %8.2f ms (best of %d)\n", d / 1e6, n
  printf "ratio K630LP / hex-dump tools:         %8.2f\n", c / d
}'
