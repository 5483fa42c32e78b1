#!/usr/bin/env bash
# The guides' command blocks: a fenced block, its ID the `<!-- command: ID -->`
# line right above its opening fence. The one reader of them, for the guide's
# command rows (doc_commands.sh) and, through the build, the check's tests.
#   guide_blocks.sh list GUIDE          "ID|LINE" for each fenced block, LINE
#                                       its opening fence's, ID empty when no
#                                       marker line is right above it
#   guide_blocks.sh block ID GUIDE...   the lines of that block
#   guide_blocks.sh after ID GUIDE...   the text between that block and the
#                                       next fence: what the guide says of it
#   guide_blocks.sh write GUIDE FOLDER  each marked block of GUIDE as the file
#                                       FOLDER/ID, FOLDER made afresh
set -euo pipefail

# read MODE ID GUIDE...: one program for every mode, so that what a marker and
# a fence are is written once.
read_blocks() {
  local mode=$1 id=$2
  shift 2
  awk -v mode="$mode" -v id="$id" '
    FNR == 1 { open = 0; mine = 0; after = 0; marker = "" }
    /^```/ {
      if (!open) {
        open = 1
        mine = marker != "" && marker == id
        after = 0
        if (mode == "list") print marker "|" FNR
      } else {
        open = 0
        after = mine
        mine = 0
      }
      marker = ""
      next
    }
    open { if (mine && mode == "block") print; next }
    after && mode == "after" { print }
    { marker = "" }
    match($0, /^<!-- command: [a-z0-9-]+ -->$/) { marker = substr($0, 15, RLENGTH - 18) }
  ' "$@"
}

case ${1:-} in
  list) read_blocks list "" "${2:?usage: guide_blocks.sh list GUIDE}" ;;
  block | after)
    (($# >= 3)) || { echo "usage: guide_blocks.sh $1 ID GUIDE..." >&2; exit 2; }
    read_blocks "$1" "$2" "${@:3}"
    ;;
  write)
    guide=${2:?usage: guide_blocks.sh write GUIDE FOLDER} folder=${3:?usage: guide_blocks.sh write GUIDE FOLDER}
    rm -rf "$folder"
    mkdir -p "$folder"
    while IFS='|' read -r id _; do
      if [[ -n $id ]]; then read_blocks block "$id" "$guide" >"$folder/$id"; fi
    done < <(read_blocks list "" "$guide")
    ;;
  *) echo "usage: guide_blocks.sh list GUIDE | block ID GUIDE... | after ID GUIDE... | write GUIDE FOLDER" >&2; exit 2 ;;
esac
