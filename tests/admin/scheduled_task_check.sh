#!/usr/bin/env bash
# The sample scheduled task of the admins' guide (tools/scheduled_task.xml):
# well-formed, and carrying what a run needs from a task, each a row:
# the logged-on user's context (whose autostart entry the run reads), that
# user's highest rights, the delivery folder as "Start in", SILENT, and a
# time limit (the run waits for the restarted tool, and a failure box for OK,
# without one of their own).
#
# usage: scheduled_task_check.sh [TASK_XML]
set -uo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
task="${1:-$repo/tools/scheduled_task.xml}"
failed=0
row() {  # name, condition command...
  local name=$1
  shift
  if "$@"; then echo "ok $name"; else echo "FAILED $name"; failed=$((failed + 1)); fi
}
# The task's namespace is the default one: name elements by local name.
value() { xmllint --xpath "string(//*[local-name()='$1'])" "$task" 2>/dev/null; }
count() { xmllint --xpath "count(//*[local-name()='$1'])" "$task" 2>/dev/null; }

row "well-formed" xmllint --noout "$task"
row "the Task Scheduler's namespace" \
  test "$(xmllint --xpath "namespace-uri(/*)" "$task")" = "http://schemas.microsoft.com/windows/2004/02/mit/task"
row "one action, an Exec" test "$(count Exec)" = 1 -a "$(xmllint --xpath "count(//*[local-name()='Actions']/*)" "$task")" = 1
row "the argument is SILENT alone" test "$(value Arguments)" = SILENT
command=$(value Command)
row "the command is Updater.exe" test "${command##*\\}" = Updater.exe
row "Start in is the folder of Updater.exe, where data.vor lies" test "$(value WorkingDirectory)" = "${command%\\*}"
row "the logged-on user's context (BUILTIN\\Users, no stored password)" \
  test "$(value GroupId)" = S-1-5-32-545 -a "$(count UserId)" = 0 -a "$(count LogonType)" = 0
row "that user's highest rights" test "$(value RunLevel)" = HighestAvailable
row "the action runs as that principal" \
  test "$(xmllint --xpath "string(//*[local-name()='Actions']/@Context)" "$task")" = \
  "$(xmllint --xpath "string(//*[local-name()='Principal']/@id)" "$task")"
limit=$(value ExecutionTimeLimit)
row "a time limit ($limit)" bash -c '[[ $1 =~ ^P(T([0-9]+H)?([0-9]+M)?([0-9]+S)?|[0-9]+D)$ && $1 != PT0S ]]' _ "$limit"
row "started at logon" test "$(count LogonTrigger)" = 1
row "a second start while one runs is ignored" test "$(value MultipleInstancesPolicy)" = IgnoreNew
((failed == 0))
