#!/usr/bin/env bash
# Every program prints "<name> <version>" for --version, the one version the
# build was configured with, and exits 0 without a display.
#
# usage: programs_version_test.sh VERSION PROGRAM...
set -uo pipefail
version=${1:?usage: programs_version_test.sh VERSION PROGRAM...}
shift
status=0
for program in "$@"; do
  name=$(basename "$program")
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || [ "$out" != "$name $version" ]; then
    echo "$name --version: exit $rc, printed \"$out\", expected \"$name $version\""; status=1
  fi
done
exit $status
