#!/usr/bin/env bash
# Builds the example projects after random user edits and compares each
# build with a fresh build of the same files (tools/incremental_check.py;
# --help lists its options). Installs Python 3 and the MIDI tools when
# missing; builds nothing itself: VaCmd comes from out/bin (bash
# tools/example.sh builds it) or --vacmd.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh python3 >&2
exec python3 tools/incremental_check.py "$@"
