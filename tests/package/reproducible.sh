#!/usr/bin/env bash
# Builds the shipped Updater.exe twice from the same sources, in two folders of
# different names and lengths and one after the other, as an admin builds it
# (the win32 preset, the Updater target), and fails unless the two images are
# byte for byte the same. Prints both SHA-256 sums.
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$(mktemp -d /tmp/updater-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

sums=()
for tree in "$work/a" "$work/second-build-of-the-same-sources"; do
  mkdir -p "$tree"
  # The sources as they are checked out, nothing from a build.
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$tree"
  log=$work/build.log
  if ! (cd "$tree" && cmake --preset win32 -DBUILD_TESTING=OFF && cmake --build --preset win32 --target Updater) \
    >"$log" 2>&1; then
    tail -30 "$log"
    exit 1
  fi
  sum=$(sha256sum "$tree/build/win32/Updater.exe" | cut -d' ' -f1)
  echo "$sum  ${tree#$work/}/build/win32/Updater.exe"
  sums+=("$sum")
done
if [[ ${sums[0]} != "${sums[1]}" ]]; then
  echo "the two builds differ:"
  cmp -l "$work/a/build/win32/Updater.exe" "$work/second-build-of-the-same-sources/build/win32/Updater.exe" | head -20
  exit 1
fi
