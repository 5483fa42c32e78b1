# Sourced by every script that waits or sets a limit for the tests: how much
# slower this machine is than the one the limits were measured on.

# scaled SECONDS: SECONDS times UPDATER_TEST_TIME_SCALE (a positive number,
# default 1; anything else counts as 1), rounded to whole seconds.
scaled() {
  awk -v seconds="$1" -v scale="${UPDATER_TEST_TIME_SCALE:-1}" \
    'BEGIN { scale += 0; if (!(scale > 0)) scale = 1; print int(seconds * scale + 0.5) }'
}
