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

# blocks FILE: "ID|LINE" for each fenced block of FILE, ID empty when the
# line right above its opening fence is no `<!-- command: ID -->`.
blocks() {
  awk '
    /^```/ { if (!open) { open = 1; print marker "|" FNR } else open = 0; marker = ""; next }
    { marker = "" }
    !open && match($0, /^<!-- command: [a-z0-9-]+ -->$/) { marker = substr($0, 15, RLENGTH - 18) }
  ' "$1"
}

# block ID: the lines of that block, from whichever guide holds it.
block() {
  local guide
  for guide in "${guides[@]}"; do
    awk -v id="$1" '
      /^```/ { if (!open) { open = 1; mine = (marker == id) } else { open = 0; mine = 0 } marker = ""; next }
      open && mine { print; next }
      { marker = "" }
      !open && $0 == "<!-- command: " id " -->" { marker = id }
    ' "$docs/$guide"
  done
}

# The table's rows: "ID|how", blanks around both trimmed.
rows() { sed -e '/^#/d' -e '/^[[:space:]]*$/d' -e 's/[[:space:]]*|[[:space:]]*/|/' -e 's/[[:space:]]*$//' "$table"; }

# accounted: one check, each block or row out of place one of its reasons.
accounted() {
  local problems=() guide id line ids=() pattern how
  for guide in "${guides[@]}"; do
    while IFS="|" read -r id line; do
      if [[ -z $id ]]; then
        problems+=("$guide:$line: a command block without a <!-- command: ID --> line right above it")
        continue
      fi
      ids+=("$id")
      local found=
      while IFS='|' read -r pattern how; do
        # shellcheck disable=SC2053  # a row's ID may end in * on purpose
        if [[ $id == $pattern ]]; then found=$how; break; fi
      done < <(rows)
      if [[ -z $found ]]; then
        problems+=("$guide:$line: block $id is in no row of tests/admin/doc_commands.txt")
      elif [[ $found == "not run here:"* ]] && ! grep -qiF "not run by the tests here" \
        < <(awk -v l="$line" 'FNR > l' "$docs/$guide" | awk '/^```/ { n++; next } n == 1' | head -3); then
        problems+=("$guide:$line: block $id is not run here, and the line after it does not say so (\"Windows only: not run by the tests here\", or \"Not run by the tests here\" and why)")
      fi
    done < <(blocks "$docs/$guide")
  done
  while IFS='|' read -r pattern how; do
    local matched=
    for id in "${ids[@]}"; do
      # shellcheck disable=SC2053
      [[ $id == $pattern ]] && matched=1
    done
    [[ -n $matched ]] || problems+=("row $pattern of tests/admin/doc_commands.txt names no block of the guides")
  done < <(rows)
  local check="every command block of ${guides[*]} is a row of tests/admin/doc_commands.txt, and every row a block"
  if ((${#problems[@]} == 0)); then test_pass "$check"; else test_fail "$check" "${problems[@]}"; fi
}

if [[ ${1:-} == accounted ]]; then
  accounted
  test_done
fi

id=${1:?usage: doc_commands.sh accounted | ID}
grep -qx "$id|run" < <(rows) || { echo "$id is not a row that this script runs (tests/admin/doc_commands.txt)"; exit 2; }
commands=$(block "$id")
[[ -n $commands ]] || { test_fail "$id" "no such command block in ${guides[*]}"; test_done; }
echo "The block $id, as the guide shows it:"
sed 's/^/  | /' <<<"$commands"

# What the rows (doc_commands_rows.sh) report through: fail REASON..., a
# failure of the row itself; expect WHAT COMMAND..., a check of the outcome,
# named.
fail() { test_fail "$id" "$@"; }
expect() {
  local what=$1
  shift
  test_expect "$id: $what" "$@"
}

source "$here/doc_commands_rows.sh"
"row_${id//-/_}"
test_done
