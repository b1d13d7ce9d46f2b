#!/bin/sh
# End to end: ploxa-pack play builds a quiz into a private temporary folder and
# plays it from there in a real X server. Each round sees the player's window,
# checks that the player runs in a folder of its own under TMPDIR (mode 700,
# holding the program file, and the progress file once F2 saves), then ends it:
# closed through the window manager, or by SIGTERM or SIGINT sent to the
# packer, which passes it on. Each time the packer must end with the player's
# code 0, the player must be gone, and nothing may be left: no temporary
# folder, nothing new beside the description.
# Usage: pack_play.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when the X server, xdotool, openbox or wmctrl is missing.
set -u
packer=$1
player=$2
work=$3
title="Essai de play e2e"

. "$(dirname "$0")/xvfb_lib.sh"
require_tools
prepare_work

mkdir -p "$work/essai" "$work/tmp"
TMPDIR="$work/tmp"
export TMPDIR
printf 'kind = "text"\ntitle = "%s"\ncodes = ["A", "AB"]\n' "$title" >"$work/essai/quiz.toml"
printf '\n[[question]]\nprompt = "Capitale de la France ?"\nanswer = "Paris"\n' >>"$work/essai/quiz.toml"
printf '\n[[question]]\nprompt = "Ville des Lumières ?"\nanswer = "Lyon"\n' >>"$work/essai/quiz.toml"

x_session_start "$work/logs"

# The packer still running at the end is ended, then its player, before their X server.
packer_pid=""
end_play() {
  [ -z "$packer_pid" ] || kill "$packer_pid" 2>/dev/null
  end_player
}
x_session_stop_first=end_play

# Starts the packer's play from the description's folder, as an author would,
# and finds the player's window, process and folder. As a background job of
# this shell the packer starts ignoring SIGINT: the player it starts must not
# inherit that, or the SIGINT passed on would be lost.
start_play() {  # log name
  (cd "$work/essai" && exec "$packer" play quiz.toml --player "$player") >"$work/logs/$1.log" 2>&1 &
  packer_pid=$!
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
  [ -n "$wid" ] || fail "$1: the quiz window did not appear"
  wmctrl -l | grep -qF "$title" || fail "$1: the window manager does not list the quiz window"
  player_pid=$(xdotool getwindowpid "$wid")
  [ -n "$player_pid" ] || fail "$1: the quiz window names no process"
  folder=$(readlink "/proc/$player_pid/cwd")
  case $folder in
    "$work/tmp/ploxa-play-"*) ;;
    *) fail "$1: the player runs in \"$folder\", not in a ploxa-play folder under TMPDIR" ;;
  esac
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$1: $folder has mode $(stat -c %a "$folder"), not 700"
  [ -x "$folder/essai" ] || fail "$1: $folder holds no program file named after the quiz's folder"
  xdotool windowsize --sync "$wid" 1000 500 2>/dev/null || xdotool windowsize "$wid" 1000 500
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.5
}

# Types an answer and saves with F2: the progress file is the temporary folder's.
answer_and_save() {  # log name
  # The first answer field, at content 610, 5 of the question panel (client 5, 50).
  xdotool mousemove --window "$wid" $((5 + 1 + 610 + 80)) $((50 + 1 + 5 + 10)) click 1
  sleep 0.2
  xdotool type --delay 40 "Paris"
  xdotool key --delay 40 F2
  i=0
  while [ ! -s "$folder/essai.txt" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  [ -s "$folder/essai.txt" ] || fail "$1: F2 wrote no progress file in the temporary folder"
}

# Waits for the packer's end; fails unless it and the player ended with code 0
# and left nothing.
check_ended() {  # log name
  i=0
  while kill -0 "$packer_pid" 2>/dev/null && [ $i -lt 150 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$packer_pid" 2>/dev/null && fail "$1: the packer did not end"
  wait "$packer_pid"
  code=$?
  packer_pid=""
  [ "$code" = 0 ] || fail "$1: the packer ended with code $code"
  kill -0 "$player_pid" 2>/dev/null && fail "$1: the player outlived the packer"
  player_pid=""
  [ -z "$(ls -A "$work/tmp")" ] || fail "$1: left in TMPDIR: $(ls -A "$work/tmp")"
  [ "$(ls -A "$work/essai")" = quiz.toml ] || fail "$1: beside the description: $(ls -A "$work/essai")"
}

start_play closed
shot="$work/play.png"
import -window root "$shot"
answer_and_save closed
wmctrl -c "$title"
check_ended closed

for signal in TERM INT; do
  start_play "$signal"
  answer_and_save "$signal"
  kill "-$signal" "$packer_pid"
  check_ended "$signal"
done

echo "Screenshot of the played quiz: $shot"
exit 0
