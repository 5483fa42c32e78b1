# The bench's figures from the times its runs recorded (bench/runs.sh), on
# the host and from the emulated PC alike. Sourced by scripts/bench and by its
# own test (tests/machinery/bench_test.sh).
#
# A times file holds a line per timed run, "CASE PROGRAM MILLISECONDS", and
# "CASE load L" at the start and the end of each case: the one-minute load
# average of the machine the runs were made on.

bench_max_ratio=1.10
# A figure taken while other work ran means nothing: more load than cores
# (the one-minute average, at the start or the end of a case), or rounds that
# spread over more than a fifth of their median.
bench_busy_spread=20

# bench_times FILE CASE PROGRAM: that program's times in that case, a line each.
bench_times() { awk -v c="$2" -v p="$3" '$1 == c && $2 == p && $3 ~ /^[0-9]+$/ { print $3 }' "$1"; }
# bench_median: the median of the numbers on standard input.
bench_median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# bench_spread: how far the numbers on standard input spread: the middle
# half's width over the median, in per cent. Other work on the machine shows
# as a wide spread.
bench_spread() {
  sort -n | awk '{v[NR] = $1} END {
    q1 = v[int((NR + 3) / 4)]; q3 = v[int((3 * NR + 3) / 4)]; m = v[int((NR + 1) / 2)]
    print (m > 0) ? int(100 * (q3 - q1) / m + 0.5) : 0 }'
}
# bench_loads FILE CASE: the loads recorded for a case, a line each.
bench_loads() { awk -v c="$2" '$1 == c && $2 == "load" { print $3 }' "$1"; }
# bench_recorded NAME FILE CASE RUNS PROGRAM...: whether the file holds RUNS
# timed runs of each PROGRAM in the case; a MISSED line where it does not
# (runs that stopped part way).
bench_recorded() {
  local name=$1 file=$2 case=$3 runs=$4 program count
  shift 4
  for program in "$@"; do
    count=$(bench_times "$file" "$case" "$program" | grep -c .)
    if ((count != runs)); then
      printf '%-17s %s: %d timed runs of %s recorded in %s, %d expected\n' "$name" MISSED "$count" "$program" \
        "$file" "$runs"
      return 1
    fi
  done
}
# bench_busy FILE CASE CORES SPREAD BASELINE_SPREAD [LOAD:CORES...]: the word
# under a figure when the machine was busy: the load that weighs most on its
# processors, of those recorded for the case (on CORES) and those given, over
# its processors, or rounds of either program spread over bench_busy_spread.
bench_busy() {
  local file=$1 case=$2 cores=$3 su=$4 sb=$5 loads
  shift 5
  loads=$( (bench_loads "$file" "$case" | sed "s/\$/:$cores/"; printf '%s\n' "$@") | grep . | tr '\n' ' ')
  awk -v su="$su" -v sb="$sb" -v loads="$loads" -v smax="$bench_busy_spread" 'BEGIN {
    k = split(loads, l, " "); load = 0; cores = 1
    for (i = 1; i <= k; i++) {
      split(l[i], pair, ":")
      if (i == 1 || pair[1] / pair[2] > load / cores) { load = pair[1] + 0; cores = pair[2] + 0 }
    }
    if (load > cores || su > smax || sb > smax)
      printf "%-17s the machine was busy (load up to %s on %d cores; rounds spread %d%% and %d%%, " \
        "at most %d%% on a quiet machine): this figure means nothing, run again when it is quiet\n",
        "", load, cores, su, sb, smax }'
}

