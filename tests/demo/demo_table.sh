#!/usr/bin/env bash
# scripts/demo as the README tells a new admin or developer to run it, in every
# mode it names, and stopped half-way: a row per case, the row's name in each
# failure. One prefix of its own (not the developer's build/demo-prefix): the
# stopped rows come first, while it is being made; the first whole row makes
# it, and the others reuse it, as a second demo does. The rows stopped while
# the demo builds run a copy of the sources with a build tree of its own:
# this tree's, which the other tests run from, is never rebuilt under them.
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

# Each row's demo writes its output to the row's log, which a failed row shows.
log=""
demo_log() { log="$out/${test_case_name// /-}.log"; test_attach_file "--- its output:" "$log"; }

# Every process that a demo started carries the row's mark in its environment,
# whatever user it runs as, the Wine server of the prefix included. The mark
# names the table's folder too: another tree's table, at work on the same
# machine at the same time, has rows of the same names.
mark() { echo "${2:-$work}: $1"; }  # ROW [TABLE_FOLDER]
marked() { grep -lsxzF "UPDATER_DEMO_ROW=$(mark "$1")" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3; }

# A whole demo: MODE-ARGS... ; expectations as "field=value" after a "--".
whole() {
  local args=() expect=()
  while [[ $1 != -- ]]; do args+=("$1"); shift; done
  shift
  expect=("$@")
  demo_log
  local status=0
  UPDATER_DEMO_PREFIX="$prefix" UPDATER_DEMO_ROW="$(mark "$test_case_name")" "$repo/scripts/demo" "${args[@]}" >"$log" 2>&1 ||
    status=$?
  local exit_code installed box
  exit_code=$(sed -nE 's/^  exit code ([0-9]+).*/\1/p' "$log")
  installed=$(sed -n '/^Afterwards/,$p' "$log" | sed -nE 's/^  installed version   (.*)$/\1/p')
  box=$(sed -nE 's/.*the updater showed a box captioned "([^"]*)": (.*)$/\2/p' "$log" | head -1)
  ((status == 0)) || test_reason "scripts/demo ended with $status"
  for item in "${expect[@]}"; do
    local field=${item%%=*} want=${item#*=}
    case $field in
      exit) [[ $exit_code == "$want" ]] || test_reason "Updater.exe's exit code is '$exit_code', expected $want" ;;
      installed) [[ $installed == "$want" ]] || test_reason "installed version afterwards is '$installed', expected '$want'" ;;
      box) if [[ -z $want ]]; then
             [[ -z $box ]] || test_reason "a box was shown ('$box'), expected none"
           else
             [[ $box == "$want"* ]] || test_reason "the box shown was '$box', expected one starting '$want'"
           fi ;;
    esac
  done
  nothing_left
}

# nothing_left: no process of the row's demo is running any more.
nothing_left() {
  local left
  left=$(for pid in $(marked "$test_case_name"); do printf '%s(%s) ' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"; done)
  [[ -z $left ]] || test_reason "left running: $left"
}

# The sources as a fresh clone has them, without this tree's builds, for the
# rows stopped while the demo builds: its scripts/demo builds a tree of its
# own there. That tree's compilers do not end on SIGTERM and take their time,
# as a step's processes may: the build's first process, `cmake --build`,
# waits for them, and the stop must end every one of them all the same.
sources="$work/demo-table-sources"
copy_sources() {
  rm -rf "$sources"
  mkdir -p "$sources"
  tar -C "$repo" --exclude=./build --exclude=./.git -cf - . | tar -C "$sources" -xf -
  printf '#!/bin/sh\ntrap "" TERM\n"$@" || exit\nexec sleep %s\n' "$(scaled 600)" >"$work/deaf-compiler"
  chmod +x "$work/deaf-compiler"
  (cd "$sources" && cmake --preset win64 -DCMAKE_CXX_COMPILER_LAUNCHER="$work/deaf-compiler" \
    -DCMAKE_C_COMPILER_LAUNCHER="$work/deaf-compiler") >"$out/sources-configure.log" 2>&1 ||
    test_reason "the copy of the sources cannot be configured: $(tail -5 "$out/sources-configure.log")"
}

# A demo stopped in the middle of a step: SIGNAL sent as Ctrl-C sends it (to
# the demo's whole process group) or as `kill` does (to the demo alone), once
# the step's own processes are at work: Wine while the prefix is made; the
# launcher, the updater and the tool, which the row keeps running, during the
# run; the compilers under the build. A stop must reach every process of the
# step, not only its first, and wait for their end.
stopped() {  # SIGNAL TARGET STEP: STEP prefix (made anew), run or build
  local signal=$1 target=$2 step=$3 demo_script=$repo/scripts/demo
  demo_log
  local started="Making the demo Wine prefix" process=wine tool_args=
  case $step in
    run) # The stand-in scales its sleep by the tests' time scale itself.
      started="Running: Updater.exe" process='Firewall.exe' tool_args="--sleep=600000" ;;
    build) started="Building Updater.exe" process=cc1plus demo_script=$sources/scripts/demo
      [[ -d $sources ]] || copy_sources || return ;;
    *) rm -rf "$prefix" ;;
  esac
  # As a shell at a terminal starts it: a process group of its own, and
  # SIGINT not ignored, as it is for a script's background command.
  set -m
  UPDATER_DEMO_PREFIX="$prefix" UPDATER_DEMO_ROW="$(mark "$test_case_name")" UPDATER_DEMO_TOOL_ARGS="$tool_args" \
    "$demo_script" >"$log" 2>&1 &
  set +m
  local demo=$! deadline=$((SECONDS + $(scaled 300)))
  until grep -qs "$started" "$log" &&
    [[ -n $(for pid in $(marked "$test_case_name"); do grep -ls "$process" "/proc/$pid/cmdline"; done) ]]; do
    if ((SECONDS > deadline)) || ! kill -0 "$demo" 2>/dev/null; then
      test_reason "the demo never reached its step ($started, a process $process)"
      kill -TERM -- "-$demo" 2>/dev/null
      wait "$demo"
      return 1
    fi
    sleep 0.2
  done
  # The build's compilers come and go: the stop comes while they work.
  [[ $step == build ]] || sleep 1
  if [[ $target == group ]]; then kill "-$signal" -- "-$demo"; else kill "-$signal" "$demo"; fi
  local status=0
  if ! test_wait_end "$demo" "$(scaled 60)"; then
    test_reason "scripts/demo still running $(scaled 60) s after SIG$signal"
    kill -KILL -- "-$demo" 2>/dev/null
  fi
  wait "$demo" || status=$?
  ((status == 130)) || test_reason "scripts/demo ended with $status, expected 130 (stopped)"
  grep -q "^Stopped: nothing of the demo is running" "$log" || test_reason "scripts/demo did not say it stopped"
  nothing_left
}

