#!/usr/bin/env bash
# wexlo-run's bash completion, loaded the way bash-completion loads it:
# a table of command lines and what a Tab offers after each.
#
# usage: completion_test.sh BASH_COMPLETION COMPLETION_FILE SCRATCH
set -uo pipefail
bash_completion=${1:?usage: completion_test.sh BASH_COMPLETION COMPLETION_FILE SCRATCH}
completion=${2:?usage: completion_test.sh BASH_COMPLETION COMPLETION_FILE SCRATCH}
scratch=${3:?usage: completion_test.sh BASH_COMPLETION COMPLETION_FILE SCRATCH}

rm -rf "$scratch" && mkdir -p "$scratch/takes" && cd "$scratch" || exit 1
touch take.wav take.flac notes.txt movie.wxl
# shellcheck disable=SC1090
source "$bash_completion" && source "$completion" || { echo "cannot load the completion"; exit 1; }

# What a Tab at the end of LINE offers, sorted, on one line.
offers() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _wexlo_run wexlo-run "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

status=0
while IFS='|' read -r line expected; do
  got=$(offers "$line")
  if [ "$got" != "$expected" ]; then
    echo "\"$line\" offers \"$got\", expected \"$expected\""; status=1
  fi
done <<'CASES'
wexlo-run --enc|--encode
wexlo-run --no|--no-config
wexlo-run --formula-l|--formula-lfe
wexlo-run --encode |1 2
wexlo-run --layout |back side
wexlo-run --layout b|back
wexlo-run --preset |classic separation
wexlo-run --preset s|separation
wexlo-run --pre|--preset
wexlo-run --stereo |take.flac take.wav takes
wexlo-run -s |take.flac take.wav takes
wexlo-run --fl |take.wav takes
wexlo-run --project |movie.wxl takes
wexlo-run --formula-fc |
wexlo-run --jobs |
wexlo-run --version |
wexlo-run -o out/ |take.flac take.wav takes
CASES
exit $status
