#!/usr/bin/env bash
# A whole update under Wine with a DLL of every name the run loads planted in
# the program's folder, then in the current directory: none of them may be
# loaded, and the run must end as it does with none planted.
#   planted_dlls.sh UPDATER.exe planted.dll load_probe.exe WIN64_BUILD
#
# Wine loads its own builtin DLLs first whatever lies in these folders, so the
# planted names are given Wine's native-first load order (n,b): a planted file
# that the search reaches is then loaded, as on Windows. Two kinds of name keep
# Wine's own order, since no start-up call of the program can reach them:
# - what Wine loads while the process starts, before the program's first
#   instruction (its USER32 pulls in version.dll and imm32.dll there), measured
#   with a program that does nothing;
# - Windows' known DLLs, which Windows maps from the system directory without
#   any search. Wine has no such list, and resolves its own DLLs' delayed
#   imports (imm32.dll's of ole32.dll) through the default search, past the
#   program's default DLL directories;
# - the other DLLs that Wine's own DLLs take in through a delayed import:
#   uxtheme.dll's of msimg32.dll, resolved when a themed box gets painted,
#   which with no display happens or not before the box is answered. Windows
#   resolves such an import through the process's default DLL directories,
#   the system directory alone after the start-up call; Wine through the
#   default search. The name is always planted and always keeps Wine's order,
#   so that neither the names nor the result depend on the timing.
# A result line per check (tests/lib/test-lib.sh).
set -euo pipefail
source "$(dirname "$0")/../lib/test-lib.sh"
test_suite PlantedDlls
trap 'test_fail "the script ran to its end" "\"$BASH_COMMAND\" (line $LINENO) stopped it with exit code $?"; test_done' ERR
updater=$1 planted=$2 probe=$3
export WIN64_BUILD=$4
source "$(dirname "$0")/../package/whole_update.sh"

root=$prefix/drive_c/UpdaterDllSearch
record=$prefix/drive_c/planted-dll-record.txt
program=$root/program delivery=$root/delivery
# KEEP=1 leaves the folders and the trace for a look.
cleanup() { [[ -n ${KEEP:-} ]] || rm -rf "$root" "$record"; workstation_clear; }
trap cleanup EXIT
cleanup
mkdir -p "$program" "$delivery"
cp "$updater" "$program/Updater.exe"
cp "$probe" "$program/load_probe.exe"
updater_path='C:\UpdaterDllSearch\program\Updater.exe'

# The lower-case file names of the DLLs that the process started from
# $program loaded, from a +loaddll trace with process ids.
loaded_by_program() {
  IMAGE=$1 awk '
    /trace:loaddll:build_module Loaded/ {
      split($0, ids, ":"); pid = ids[1]
      # The trace doubles each backslash.
      match($0, /L"[^"]*"/); path = tolower(substr($0, RSTART + 2, RLENGTH - 3)); gsub(/\\\\/, "/", path)
      if (path == tolower(ENVIRON["IMAGE"])) ours[pid] = 1
      else if (pid in ours && path ~ /\.dll$/) { n = split(path, parts, "/"); print parts[n] }
    }' | sort -u
}

echo "== a whole update, nothing planted"
workstation_prepare
# A run that could not be started or answered says so in its output, which
# the checks below show: the script goes on to say what the run did.
baseline=$(WINEDEBUG=+pid,+loaddll run_update "$updater_path" "$delivery" 2>"$root/trace.txt") || true
why=$(updated "$baseline") ||
  { test_fail "the run with nothing planted is a whole update" "$why"; test_done; }
# Names that Wine's own DLLs load late through a delayed import, whether or
# not this run got that far.
late=(msimg32)
mapfile -t loaded < <({ loaded_by_program c:/UpdaterDllSearch/program/Updater.exe <"$root/trace.txt" &&
  printf '%s.dll\n' "${late[@]}"; } | sort -u)
((${#loaded[@]} > ${#late[@]})) || { test_fail "DLLs seen in the trace" "none"; test_done; }
echo "loaded, with Wine's late loads: ${loaded[*]}"

(cd "$delivery" && WINEDEBUG=+pid,+loaddll wine_run 'C:\UpdaterDllSearch\program\load_probe.exe' 2>"$root/trace.txt") || true
mapfile -t at_start < <(loaded_by_program c:/UpdaterDllSearch/program/load_probe.exe <"$root/trace.txt")
echo "loaded by Wine before any program code: ${at_start[*]}"
# HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10.
known=(advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz
  nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32)
overridden=()
for dll in "${loaded[@]}"; do
  [[ " ${at_start[*]} " == *" $dll "* || " ${known[*]} ${late[*]} " == *" ${dll%.dll} "* ]] ||
    overridden+=("${dll%.dll}")
done
((${#overridden[@]} > 0)) || { test_fail "DLLs loaded after start-up" "none: nothing to plant"; test_done; }
overrides="$(IFS=,; echo "${overridden[*]}")=n,b"
echo "planted names searched for after start-up (n,b): $overrides"

plant() {  # folder
  for dll in "${loaded[@]}"; do cp "$planted" "$1/$dll"; done
}
unplant() {  # folder
  for dll in "${loaded[@]}"; do rm -f "$1/$dll"; done
}

# A whole update with the planted files in place: none of them loaded, and
# the run as it is without them.
none_loaded() {
  local outcome why
  rm -f "$record"
  workstation_prepare
  outcome=$(UPDATER_DLLOVERRIDES=$overrides run_update "$updater_path" "$delivery" 2>"$root/run.err") ||
    outcome+=" (it failed: $(tr -d '\r' <"$root/run.err" | tail -3 | tr '\n' ' '))"
  [[ ! -s $record ]] || test_reason "loaded: $(tr -d '\r' <"$record" | tr '\n' ' ')"
  [[ $outcome == "$baseline" ]] || test_reason "the run showed: $outcome"
  why=$(updated "$outcome") || test_reason "$why"
}

for row in "program's folder|$program" "current directory|$delivery"; do
  name=${row%%|*} folder=${row#*|}
  plant "$folder"
  # The harness first: a program with no start-up call of its own that loads
  # each name on demand gets the planted file. Without this, a run with
  # nothing loaded would prove nothing.
  for dll in "${overridden[@]}"; do
    rm -f "$record"
    (cd "$delivery" && UPDATER_DLLOVERRIDES=$overrides wine_run 'C:\UpdaterDllSearch\program\load_probe.exe' \
      "$dll.dll" 2>/dev/null) || true
    if grep -qi "UpdaterDllSearch" "$record" 2>/dev/null; then
      test_pass "control, planted in the $name: a program without the start-up call loads the planted $dll.dll"
    elif [[ $folder == "$delivery" ]]; then
      # Wine, like Windows' safe search order, looks in the current directory
      # only after the system directory, which holds each of these names;
      # search_order_test plants a name that only the current directory holds.
      echo "note control, planted in the $name: the search does not reach the planted $dll.dll even without" \
        "the start-up call; the row below cannot fail for it under Wine"
    else
      test_fail "control, planted in the $name: a program without the start-up call loads the planted $dll.dll" \
        "load_probe.exe did not load it"
    fi
  done
  test_row "planted in the $name: none loaded, a whole update as without them" none_loaded
  unplant "$folder"
done
test_done
