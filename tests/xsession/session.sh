#!/usr/bin/env bash
# One whole session of the real window on a virtual X display with a window
# manager, driven from the keyboard the way a user would: type the paths of a
# long recording into the window's own fields, run and stop it with Cancel,
# pick the stereo file and the output name by typing their paths into the
# file dialogs, run, read the log through the clipboard, save the project,
# change a formula, open the project and encode its AC3 file, then close the
# window and answer the question about the unsaved change.
#
#   session.sh WEXLO SHOTS_DIR WORK_DIR
#
# Screenshots of every step go to SHOTS_DIR; WORK_DIR is a scratch folder
# holding HOME, the settings and the session's files. Exit 77 (skipped) when
# the X tools are missing.

set -uo pipefail

wexlo=$(realpath -- "${1:?usage: session.sh WEXLO SHOTS_DIR WORK_DIR}") || exit 1
shots=$(realpath -m -- "${2:?}")
work=$(realpath -m -- "${3:?}")
# Seconds to wait for a window, a file or a dialog; the machine may be busy.
patience=${XSESSION_PATIENCE:-90}

for tool in Xvfb openbox xdotool xclip import sox soxi; do
  if ! command -v "$tool" >/dev/null; then
    echo "xsession: $tool is missing (scripts/setup installs it); skipped"
    exit 77
  fi
done

started=$SECONDS
step_no=0
step_name=start
pids=()

cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null; done
}
trap cleanup EXIT

shot() {
  [ -n "${DISPLAY:-}" ] || return 0
  import -window root "$(printf '%s/%02d-%s.png' "$shots" "$step_no" "$1")" 2>/dev/null || true
}

fail() {
  echo "xsession: step $step_no ($step_name) failed: $*" >&2
  shot "failed-$step_name"
  if [ -s "$work/wexlo.out" ]; then
    echo "--- wexlo's output ---" >&2
    tail -n 30 "$work/wexlo.out" >&2
  fi
  echo "xsession: screenshots in $shots" >&2
  exit 1
}

step() {
  step_no=$((step_no + 1))
  step_name=$1
  echo "xsession: [$((SECONDS - started))s] $step_no $step_name"
}

# Polls a command until it succeeds or `patience` seconds have passed.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + patience))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.2
  done
}

wexlo_alive() { kill -0 "$wexlo_pid" 2>/dev/null; }
wexlo_gone() { ! wexlo_alive; }

# Visible windows of the program whose title matches the pattern (--all: both
# the process and the title must match, not either).
windows_named() { xdotool search --all --onlyvisible --pid "$wexlo_pid" --name "$1" 2>/dev/null; }
window_shown() { [ -n "$(windows_named "$1")" ]; }
window_hidden() { [ -z "$(windows_named "$1")" ]; }

# Waits for a window of the program, brings it to the front, and prints its id.
window_up() {
  local title=$1 id deadline=$((SECONDS + patience))
  while :; do
    wexlo_alive || fail "wexlo ended while waiting for window \"$title\""
    id=$(windows_named "$title" | head -n 1)
    [ -n "$id" ] && break
    ((SECONDS < deadline)) || fail "no window \"$title\" within ${patience}s"
    sleep 0.2
  done
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id" >/dev/null 2>&1
  # Qt gives the focus to the dialog's field a moment after it is mapped.
  sleep 0.5
  echo "$id"
}

keys() { xdotool key --delay 60 "$@"; }
typed() { xdotool type --delay 25 -- "$1"; }

# Qt names untitled windows after the program: the name field's completer
# list, a tooltip.
list_shown() { window_shown '^Wexlo$'; }

# Types a path into the file name field of Qt's file dialog and accepts it.
# While the field's completer shows its list, Return only closes the list,
# and the list may come up late; Return is pressed again only after a list
# was seen to close, never blindly, since a stray Return would press the
# main window's focused button.
answer_file_dialog() {
  local title=$1 path=$2 again=1 deadline=$((SECONDS + patience))
  window_up "$title" >/dev/null
  keys ctrl+a
  typed "$path"
  sleep 1
  shot "$step_name-typed"
  while window_shown "$title"; do
    ((SECONDS < deadline)) || fail "the \"$title\" dialog stayed open"
    if list_shown; then
      keys Return
      again=1
      sleep 0.5
      continue
    fi
    if ((again)); then
      keys Return
      again=0
    fi
    sleep 0.3
  done
}

crlf_line() { sed -n "${2}p" "$1" | tr -d '\r'; }

