#!/usr/bin/env bash
# Installs what is needed, builds everything into out/ and runs the
# command-line host on the bundled example project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build out
out/bin/VaCmd --version
