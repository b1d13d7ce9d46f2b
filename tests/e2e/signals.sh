#!/bin/sh
# End to end in a real X server: answers typed into the real player are in the
# progress file after SIGTERM (logout, shutdown), SIGHUP and SIGINT, and the
# player ends with code 0. Then a folder stands at the progress file's name: a
# close through the window manager shows the warning asking whether to close
# anyway, Escape (Non) keeps the window, and a SIGTERM that comes while the
# question is on screen still ends the player with code 0, its reason on
# standard error.
# Usage: signals.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when the X server, xdotool, openbox or wmctrl is missing.
set -u
packer=$1
player=$2
work=$3
title="Signaux e2e"

. "$(dirname "$0")/xvfb_lib.sh"
require_tools
prepare_work

. "$(dirname "$0")/../support/city_quiz.sh"
build_city_quiz "$title" 2 "$work/quiz.toml" "$work/run/culture" "$work/logs/pack.log" ||
  fail "the quiz could not be built"

x_session_start "$work/logs"

status=0
# Waits for the player's end; sets code.
wait_player() {
  i=0
  while kill -0 "$player_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$player_pid" 2>/dev/null && fail "the player did not end"
  wait "$player_pid"
  code=$?
  player_pid=""
}

# A shell starts its background jobs ignoring SIGINT, which the player then
# keeps ignoring: each signal gets its default action back for the player.
start_player() {  # log name
  (cd "$work/run" && exec env --default-signal=TERM,HUP,INT ./culture) >"$work/logs/$1.log" 2>&1 &
  player_pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
  [ -n "$wid" ] || fail "the quiz window did not appear"
  xdotool windowsize --sync "$wid" 1000 500 2>/dev/null || xdotool windowsize "$wid" 1000 500
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.5
}

for signal in TERM HUP INT; do
  rm -rf "$work/run/culture.txt"
  start_player "$signal"
  # The first answer field, at content 610, 5 of the question panel (client 5, 50).
  xdotool mousemove --window "$wid" $((5 + 1 + 610 + 80)) $((50 + 1 + 5 + 10)) click 1
  sleep 0.2
  xdotool type --delay 40 "Paris"
  xdotool key --delay 40 Tab
  # Left as typed, without Enter or Tab.
  xdotool type --delay 40 "Lyonn"
  sleep 0.3
  kill "-$signal" "$player_pid"
  wait_player
  [ "$code" = 0 ] || { echo "FAIL: after SIG$signal the player ended with code $code"; status=1; }
  printf 'Paris\r\nLyonn\r\n' >"$work/expected"
  if ! cmp -s "$work/expected" "$work/run/culture.txt"; then
    echo "FAIL: after SIG$signal the progress file holds:"
    od -c "$work/run/culture.txt" 2>&1 | head -n 4
    status=1
  fi
done

# A folder at the progress file's name: closing asks first.
rm -rf "$work/run/culture.txt"
mkdir "$work/run/culture.txt"
start_player refused
wmctrl -c "$title"
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Ploxa$' | head -n 1)
[ -n "$box" ] || fail "no warning appeared when closing without a writable progress file"
shot="$work/warning.png"
import -window root "$shot"
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
xdotool key Escape
i=0
while xdotool search --onlyvisible --name '^Ploxa$' >/dev/null 2>&1 && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
sleep 0.3
kill -0 "$player_pid" 2>/dev/null || fail "Non (Escape) closed the player"
xdotool search --onlyvisible --name "$title" >/dev/null || { echo "FAIL: Non (Escape) closed the window"; status=1; }

# Asked again, and the session ends while the question is on screen.
wmctrl -c "$title"
timeout 10 xdotool search --sync --onlyvisible --name '^Ploxa$' >/dev/null || fail "no warning at the second close"
kill -TERM "$player_pid"
wait_player
[ "$code" = 0 ] || { echo "FAIL: SIGTERM during the question ended the player with code $code"; status=1; }
[ -d "$work/run/culture.txt" ] || { echo "FAIL: the folder at the progress file's name was replaced"; status=1; }
grep -qF "Impossible d'enregistrer vos réponses dans « culture.txt » : c'est un dossier." "$work/logs/refused.log" ||
  { echo "FAIL: standard error lacks the reason:"; cat "$work/logs/refused.log"; status=1; }

echo "Screenshot of the warning: $shot"
exit $status
