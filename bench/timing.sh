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
