#!/usr/bin/env bash
# The fleet summary as an admin runs it: the real UpdaterCheck.exe /summary
# under wine64 on folders of lines, its exit code for each answer (0 nothing
# to act on, 1 the folder not listed, 2 something to act on, 3 a usage
# error), its export, the list of machines expected as the directory exports
# it, and the owner of each file: a file that another Unix user made shows
# Wine's other owner, and is not counted. One result line per row
# (tests/lib/test-lib.sh).
#   fleet_summary.sh UPDATERCHECK [ROW...]
# In the test prefix (UPDATER_WINEPREFIX, else build/wineprefix), its server up.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check=$(realpath "$1")
shift
export WINEPREFIX=${UPDATER_WINEPREFIX:-$root/build/wineprefix} WINEDEBUG=-all
source "$root/scripts/time-scale.sh"
source "$root/scripts/workstation.sh"
source "$root/tests/lib/test-lib.sh"
test_suite FleetSummary
folder=$WINEPREFIX/drive_c/fleet-summary
trap 'rm -rf "$folder"' EXIT

# summary ARG...: the summary of C:\fleet-summary\lines as the admin's
# account (Wine's user) runs it; sets out, err and code.
summary() {
  local errors
  errors=$(mktemp)
  out=$(cd "$folder" && timeout "$(scaled 120)" "${workstation_as_user[@]}" "$workstation_loader" "$check" \
    /summary "$@" 2>"$errors" </dev/null)
  code=$?
  out=$(tr -d '\r' <<<"$out")
  err=$(tr -d '\r' <"$errors")
  rm -f "$errors"
}

# A line of this machine's check, made by the real program as Wine's user;
# then line NAME [VERDICT [REASON [WRITTEN]]] prints it as machine NAME's, its
# verdict and reason as given (default up to date), written when given.
rm -rf "$folder"
mkdir -p "$folder/lines"
workstation_own "$folder"
template=$(cd "$folder" && "${workstation_as_user[@]}" "$workstation_loader" "$check" /json </dev/null 2>/dev/null |
  tr -d '\r')
account=$(sed -n 's/.*"account":"\([^"]*\)".*/\1/p' <<<"$template")
line() {
  python3 - "$template" "$1" "${2:-up-to-date}" "${3:-${2:-up-to-date}}" "${4:-}" <<'PY'
import json, sys
line, computer, verdict, reason, written = sys.argv[1:]
fields = json.loads(line)
fields.update(computer=computer, verdict=verdict, delivered=4, installed=4, reasons=[reason])
if written:
    fields["written"] = written
# As the check writes it: ASCII, everything else as \uXXXX, no blanks.
print(json.dumps(fields, separators=(",", ":")))
PY
}
# put NAME [LINE...]: the line as the file NAME.json, written by Wine's user
# as cmd's > writes the program's output (the bytes, then CRLF).
put() {
  local name=$1
  shift
  printf '%s\r\n' "$(line "$name" "$@")" | as_wine tee "$folder/lines/$name.json" >/dev/null
}
fresh() {
  rm -rf "$folder/lines"
  as_wine mkdir -p "$folder/lines"
}

row_TheChecksLineAsTemplate() {
  test_expect TheChecksLineAsTemplate grep -q '^{"format":2,"written":"20[0-9-]*T[0-9:]*Z","computer":' <<<"$template"
  [[ -n $account ]] || test_fail TheChecksLineAsTemplate "no account in the check's line: $template"
}

