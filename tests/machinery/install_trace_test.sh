#!/usr/bin/env bash
# tests/pe32/install_trace's check of the install's calls, over a list of
# calls saved from a whole update under Wine's relay trace
# (install_calls/whole-update.txt): as recorded it passes; each row changes
# one call the way a faulty install would make it, and the check must fail.
# A check that lost one of its conditions would pass a faulty install in the
# emulated PC and on the host alike.
set -uo pipefail
here=$(dirname "$0")
source "$here/../lib/test-lib.sh"
test_suite InstallTraceCheck
check=$here/../pe32/install_trace
recorded=$here/install_calls/whole-update.txt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# check_changed EXPECTED(pass|fail) SED-SCRIPT: the recorded calls changed by the script.
check_changed() {
  local expected=$1 got=pass output
  sed -E "$2" "$recorded" >"$scratch/calls.txt"
  if [[ $2 != "" ]] && cmp -s "$recorded" "$scratch/calls.txt"; then
    test_reason "the row changes nothing in the recorded calls" || return
  fi
  output=$(bash "$check" --check "$scratch/calls.txt") || got=fail
  [[ $got == "$expected" ]] || test_reason "the check gave $got, expected $expected; it said:" "$(sed 's/^/    /' <<<"$output")"
}
#   name                                   expected  change
test_row "as recorded" check_changed                            pass    ""
test_row "ReplaceFileA without a backup name" check_changed     fail    '/^ReplaceFileA/s/,[0-9a-f]+ "E:\\APP\\FIREWALL\\instfire\.bak",/,00000000,/'
test_row "ReplaceFileA with another backup name" check_changed  fail    '/^ReplaceFileA/s/instfire\.bak/instfire.old/'
test_row "ReplaceFileA failed" check_changed                    fail    '/^ReplaceFileA/s/ 00000001$/ 00000000/'
test_row "the configuration copied over at once" check_changed  fail    '/^CopyFileA.*instfire\.new/s/instfire\.new/instfire.ini/'
test_row "the work file not flushed" check_changed              fail    '/^FlushFileBuffers/d'
test_row "another handle flushed" check_changed                 fail    '/^FlushFileBuffers/s/\(([0-9a-f]+)\)/(0000beef)/'
test_row "the work file opened to read only" check_changed      fail    '/^CreateFileA.*instfire\.new/s/,40000000,/,80000000,/'
test_row "replaced before the flush" check_changed              fail    '/^FlushFileBuffers/{h;d};/^ReplaceFileA/G'
test_row "the work file left beside it" check_changed           fail    '/^ReplaceFileA/,${/^DeleteFileA.*instfire\.new/d}'
test_row "the backup left beside it" check_changed              fail    '/^ReplaceFileA/,${/^DeleteFileA.*instfire\.bak/d}'
test_row "the configuration deleted" check_changed              fail    '$a DeleteFileA(00c93b40 "E:\\APP\\FIREWALL\\instfire.ini") 00000001'
test_done
