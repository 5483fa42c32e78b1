#!/usr/bin/env bash
# Runs the command blocks of the guides as an admin types them, read from the
# guides themselves, so that a guide cannot drift from what runs.
#   doc_commands.sh accounted    every fenced block has a `<!-- command: ID -->`
#                                line right above it, every ID a row of
#                                doc_commands.txt, every row a block
#   doc_commands.sh ID           runs that block and checks what it left
# UPDATER_DOCS names another copy of the tree's README.md and docs/ (a scratch
# copy with a planted fault, to see a row fail); default: this tree's.
#
# Windows commands run under Wine's cmd in the test prefix, with the win64
# Updater.exe and the stand-in firewall tool (tests/package/whole_update.sh
# sets the workstation up). The guide's share \\server\share\firewall cannot be
# served here: it is the local folder C:\Delivery Share\firewall, whose blank
# every command must survive. Host commands run in a temporary clone of HEAD.
# A result line per check (tests/lib/test-lib.sh).
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
source "$repo/tests/lib/test-lib.sh"
test_suite DocCommand
docs="${UPDATER_DOCS:-$repo}"
guides=(README.md docs/deploying.md)
table="$here/doc_commands.txt"

# The guides' blocks, as one reader finds them (guide_blocks.sh): blocks GUIDE,
# "ID|LINE" for each; block ID, its lines from whichever guide holds it;
# after ID GUIDE, what the guide says right after it.
blocks() { bash "$here/guide_blocks.sh" list "$1"; }
block() { bash "$here/guide_blocks.sh" block "$1" "${guides[@]/#/$docs/}"; }
after() { bash "$here/guide_blocks.sh" after "$1" "$2"; }

# The table's rows: "ID|how", blanks around both trimmed.
rows() { sed -e '/^#/d' -e '/^[[:space:]]*$/d' -e 's/[[:space:]]*|[[:space:]]*/|/' -e 's/[[:space:]]*$//' "$table"; }

# accounted: one check, each block or row out of place one of its reasons.
accounted() {
  local guide id line ids=() pattern how
  for guide in "${guides[@]}"; do
    while IFS="|" read -r id line; do
      if [[ -z $id ]]; then
        test_reason "$guide:$line: a command block without a <!-- command: ID --> line right above it"
        continue
      fi
      ids+=("$id")
      local found=
      while IFS='|' read -r pattern how; do
        # shellcheck disable=SC2053  # a row's ID may end in * on purpose
        if [[ $id == $pattern ]]; then found=$how; break; fi
      done < <(rows)
      if [[ -z $found ]]; then
        test_reason "$guide:$line: block $id is in no row of tests/admin/doc_commands.txt"
      elif [[ $found == "not run here:"* ]] &&
        ! grep -qiF "not run by the tests here" < <(after "$id" "$docs/$guide" | head -3); then
        test_reason "$guide:$line: block $id is not run here, and the line after it does not say so (\"Windows only: not run by the tests here\", or \"Not run by the tests here\" and why)"
      fi
    done < <(blocks "$docs/$guide")
  done
  while IFS='|' read -r pattern how; do
    local matched=
    for id in "${ids[@]}"; do
      # shellcheck disable=SC2053
      [[ $id == $pattern ]] && matched=1
    done
    [[ -n $matched ]] || test_reason "row $pattern of tests/admin/doc_commands.txt names no block of the guides"
  done < <(rows)
  return 0
}

if [[ ${1:-} == accounted ]]; then
  test_row "every command block of ${guides[*]} is a row of tests/admin/doc_commands.txt, and every row a block" accounted
  test_done
fi

id=${1:?usage: doc_commands.sh accounted | ID}
grep -qx "$id|run" < <(rows) || { echo "$id is not a row that this script runs (tests/admin/doc_commands.txt)"; exit 2; }
commands=$(block "$id")
[[ -n $commands ]] || { test_fail "$id" "no such command block in ${guides[*]}"; test_done; }
echo "The block $id, as the guide shows it:"
sed 's/^/  | /' <<<"$commands"

# What the rows (doc_commands_rows.sh) report through: fail REASON..., a
# reason the row itself fails (the library's row ID); expect WHAT COMMAND...,
# a check of the outcome, named, which reports itself.
fail() { test_reason "$@"; }
expect() {
  local what=$1
  shift
  test_expect "$id: $what" "$@"
}

source "$here/doc_commands_rows.sh"
# The row's status is its last check's, which reported itself.
whole_row() {
  "row_${id//-/_}"
  return 0
}
test_row "$id" whole_row
test_done