row_AllFineExitsZero() {
  fresh
  put WS-0001
  put WS-0002 not-applicable not-zemo
  summary 'C:\fleet-summary\lines'
  local problems=()
  ((code == 0)) || problems+=("exit code $code, 0 expected")
  grep -qx 'Updater check of the fleet: 2 files, 2 machines counted' <<<"$out" || problems+=("$out")
  grep -qx '  up-to-date (1): WS-0001' <<<"$out" || problems+=("WS-0001 not named as up to date")
  if ((${#problems[@]} == 0)); then test_pass AllFineExitsZero; else test_fail AllFineExitsZero "${problems[@]}"; fi
}

# Each thing to act on, alone beside a machine that is fine: exit code 2.
row_SomethingToActOnExitsTwo() {
  local case problems=()
  for case in would-install would-fail stale expected not-counted squatted; do
    fresh
    put WS-0001
    local arguments=('C:\fleet-summary\lines')
    case $case in
      would-install) put WS-0002 would-install ;;
      would-fail) put WS-0002 would-fail tool-folder-missing ;;
      stale)
        put WS-0002 up-to-date up-to-date 2026-01-01T00:00:00Z
        arguments+=(/stale 30) ;;
      expected)
        printf 'WS-0001\r\nWS-0002\r\n' | iconv -f utf-8 -t utf-16le | { printf '\xff\xfe'; cat; } >"$folder/list.txt"
        arguments+=(/expected 'C:\fleet-summary\list.txt') ;;
      not-counted) printf 'everything is fine here\r\n' | as_wine tee "$folder/lines/WS-0002.json" >/dev/null ;;
      # Made by another Unix user (root, here): Wine shows another owner.
      squatted) printf '%s\r\n' "$(line WS-0002)" >"$folder/lines/WS-0002.json" ;;
    esac
    summary "${arguments[@]}"
    ((code == 2)) || problems+=("$case: exit code $code, 2 expected: $out $err")
    case $case in
      stale) grep -qx '  older (1): WS-0002' <<<"$out" || problems+=("$case: WS-0002 not named: $out") ;;
      expected) grep -qx '  no file (1): WS-0002' <<<"$out" || problems+=("$case: WS-0002 not named: $out") ;;
      squatted)
        grep -qx '  made by another account (1): WS-0002.json (owner NT AUTHORITY\\ANONYMOUS LOGON)' <<<"$out" ||
          problems+=("$case: the file of another owner not named with its owner: $out") ;;
    esac
  done
  if ((${#problems[@]} == 0)); then test_pass SomethingToActOnExitsTwo; else test_fail SomethingToActOnExitsTwo "${problems[@]}"; fi
}

row_FolderNotListedExitsOne() {
  summary 'C:\fleet-summary\missing'
  local problems=()
  ((code == 1)) || problems+=("exit code $code, 1 expected")
  grep -qE '^Updater check of the fleet: C:\\fleet-summary\\missing\\\*\.json cannot be listed: [A-Za-z]' <<<"$out" ||
    problems+=("not the text of a folder not listed, with the system's reason in words: $out")
  grep -q 'error [0-9]' <<<"$out" && problems+=("the reason as a number: $out")
  if ((${#problems[@]} == 0)); then test_pass FolderNotListedExitsOne; else test_fail FolderNotListedExitsOne "${problems[@]}"; fi
}

row_UsageErrorsExitThree() {
  local arguments problems=()
  for arguments in '' 'C:\fleet-summary\lines /jsno' 'C:\fleet-summary\lines /stale' 'C:\fleet-summary\lines /stale x' \
    'C:\fleet-summary\lines /csv' 'C:\fleet-summary\lines /expected' 'C:\fleet-summary\lines C:\fleet-summary'; do
    # shellcheck disable=SC2086  # the arguments apart, as cmd would pass them
    summary $arguments
    ((code == 3)) || problems+=("/summary $arguments: exit code $code, 3 expected")
    [[ -z $out ]] || problems+=("/summary $arguments: printed a summary: $out")
    grep -q '^usage: UpdaterCheck.exe /summary FOLDER' <<<"$err" || problems+=("/summary $arguments: no usage: $err")
  done
  if ((${#problems[@]} == 0)); then test_pass UsageErrorsExitThree; else test_fail UsageErrorsExitThree "${problems[@]}"; fi
}

# The export as a spreadsheet opens it; a hostile name stays data.
row_CsvExport() {
  fresh
  put WS-0001
  local hostile='=SUM(1+1)'
  printf '%s\r\n' "$(line "$hostile")" | as_wine tee "$folder/lines/$hostile.json" >/dev/null
  summary 'C:\fleet-summary\lines' /csv 'C:\fleet-summary\fleet.csv'
  local csv problems=()
  csv=$(cat "$folder/fleet.csv" 2>/dev/null)
  ((code == 0)) || problems+=("exit code $code, 0 expected: $out $err")
  [[ $(head -c 3 "$folder/fleet.csv" | od -An -tx1 | tr -d ' ') == efbbbf ]] || problems+=("no UTF-8 byte-order mark")
  [[ $(head -1 "$folder/fleet.csv") == $'\xef\xbb\xbffile,machine,verdict,run,reasons,delivered,installed,check,updater,account,owner,written\r' ]] ||
    problems+=("not the header: $(head -1 "$folder/fleet.csv")")
  grep -q $'^WS-0001.json,WS-0001,up-to-date,,up-to-date,4,4,' <<<"$csv" || problems+=("no row of WS-0001: $csv")
  grep -qF "'$hostile.json,'$hostile,up-to-date" <<<"$csv" || problems+=("the hostile name not made inert: $csv")
  [[ $(grep -c $'\r$' "$folder/fleet.csv") == 3 ]] || problems+=("not three rows ending with CRLF")
  if ((${#problems[@]} == 0)); then test_pass CsvExport; else test_fail CsvExport "${problems[@]}"; fi
}

# Names as Windows has them: files of names outside the ANSI code page are
# read, and two names that Windows takes for one (Wine keeps Linux's case,
# which Windows folds) are one machine with two files.
row_NamesAsWindowsHasThem() {
  fresh
  put 'ПК-01'
  put 'ПК-02'
  put 'пк-02'
  printf '%s\r\n' "$(line 'PC-MÜLLER')" | as_wine tee "$folder/lines/pc-müller.json" >/dev/null
  summary 'C:\fleet-summary\lines'
  local problems=()
  grep -qx '  up-to-date (2): pc-müller, ПК-01' <<<"$out" || problems+=("ПК-01 and pc-müller not counted as themselves: $out")
  grep -qx '  two files for one machine (2): ПК-02.json, пк-02.json' <<<"$out" ||
    problems+=("ПК-02 and пк-02 not one machine: $out")
  if ((${#problems[@]} == 0)); then test_pass NamesAsWindowsHasThem; else test_fail NamesAsWindowsHasThem "${problems[@]}"; fi
}

rows=("$@")
((${#rows[@]} > 0)) || rows=(TheChecksLineAsTemplate AllFineExitsZero SomethingToActOnExitsTwo FolderNotListedExitsOne
  UsageErrorsExitThree CsvExport NamesAsWindowsHasThem)
for row in "${rows[@]}"; do "row_$row"; done
test_done
