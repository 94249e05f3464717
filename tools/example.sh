#!/usr/bin/env bash
# Installs what is needed, builds what the examples need into out/ (the
# deliverables, the outside-library stand-ins and VaCmd; not the tests, which
# tools/test.sh builds) and runs the command-line host on the bundled example
# projects (copies of examples/demo, otpdemo and r720demo in out/examples, so
# the source folder is never written):
#   demo     K640L330: packs the program and writes its request form
#   otpdemo  K630LP320, the same sources: packs, writes the form, and the
#            pre-code converter K630LP writes the OTP programming file, which
#            is checked here (its size is the part's ROM less its tail)
#   r720demo R720D: two voices that hold more than one bank and a sound in
#            external ROM; the allocation headings show the resources
#            running from the last bank into the one before it
# Exits with the first failing status: 0 built, 1 a build failed (or the OTP
# files are not as they should be), 2 bad usage.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache.sh
bash tools/deps.sh
cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=Develop >/dev/null
cmake --build out --target va_runtime
out/bin/VaCmd --version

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
       echo "   The error lines above name what failed or is not available yet." ;;
    *) echo "== VaCmd refused the command (exit status $status)." ;;
  esac
  return "$status"
}

# check_otp_files FOLDER NAME: the OTP part's files that the build leaves.
check_otp_files() {
  local folder=$1 name=$2 bin size
  bin="$folder/$name.bin"
  for file in "$folder/$name.obj" "$folder/$name.frm" "$bin"; do
    if [ ! -f "$file" ]; then
      echo "== Missing OTP output $file."
      return 1
    fi
  done
  size=$(stat -c %s "$bin")
  # K630LP320: 1 MiB of ROM less the 2 KiB tail the part keeps for itself.
  if [ "$size" != $((0x100000 - 0x800)) ]; then
    echo "== $bin holds $size bytes, not the part's $((0x100000 - 0x800))."
    return 1
  fi
  echo "== The OTP files are there: $name.obj, $name.frm and $name.bin ($size bytes)."
}

status=0
build_example out/examples/demo/Demo.prj || status=$?
otp=0
build_example out/examples/otpdemo/OtpDemo.prj || otp=$?
if [ "$otp" = 0 ]; then
  check_otp_files out/examples/otpdemo/Output OtpDemo || otp=1
fi
if [ "$status" = 0 ]; then status=$otp; fi
r720=0
build_example out/examples/r720demo/R720Demo.prj || r720=$?
if [ "$status" = 0 ]; then status=$r720; fi
exit "$status"
