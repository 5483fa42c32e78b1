#!/usr/bin/env bash
# guide_blocks.sh over a fixture of its own (guide_blocks_fixture.md): a
# block's ID is the marker on the line right above its opening fence, never
# one that a line of text, or a blank one, parts from its fence; of two
# markers, the nearer counts.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib/test-lib.sh"
test_suite GuideBlocks
fixture=$here/guide_blocks_fixture.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect CASE WANT COMMAND...: COMMAND's output must be WANT, line for line.
expect() {
  local name=$1 want=$2 got
  shift 2
  got=$("$@" 2>&1)
  if [[ $got == "$want" ]]; then
    test_pass "$name"
  else
    test_fail "$name" "$* gave:" "$(sed 's/^/  | /' <<<"$got")" "where it must give:" "$(sed 's/^/  | /' <<<"$want")"
  fi
}

blocks() { bash "$here/guide_blocks.sh" "$@"; }

expect ListsEachFenceWithTheMarkerRightAboveIt $'right-above|6\n|13\n|19\nnearest|25' blocks list "$fixture"
expect BlockOfAMarkerRightAbove "echo right above" blocks block right-above "$fixture"
expect NoBlockForAMarkerPartedByText "" blocks block text-between "$fixture"
expect NoBlockForAMarkerPartedByABlankLine "" blocks block blank-between "$fixture"
expect TheNearerOfTwoMarkers "echo nearest" blocks block nearest "$fixture"
expect AfterABlockUpToTheNextFence $'What the guide says of right-above, up to the next fence.\n\n<!-- command: text-between -->\nA line of text between a marker and its fence: the block has no ID.' \
  blocks after right-above "$fixture"
blocks write "$fixture" "$work/written" >/dev/null 2>&1
expect WritesOnlyTheMarkedBlocks $'nearest\nright-above' ls "$work/written"
test_done
