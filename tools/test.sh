#!/usr/bin/env bash
# Builds and runs the tests. With --sanitize the tests are built again with
# the address and undefined-behaviour sanitizers in their own build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache.sh
bash tools/deps.sh
dir=out
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=out-san
  flags=(-DVA_SANITIZE=ON)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "$dir"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
