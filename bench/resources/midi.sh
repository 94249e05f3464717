#!/usr/bin/env bash
# The MIDI reader against midicsv on one 16-track file of 1,000,000 events
# (running status, NRPN runs, SysEx) made by csvmidi, and the growth of a
# track's event list and of the LED check. Builds nothing.
#
#   bench/resources/midi.sh OUT_BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN {
  tracks = 16; per = 62500
  print "0, 0, Header, 1, " tracks ", 480"
  for (t = 1; t <= tracks; t++) {
    print t ", 0, Start_track"
    tick = 0
    for (i = 0; i < per; i++) {
      tick += 10; ch = (t - 1) % 16; k = i % 50
      if (k == 0) print t ", " tick ", System_exclusive, 4, 65, 16, 66, 247"
      else if (k == 1) print t ", " tick ", Control_c, " ch ", 99, 3"
      else if (k == 2) print t ", " tick ", Control_c, " ch ", 98, " (i % 2 ? 10 : 11)
      else if (k == 3) print t ", " tick ", Control_c, " ch ", 6, 0"
      else print t ", " tick ", Note_on_c, " ch ", " (i % 100) ", " (i % 2 ? 0 : 90)
    }
    print t ", " tick ", End_track"
  }
  print "0, 0, End_of_file"
}' > "$work/big.csv"
csvmidi "$work/big.csv" "$work/big.mid"
# The clock is bash's own: a `date` read after the command would count its
# own start-up as the command's time.
seconds() {
  local t0=${EPOCHREALTIME/[.,]/} t1
  "$@" >/dev/null
  t1=${EPOCHREALTIME/[.,]/}
  awk -v us=$((10#$t1 - 10#$t0)) 'BEGIN { printf "%.6f", us / 1e6 }'
}
ref=$(seconds midicsv "$work/big.mid")
ours=$("$bin/bench_midi" parse "$work/big.mid" | tail -1)
echo "midicsv: ${ref}s, project parse into the model: ${ours}s"
growth=$("$bin/bench_midi" growth)
echo "ratio midi/midicsv 1M events: $(echo "$ours / $ref" | bc -l | cut -c1-6)"
echo "$growth"
