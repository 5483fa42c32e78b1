#!/usr/bin/env bash
# doc_commands.sh catches a guide that drifts: each row plants one fault in a
# scratch copy of the guides and names the run of doc_commands.sh that must
# fail, and why.
#   doc_commands_faults.sh accounted   the completeness check's faults (no Wine)
#   doc_commands_faults.sh logon       the one-line logon script of old, and the
#                                      fleet's that appends its line (Wine)
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
source "$repo/tests/lib/test-lib.sh"
test_suite DocCommandFaults
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# plant NAME SED_EXPRESSION FILE ROW WANT: the fault in a copy, then ROW of
# doc_commands.sh must fail, with WANT in a failed check's name or reasons.
plant() {
  local name=$1 expression=$2 file=$3 row=$4 want=$5
  rm -rf "$work/docs-copy"
  mkdir -p "$work/docs-copy/docs"
  cp "$repo/README.md" "$work/docs-copy/"
  cp "$repo/docs/deploying.md" "$work/docs-copy/docs/"
  sed -i "$expression" "$work/docs-copy/$file"
  if cmp -s "$repo/$file" "$work/docs-copy/$file"; then
    test_fail "$name" "the fault changed nothing in $file"
    return
  fi
  local report status=0
  report=$(UPDATER_DOCS="$work/docs-copy" bash "$here/doc_commands.sh" "$row" 2>&1) || status=$?
  if ((status != 0)) && test_caught "$report" "$want"; then
    test_pass "$name"
  else
    test_fail "$name" "doc_commands.sh $row said (exit $status):" "$(sed 's/^/  | /' <<<"$report")"
  fi
}

case ${1:-} in
  accounted)
    plant "a command block without its marker line" '/^<!-- command: publish -->$/d' docs/deploying.md \
      accounted "a command block without a <!-- command: ID --> line"
    plant "a marker that no row of the table names" 's/^<!-- command: publish -->$/<!-- command: publish-new -->/' \
      docs/deploying.md accounted "block publish-new is in no row"
    plant "a row whose block is gone" '/^<!-- command: rollback-by-hand -->$/,/^```$/{/^```$/!d}' \
      docs/deploying.md accounted "row rollback-by-hand of tests/admin/doc_commands.txt names no block"
    plant "a block not run here, without saying so" "s/(Windows only: not run by the tests here, where Wine's .icacls. is a stub.)//" \
      docs/deploying.md accounted "block grant-rights is not run here"
    plant "a README block without its marker line" '/^<!-- command: quick-start -->$/d' README.md \
      accounted "README.md:"
    ;;
  logon)
    plant "the one-line logon script: SILENT with a blank after it" \
      '/^pushd .* && Updater.exe SILENT$/{N;s/SILENT\npopd/SILENT \& popd/}' docs/deploying.md \
      logon-script "no box: the logon goes on without waiting for OK"
    plant "the fleet's logon script appends its line to the lines of the logons before" \
      's/ > "%ProgramData%\\VORDA/ >> "%ProgramData%\\VORDA/' docs/deploying.md \
      fleet-logon-script "logon 2: the file holds one line"
    ;;
  *) echo "usage: doc_commands_faults.sh accounted|logon" >&2; exit 2 ;;
esac
test_done
