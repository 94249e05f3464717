#!/usr/bin/env bash
# Builds and runs the tests. With --sanitize the tests are built again with
# the address and undefined-behaviour sanitizers in their own build folder.
# --build-only builds without running; --run-only runs what was built (CI
# times the two apart).
#
#   bash tools/test.sh [--sanitize] [--build-only | --run-only]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache.sh
dir=out
flags=()
build=1
run=1
for arg in "$@"; do
  case $arg in
    --sanitize) dir=out-san; flags=(-DVA_SANITIZE=ON) ;;
    --build-only) run=0 ;;
    --run-only) build=0 ;;
    *) echo "usage: bash tools/test.sh [--sanitize] [--build-only | --run-only]" >&2; exit 2 ;;
  esac
done
if ((build)); then
  bash tools/deps.sh
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Develop "${flags[@]}" >/dev/null
  cmake --build "$dir"
fi
if ((run)); then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
fi
