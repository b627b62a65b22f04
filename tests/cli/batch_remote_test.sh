#!/usr/bin/env bash
# scripts/batch-remote against a local batch: the same inputs through the host
# ":" (this machine, files in place) and through a host reached by a stand-in
# for ssh (files copied to a work folder of its own and back) must give the
# same channel files and logs that end in success; a broken input among them
# fails alone.
#
# usage: batch_remote_test.sh WEXLO_RUN SOURCE_DIR
set -euo pipefail
run=$(realpath "${1:?}")
source_dir=$(realpath "${2:?}")
scratch=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
cd "$scratch"
export PATH="$(dirname "$run"):$PATH"
export PARALLEL_HOME="$scratch/parallel-home"  # GNU Parallel's own files, kept out of $HOME
mkdir -p "$PARALLEL_HOME" in "in/with space"
for n in a b c; do sox -n -r 44100 -b 16 -c 2 "in/$n.wav" synth 0.5 sine $((200 + ${#n} * 100)) sine 700 2>/dev/null; done
sox -n -r 44100 -b 16 -c 2 "in/with space/d e.wav" synth 0.3 sine 440 sine 880 2>/dev/null
# A name that reads like an option once a host has it without its folder.
sox -n -r 44100 -b 16 -c 2 "in/-f.wav" synth 0.3 sine 330 sine 660 2>/dev/null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$run" --no-config -q --sox sox -o local/ --recursive in >/dev/null || fail "local batch"

compare() {  # folder: the same files as local/, LFE by length (SoX dithers it afresh)
  for name in a b c "d e" -f; do
    for tag in _FL _FR _FC _LFE _SL _SR; do
      f="$1/$name$tag.wav"
      [ -s "$f" ] || { fail "$f missing"; continue; }
      if [ "$tag" = _LFE ]; then
        [ "$(stat -c %s "$f")" = "$(stat -c %s "local/$name$tag.wav")" ] || fail "$f length differs"
      else
        cmp -s "$f" "local/$name$tag.wav" || fail "$f differs from the local batch"
      fi
    done
    [ "$(tail -n 1 "$1/$name.log")" = "Result: succeeded" ] || fail "$1/$name.log does not end in success"
  done
}

"$source_dir/scripts/batch-remote" -S : -o here --recursive in -- --sox sox >"$scratch/here.txt" 2>&1 ||
  { cat "$scratch/here.txt"; fail "batch-remote -S :"; }
compare here

export FAKE_SSH_HOME="$scratch/host-home" PARALLEL_SSH="$source_dir/tests/cli/fake-ssh"
# Without SHELL (cron, env -i) as with it.
env -u SHELL "$source_dir/scripts/batch-remote" -S 2/otherhost -o there --recursive in -- --sox sox >"$scratch/there.txt" 2>&1 ||
  { cat "$scratch/there.txt"; fail "batch-remote -S otherhost"; }
compare there
grep -q '^Input: a.wav$' there/a.log || fail "the host did not read its own copy: $(head -n 1 there/a.log)"
[ -z "$(find "$FAKE_SSH_HOME" -name '*.wav')" ] || fail "copies left on the host: $(find "$FAKE_SSH_HOME" -name '*.wav')"

# Everything made: nothing is sent again.
"$source_dir/scripts/batch-remote" -S 2/otherhost -o there --recursive in -- --sox sox >"$scratch/again.txt" 2>&1 ||
  fail "second batch-remote"
grep -q "every input is already made" "$scratch/again.txt" || fail "a second run sent inputs again"

# An input put back from an older copy of the same size (cp -p) is sent again,
# and then counts as made.
cp in/b.wav old.wav && touch -d '2 days ago' old.wav && cp -p old.wav in/b.wav
"$source_dir/scripts/batch-remote" -S 2/otherhost -o there --recursive in -- --sox sox >"$scratch/older.txt" 2>&1 ||
  fail "batch-remote after an input was replaced: $(cat "$scratch/older.txt")"
[ "$("$run" --pending --no-config --recursive --sox sox -o there/ in | tr '\0' '\n')" = "" ] ||
  fail "inputs still pending after the replaced one was sent again"
grep -q "every input is already made" "$scratch/older.txt" && fail "an input replaced by an older copy was not sent again"

# A broken input among good ones: exit 1, named; the others made.
echo "not a wave file" >in/broken.wav
status=0
"$source_dir/scripts/batch-remote" -S 2/otherhost -o mixed in -- --sox sox >"$scratch/mixed.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a broken input gave exit status $status"
grep -q "^not made: in/broken.wav$" "$scratch/mixed.txt" || fail "the broken input was not named"
[ -s mixed/a_FL.wav ] && [ -s mixed/c_SR.wav ] || fail "good inputs beside a broken one were not made"
[ "$(tail -n 1 mixed/broken.log)" = "Result: failed (exit status 1)" ] || fail "broken.log: $(tail -n 1 mixed/broken.log)"

# A host whose program ends well but makes nothing: exit 1, every input named.
status=0
"$source_dir/scripts/batch-remote" -S 2/otherhost --program true -o empty in/a.wav in/b.wav >"$scratch/empty.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "runs that made nothing gave exit status $status"
[ "$(grep -c '^not made: in/[ab].wav$' "$scratch/empty.txt")" = 2 ] || fail "inputs made nowhere were not named: $(cat "$scratch/empty.txt")"

# Two inputs of one name are refused before anything is sent.
mkdir -p other && cp in/a.wav other/a.wav
status=0
"$source_dir/scripts/batch-remote" -S : -o clash in/a.wav other/a.wav >"$scratch/clash.txt" 2>&1 || status=$?
[ "$status" = 2 ] || fail "two inputs named a gave exit status $status"

if ((failures)); then echo "0 passed, $failures failed"; exit 1; fi
echo "batch-remote: all checks passed"
