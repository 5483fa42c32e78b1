#!/usr/bin/env bash
# Builds the shipped Updater.exe and UpdaterCheck.exe twice from the same
# sources, in two folders of different names and lengths, as an admin builds
# them (the win32 preset, their two targets), the second with the clock moved years and days ahead
# (faketime), and fails unless each program's two images are byte for byte
# the same: a date or time written into an image shows as a difference.
# Prints the SHA-256 sums; one result line (tests/lib/test-lib.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/lib/test-lib.sh
test_suite ReproducibleImage
check="two builds, in other folders and at other times, byte for byte the same"
work=$(mktemp -d /tmp/updater-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A fixed build date would hide a date in the image from the moved clock.
unset SOURCE_DATE_EPOCH

# The second build's clock: 3 years and 41 days ahead.
moved=(faketime -f +1136d)
# The compiler itself must see the moved date, or the comparison proves nothing.
today=$(echo __DATE__ | i686-w64-mingw32-gcc -E -P -x c -)
if [[ $("${moved[@]}" i686-w64-mingw32-gcc -E -P -x c - <<<__DATE__) == "$today" ]]; then
  test_fail "$check" "faketime does not move the compiler's clock (is the faketime package installed? scripts/setup)"
  test_done
fi

programs=(Updater.exe UpdaterCheck.exe)
sums=()
clocks=("" "${moved[*]}")
for tree in "$work/a" "$work/second-build-of-the-same-sources"; do
  clock=${clocks[${#sums[@]}]}
  mkdir -p "$tree"
  # The sources as they are checked out, nothing from a build.
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$tree"
  log=$work/build.log
  # $clock is empty or the faketime command: split on purpose.
  # shellcheck disable=SC2086
  if ! (cd "$tree" && $clock cmake --preset win32 -DBUILD_TESTING=OFF &&
    $clock cmake --build --preset win32 --target Updater UpdaterCheck) >"$log" 2>&1; then
    test_fail "$check" "the build in $tree failed:" "$(tail -30 "$log")"
    test_done
  fi
  tree_sums=""
  for program in "${programs[@]}"; do
    sum=$(sha256sum "$tree/build/win32/$program" | cut -d' ' -f1)
    echo "$sum  ${tree#$work/}/build/win32/$program${clock:+ (built under $clock)}"
    tree_sums+="$sum "
  done
  sums+=("$tree_sums")
done
differences=()
for program in "${programs[@]}"; do
  if ! cmp -s "$work/a/build/win32/$program" "$work/second-build-of-the-same-sources/build/win32/$program"; then
    differences+=("the two builds of $program differ:"
      "$(cmp -l "$work/a/build/win32/$program" "$work/second-build-of-the-same-sources/build/win32/$program" | head -20 || true)")
  fi
done
if ((${#differences[@]} == 0)) && [[ ${sums[0]} == "${sums[1]}" ]]; then
  test_pass "$check"
else
  test_fail "$check" "${differences[@]}"
fi
test_done
