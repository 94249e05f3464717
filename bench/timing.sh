# Timing helpers of the benchmark scripts (sourced): `best CMD...` prints the
# best wall-clock time in nanoseconds of running CMD $runs times.
now_ns() { date +%s%N; }
best() {
  local b=0 t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=$(now_ns)
    "$@"
    t1=$(now_ns)
    ((b == 0 || t1 - t0 < b)) && b=$((t1 - t0))
  done
  echo "$b"
}
# `median CMD...` prints the median wall-clock time in nanoseconds of
# running CMD $runs times.
median() {
  local t0 t1 times=()
  for ((i = 0; i < runs; i++)); do
    t0=$(now_ns)
    "$@"
    t1=$(now_ns)
    times+=($((t1 - t0)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
