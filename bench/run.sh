#!/usr/bin/env bash
# Builds the benchmark programs in their own optimised build folder and runs
# each comparison once, printing its ratio against the reference:
#   - the common library's ini reader and file cipher against GLib's
#     GKeyFile and an in-memory cipher loop (bench/common);
#   - the statistics lists at two sizes, with the growth of each step
#     between them (bench/project);
#   - K630LP against the standard hex-dump tool (bench/precode/run.sh);
#   - the resource output writers against objcopy and xxd, and their growth
#     (bench/resources/run.sh);
#   - the MIDI reader against midicsv, and the growth of a track's events
#     and of the LED check (bench/resources/midi.sh);
#   - the resource conversion against sox and objcopy, and its growth
#     (bench/resources/resconv.sh);
#   - the 720-family locator against ld65, its growth, and the growth of
#     the K640H instrument packing (bench/resources/locate.sh);
#   - the assembler stand-in against ca65 (bench/asm/run.sh), then on its
#     objects the linker stand-in against ld65 (bench/link/run.sh), and the
#     linker stand-in's growth from 1,000 to 10,000 objects (bench/outside);
#   - the script translator against ca65, and its growth (bench/translator);
#   - the project file list against awk (bench/engine), the growth of the
#     resource usage estimate from 1,000 to 10,000 names (bench/engine), and
#     the build library's file comparison against cmp (bench/engine/run.sh);
#   - VaCmd at scale (bench/engine/uptodate.sh): the demo with 200 and
#     2,000 generated sources playing equations of 2,000 and 20,000 sounds,
#     a full build, the no-op against make -q, one touched source and one
#     touched sound, and the growth between the sizes;
#   - the up-to-date pass of the resource conversion against make -q, and
#     the growth of the resource steps (bench/engine/resource_steps.sh);
#   - the play-by-index files of 20,000 equations written and assembled
#     through P720X and the assembler stand-in against ca65 + ld65 on the
#     same tables, and their growth from 2,000 (bench/generated).
#
#   bench/run.sh [RUNS]     RUNS: repetitions of the K630LP comparison (10)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache.sh
bash tools/deps.sh libglib2.0-dev libbenchmark-dev xxd perl binutils cc65 midicsv bc sox
dir=out-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVA_BENCH=ON -DVA_TESTS=OFF >/dev/null
cmake --build "$dir" --target bench_common bench_project K630LP bench_resources bench_link bench_asm bench_translator bench_build bench_files bench_estimate bench_midi \
  bench_resconv bench_locate bench_generated P720X Asm720x Stockroom
echo "== common library"
"$dir/bin/bench_common"
echo "== statistics lists (ratio of the two sizes: 10 is linear growth, 100 quadratic)"
"$dir/bin/bench_project"
echo "== K630LP"
bash bench/precode/run.sh "$dir/bin" "${1:-10}"
echo "== resource output writers"
bash bench/resources/run.sh "$dir/bin"
echo "== MIDI reader against midicsv, and growth (10 is linear)"
bash bench/resources/midi.sh "$dir/bin"
echo "== resource conversion against sox and objcopy, and growth (10 is linear)"
bash bench/resources/resconv.sh "$dir/bin"
echo "== locator against ld65, and growth (10 is linear)"
bash bench/resources/locate.sh "$dir/bin"
echo "== assembler stand-in against ca65, linker stand-in against ld65"
bash bench/asm/run.sh "$dir/bin"
echo "== linker stand-in (ratio of the two sizes: 10 is linear growth)"
"$dir/bin/bench_link"
echo "== script translator"
"$dir/bin/bench_translator" "$(mktemp -d)"
echo "== project file list"
"$dir/bin/bench_build"
echo "== resource usage estimate (growth from 1,000 to 10,000 names: 10 is linear)"
"$dir/bin/bench_estimate"
echo "== file comparison against cmp"
bash bench/engine/run.sh "$dir/bin"
echo "== VaCmd at scale: full build, no-op against make -q, touched source and sound, growth (10 is linear)"
cmake --build "$dir"  # VaCmd with the build library and every stand-in beside it
bash bench/engine/uptodate.sh "$dir/bin"
echo "== resource steps: the up-to-date pass against make -q, and growth (10 is linear)"
bash bench/engine/resource_steps.sh "$dir/bin"
echo "== play-by-index files against ca65 + ld65, and growth (10 is linear)"
work=$(mktemp -d)
"$dir/bin/bench_generated" "$dir/bin" "$work"
rm -rf "$work"
