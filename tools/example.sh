#!/usr/bin/env bash
# Installs what is needed, builds what the examples need into out/ (the
# deliverables, the outside-library stand-ins and VaCmd; not the tests, which
# tools/test.sh builds) and runs the command-line host on every bundled
# example project, each in a fresh copy in out/examples (the source folder
# is never written; see examples/README.md for what each one shows):
#   demo      K640L330: a tune with its instrument table, event table and
#             LED table; packs the program and writes its request form
#   otpdemo   K630LP320, the demo's sources: the pre-code converter K630LP
#             writes the OTP programming file, which is checked here (its
#             size is the part's ROM less its tail)
#   cuedemo   R720D, a CueWeave project
#   r720demo  R720D: two voices that hold more than one bank and a sound in
#             external ROM
#   insdemo   K720L330: instruments defined in the source (labels, DEFINS)
# For each it checks what a user would: VaCmd's exit status 0, the final
# outputs present and not empty, and the link map holding the symbols that
# the sources define (their PUBLIC names and the sounds they play).
# Exits with the first failing status: 0 all built and checked, 1 a build
# or a check failed, 2 bad usage.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  echo "usage: bash tools/example.sh" >&2
  exit 2
fi
source tools/ccache.sh
bash tools/deps.sh
cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=Develop >/dev/null
cmake --build out --target va_runtime
out/bin/VaCmd --version

examples=out/examples
mkdir -p "$examples"

# build_example PROJECT: VaCmd's status, with a closing line.
build_example() {
  local project=$1 status=0
  echo
  echo "== VaCmd build $project"
  out/bin/VaCmd build "$project" || status=$?
  echo
  case $status in
    0) echo "== $project was built." ;;
    1) echo "== The build of $project failed (VaCmd exit status 1)."
       echo "   The error lines above name what failed." ;;
    *) echo "== VaCmd refused the command (exit status $status)." ;;
  esac
  return "$status"
}

# check_outputs FOLDER FILE...: each file is there and not empty.
check_outputs() {
  local folder=$1 file
  shift
  for file in "$@"; do
    if [ ! -s "$folder/$file" ]; then
      echo "== Output $folder/$file is missing or empty."
      return 1
    fi
  done
  echo "== Outputs present: $*"
}

# check_map MAP SOURCE_FOLDER SYMBOL...: the map lists each symbol given
# and every PUBLIC name of the sources in the folder.
check_map() {
  local map=$1 sources=$2 symbol missing=0
  shift 2
  local symbols=("$@")
  # "PUBLIC a, b" lines of the folder's sources, outside comments.
  while read -r symbol; do
    [ -n "$symbol" ] && symbols+=("$symbol")
  done < <(sed -e 's/;.*//' "$sources"/*.asm 2>/dev/null |
           awk 'toupper($1) == "PUBLIC" { $1 = ""; gsub(/[ \t]/, ""); n = split($0, s, ",");
                                          for (i = 1; i <= n; i++) print s[i] }')
  for symbol in "${symbols[@]}"; do
    # A symbol's line of the map: two blanks, the name, then blanks.
    if ! grep -q "^  $symbol " "$map"; then
      echo "== $map does not list $symbol."
      missing=1
    fi
  done
  ((missing == 0)) && echo "== $map lists ${symbols[*]}."
  return "$missing"
}

# check_otp_file FOLDER NAME: the programming file that K630LP wrote, cut
# to the part's ROM, and its checksum file, which describes that file.
check_otp_file() {
  local folder=$1 name=$2 size sum chk
  check_outputs "$folder" "${name}_bin.chk" || return 1
  size=$(stat -c %s "$folder/$name.bin")
  # K630LP320: 1 MiB of ROM less the 2 KiB tail the part keeps for itself.
  if [ "$size" != $((0x100000 - 0x800)) ]; then
    echo "== $folder/$name.bin holds $size bytes, not the part's $((0x100000 - 0x800))."
    return 1
  fi
  echo "== The OTP file $name.bin holds the part's $size bytes."
  # The checksum file: "0x%X" of the 32-bit sum of the file's bytes.
  sum=$(od -An -v -tu1 "$folder/$name.bin" |
        awk '{ for (i = 1; i <= NF; i++) s = (s + $i) % 4294967296 } END { printf "0x%X", s }')
  chk=$(cat "$folder/${name}_bin.chk")
  if [ "$chk" != "$sum" ]; then
    echo "== ${name}_bin.chk holds $chk, but the sum of $name.bin is $sum."
    return 1
  fi
  echo "== ${name}_bin.chk holds the sum of $name.bin, $sum."
}

# example NAME PROJECT OUTPUT_NAME OUTPUTS SYMBOLS [otp]: builds a fresh
# copy of examples/NAME and checks it.
example() {
  local name=$1 project=$2 output=$3 outputs=$4 symbols=$5 kind=${6:-}
  local folder="$examples/$name" result=0
  rm -rf "$folder"
  cp -r "examples/$name" "$folder"
  build_example "$folder/$project" || return
  # shellcheck disable=SC2086 # the lists are words
  check_outputs "$folder/Output" $outputs || result=1
  # shellcheck disable=SC2086
  check_map "$folder/Output/$output.map" "$folder" $symbols || result=1
  if [ "$kind" = otp ]; then
    check_otp_file "$folder/Output" "$output" || result=1
  fi
  return "$result"
}

status=0
run() {
  local result=0
  example "$@" || result=$?
  if [ "$status" = 0 ]; then status=$result; fi
}
# otpdemo names the demo's sources as ../demo: the demo is copied first.
run demo Demo.prj Demo "Demo.bin Demo.map Demo.frm Demo.Fix" \
  "_HELLO.WAV _KICK.WAV _TUNE.MID _PIANOLOW.WAV _PIANOHIGH.WAV Welcome"
run otpdemo OtpDemo.prj OtpDemo "OtpDemo.obj OtpDemo.bin OtpDemo.map OtpDemo.frm" \
  "NextStep _HELLO.WAV _KICK.WAV _TUNE.MID _PIANOLOW.WAV _PIANOHIGH.WAV Welcome" otp
run cuedemo Demo.prj Demo "Demo.bin Demo.map Demo.frm Demo.Fix" "_SYSCLK_HZ _SYSCLK_INIT"
run r720demo R720Demo.prj R720Demo "R720Demo.bin R720Demo.map R720Demo.frm R720Demo.Fix" \
  "_VOICE.WAV _ANSWER.WAV _EXTRA.WAV"
run insdemo InsDemo.prj InsDemo "InsDemo.bin InsDemo.map InsDemo.frm InsDemo.Fix" "_MELODY.MID"
echo
if [ "$status" = 0 ]; then
  echo "== All examples were built and checked."
else
  echo "== An example failed (status $status): see the lines above."
fi
exit "$status"
