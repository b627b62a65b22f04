#!/usr/bin/env bash
# wexlo-run's manual page and bash completion against the program: every
# option --help names is in both, every option either offers is one the
# program takes, and the four manual pages format without a warning.
#
# usage: runner_docs_test.sh WEXLO_RUN PACKAGING_DIR
set -uo pipefail
runner=${1:?usage: runner_docs_test.sh WEXLO_RUN PACKAGING_DIR}
packaging=${2:?usage: runner_docs_test.sh WEXLO_RUN PACKAGING_DIR}
page=$packaging/man/wexlo-run.1
completion=$packaging/completion/wexlo-run
status=0

long_options() { grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u; }

help=$("$runner" --help) || { echo "wexlo-run --help failed"; exit 1; }
in_help=$(long_options <<<"$help")
in_page=$(sed 's/\\-/-/g' "$page" | long_options)
# The words of the completion's option list, not the options it completes values for.
in_completion=$(sed -n "/compgen -W '--/,/' -- /p" "$completion" | long_options)
[ "$(wc -l <<<"$in_help")" -ge 20 ] || { echo "too few options read from --help:"; echo "$in_help"; exit 1; }
[ "$(wc -l <<<"$in_completion")" -ge 20 ] || { echo "too few options read from the completion"; exit 1; }

for missing in $(comm -23 <(echo "$in_help") <(echo "$in_page")); do
  echo "the manual page does not describe $missing"; status=1
done
for missing in $(comm -23 <(echo "$in_help") <(echo "$in_completion")); do
  echo "the completion does not offer $missing"; status=1
done

# The parse stops at the first option it does not know; with a known option
# first it reaches the unknown one after it, and nothing runs either way.
for option in $(sort -u <(echo "$in_page") <(echo "$in_completion")); do
  error=$("$runner" "$option" value --no-such-option-zz 2>&1 >/dev/null)
  if grep -qF -- "unknown option $option" <<<"$error"; then
    echo "wexlo-run does not take $option, which the manual page or the completion names"; status=1
  fi
done

for man_page in "$packaging"/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$(basename "$man_page"): $warnings"; status=1
  fi
done
exit $status
