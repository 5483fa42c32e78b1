#!/usr/bin/env bash
# tests/system/killed_runs.sh for the x86-64 build under wine64, in a prefix
# of its own (BUILD/killed-runs-prefix), since it kills that prefix's server
# on purpose: usage  killed_runs_here.sh BUILD UPDATER STANDIN
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
prefix=$1/killed-runs-prefix
"$root/scripts/wine-prefix" "$prefix" >/dev/null || { echo "could not make the prefix $prefix"; exit 1; }
status=0
WINEPREFIX="$prefix" UPDATER="$2" STANDIN="$3" WINE_AS_USER="$root/scripts/wine-user" \
  "$root/tests/system/killed_runs.sh" || status=$?
"$root/scripts/wine-prefix" --stop "$prefix"
exit $status
