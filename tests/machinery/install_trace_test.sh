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
# row NAME EXPECTED(pass|fail) SED-SCRIPT: the recorded calls changed by the script.
row() {
  local name=$1 expected=$2 got=pass output
  sed -E "$3" "$recorded" >"$scratch/calls.txt"
  if [[ $3 != "" ]] && cmp -s "$recorded" "$scratch/calls.txt"; then
    test_fail "$name" "the row changes nothing in the recorded calls"
    return
  fi
  output=$(bash "$check" --check "$scratch/calls.txt") || got=fail
  if [[ $got != "$expected" ]]; then
    test_fail "$name" "the check gave $got, expected $expected; it said:" "$(sed 's/^/    /' <<<"$output")"
  else
    test_pass "$name"
  fi
}
#   name                                   expected  change
row "as recorded"                            pass    ""
row "ReplaceFileA without a backup name"     fail    '/^ReplaceFileA/s/,[0-9a-f]+ "E:\\APP\\FIREWALL\\instfire\.bak",/,00000000,/'
row "ReplaceFileA with another backup name"  fail    '/^ReplaceFileA/s/instfire\.bak/instfire.old/'
row "ReplaceFileA failed"                    fail    '/^ReplaceFileA/s/ 00000001$/ 00000000/'
row "the configuration copied over at once"  fail    '/^CopyFileA.*instfire\.new/s/instfire\.new/instfire.ini/'
row "the work file not flushed"              fail    '/^FlushFileBuffers/d'
row "another handle flushed"                 fail    '/^FlushFileBuffers/s/\(([0-9a-f]+)\)/(0000beef)/'
row "the work file opened to read only"      fail    '/^CreateFileA.*instfire\.new/s/,40000000,/,80000000,/'
row "replaced before the flush"              fail    '/^FlushFileBuffers/{h;d};/^ReplaceFileA/G'
row "the work file left beside it"           fail    '/^ReplaceFileA/,${/^DeleteFileA.*instfire\.new/d}'
row "the backup left beside it"              fail    '/^ReplaceFileA/,${/^DeleteFileA.*instfire\.bak/d}'
row "the configuration deleted"              fail    '$a DeleteFileA(00c93b40 "E:\\APP\\FIREWALL\\instfire.ini") 00000001'
test_done
