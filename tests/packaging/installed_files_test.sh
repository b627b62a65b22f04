#!/usr/bin/env bash
# A whole install under /usr lays out exactly the files of the package's
# list: nothing missing, nothing that no one asked for.
#
# usage: installed_files_test.sh BUILD_DIR CONTENTS_LIST SCRATCH
set -uo pipefail
build=${1:?usage: installed_files_test.sh BUILD_DIR CONTENTS_LIST SCRATCH}
list=${2:?usage: installed_files_test.sh BUILD_DIR CONTENTS_LIST SCRATCH}
scratch=${3:?usage: installed_files_test.sh BUILD_DIR CONTENTS_LIST SCRATCH}
here=$(dirname "$0")

rm -rf "$scratch"
DESTDIR=$scratch cmake --install "$build" --prefix /usr >/dev/null || { echo "the install failed"; exit 1; }
"$here/../../packaging/compare-contents" "$scratch" "$list"
