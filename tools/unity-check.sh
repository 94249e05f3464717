#!/usr/bin/env bash
# Compiles every library, stand-in and program (no tests) with all of a
# target's sources in one batch (out-unity/): a file-local name that two
# sources of one target share fails here, whichever batches the everyday
# build happens to make of them. Run it after adding a library source.
#
#   bash tools/unity-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache.sh
bash tools/deps.sh
cmake -S . -B out-unity -G Ninja -DCMAKE_BUILD_TYPE=Develop -DVA_TESTS=OFF -DVA_UNITY=ON \
  -DVA_UNITY_BATCH_SIZE=100000 >/dev/null
cmake --build out-unity
