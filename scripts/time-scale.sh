# Sourced by every script that waits or sets a limit for the tests: how much
# slower this machine is than the one the limits were measured on.

# time_scale TEXT DEFAULT: TEXT when it is a positive decimal number (digits,
# at most one point), else DEFAULT. A misspelt or exotic value ("3x", "1e3",
# "inf") is not half-read as some other number: it counts as not set.
time_scale() {
  if [[ $1 =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] && awk -v s="$1" 'BEGIN { exit !(s + 0 > 0) }'; then
    echo "$1"
  else
    echo "$2"
  fi
}

# scaled SECONDS: SECONDS times UPDATER_TEST_TIME_SCALE (a positive number,
# default 1; anything else counts as 1), rounded to whole seconds, and at
# least 1: the limits go to timeout, for which 0 means no limit at all.
scaled() {
  awk -v seconds="$1" -v scale="$(time_scale "${UPDATER_TEST_TIME_SCALE:-}" 1)" \
    'BEGIN { whole = int(seconds * scale + 0.5); printf "%.0f\n", whole < 1 ? 1 : whole }'
}