# A demo that Wine cannot start in: TMPDIR, where Wine keeps its server's
# socket, closed to Wine's user. It must stop, say what failed, with Wine's
# own words, and leave nothing running. ROW_PREFIX is made by the table (a
# prefix ready, started by the demo) or not (made by the demo).
closed_tmpdir() {  # ROW_PREFIX, what the demo must say...
  local row_prefix=$1
  shift
  demo_log
  local closed="$work/closed-tmpdir" status=0 words
  mkdir -p "$closed"
  chmod 000 "$closed"
  TMPDIR="$closed" UPDATER_DEMO_PREFIX="$row_prefix" UPDATER_DEMO_ROW="$(mark "$test_case_name")" "$repo/scripts/demo" >"$log" 2>&1 ||
    status=$?
  rmdir "$closed"
  ((status != 0)) || test_reason "scripts/demo ended with 0"
  for words in "$@"; do
    grep -qF "$words" "$log" || test_reason "scripts/demo did not say \"$words\""
  done
  nothing_left
}

# Another tree's table at work beside this one, in its row "update": a
# process that carries its mark, which must not be taken for one of ours.
UPDATER_DEMO_ROW="$(mark update /elsewhere/build/win64/tests/demo)" sleep "$(scaled 3600)" &
other_tree=$!
trap 'kill "$other_tree" 2>/dev/null' EXIT

test_row "Ctrl-C while Updater.exe is built" stopped INT group build
test_row "SIGTERM while Updater.exe is built" stopped TERM demo build
rm -rf "$sources" "$work/deaf-compiler"
test_row "Ctrl-C while the prefix is made" stopped INT group prefix
test_row "SIGTERM while the prefix is made" stopped TERM demo prefix
# The first whole row makes the prefix; the rest reuse it.
test_row "update" whole -- exit=0 installed=4 box="Update Firewall finished"
test_row "silent" whole --silent -- exit=0 installed=4 box=
test_row "Ctrl-C while the updater runs" stopped INT group run
test_row "SIGTERM while the updater runs" stopped TERM demo run
test_row "missing tool dir" whole --missing-tool-dir -- exit=0 "installed=none (no file)" \
  box="The firewall configuration could not be installed"
test_row "silent, missing tool dir" whole --silent --missing-tool-dir -- exit=0 "installed=none (no file)" \
  box="The firewall configuration could not be installed"
test_row "Wine's TMPDIR closed, prefix ready" closed_tmpdir "$prefix" \
  "scripts/demo: starting Wine in the demo prefix failed" "Permission denied"
test_row "Wine's TMPDIR closed, prefix to be made" closed_tmpdir "$work/demo-table-closed-prefix" \
  "scripts/wine-prefix: making the prefix (wineboot --init) failed" "scripts/demo: making the demo Wine prefix"
rm -rf "$work/demo-table-closed-prefix"

"$repo/scripts/wine-prefix" --stop "$prefix" >/dev/null 2>&1
# What a failed row left running is not left to the next test.
for pid in $(grep -lszF "UPDATER_DEMO_ROW=$(mark "")" /proc/[0-9]*/environ | cut -d/ -f3); do
  kill -KILL "$pid" 2>/dev/null
done
# A prefix is some 700 MB: the table keeps only its logs.
rm -rf "$prefix"
test_done
