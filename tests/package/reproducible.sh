#!/usr/bin/env bash
# Builds the shipped Updater.exe and UpdaterCheck.exe again from the same
# sources, in a folder of another name and length than this tree's build, as
# an admin builds them (the win32 preset, their two targets), with the clock
# moved years and days ahead (faketime), and fails unless each program's
# image is byte for byte the one this tree's build linked (its unsigned/
# copy, whatever was signed since): a date, a time or a folder written into
# an image shows as a difference. This tree's build is the first of the two,
# so that the check costs one build, not two.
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
first=build/win32/unsigned
for program in "${programs[@]}"; do
  if [[ ! -f $first/$program ]]; then
    test_fail "$check" "no $first/$program: build the win32 preset first"
    test_done
  fi
done
tree=$work/second-build-of-the-same-sources
mkdir -p "$tree"
# The sources as they are checked out, nothing from a build.
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$tree"
log=$work/build.log
if ! (cd "$tree" && "${moved[@]}" cmake --preset win32 -DBUILD_TESTING=OFF &&
  "${moved[@]}" cmake --build --preset win32 --target Updater UpdaterCheck) >"$log" 2>&1; then
  test_fail "$check" "the build in $tree failed:" "$(tail -30 "$log")"
  test_done
fi
differences=()
for program in "${programs[@]}"; do
  echo "$(sha256sum "$first/$program" | cut -d' ' -f1)  $first/$program"
  echo "$(sha256sum "$tree/build/win32/$program" | cut -d' ' -f1)  ${tree#$work/}/build/win32/$program (built under ${moved[*]})"
  if ! cmp -s "$first/$program" "$tree/build/win32/$program"; then
    differences+=("the two builds of $program differ:"
      "$(cmp -l "$first/$program" "$tree/build/win32/$program" | head -20 || true)")
  fi
done
if ((${#differences[@]} == 0)); then
  test_pass "$check"
else
  test_fail "$check" "${differences[@]}"
fi
test_done
