#!/usr/bin/env bash
# Runs COMMAND in a Wine prefix of its own, made fresh at PREFIX and stopped
# afterwards, so that a row which kills its prefix's server, or holds the run
# guard for minutes, never touches the test prefix the other rows share:
#   in_own_prefix.sh PREFIX COMMAND...
# COMMAND finds the prefix in WINEPREFIX and UPDATER_WINEPREFIX; its exit code
# is this script's.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
prefix=$(realpath -m "$1")
shift
"$root/scripts/wine-prefix" "$prefix" >/dev/null || { echo "could not make the prefix $prefix"; exit 1; }
status=0
WINEPREFIX="$prefix" UPDATER_WINEPREFIX="$prefix" "$@" || status=$?
"$root/scripts/wine-prefix" --stop "$prefix"
exit $status
