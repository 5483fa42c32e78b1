# The rows of doc_commands.sh: one function per command block it runs, named
# after the block's ID. Sourced by doc_commands.sh, which gives $commands (the
# block as the guide shows it), $id, expect and fail.

# --- Windows commands, under Wine's cmd in the test prefix ---------------------
export WIN64_BUILD="${WIN64_BUILD:-$repo/build/win64}"
source "$repo/tests/package/whole_update.sh"
share_windows='C:\Delivery Share\firewall'
share="$prefix/drive_c/Delivery Share/firewall"
scratch="$prefix/drive_c/Admin Commands"
old_configuration=$'[VERSION]\r\nVERSION=3\r\n[RULES]\r\nallow=80,443\r\n'

# in_cmd FOLDER [all]: the block, the share put in, as a batch file in FOLDER
# (a folder of the prefix's drive C:) run by Wine's cmd from there; prints the
# boxes that anything it started showed, and cmd's exit code; with all, what
# the commands printed too.
in_cmd() {
  local folder=$1 windows_folder keep='^(box |exit code|could not start)'
  [[ ${2:-} == all ]] && keep=.
  windows_folder="C:\\${1#"$prefix/drive_c/"}"
  windows_folder=${windows_folder//\//\\}
  mkdir -p "$folder"
  sed -e 's/\\\\server\\share\\/C:\\Delivery Share\\/g' -e 's/$/\r/' <<<"$commands" >"$folder/$id.cmd"
  "$repo/scripts/wine-user" --own "$prefix/drive_c"
  # Bounded: a command that stops to ask (reg add without /f over a value
  # there) would otherwise hold the row until CTest's own limit.
  (cd "$folder" && timeout -k 10 "$(scaled 300)" "$repo/cmake/wine-run" "$WIN64_BUILD/tests/admin/answer_any_box.exe" \
    cmd /c "$windows_folder\\$id.cmd" </dev/null) |
    tr -d '\r' | grep -E "$keep"
}

# computer_name NAME: what Windows calls this machine from now on, as the
# computer's name and %COMPUTERNAME%; the prefix's server keeps it in a
# volatile key, which it set from the host's name.
computer_name_key='HKLM\System\CurrentControlSet\Control\ComputerName\ActiveComputerName'
computer_name() { wine_run reg add "$computer_name_key" /v ComputerName /d "$1" /f >/dev/null; }
computer_name_now() { wine_run reg query "$computer_name_key" /v ComputerName | tr -d '\r' | awk '$1 == "ComputerName" { print $3 }'; }

# A ZEMO workstation at version 3 with a delivery at version 4 on the share.
deliver() {
  workstation_prepare
  rm -rf "$share" "$scratch"
  mkdir -p "$share"
  cp "$WIN64_BUILD/Updater.exe" "$share/"
  printf '%s' "$delivered" >"$share/data.vor"
}
tidy() { workstation_clear; rm -rf "$prefix/drive_c/Delivery Share" "$scratch"; }

# next_run_leaves BYTES WHAT: the next unattended run from the share leaves
# BYTES as the installed configuration, and shows no box.
next_run_leaves() {
  local shown
  shown=$( (cd "$share" && wine_run "$WIN64_BUILD/tests/admin/answer_any_box.exe" "$share_windows\\Updater.exe" SILENT) |
    tr -d '\r')
  expect "$2, without a box" same "$1" "$tool_dir/instfire.ini"
  expect "and shows nothing" test "$shown" = "exit code 0"
}
same() { cmp -s <(printf '%s' "$1") "$2"; }

row_logon_script() {
  deliver
  local shown
  shown=$(in_cmd "$scratch")
  echo "$shown" | sed 's/^/  the logon script: /'
  expect "no box: the logon goes on without waiting for OK" test -z "$(grep '^box ' <<<"$shown")"
  expect "the script's exit code is 0" grep -qx 'exit code 0' <<<"$shown"
  expect "the delivery is installed" same "$delivered" "$tool_dir/instfire.ini"
  expect "C:\\data.ini is removed" test ! -e "$prefix/drive_c/data.ini"
  expect "the firewall tool was restarted" grep -qF 'commandline=E:\APP\FIREWALL\Firewall.exe -q' \
    "$prefix/drive_c/firewall-record.txt"
  tidy
}

# unattended NAME FOLDER: the block in $commands, the share put in, as the
# batch file NAME.cmd in FOLDER (of the prefix's drive C:) run by Wine's cmd
# from there, as a logon or startup script runs: nobody answers a box.
# Prints cmd's output and exit code.
unattended() {
  local name=$1 folder=$2 windows_folder status=0
  windows_folder="C:\\${folder#"$prefix/drive_c/"}"
  windows_folder=${windows_folder//\//\\}
  mkdir -p "$folder"
  sed -e 's/\\\\server\\share\\/C:\\Delivery Share\\/g' -e 's/$/\r/' <<<"$commands" >"$folder/$name.cmd"
  "$repo/scripts/wine-user" --own "$prefix/drive_c"
  (cd "$folder" && timeout -k 10 "$(scaled 300)" "$repo/cmake/wine-run" cmd /c "$windows_folder\\$name.cmd" </dev/null) |
    tr -d '\r' || status=$?
  echo "exit code $status"
}

# The runs that this prefix's logon scripts left waiting (Updater.exe, and
# the tool or the box it waits for), and letting them go as the user would:
# the tool ends, the box is answered; then they have ended.
resident_tool_event=DocCommandsToolGoes
own_runs() {
  local pid
  for pid in $(pgrep -f 'Updater\.exe' || true); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" && echo "$pid"
  done
}
let_runs_go() {
  local deadline=$((SECONDS + $(scaled 60)))
  while [[ -n $(own_runs) ]] && ((SECONDS < deadline)); do
    wine_run "$WIN64_BUILD/tests/system/guard_probe.exe" signal "$resident_tool_event" >/dev/null 2>&1
    wine_run "$WIN64_BUILD/tests/admin/answer_any_box.exe" cmd /c exit >/dev/null 2>&1
    sleep 0.5
  done
  [[ -z $(own_runs) ]] || fail "a run the scripts left waiting did not end once let go"
}

# line_field LINE KEY: a string field of a line ("null" for null).
line_field() { sed -nE "s/.*\"$2\":(\"([^\"]*)\"|null).*/\2/p" <<<"$1"; }

# The fleet's recipe on four workstations in different states, each a machine
# of its own name whose firewall tool never ends and whose failure box nobody
# answers: the logon script as written at two logons, each leaving one line
# of what its run did; then the machine's startup script as written hands the
# newest line to the fleet's folder. Two hostile files join their lines; the
# summary command as written, on that folder, says what the guide's example
# says; more hostile files change nothing it says of a machine.
row_fleet_logon_script() {
  local logon=$commands startup outcomes="$prefix/drive_c/Delivery Share/outcomes" shown machine host
  local kept="$prefix/drive_c/ProgramData/VORDA/outcomes" record="$prefix/drive_c/firewall-record.txt"
  startup=$(block fleet-startup-script)
  host=$(computer_name_now)
  rm -rf "$outcomes"
  # What each machine's run did at its first logon, and at its second.
  local -A first=([WS-0001]=installed [WS-0002]=failed [WS-0003]=nothing-installed [WS-0004]=failed)
  local -A second=([WS-0001]=nothing-installed [WS-0002]=failed [WS-0003]=nothing-installed [WS-0004]=failed)
  local -A waits=([WS-0001]="its tool" [WS-0002]="its box" [WS-0004]="its box")
  for machine in WS-0001 WS-0002 WS-0003 WS-0004; do
    computer_name "$machine"
    deliver
    rm -rf "$prefix/drive_c/ProgramData/VORDA" "$record"
    # A tool that stays up until the row lets it go; the stand-in scales its
    # sleep by the tests' time scale itself.
    workstation_register "E:\\APP\\FIREWALL\\Firewall.exe --sleep=600000 --until=$resident_tool_event"
    cp "$WIN64_BUILD/UpdaterCheck.exe" "$share/"
    mkdir -p "$outcomes"
    case $machine in
      WS-0002) chmod a-w "$tool_dir/instfire.ini" ;;  # frozen: Wine's read-only mark
      WS-0003) workstation_platform WINDOWS ;;
      WS-0004) rm -rf "$tool_dir" ;;
    esac
    local logons=0 files line run
    for run in "${first[$machine]}" "${second[$machine]}"; do
      logons=$((logons + 1))
      commands=$logon
      shown=$(unattended logon "$scratch")
      sed "s/^/  $machine, logon $logons: /" <<<"$shown"
      files=$(find "$kept" -name '*.json' 2>/dev/null | wc -l)
      expect "$machine, logon $logons: one file of lines on the machine" test "$files" = 1
      line=$(cat "$kept"/*.json 2>/dev/null | tr -d '\r')
      expect "$machine, logon $logons: the file holds one line" test "$(grep -c . <<<"$line")" = 1
      expect "$machine, logon $logons: the line says the run was \"$run\"" test "$(line_field "$line" run)" = "$run"
      expect "$machine, logon $logons: the line says when it was written" \
        grep -qE '"written":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z"' <<<"$line"
      if ((logons == 1)) && [[ -n ${waits[$machine]:-} ]]; then
        expect "$machine: the line is there while the run waits for ${waits[$machine]}" test -n "$(own_runs)"
      fi
      if [[ $run == installed ]]; then
        # The check ends once the tool's process is there, which may not
        # have written its record yet.
        local until=$((SECONDS + $(scaled 20)))
        until grep -q '^started=' "$record" 2>/dev/null || ((SECONDS >= until)); do sleep 0.2; done
        expect "$machine: the tool the run restarted still runs" \
          test "$(grep -c '^started=' "$record")/$(grep -c '^ended=' "$record")" = 1/0
      fi
      let_runs_go
    done
    commands=$startup
    shown=$(unattended startup "$scratch")
    sed "s/^/  $machine, startup: /" <<<"$shown"
    expect "$machine: the startup script put its line in the folder, named after the machine" \
      cmp -s "$kept"/*.json "$outcomes/$machine.json"
  done
  computer_name "$host"
  rm -rf "$outcomes" "$prefix/drive_c/ProgramData/VORDA"
  tidy
}

# The summary's blocks: five workstations in different states leave the
# check's line in the fleet's folder, each as a machine of its own name, one
# of them long ago; a copied line and a file that is no line join them; the
# list of machines expected is the bytes that PowerShell's > leaves (UTF-16LE
# after its mark, CRLF). The summary command as written, on that folder, says
# what the guide's example says and exits 2; the export block writes a row
# per file as a spreadsheet reads it; hostile files change nothing it says
# of a machine.
row_fleet_summary() {
  local outcomes="$prefix/drive_c/Delivery Share/outcomes" shown machine host summary_block=$commands
  host=$(computer_name_now)
  rm -rf "$outcomes"
  for machine in WS-0001 WS-0002 WS-0003 WS-0004 WS-0005; do
    computer_name "$machine"
    deliver
    cp "$WIN64_BUILD/UpdaterCheck.exe" "$share/"
    mkdir -p "$outcomes"
    case $machine in
      WS-0001) printf '%s' "$delivered" >"$tool_dir/instfire.ini" ;;
      WS-0002) chmod a-w "$tool_dir/instfire.ini" ;;  # frozen: Wine's read-only mark
      WS-0003) workstation_platform WINDOWS ;;
      WS-0005) rm -rf "$tool_dir" ;;
    esac
    # The check's line as a machine leaves it: cmd's > of its output.
    commands='"\\server\share\firewall\UpdaterCheck.exe" /json "\\server\share\firewall" > "\\server\share\outcomes\%COMPUTERNAME%.json"'
    shown=$(in_cmd "$scratch")
    expect "$machine: its line is in the folder, named after the machine" test -s "$outcomes/$machine.json"
    # Wine names an account's domain after the computer, which this row
    # renames for each machine; in a domain the account is the domain's, the
    # same whichever machine it logs on to, as the file's owner is. The line
    # names the domain the summary's lookup of the owner sees.
    sed -i "s/\"account\":\"$machine\\\\\\\\/\"account\":\"$host\\\\\\\\/" "$outcomes/$machine.json"
  done
  computer_name "$host"
  # A machine that stopped reporting long ago: its line as it was then.
  sed -i 's/"written":"[^"]*"/"written":"2026-11-02T07:40:00Z"/' "$outcomes/WS-0005.json"
  # A line copied under another machine's name, and a file that is no line.
  cp "$outcomes/WS-0001.json" "$outcomes/WS-0006.json"
  printf 'everything is fine here\r\n' >"$outcomes/WS-0007.json"
  # The directory's machines, as Get-ADComputer ... > computers.txt leaves them.
  printf 'WS-0001\r\nWS-0002\r\nWS-0003\r\nWS-0004\r\nWS-0006\r\nWS-0007\r\nWS-0008\r\n' |
    iconv -f utf-8 -t utf-16le | { printf '\xff\xfe'; cat; } >"$share/computers.txt"

  commands=$summary_block
  local summary example ran
  ran=$(in_cmd "$share" all)
  # What the summary printed, without cmd's echo of the command and its exit code.
  summary=$(grep -vE '^(exit code|[A-Z]:\\[^>]*>)' <<<"$ran" | sed '/^$/d')
  example=$(block fleet-summary-example)
  expect "the summary is the guide's example" test "$summary" = "$example"
  [[ $summary == "$example" ]] || diff <(echo "$example") <(echo "$summary") | sed 's/^/  | /'
  expect "exit code 2: something to act on" grep -qx 'exit code 2' <<<"$ran"

  commands=$(block fleet-summary-csv)
  ran=$(in_cmd "$share" all)
  local csv="$share/fleet.csv"
  expect "the export's exit code is 2 as well" grep -qx 'exit code 2' <<<"$ran"
  expect "the export starts with UTF-8's byte-order mark, for spreadsheets" \
    test "$(head -c 3 "$csv" | od -An -tx1 | tr -d ' ')" = efbbbf
  expect "a header and a row per file, each ending with CRLF" test "$(grep -c $'\r$' "$csv")" = 8
  expect "the row of the machine that would install" \
    grep -q '^WS-0004.json,WS-0004,would-install,,would-install,4,3,1.0.0.0,1.0.0.0,' "$csv"
  expect "the row of the file that is no line" grep -q '^WS-0007.json,WS-0007,not counted,,not JSON,' "$csv"

  # An oversized line, a name that would clear the screen and fake a line,
  # and a line with bytes that are not ASCII: named, and nothing else changes.
  head -c 70000 /dev/zero | tr '\0' ' ' >"$outcomes/WS-0009.json"
  printf '{"format":1}' >"$outcomes/$'\e[2J  up to date        9 machines'.json"
  printf '{"format":1,"computer":"WS-0010\xff"}' >"$outcomes/WS-0010.json"
  commands=$summary_block
  local again
  again=$(in_cmd "$share" all | grep -vE '^(exit code|[A-Z]:\\[^>]*>)' | sed '/^$/d')
  expect "the same machines per reason with hostile files beside them" \
    test "$(sed -n '/^Machines per reason/,/^Age/p' <<<"$again")" = "$(sed -n '/^Machines per reason/,/^Age/p' <<<"$example")"
  expect "still one machine up to date" grep -qx '  up to date        1 machine' <<<"$again"
  expect "the oversized file is named" grep -q 'over 64 KiB (1): WS-0009.json' <<<"$again"
  expect "no line of the summary starts with an escape" test -z "$(grep $'^\e' <<<"$again")"
  expect "every file is counted or named" grep -q '^Updater check of the fleet: 10 files, 5 machines counted$' <<<"$again"
  rm -rf "$outcomes" "$share/computers.txt" "$csv"
  tidy
}

row_platform_key() {
  workstation_clear
  # A value there already, as on a machine that was set up before: the
  # block must replace it without stopping to ask.
  wine_run reg add 'HKLM\SOFTWARE\WOW6432Node\VORDA' /v Platform /d WINDOWS /f >/dev/null 2>&1
  local shown
  shown=$(in_cmd "$scratch")
  expect "reg's exit code is 0" grep -qx 'exit code 0' <<<"$shown"
  expect "Platform = ZEMO in the 32-bit view, where the shipped program reads it" \
    grep -qE '^ +Platform +REG_SZ +ZEMO$' < <(wine_run reg query 'HKLM\SOFTWARE\WOW6432Node\VORDA' /v Platform | tr -d '\r')
  expect "not in the 64-bit view" \
    test -z "$(wine_run reg query 'HKLM\SOFTWARE\VORDA' /v Platform 2>/dev/null | grep ZEMO)"
  wine_run reg delete 'HKLM\SOFTWARE\WOW6432Node\VORDA' /f >/dev/null 2>&1
  tidy
}

row_task_register() {
  local task="$prefix/drive_c/windows/system32/tasks/ZEMO Firewall Update"
  rm -f "$task"
  mkdir -p "$scratch"
  # As the guide says: the two paths changed to the delivery folder.
  sed 's/\\\\server\\share\\firewall/C:\\Delivery Share\\firewall/g' "$repo/tools/scheduled_task.xml" \
    >"$scratch/scheduled_task.xml"
  expect "both paths of the sample task were changed" \
    test "$(grep -c 'C:\\Delivery Share\\firewall' "$scratch/scheduled_task.xml")" = 2
  local shown
  shown=$(in_cmd "$scratch")
  expect "schtasks' exit code is 0" grep -qx 'exit code 0' <<<"$shown"
  expect "the task is registered" test -f "$task"
  wine_run schtasks /delete /tn "ZEMO Firewall Update" /f >/dev/null 2>&1
  tidy
}

row_publish() {
  deliver
  # The release: the old configuration, delivered again under a higher stamp
  # (a rollback as the guide describes it).
  local release=$'[VERSION]\r\nVERSION=5\r\n[RULES]\r\nallow=80,443\r\n'
  mkdir -p "$scratch"
  printf '%s' "$release" >"$scratch/data.vor"
  local shown
  shown=$(in_cmd "$scratch")
  expect "the commands' exit code is 0" grep -qx 'exit code 0' <<<"$shown"
  expect "data.vor on the share is the new file" same "$release" "$share/data.vor"
  expect "no data.vor.new is left on the share" test ! -e "$share/data.vor.new"
  next_run_leaves "$release" "the next run installs it"
  tidy
}

row_rollback_by_hand() {
  deliver
  # The machine has the delivery (4); the admin's old file, its stamp raised
  # to the one still delivered, as the guide says.
  printf '%s' "$delivered" >"$tool_dir/instfire.ini"
  local old=$'[VERSION]\r\nVERSION=4\r\n[RULES]\r\nallow=80,443\r\n'
  mkdir -p "$scratch"
  printf '%s' "$old" >"$scratch/instfire-old.ini"
  local shown
  shown=$(in_cmd "$scratch")
  expect "the commands' exit code is 0" grep -qx 'exit code 0' <<<"$shown"
  expect "instfire.ini is the old configuration" same "$old" "$tool_dir/instfire.ini"
  next_run_leaves "$old" "the next run keeps it (up to date)"
  tidy
}

# --- Host commands, in a temporary clone of HEAD ----------------------------
# The reproducible build as the guide shows it, then in the same clone signing
# with a throwaway CA, the release's sums once the build's files are signed,
# and the signed files' sums. Every shipped program's sum is checked.
shipped=(Updater.exe UpdaterCheck.exe)
# sum_of PROGRAM SUMS: PROGRAM's sum in SUMS, lines as sha256sum prints them.
sum_of() { awk -v program="$1" '$2 == program { print $1 }' <<<"$2"; }
row_reproduce() {
  local work
  work=$(mktemp -d /tmp/updater-doc-commands.XXXXXX)
  # shellcheck disable=SC2064  # the folder is fixed now
  trap "rm -rf '$work'" RETURN
  local head
  head=$(git -C "$repo" rev-parse HEAD)
  # The repository cloned has a commit after the shipped one, as a real one
  # has: a recipe that leaves out its checkout builds that one.
  local origin="$work/origin"
  git clone -q "$repo" "$origin" &&
    git -C "$origin" -c user.name=Later -c user.email=later@example.invalid commit -q --allow-empty -m "a later commit" ||
    { fail "could not make the repository to clone"; return; }
  local script="${commands//<repository>/$origin}"
  script="${script//<commit of the shipped version>/$head}"
  local sums
  if ! sums=$(cd "$work" && bash -e -c "$script" 2>"$work/log"); then
    fail "the commands failed:"
    tail -20 "$work/log"
    return
  fi
  local clone="$work/updater"
  expect "of commit $head" test "$(git -C "$clone" rev-parse HEAD)" = "$head"

  # Signing: the block builds the shipped programs and signs them where they
  # stand; a throwaway CA and code-signing certificate put in for the guide's
  # placeholders.
  (cd "$work" && make_certificate) || { fail "could not make the throwaway certificate"; return; }
  commands=$(block sign)
  local set_password="UPDATER_SIGN_PASSWORD='$password'"
  commands="${commands//UPDATER_SIGN_PASSWORD=.../"$set_password"}"
  commands="${commands//CERTIFICATE.pfx/$work/signer.pfx}"
  commands="${commands//ca.pem/$work/ca.pem}"
  (cd "$clone" && bash -e -c "$commands") >"$work/log" 2>&1 || { fail "sign:"; cat "$work/log"; }
  expect "the signed file verifies against the CA" grep -q "^Succeeded" "$work/log"

  # What the build linked, before signing: release-hash's output is the
  # commit, then these lines.
  local built
  built=$(cd "$clone/build/win32/unsigned" && sha256sum "${shipped[@]}")
  expect "release-hash prints the commit, then the sum of each shipped program as the clone's build links it" \
    test "$sums" = "# $head"$'\n'"$built"
  if [[ -z $(git -C "$repo" status --porcelain --untracked-files=no) && -d $repo/build/win32/unsigned ]]; then
    expect "the same sums as this tree's own build" \
      test "$(cd "$repo/build/win32/unsigned" && sha256sum "${shipped[@]}" 2>&1)" = "$built"
  else
    echo "  (this tree has changes or no win32 build: its own programs are not compared)"
  fi

  # The release's sums, from the clone's top, now that build/win32 holds the
  # signed files: still those of a rebuild.
  commands=$(block release-sums)
  (cd "$clone" && bash -e -c "$commands") >"$work/log" 2>&1 || { fail "release-sums:"; cat "$work/log"; }
  expect "SHA256SUMS, written once the files are signed, holds the commit and the unsigned build's sums" \
    test "$(cat "$clone/SHA256SUMS")" = "# $head"$'\n'"$built"
  expect "sha256sum --strict -c skips its commit line and checks every shipped program against the build" \
    test "$(cd "$clone/build/win32/unsigned" && sha256sum --strict -c ../../../SHA256SUMS 2>&1)" = \
    "$(printf '%s: OK\n' "${shipped[@]}")"

  commands=$(block release-sums-signed)
  (cd "$clone" && bash -e -c "$commands") >"$work/log" 2>&1 || { fail "release-sums-signed:"; cat "$work/log"; }
  local signed program
  signed=$(cd "$clone/build/win32" && sha256sum "${shipped[@]}")
  expect "SHA256SUMS-signed holds each signed file's sum" test "$(cat "$clone/SHA256SUMS-signed")" = "$signed"
  # The unsigning block for each shipped program, its name put in, in a
  # folder of its own (osslsigncode does not overwrite unsigned.exe).
  local unsign
  unsign=$(block unsign)
  for program in "${shipped[@]}"; do
    expect "$program: its signed sum is another than the unsigned one" \
      test "$(sum_of "$program" "$signed")" != "$(sum_of "$program" "$built")"
    commands=${unsign//Updater.exe/$program}
    mkdir "$work/unsign-$program"
    cp "$clone/build/win32/$program" "$work/unsign-$program/"
    (cd "$work/unsign-$program" && bash -e -c "$commands") >"$work/log" 2>&1 ||
      { fail "unsign $program:"; cat "$work/log"; }
    expect "$program with the signature removed: the unsigned build's sum" \
      grep -qxF "$(sum_of "$program" "$built")  unsigned.exe" "$work/log"
  done
}

password="throwaway pass $RANDOM"
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Doc Commands CA" -keyout ca.key -out ca.pem \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null &&
    openssl req -newkey rsa:2048 -nodes -subj "/CN=Doc Commands Signer" -keyout signer.key -out signer.csr 2>/dev/null &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext &&
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext \
      -out signer.pem 2>/dev/null &&
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -passout pass:"$password" -out signer.pfx
}

# --- The README's quick start ------------------------------------------------
# scripts/demo as written, in a prefix of its own; scripts/test is the command
# that runs these tests, and .ci/run starts it: it is not started again here.
row_quick_start() {
  local line ran=0
  local demo_prefix
  demo_prefix=$(mktemp -d /tmp/updater-doc-demo.XXXXXX)
  while read -r line; do
    line=${line%%#*}
    line=${line%"${line##*[! ]}"}
    case $line in
      scripts/test) expect "scripts/test is what .ci/run starts" grep -qx 'exec scripts/test' "$repo/.ci/run" ;;
      scripts/demo*)
        local log
        log=$(cd "$repo" && UPDATER_DEMO_PREFIX="$demo_prefix" bash -c "$line" 2>&1)
        expect "$line: a whole update shown" grep -q 'installed version   4' <<<"$log" || sed 's/^/  | /' <<<"$log"
        ran=$((ran + 1)) ;;
      '') ;;
      *) fail "a command this row does not know: $line" ;;
    esac
  done <<<"$commands"
  "$repo/scripts/wine-prefix" --stop "$demo_prefix" >/dev/null 2>&1
  rm -rf "$demo_prefix"
  expect "scripts/demo ran" test "$ran" -ge 1
}
