#!/usr/bin/env bash
# The sample scheduled task of the admins' guide (tools/scheduled_task.xml):
# well-formed, and carrying every setting a run depends on, each a row: the
# logged-on user's context (whose autostart entry the run reads), that user's
# highest rights, the delivery folder as "Start in", SILENT, a time limit (the
# run waits for the restarted tool, and a failure box for OK, without one of
# their own), and a task and a logon trigger that are enabled and fire for
# every user, on battery too.
#
# usage: scheduled_task_check.sh [TASK_XML]
# A result line per row (tests/lib/test-lib.sh).
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
task="${1:-$repo/tools/scheduled_task.xml}"
source "$repo/tests/lib/test-lib.sh"
test_suite ScheduledTask
# A row: test_row NAME CONDITION-COMMAND...
# The task's namespace is the default one: each step of a path is named by its
# local name, from the root (Task/Settings/Enabled), so that the Enabled of a
# trigger is never taken for the task's own.
steps() { local IFS=/ step out=; for step in $1; do out+="/*[local-name()='$step']"; done; echo "$out"; }
value() { xmllint --xpath "string($(steps "$1"))" "$task" 2>/dev/null; }
count() { xmllint --xpath "count($(steps "$1"))" "$task" 2>/dev/null; }
children() { xmllint --xpath "count($(steps "$1")/*)" "$task" 2>/dev/null; }
# An xs:boolean that is true: written true or 1, or left out where the
# Task Scheduler's default is true.
true_or_default() { local v; v=$(value "$1"); [[ $v == true || $v == 1 || ($(count "$1") == 0) ]]; }
is_false() { local v; v=$(value "$1"); [[ $v == false || $v == 0 ]]; }
false_or_default() { is_false "$1" || [[ $(count "$1") == 0 ]]; }

test_row "well-formed" xmllint --noout "$task"
test_row "the Task Scheduler's namespace" \
  test "$(xmllint --xpath "namespace-uri(/*)" "$task")" = "http://schemas.microsoft.com/windows/2004/02/mit/task"
test_row "one action, an Exec" test "$(count Task/Actions/Exec)" = 1 -a "$(children Task/Actions)" = 1
test_row "the argument is SILENT alone" test "$(value Task/Actions/Exec/Arguments)" = SILENT
command=$(value Task/Actions/Exec/Command)
test_row "the command is Updater.exe" test "${command##*\\}" = Updater.exe
test_row "Start in is the folder of Updater.exe, where data.vor lies" \
  test "$(value Task/Actions/Exec/WorkingDirectory)" = "${command%\\*}"
test_row "the logged-on user's context (BUILTIN\\Users, no stored password)" \
  test "$(value Task/Principals/Principal/GroupId)" = S-1-5-32-545 \
  -a "$(count Task/Principals/Principal/UserId)" = 0 -a "$(count Task/Principals/Principal/LogonType)" = 0
test_row "that user's highest rights" test "$(value Task/Principals/Principal/RunLevel)" = HighestAvailable
test_row "the action runs as that principal" \
  test "$(xmllint --xpath "string($(steps Task/Actions)/@Context)" "$task")" = \
  "$(xmllint --xpath "string($(steps Task/Principals/Principal)/@id)" "$task")"
limit=$(value Task/Settings/ExecutionTimeLimit)
test_row "a time limit ($limit)" bash -c '[[ $1 =~ ^P(T([0-9]+H)?([0-9]+M)?([0-9]+S)?|[0-9]+D)$ && $1 != PT0S ]]' _ "$limit"
test_row "started at logon, by one trigger" test "$(count Task/Triggers/LogonTrigger)" = 1 -a "$(children Task/Triggers)" = 1
test_row "the logon trigger is enabled" true_or_default Task/Triggers/LogonTrigger/Enabled
test_row "the logon trigger fires for every user (no UserId)" test "$(count Task/Triggers/LogonTrigger/UserId)" = 0
# A trigger's boundaries are local times without a zone (the Task
# Scheduler's own form); compared as text, which orders them as times.
now=$(date +%Y-%m-%dT%H:%M:%S)
in_force() {
  local start end
  start=$(value Task/Triggers/LogonTrigger/StartBoundary) end=$(value Task/Triggers/LogonTrigger/EndBoundary)
  [[ (-z $start || ! $start > $now) && -z $end ]]
}
test_row "the logon trigger is in force now and never expires (StartBoundary, EndBoundary)" in_force
test_row "the task is enabled" true_or_default Task/Settings/Enabled
test_row "a second start while one runs is ignored" test "$(value Task/Settings/MultipleInstancesPolicy)" = IgnoreNew
# The Task Scheduler's defaults here are the wrong way round for laptops: a
# logon on battery would start nothing, and unplugging would kill a run. So
# both must be written false.
test_row "starts on battery" is_false Task/Settings/DisallowStartIfOnBatteries
test_row "not stopped by unplugging" is_false Task/Settings/StopIfGoingOnBatteries
test_row "not held back until the machine is idle" false_or_default Task/Settings/RunOnlyIfIdle
test_done