# bench_verdict NAME FILE CASE RUNS CORES [LOAD:CORES...]: the ratio of
# Updater.exe's median to the baseline's in one case, with the target, and
# under it a word when the machine was busy: a load recorded in the file over
# CORES, the processors of the machine the runs were made on, or another load
# over its own processors (the host's, whose processors emulate the PC's).
# Fails when the target is missed, or when the file holds other than RUNS
# times of each program (runs that stopped part way).
bench_verdict() {
  local name=$1 file=$2 case=$3 runs=$4 cores=$5
  shift 5
  bench_recorded "$name" "$file" "$case" "$runs" Updater.exe update_baseline.exe || return 1
  local u b su sb status=0
  u=$(bench_times "$file" "$case" Updater.exe | bench_median)
  b=$(bench_times "$file" "$case" update_baseline.exe | bench_median)
  su=$(bench_times "$file" "$case" Updater.exe | bench_spread)
  sb=$(bench_times "$file" "$case" update_baseline.exe | bench_spread)
  awk -v n="$name" -v u="$u" -v b="$b" -v r="$runs" -v max="$bench_max_ratio" 'BEGIN {
    ratio = u / b
    printf "%-17s Updater %7.1f ms, baseline %7.1f ms (median of %d each): ratio %.3f (target <= %.2f) %s\n",
      n, u, b, r, ratio, max, ratio <= max ? "ok" : "MISSED"
    exit ratio <= max ? 0 : 1 }' || status=1
  bench_busy "$file" "$case" "$cores" "$su" "$sb" "$@"
  return "$status"
}

# The fleet bench (bench/fleet_runs.sh): UpdaterCheck.exe /summary over a
# folder of a fleet's lines against a program that only lists, opens and
# reads every file once, and the summary's peak memory, the Wine process's
# resident set at its highest ("fleet-memory PROGRAM KIB" lines).
bench_fleet_max_ratio=1.30
bench_fleet_max_kib=65536  # 64 MiB

# bench_fleet_verdict NAME FILE FILES RUNS CORES [LOAD:CORES...]: the ratio of
# the summary's median to the baseline's, its peak memory over FILES files,
# each against its target, and a word when the machine was busy, as
# bench_verdict says it. Fails when a target is missed, or when the file
# holds other than RUNS times of each program. With bench_fleet_max_ratio
# empty the ratio is told, and held to nothing.
bench_fleet_verdict() {
  local name=$1 file=$2 files=$3 runs=$4 cores=$5
  shift 5
  bench_recorded "$name" "$file" fleet "$runs" UpdaterCheck.exe fleet_baseline.exe || return 1
  local u b su sb peak base status=0
  u=$(bench_times "$file" fleet UpdaterCheck.exe | bench_median)
  b=$(bench_times "$file" fleet fleet_baseline.exe | bench_median)
  su=$(bench_times "$file" fleet UpdaterCheck.exe | bench_spread)
  sb=$(bench_times "$file" fleet fleet_baseline.exe | bench_spread)
  peak=$(bench_times "$file" fleet-memory UpdaterCheck.exe | sort -n | tail -1)
  base=$(bench_times "$file" fleet-memory fleet_baseline.exe | sort -n | tail -1)
  awk -v n="$name" -v u="$u" -v b="$b" -v r="$runs" -v f="$files" -v max="$bench_fleet_max_ratio" \
    -v peak="${peak:-0}" -v base="${base:-0}" -v kmax="$bench_fleet_max_kib" 'BEGIN {
    ratio = u / b
    held = max == "" || ratio <= max
    target = max == "" ? "no target" : sprintf("target <= %.2f", max)
    printf "%-17s summary %7.1f ms, baseline %7.1f ms over %d files (median of %d each): ratio %.3f (%s) %s\n",
      n, u, b, f, r, ratio, target, held ? "ok" : "MISSED"
    printf "%-17s summary peak %.1f MiB (the baseline %.1f MiB; target <= %.0f MiB) %s\n",
      n, peak / 1024, base / 1024, kmax / 1024, (peak > 0 && peak <= kmax) ? "ok" : "MISSED"
    exit (held && peak > 0 && peak <= kmax) ? 0 : 1 }' || status=1
  bench_busy "$file" fleet "$cores" "$su" "$sb" "$@"
  return "$status"
}
