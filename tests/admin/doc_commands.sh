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
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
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

accounted() {
  local failures=0 guide id line ids=() pattern how
  for guide in "${guides[@]}"; do
    while IFS="|" read -r id line; do
      if [[ -z $id ]]; then
        echo "FAILED $guide:$line: a command block without a <!-- command: ID --> line right above it"
        failures=$((failures + 1))
        continue
      fi
      ids+=("$id")
      local found=
      while IFS='|' read -r pattern how; do
        # shellcheck disable=SC2053  # a row's ID may end in * on purpose
        if [[ $id == $pattern ]]; then found=$how; break; fi
      done < <(rows)
      if [[ -z $found ]]; then
        echo "FAILED $guide:$line: block $id is in no row of tests/admin/doc_commands.txt"
        failures=$((failures + 1))
      elif [[ $found == "not run here:"* ]] && ! grep -qiF "not run by the tests here" \
        < <(awk -v l="$line" 'FNR > l' "$docs/$guide" | awk '/^```/ { n++; next } n == 1' | head -3); then
        echo "FAILED $guide:$line: block $id is not run here, and the line after it does not say so" \
          "(\"Windows only: not run by the tests here\", or \"Not run by the tests here\" and why)"
        failures=$((failures + 1))
      fi
    done < <(blocks "$docs/$guide")
  done
  while IFS='|' read -r pattern how; do
    local matched=
    for id in "${ids[@]}"; do
      # shellcheck disable=SC2053
      [[ $id == $pattern ]] && matched=1
    done
    [[ -n $matched ]] || { echo "FAILED row $pattern of tests/admin/doc_commands.txt names no block of the guides"; failures=$((failures + 1)); }
  done < <(rows)
  ((failures == 0)) && echo "ok every command block of ${guides[*]} is a row of tests/admin/doc_commands.txt, and every row a block"
  ((failures == 0))
}

if [[ ${1:-} == accounted ]]; then
  accounted
  exit
fi

id=${1:?usage: doc_commands.sh accounted | ID}
grep -qx "$id|run" < <(rows) || { echo "$id is not a row that this script runs (tests/admin/doc_commands.txt)"; exit 2; }
commands=$(block "$id")
[[ -n $commands ]] || { echo "FAILED $id: no such command block in ${guides[*]}"; exit 1; }
echo "The block $id, as the guide shows it:"
sed 's/^/  | /' <<<"$commands"

failures=0
fail() { echo "FAILED $id: $*"; failures=$((failures + 1)); }
expect() {  # what, command...: a check of the outcome, named
  local what=$1
  shift
  if "$@"; then echo "ok $what"; else fail "$what"; fi
}

source "$here/doc_commands_rows.sh"
"row_${id//-/_}"
((failures == 0))
