#!/usr/bin/env bash
# The emulated PC's box check where no box can be shown: a prefix like the
# test prefix but without its null display driver, on a machine with no X
# display. box_check.exe must fail there, and say that this desktop cannot
# show a box; a check that passed anyway would let a PC without boxes run
# every row that expects none and pass them.
#   box_check_test.sh BOX_CHECK_EXE
# One result line (tests/lib/test-lib.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/lib/test-lib.sh"
test_suite BoxCheck
box_check=$1
source_prefix=${UPDATER_WINEPREFIX:-$root/build/wineprefix}
# Its own registry and drive letters; drive C: is the test prefix's own,
# which box_check.exe does not write to (a copy of it would be 700 MB).
prefix=$root/build/wineprefix-no-boxes
as_user=$root/scripts/wine-user
stop() { WINEPREFIX=$prefix "$as_user" /usr/lib/wine/wineserver -k >/dev/null 2>&1 </dev/null || true; }
cleanup() { stop; rm -rf "$prefix"; }
trap cleanup EXIT
cleanup
mkdir -p "$prefix/dosdevices"
cp -a "$source_prefix"/*.reg "$source_prefix"/.update-timestamp "$prefix/"
ln -s "$source_prefix/drive_c" "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
sed -i '/^"Graphics"="null"$/d' "$prefix/user.reg"
"$as_user" --own "$prefix"
output=$(mktemp)
status=0
DISPLAY= WAYLAND_DISPLAY= UPDATER_WINEPREFIX=$prefix "$root/cmake/wine-run" "$box_check" >"$output" 2>&1 </dev/null || status=$?
said=$(grep '^box_check:' "$output")
rm -f "$output"
check="where no box can be shown, box_check.exe fails and says so"
if ((status != 1)) || [[ $said != "box_check: this desktop cannot show a box and have it answered: "* ]]; then
  test_fail "$check" "it ended with status $status and said: ${said:-nothing}"
else
  echo "box_check.exe said: $said"
  test_pass "$check"
fi
test_done
