#!/usr/bin/env bash
# scripts/demo as the README tells a new admin or developer to run it, in every
# mode it names, and stopped half-way: a row per case, the row's name in each
# failure. One prefix of its own (not the developer's build/demo-prefix): the
# stopped rows come first, while it is being made; the first whole row makes
# it, and the others reuse it, as a second demo does.
#
# usage: demo_table.sh WORK_DIR
# A result line per row (tests/lib/test-lib.sh).
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(realpath -m "$1")"
prefix="$work/demo-table-prefix"
out="$work/demo-table-logs"
mkdir -p "$out"
source "$repo/scripts/time-scale.sh"
source "$repo/tests/lib/test-lib.sh"
test_suite DemoTable

# fail REASON: one of the row's reasons; row_end reports the row, with the
# demo's output when it failed.
problems=()
fail() { problems+=("$*"); }
row_end() {
  if ((${#problems[@]} == 0)); then
    test_pass "$row"
  else
    test_fail "$row" "${problems[@]}" "--- its output:" "$(sed 's/^/  | /' "$log")"
  fi
  problems=()
}

# Every process that a demo started carries the row's mark in its environment,
# whatever user it runs as, the Wine server of the prefix included. The mark
# names the table's folder too: another tree's table, at work on the same
# machine at the same time, has rows of the same names.
mark() { echo "${2:-$work}: $1"; }  # ROW [TABLE_FOLDER]
marked() { grep -lsxzF "UPDATER_DEMO_ROW=$(mark "$1")" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }

# A whole demo: MODE-ARGS... ; expectations as "field=value" after a "--".
whole_row() {
  row=$1
  shift
  local args=() expect=()
  while [[ $1 != -- ]]; do args+=("$1"); shift; done
  shift
  expect=("$@")
  log="$out/${row// /-}.log"
  local status=0
  UPDATER_DEMO_PREFIX="$prefix" UPDATER_DEMO_ROW="$(mark "$row")" "$repo/scripts/demo" "${args[@]}" >"$log" 2>&1 || status=$?
  local exit_code installed box
  exit_code=$(sed -nE 's/^  exit code ([0-9]+).*/\1/p' "$log")
  installed=$(sed -n '/^Afterwards/,$p' "$log" | sed -nE 's/^  installed version   (.*)$/\1/p')
  box=$(sed -nE 's/.*the updater showed a box captioned "([^"]*)": (.*)$/\2/p' "$log" | head -1)
  ((status == 0)) || fail "scripts/demo ended with $status"
  for item in "${expect[@]}"; do
    local field=${item%%=*} want=${item#*=}
    case $field in
      exit) [[ $exit_code == "$want" ]] || fail "Updater.exe's exit code is '$exit_code', expected $want" ;;
      installed) [[ $installed == "$want" ]] || fail "installed version afterwards is '$installed', expected '$want'" ;;
      box) if [[ -z $want ]]; then
             [[ -z $box ]] || fail "a box was shown ('$box'), expected none"
           else
             [[ $box == "$want"* ]] || fail "the box shown was '$box', expected one starting '$want'"
           fi ;;
    esac
  done
  [[ -z $(marked "$row") ]] || fail "processes still running after the demo: $(marked "$row" | tr '\n' ' ')"
  row_end
}

# A demo stopped while it makes its prefix: SIGNAL sent as Ctrl-C sends it (to
# the demo's whole process group) or as `kill` does (to the demo alone), once
# Wine is at work in the prefix.
stopped_row() {  # ROW SIGNAL TARGET [STEP]: STEP prefix (made anew) or run
  row=$1
  local signal=$2 target=$3 step=${4:-prefix}
  log="$out/${row// /-}.log"
  # While the prefix is made, Wine is at work in it; during the run, the
  # launcher, the updater and the tool, which the row keeps running, are:
  # a stop must reach every process of the step, not only its first.
  local started="Making the demo Wine prefix" process=wine tool_args=
  if [[ $step == run ]]; then
    # The stand-in scales its sleep by the tests' time scale itself.
    started="Running: Updater.exe" process='Firewall.exe' tool_args="--sleep=600000"
  else
    rm -rf "$prefix"
  fi
  # As a shell at a terminal starts it: a process group of its own, and
  # SIGINT not ignored, as it is for a script's background command.
  set -m
  UPDATER_DEMO_PREFIX="$prefix" UPDATER_DEMO_ROW="$(mark "$row")" UPDATER_DEMO_TOOL_ARGS="$tool_args" \
    "$repo/scripts/demo" >"$log" 2>&1 &
  set +m
  local demo=$! deadline=$((SECONDS + $(scaled 300)))
  until grep -qs "$started" "$log" &&
    [[ -n $(for pid in $(marked "$row"); do grep -ls "$process" "/proc/$pid/cmdline"; done) ]]; do
    if ((SECONDS > deadline)) || ! kill -0 "$demo" 2>/dev/null; then
      fail "the demo never reached its step ($started, a process $process)"
      kill -TERM -- "-$demo" 2>/dev/null
      wait "$demo"
      row_end
      return
    fi
    sleep 0.2
  done
  sleep 1
  if [[ $target == group ]]; then kill "-$signal" -- "-$demo"; else kill "-$signal" "$demo"; fi
  local status=0
  deadline=$((SECONDS + $(scaled 60)))
  while kill -0 "$demo" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.2; done
  if kill -0 "$demo" 2>/dev/null; then
    fail "scripts/demo still running $(scaled 60) s after SIG$signal"
    kill -KILL -- "-$demo" 2>/dev/null
  fi
  wait "$demo" || status=$?
  ((status == 130)) || fail "scripts/demo ended with $status, expected 130 (stopped)"
  grep -q "^Stopped: nothing of the demo is running" "$log" || fail "scripts/demo did not say it stopped"
  local left
  left=$(for pid in $(marked "$row"); do printf '%s(%s) ' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done)
  [[ -z $left ]] || fail "left running: $left"
  row_end
}

# A demo that Wine cannot start in: TMPDIR, where Wine keeps its server's
# socket, closed to Wine's user. It must stop, say what failed, with Wine's
# own words, and leave nothing running. ROW_PREFIX is made by the table (a
# prefix ready, started by the demo) or not (made by the demo).
closed_tmpdir_row() {  # name, row prefix, what the demo must say...
  row=$1
  local row_prefix=$2
  shift 2
  log="$out/${row// /-}.log"
  local closed="$work/closed-tmpdir" status=0 words
  mkdir -p "$closed"
  chmod 000 "$closed"
  TMPDIR="$closed" UPDATER_DEMO_PREFIX="$row_prefix" UPDATER_DEMO_ROW="$(mark "$row")" "$repo/scripts/demo" >"$log" 2>&1 ||
    status=$?
  ((status != 0)) || fail "scripts/demo ended with 0"
  for words in "$@"; do
    grep -qF "$words" "$log" || fail "scripts/demo did not say \"$words\""
  done
  [[ -z $(marked "$row") ]] || fail "processes still running after the demo: $(marked "$row" | tr '\n' ' ')"
  rmdir "$closed"
  row_end
}

# Another tree's table at work beside this one, in its row "update": a
# process that carries its mark, which must not be taken for one of ours.
UPDATER_DEMO_ROW="$(mark update /elsewhere/build/win64/tests/demo)" sleep "$(scaled 3600)" &
other_tree=$!
trap 'kill "$other_tree" 2>/dev/null' EXIT

stopped_row "Ctrl-C while the prefix is made" INT group
stopped_row "SIGTERM while the prefix is made" TERM demo
# The first whole row makes the prefix; the rest reuse it.
whole_row "update" -- exit=0 installed=4 box="Update Firewall finished"
whole_row "silent" --silent -- exit=0 installed=4 box=
stopped_row "Ctrl-C while the updater runs" INT group run
stopped_row "SIGTERM while the updater runs" TERM demo run
whole_row "missing tool dir" --missing-tool-dir -- exit=0 "installed=none (no file)" \
  box="The firewall configuration could not be installed"
whole_row "silent, missing tool dir" --silent --missing-tool-dir -- exit=0 "installed=none (no file)" \
  box="The firewall configuration could not be installed"
closed_tmpdir_row "Wine's TMPDIR closed, prefix ready" "$prefix" \
  "scripts/demo: starting Wine in the demo prefix failed" "Permission denied"
closed_tmpdir_row "Wine's TMPDIR closed, prefix to be made" "$work/demo-table-closed-prefix" \
  "scripts/wine-prefix: making the prefix (wineboot --init) failed" "scripts/demo: making the demo Wine prefix"
rm -rf "$work/demo-table-closed-prefix"

"$repo/scripts/wine-prefix" --stop "$prefix" >/dev/null 2>&1
# A prefix is some 700 MB: the table keeps only its logs.
rm -rf "$prefix"
test_done
