#!/usr/bin/env bash
# cmake/wine-run, which starts every test program under Wine here: a program
# that crashes fails its row at once, with the crash named, and is not left
# to Wine's crash debugger, which held CTest's output open for minutes past
# the row's own limit.
#   wine_run_test.sh WINE_RUN CRASHING_PROGRAM
set -uo pipefail
wine_run=$1 program=$2
output=$(mktemp)
trap 'rm -f "$output"' EXIT
started=$SECONDS
status=0
"$wine_run" "$program" >"$output" 2>&1 </dev/null || status=$?
took=$((SECONDS - started))
problems=()
((status != 0)) || problems+=("it ended with status 0")
grep -q "^wine-run: .*crashing_program.exe crashed: Unhandled page fault on read access to 0*0 " "$output" ||
  problems+=("wine-run did not name the crash")
if ((status == 124 || status == 137)) || grep -q "was still running after" "$output"; then
  problems+=("it was stopped at wine-run's limit instead of ending at once")
fi
if ((${#problems[@]} > 0)); then
  echo "FAILED: a crashing program under cmake/wine-run (status $status, $took s):"
  printf '  %s\n' "${problems[@]}"
  echo "its output:"
  sed 's/^/  | /' "$output"
  exit 1
fi
echo "a crash ended the row at once after $took s, named: $(grep '^wine-run:' "$output")"
