#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang into out-fuzz/ and runs each one
# over its committed corpus. Without arguments the run is bounded and
# deterministic (fixed seed, fixed number of runs), as CI uses it; pass
# libFuzzer options to run longer locally, for example
#   bash tools/fuzz.sh -max_total_time=600
# New inputs go to out-fuzz/corpus/<target>/; copy the ones worth keeping
# (and every crash, as a regression case) into tests/fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache.sh
dir=out-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DVA_FUZZ=ON >/dev/null
cmake --build "$dir" --target fuzz_ini_reader fuzz_enc_header fuzz_obj_reader fuzz_obj_writer fuzz_parser_runtime fuzz_locate_reader fuzz_midi_read \
  fuzz_idt_reader fuzz_dep_record fuzz_lib_file_info fuzz_tool_message fuzz_map_file fuzz_wave_reader \
  fuzz_nres_reader fuzz_script_reader
if (($#)); then
  options=("$@")
  work="$dir/corpus"
else
  # Deterministic: a fixed seed, a fixed number of runs, and a fresh
  # folder for new inputs so that earlier runs do not change this one.
  options=(-seed=1 -runs=2000)
  deterministic=1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
for target in ini_reader enc_header obj_reader obj_writer parser_runtime locate_reader midi_read \
  idt_reader dep_record lib_file_info tool_message map_file wave_reader nres_reader script_reader; do
  mkdir -p "$work/$target"
  dict=()
  if [ -f "tests/fuzz/$target.dict" ]; then dict=(-dict="tests/fuzz/$target.dict"); fi
  # A run of the script reader translates a whole file in a folder of its
  # own (some 25 ms): CI gives it fewer runs to stay short.
  runs=("${options[@]}")
  if [ -n "${deterministic:-}" ] && [ "$target" = script_reader ]; then runs=(-seed=1 -runs=300); fi
  "$dir/tests/fuzz_$target" "${runs[@]}" "${dict[@]}" -max_len=4096 "$work/$target" \
    "tests/fuzz/corpus/$target"
done
