#!/usr/bin/env bash
# The sample task's check catches what would make a task start no run, or the
# wrong one: each row plants one fault in a copy of tools/scheduled_task.xml
# (a sed expression) and names the row of scheduled_task_check.sh that must
# fail, and no other.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
task="$here/../../tools/scheduled_task.xml"
source "$here/../lib/test-lib.sh"
test_suite ScheduledTaskFaults
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

faults=(
  # row that must fail | the fault, as a sed expression over the file
  "the logon trigger is enabled|/<LogonTrigger>/,/<\/LogonTrigger>/s|<Enabled>true</Enabled>|<Enabled>false</Enabled>|"
  "the logon trigger is enabled|/<LogonTrigger>/,/<\/LogonTrigger>/s|<Enabled>true</Enabled>|<Enabled>0</Enabled>|"
  "the task is enabled|/<Settings>/,/<\/Settings>/s|<Enabled>true</Enabled>|<Enabled>false</Enabled>|"
  "the logon trigger is in force now and never expires (StartBoundary, EndBoundary)|s|<LogonTrigger>|<LogonTrigger><EndBoundary>2020-01-01T00:00:00</EndBoundary>|"
  "the logon trigger is in force now and never expires (StartBoundary, EndBoundary)|s|<LogonTrigger>|<LogonTrigger><StartBoundary>2999-01-01T00:00:00</StartBoundary>|"
  "the logon trigger fires for every user (no UserId)|s|<LogonTrigger>|<LogonTrigger><UserId>CONTOSO\\\\alice</UserId>|"
  "started at logon, by one trigger|s|</Triggers>|<BootTrigger/></Triggers>|"
  "the argument is SILENT alone|s|<Arguments>SILENT</Arguments>|<Arguments>SILENT </Arguments>|"
  "the command is Updater.exe|s|firewall\\\\Updater.exe|firewall\\\\Updater.cmd|"
  "Start in is the folder of Updater.exe, where data.vor lies|/<WorkingDirectory>/d"
  "that user's highest rights|s|HighestAvailable|LeastPrivilege|"
  "the logged-on user's context (BUILTIN\\Users, no stored password)|s|<GroupId>S-1-5-32-545</GroupId>|<UserId>S-1-5-18</UserId>|"
  "a time limit (PT0S)|s|PT30M|PT0S|"
  "a second start while one runs is ignored|s|IgnoreNew|Parallel|"
  "starts on battery|/<DisallowStartIfOnBatteries>/d"
  "not stopped by unplugging|s|<StopIfGoingOnBatteries>false|<StopIfGoingOnBatteries>true|"
  "not held back until the machine is idle|s|</Settings>|<RunOnlyIfIdle>true</RunOnlyIfIdle></Settings>|"
  "one action, an Exec|s|</Actions>|<Exec><Command>C:\\\\x.exe</Command></Exec></Actions>|"
  "well-formed|s|</Task>||"
)
for fault in "${faults[@]}"; do
  want=${fault%%|*} expression=${fault#*|}
  sed "$expression" "$task" >"$work/task.xml"
  if cmp -s "$task" "$work/task.xml"; then
    test_fail "$want" "the fault ($expression) changed nothing in the file"
    continue
  fi
  report=$(bash "$here/scheduled_task_check.sh" "$work/task.xml" 2>&1)
  status=$?
  if ((status != 0)) && test_failed_with "$report" "$want"; then
    test_pass "$want"
  else
    test_fail "$want" "the check said (exit $status):" "$(sed 's/^/  | /' <<<"$report")"
  fi
done
test_done
