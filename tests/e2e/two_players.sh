#!/bin/sh
# End to end: two players of the same sound quiz, started from one folder, play
# question 1 at once. Each must write the clip to a clip folder of its own
# (ploxa-clips-<pid>-XXXXXX under XDG_RUNTIME_DIR, mode 0700) and have that file
# open while it plays, and the folder they were started from must receive
# nothing. Then the first is killed (SIGKILL, so its folder stays behind), the
# second is ended by SIGTERM (its folder goes, as on a close), and a third
# started: it must remove the killed player's folder at start. Nothing is left
# once it has been closed through the window manager.
# Usage: two_players.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when the X server, xdotool, openbox, wmctrl or ffmpeg is missing.
set -u
packer=$1
player=$2
work=$3
title="Sons e2e"

. "$(dirname "$0")/xvfb_lib.sh"
require_tools
x_session_require ffmpeg
prepare_work
runtime=$XDG_RUNTIME_DIR

mkdir -p "$work/media"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=8000" -t 30 -ac 1 -c:a pcm_u8 \
  "$work/media/la.wav" || fail "ffmpeg could not make the clip"
cat >"$work/quiz.toml" <<EOF
kind = "sound"
title = "$title"
codes = ["1"]

[[question]]
answer = "La"
clip = "media/la.wav"
EOF
"$packer" build "$work/quiz.toml" -o "$work/run/sons" --player "$player" >"$work/logs/pack.log" 2>&1 ||
  fail "the quiz could not be built"

# Every player still running at the end is ended before its X server.
pids=""
end_players() {
  for pid in $pids; do kill "$pid" 2>/dev/null; done
}
x_session_stop_first=end_players

x_session_start "$work/logs"

# Starts one more player from run/ and waits for its window, told apart from
# those already there; places it at x, 0. Sets pid and wid.
start_another() {  # log name, x
  before=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort)
  (cd "$work/run" && exec ./sons) >"$work/logs/$1.log" 2>&1 &
  pid=$!
  pids="$pids $pid"
  wid=""
  i=0
  while [ -z "$wid" ] && [ $i -lt 200 ]; do
    wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort | grep -vxF "$before" | head -n 1)
    [ -n "$wid" ] || sleep 0.1
    i=$((i + 1))
  done
  [ -n "$wid" ] || fail "the window of player $1 did not appear"
  xdotool windowsize --sync "$wid" 600 400 2>/dev/null || xdotool windowsize "$wid" 600 400
  xdotool windowmove --sync "$wid" "$2" 0 2>/dev/null || xdotool windowmove "$wid" "$2" 0
  sleep 0.5
}

# Question 1's play button, in the question panel's content at 46, 5 (20 x 20);
# the panel's content starts at client 6, 51.
play() {  # wid
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool mousemove --sync --window "$1" 62 66 click 1
  xdotool mousemove --sync 1230 974
}

# The clip folder of process pid (sets folder), made by its first play, which a
# busy machine may take a few seconds to handle: exactly one, mode 0700.
folder_of() {  # pid
  i=0
  while :; do
    folder=$(find "$runtime" -mindepth 1 -maxdepth 1 -name "ploxa-clips-$1-??????")
    [ -n "$folder" ] || [ $i -ge 150 ] && break
    sleep 0.1
    i=$((i + 1))
  done
  [ "$(echo "$folder" | grep -c .)" -eq 1 ] || fail "player $1 has clip folders '$folder'"
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder is not private: $(stat -c %a "$folder")"
}

# Waits up to 15 s until process pid has its folder's clip open: it plays it.
wait_playing() {  # pid, folder
  i=0
  while [ $i -lt 150 ]; do
    for fd in /proc/"$1"/fd/*; do
      [ "$(readlink "$fd" 2>/dev/null)" = "$2/ploxa401.WAV" ] && return 0
    done
    sleep 0.1
    i=$((i + 1))
  done
  fail "player $1 does not play $2/ploxa401.WAV"
}

nothing_in_run() {
  stray=$(ls "$work/run" | grep -vx 'sons' | grep -vx 'sons.txt' || true)
  [ -z "$stray" ] || fail "the folder the players started from received: $stray"
}

start_another first 0
first_pid=$pid
first_wid=$wid
start_another second 640
second_pid=$pid
second_wid=$wid

play "$first_wid"
folder_of "$first_pid"
first_folder=$folder
wait_playing "$first_pid" "$first_folder"
play "$second_wid"
folder_of "$second_pid"
second_folder=$folder
wait_playing "$second_pid" "$second_folder"
# The first still plays its own file, untouched by the second's play.
wait_playing "$first_pid" "$first_folder"
for folder in "$first_folder" "$second_folder"; do
  cmp -s "$work/media/la.wav" "$folder/ploxa401.WAV" || fail "$folder/ploxa401.WAV is not the clip"
done
nothing_in_run

kill -9 "$first_pid"
wait "$first_pid" 2>/dev/null
[ -d "$first_folder" ] || fail "the killed player's folder went before any player started"
# SIGTERM (logout, shutdown) closes the player as its window's close does.
kill -TERM "$second_pid"
i=0
while kill -0 "$second_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$second_pid" 2>/dev/null && fail "SIGTERM did not end the second player"
wait "$second_pid" || fail "after SIGTERM the second player ended with code $?"
[ -e "$second_folder" ] && fail "the second player's folder is still there after SIGTERM"
[ -d "$first_folder" ] || fail "ending the second player removed the first one's folder"

start_another third 0
[ -e "$first_folder" ] && fail "the third player did not remove the killed player's folder at start"
player_pid=$pid
close_player
left=$(find "$runtime" -mindepth 1 -maxdepth 1 -name 'ploxa-clips-*')
[ -z "$left" ] || fail "clip folders left after every player closed: $left"
nothing_in_run

echo "PASS: two players, each with its own clip folder ($first_folder, $second_folder)"
exit 0
