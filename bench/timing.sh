# Timing helpers of the benchmark scripts (sourced): `best CMD...` prints the
# best wall-clock time in nanoseconds of running CMD $runs times. The clock is
# read from bash's EPOCHREALTIME, so no process is started around the
# command: a `date` per reading would add two forks to every measured run.
best() {
  local b=0 t0 t1
  for ((i = 0; i < runs; i++)); do
    t0=${EPOCHREALTIME/[.,]/}
    "$@"
    t1=${EPOCHREALTIME/[.,]/}
    ((b == 0 || (10#$t1 - 10#$t0) * 1000 < b)) && b=$(((10#$t1 - 10#$t0) * 1000))
  done
  echo "$b"
}
# `median CMD...` prints the median wall-clock time in nanoseconds of
# running CMD $runs times; with `before` set to a command (words split), that
# command runs before each run, outside the time.
median() {
  local t0 t1 times=()
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086 # the command and its arguments are words
    [ -z "${before:-}" ] || ${before}
    t0=${EPOCHREALTIME/[.,]/}
    "$@"
    t1=${EPOCHREALTIME/[.,]/}
    times+=($(((10#$t1 - 10#$t0) * 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