# Scratch places: nothing of the user's settings is read or touched.
rm -rf "$work"
mkdir -p "$work/home" "$work/config" "$work/session data" "$shots" || exit 1
rm -f "$shots"/*.png
data="$work/session data"
input="$data/in.wav"
output="$data/out.wav"
long_input="$data/long.wav"
typed_output="$data/typed.wav"
project="$data/session.wxl"

step "make-input"
sox -n -r 44100 -c 2 -b 16 "$input" synth 2 sine 440 sine 660 || fail "sox could not make $input"
# Long enough that the run is still going when Cancel is pressed.
sox -n -r 44100 -c 2 -b 16 "$long_input" synth 1200 sine 440 sine 660 || fail "sox could not make $long_input"

step "start-display"
# -displayfd: the server picks a free display and tells its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.out" 2>&1 &
pids+=($!)
display_told() { [ -s "$work/display" ]; }
wait_until "Xvfb to tell its display" display_told
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# Qt's own style and dialogs, whatever desktop the caller runs.
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER XDG_SESSION_TYPE XDG_CURRENT_DESKTOP DESKTOP_SESSION \
  WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
echo "xsession: display $DISPLAY"

step "start-window-manager"
openbox --sm-disable >"$work/openbox.out" 2>&1 &
pids+=($!)
wm_ready() {
  local n
  n=$(xdotool get_num_desktops 2>/dev/null) && [ "${n:-0}" -gt 0 ]
}
wait_until "openbox to manage the screen" wm_ready

step "start-wexlo"
(cd "$data" && exec "$wexlo") >"$work/wexlo.out" 2>&1 &
wexlo_pid=$!
pids+=("$wexlo_pid")
main=$(window_up 'Stereo - 5\.1 Wexlo$') || exit 1
# The pointer stays in a corner, off the controls, so no tooltip comes up.
xdotool mousemove 0 0
shot "started"

# Tab order follows the main window's template: Stereo, its field, FL, its
# field, FR, its field, 5.1 Out, its field, the six editor buttons, the log,
# (Cancel, only while busy), Config, Wexlo, AC3, AC3. The window opens with
# the focus on Stereo.

# Copies the whole log (the focus on it) until its last line matches the pattern.
log_ends_with() {
  keys ctrl+c
  sleep 0.3
  xclip -o -selection clipboard >"$work/log.txt" 2>/dev/null || return 1
  grep -v '^[[:space:]]*$' "$work/log.txt" | tail -n 1 | grep -Eq "$1"
}

step "type-paths"
keys Tab
typed "$long_input"
# From the stereo field: FL, its field, FR, its field, 5.1 Out, its field.
keys Tab Tab Tab Tab Tab Tab
typed "$typed_output"
sleep 0.3
shot "typed"

step "run-and-cancel"
# From the output field: six editor buttons, the log, Config, Wexlo.
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab space
sleep 2
shot "running"
# Alt+C is the Cancel button, the one control besides the log that works while a run goes.
keys alt+c
# The focus comes back to Wexlo; the log is two fields before it.
sleep 3
keys shift+Tab shift+Tab
wait_until "the stopped run's last line" log_ends_with '^Run ended at [0-9:]+, [0-9:]+ after it started$'
grep -q '^Stopped: ' "$work/log.txt" || fail "the log does not say the run stopped (log in $work/log.txt)"
grep -q '^Finished' "$work/log.txt" && fail "the run was not stopped: it finished (log in $work/log.txt)"
window_hidden '^Error' || fail "a stopped run showed an error box"
[ -z "$(find "$data" -name '.~*')" ] || fail "the stopped run left staging files: $(find "$data" -name '.~*')"
[ ! -e "$data/long_L.wav" ] && [ ! -e "$data/long_R.wav" ] || fail "the stopped run left its split files"
shot "cancelled"
# Back to Stereo from the log: the six editor buttons, the output field,
# 5.1 Out, FR's field, FR, FL's field, FL, the stereo field, Stereo.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab \
  shift+Tab shift+Tab shift+Tab shift+Tab

step "pick-stereo-input"
keys space
answer_file_dialog '^Open' "$input"
shot "stereo-picked"

step "pick-output"
keys Tab Tab Tab Tab Tab Tab space
answer_file_dialog '^Save As' "$output"
shot "output-picked"

step "run"
# From 5.1 Out: its field, six editor buttons, the log, Config, Wexlo.
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
channels=(FL FR FC LFE SL SR)
channel_files_made() {
  local c
  for c in "${channels[@]}"; do [ -s "$data/out_$c.wav" ] || return 1; done
}
wait_until "the six channel files" channel_files_made
# The run's last act is removing the two halves of the split input; the
# window takes input again a moment later.
split_removed() { [ ! -e "$data/in_L.wav" ] && [ ! -e "$data/in_R.wav" ]; }
wait_until "the run to remove its split files" split_removed
sleep 2
shot "ran"
for c in "${channels[@]}"; do
  frames=$(soxi -s "$data/out_$c.wav" 2>/dev/null) || fail "out_$c.wav is not a WAV file"
  [ "$(soxi -c "$data/out_$c.wav")" = 1 ] || fail "out_$c.wav is not mono"
  ((frames >= 88200)) || fail "out_$c.wav holds $frames frames, fewer than the input's 88200"
done

step "read-log"
# The focus went back to Wexlo; the log is two fields before it. Ctrl+C on
# the log copies all of it when no line is selected. The run's own last line
# is "Finished"; the window's line with the time of the whole run follows it.
keys shift+Tab shift+Tab
wait_until "the log of the finished run" log_ends_with '^Run ended at '
before_last=$(grep -v '^[[:space:]]*$' "$work/log.txt" | tail -n 2 | head -n 1)
[ "$before_last" = "Finished" ] || fail "the run's last line is \"$before_last\", not \"Finished\" (log in $work/log.txt)"
grep -q '^Starting' "$work/log.txt" || fail "the log does not start the run (log in $work/log.txt)"
shot "log-read"

step "save-project"
keys ctrl+s
# A name without extension gets ".wxl".
answer_file_dialog '^Save As' "${project%.wxl}"
project_written() { [ -s "$project" ]; }
wait_until "$project" project_written
[ "$(crlf_line "$project" 2)" = "$input" ] || fail "line 2 of the project is \"$(crlf_line "$project" 2)\", not \"$input\""
[ "$(crlf_line "$project" 5)" = "$output" ] || fail "line 5 of the project is \"$(crlf_line "$project" 5)\", not \"$output\""
formula_saved=$(crlf_line "$project" 7)
saved_sum=$(md5sum <"$project")
wait_until "the title to drop the unsaved mark" window_shown '^session\.wxl - Stereo - 5\.1 Wexlo$'
shot "saved"

# Opens the equations dialog with the focused Config button and appends
# "*0.5" to the FL' formula; Enter is the dialog's OK.
halve_fl_formula() {
  keys space
  window_up '^Wexlo Equations' >/dev/null
  shot "$step_name-equations"
  # The dialog opens on the FL' formula.
  keys End
  typed "*0.5"
  sleep 0.3
  shot "$step_name-typed"
  keys Return
  wait_until "the equations dialog to close" window_hidden '^Wexlo Equations'
  wait_until "the title to show the unsaved change" window_shown '^session\.wxl\* - Stereo - 5\.1 Wexlo$'
}

step "change-formula"
# From the log: Config is next. The focus comes back to it afterwards.
keys Tab
halve_fl_formula
shot "changed"

step "exit-cancelled"
# File Exit asks; Escape is Cancel and keeps the window and the file.
keys ctrl+q
window_up '^Wexlo$' >/dev/null
shot "question"
keys Escape
wait_until "the question to close" window_hidden '^Wexlo$'
sleep 1
wexlo_alive || fail "Cancel ended the program"
[ "$(md5sum <"$project")" = "$saved_sum" ] || fail "Cancel changed the project file"

step "new-discarding"
# File New asks too; Tab leads from Save, the default, to Discard.
keys ctrl+n
window_up '^Wexlo$' >/dev/null
keys Tab
sleep 0.3
shot "question"
keys space
wait_until "the new project" window_shown '^Untitled - Stereo - 5\.1 Wexlo$'
shot "new"
[ "$(md5sum <"$project")" = "$saved_sum" ] || fail "Discard changed the project file"

step "open-project"
keys ctrl+o
answer_file_dialog '^Open' "$project"
wait_until "the project to open" window_shown '^session\.wxl - Stereo - 5\.1 Wexlo$'
shot "opened"

step "ac3-after-open"
# The focus is back on Config: Wexlo, then the first AC3 button. It encodes
# the six files of the Output field the project set.
[ ! -e "$data/out.ac3" ] || fail "out.ac3 exists before the encoding"
keys Tab Tab space
ac3_made() { [ -s "$data/out.ac3" ]; }
wait_until "out.ac3" ac3_made
sleep 1
window_hidden '^Error' || fail "the AC3 encoding showed an error box"
[ -z "$(find "$data" -name '.~*')" ] || fail "the encoding left a staging file"
shot "encoded"
# Back to Config.
keys shift+Tab shift+Tab

step "change-formula-again"
halve_fl_formula
shot "changed"

step "close-by-window-manager"
xdotool windowactivate --sync "$main" >/dev/null 2>&1
sleep 0.5
# The window manager's own close (Alt+F4 in openbox) asks the same question.
keys alt+F4
window_up '^Wexlo$' >/dev/null
shot "question-again"

step "answer-save"
# Enter is the question's default, Save: the change goes to the project file.
keys Return
wait_until "wexlo to end" wexlo_gone
wait "$wexlo_pid"
status=$?
[ "$status" = 0 ] || fail "wexlo ended with status $status"
shot "closed"
[ "$(md5sum <"$project")" != "$saved_sum" ] || fail "Save left the project file unchanged"
formula_now=$(crlf_line "$project" 7)
[ "$formula_now" = "$formula_saved*0.5" ] ||
  fail "line 7 of the project is \"$formula_now\", not \"$formula_saved*0.5\""
[ "$(crlf_line "$project" 2)" = "$input" ] || fail "saving on close lost the stereo input"

echo "xsession: whole session passed in $((SECONDS - started))s; screenshots in $shots"
