# shellcheck shell=sh disable=SC2034,SC2154  # sourced: the scripts set work and title and read origin_x, origin_y, wid
# Shared by the end-to-end scripts, sourced after they set work (their work
# folder) and title (the quiz window's caption): the player's window, where its
# client area lies on the screen, and screenshots. The X server and the window
# manager are scripts/xvfb_session.sh's: x_session_start "$work/logs" [SCREEN].
. "$(dirname "$0")/../../scripts/xvfb_session.sh"

# Fails (exit 1) when the X server, xdotool, openbox, wmctrl or ImageMagick is missing.
require_tools() {
  x_session_require Xvfb xdotool openbox wmctrl import convert
}

# A fresh work folder: run/ for the program file and its progress file, logs/.
prepare_work() {
  rm -rf "$work"
  mkdir -p "$work/run" "$work/logs" "$work/runtime"
  chmod 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
}

# The player still running when the script ends is ended before its X server.
player_pid=""
end_player() {
  [ -z "$player_pid" ] || kill "$player_pid" 2>/dev/null
}
x_session_stop_first=end_player
fail() {
  echo "FAIL: $*"
  for log in "$work"/logs/*; do echo "--- $log"; tail -n 20 "$log"; done
  exit 1
}

# Starts run/PROGRAM in its folder (where the progress file lives), waits for
# its window (wid) and gives it the size asked for.
start_program() {  # program, log name, width, height
  (cd "$work/run" && exec "./$1") >"$work/logs/$2.log" 2>&1 &
  player_pid=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
  [ -n "$wid" ] || fail "the quiz window did not appear"
  xdotool windowsize --sync "$wid" "$3" "$4" 2>/dev/null || xdotool windowsize "$wid" "$3" "$4"
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.5
}

close_player() {
  wmctrl -c "$title"
  i=0
  while kill -0 "$player_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$player_pid" 2>/dev/null && fail "the quiz did not close"
  wait "$player_pid" || fail "the quiz ended with code $?"
  player_pid=""
}

# The client area's origin on the screen: the pointer put at the window's 0, 0
# (the window manager's frame lies around it).
client_origin() {
  xdotool mousemove --sync --window "$wid" 0 0
  eval "$(xdotool getmouselocation --shell)"
  origin_x=$X
  origin_y=$Y
}

# Moves the player's frame to the screen's top left corner, and sets origin_x,
# origin_y once the window manager has moved it there (it moves the frame when
# it gets to it; an origin read before would be the old place).
move_to_corner() {
  wmctrl -r "$title" -e 1,0,0,-1,-1
  for _ in $(seq 100); do
    client_origin
    [ "$origin_x" -lt 50 ] && [ "$origin_y" -lt 100 ] && return 0
    sleep 0.05
  done
  fail "the window never moved to the screen's top left corner"
}

# wait_window NAME: prints the id of the visible window whose title matches
# NAME. xdotool's own waiting gives up with an X error when a window vanishes
# while it looks (a message box closing), so it is asked again until 20 s have
# passed.
wait_window() {
  for _ in $(seq 200); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}

# count_colour FILE R G B: how many pixels have exactly that colour.
count_colour() {
  convert "$1" -alpha off -fill black +opaque "rgb($2,$3,$4)" -fill white -opaque "rgb($2,$3,$4)" \
    -format '%[fx:round(mean*w*h)]' info:
}

# expect_colour FILE R G B MIN WHAT: at least MIN pixels of that colour.
expect_colour() {
  counted=$(count_colour "$1" "$2" "$3" "$4")
  [ "$counted" -ge "$5" ] || fail "$6: $counted pixels of rgb($2,$3,$4) in $1, expected at least $5"
  echo "ok: $6 ($counted pixels of rgb($2,$3,$4))"
}
