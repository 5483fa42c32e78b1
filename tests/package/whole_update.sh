# One whole update of a built Updater.exe in the test prefix, for the tests
# that run the program from the shell: a ZEMO workstation with the firewall
# tool's stand-in on E: at version 3 (scripts/workstation.sh), a delivery at
# version 4, the run with its boxes answered, and what it left behind.
# Sourced; needs WIN64_BUILD (the win64 tree, for the stand-in and the
# box-answering launcher).
repository=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
prefix=${UPDATER_WINEPREFIX:-$repository/build/wineprefix}
export UPDATER_WINEPREFIX=$prefix WINEPREFIX=$prefix
source "$repository/scripts/time-scale.sh"
source "$repository/scripts/workstation.sh"
wine_run() { "$repository/cmake/wine-run" "$@" </dev/null; }

tool_dir=$prefix/drive_e/APP/FIREWALL
# The file's bytes whole, its last line end included.
delivered=$(configuration 4 "80,443,8443"; echo .)
delivered=${delivered%.}

# workstation_prepare: the platform, the autostart entry, the tool and its
# installed configuration.
workstation_prepare() {
  workstation_set_up "$WIN64_BUILD/tests/system/firewall_standin.exe" 3 'E:\APP\FIREWALL\Firewall.exe -q'
}

# run_update UPDATER_WINDOWS_PATH DELIVERY_DIR: runs the program from the
# delivery folder (which gets data.vor) and prints its boxes and exit code.
run_update() {
  printf '%s' "$delivered" >"$2/data.vor"
  (cd "$2" && wine_run "$WIN64_BUILD/tools/run_and_answer.exe" "$1") | tr -d '\r'
}

# updated OUTPUT: whether the run was one whole update: the finish notice and
# exit code 0, the delivered configuration installed, the staging file gone,
# the tool restarted with its registered command line.
updated() {
  local expected=$'box "Information": Update Firewall finished\nexit code 0'
  [[ $1 == "$expected" ]] || { echo "the run showed: $1"; return 1; }
  cmp -s <(printf '%s' "$delivered") "$tool_dir/instfire.ini" || { echo "instfire.ini was not replaced"; return 1; }
  [[ ! -e $prefix/drive_c/data.ini ]] || { echo "C:\\data.ini was left behind"; return 1; }
  grep -qF 'commandline=E:\APP\FIREWALL\Firewall.exe -q' "$prefix/drive_c/firewall-record.txt" 2>/dev/null ||
    { echo "the firewall tool was not restarted"; return 1; }
}
