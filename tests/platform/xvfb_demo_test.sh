#!/bin/sh
# End-to-end: the demo program in a real X server. Types «Pâris», Tab, «été»,
# a dead circumflex and «a», clicks the check box, checks pixels of a screenshot, closes the window through
# the window manager and compares what the program read back.
# Usage: xvfb_demo_test.sh DEMO_PROGRAM SCREENSHOT.png
set -u
demo=$1
shot=$2

. "$(dirname "$0")/../../scripts/xvfb_session.sh"
x_session_require xdotool import convert xmodmap
work=$(mktemp -d)
demo_pid=""
end_demo() {
  [ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null
  rm -rf "$work"
}
x_session_stop_first=end_demo
x_session_start "$work"

# The letters typed below get keys of their own before the demo starts. Left to
# xdotool, it maps each one onto a spare key just before pressing it, and on a
# loaded machine the demo sometimes read the key before the new mapping (a lost
# letter).
xmodmap -e "keycode 247 = guillemotleft" -e "keycode 248 = guillemotright" -e "keycode 249 = acircumflex" \
  -e "keycode 250 = eacute" || { echo "FAIL: xmodmap could not map the letters"; exit 1; }
xmodmap -pke | grep -q "^keycode 250 = eacute" || { echo "FAIL: the letters' keys did not stay mapped"; exit 1; }

# libxkbcommon-x11 reads key names with strndup from buffers that are bounded but
# not terminated, which strict_string_checks reports though it is legal.
ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}strict_string_checks=0" \
  "$demo" >"$work/out.txt" 2>"$work/demo.log" &
demo_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "Ploxa demo" | head -n 1)
[ -n "$wid" ] || { echo "FAIL: the demo window did not appear"; cat "$work/demo.log"; exit 1; }
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
sleep 0.3

# The client area's origin on the screen: the pointer put at the window's 0, 0
# (getwindowgeometry counts the window manager's frame in).
# Read until it stays put: the window manager may still be placing the window.
origin() {
  xdotool mousemove --sync --window "$wid" 0 0
  eval "$(xdotool getmouselocation --shell)"
}
origin
i=0
while [ $i -lt 10 ]; do
  last="$X,$Y"
  sleep 0.2
  origin
  [ "$X,$Y" = "$last" ] && break
  i=$((i + 1))
done

click() {  # x y in client coordinates; press and release apart, as a hand does
  xdotool mousemove --sync --window "$wid" "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 0.2
}

# Client coordinates of the controls (the panel sits at 5, 2 with a one-pixel border).
click 150 23
# A loaded machine may take a while to handle the click: a letter typed before
# the first edit has the focus would go elsewhere.
i=0
while ! grep -q "^focus 4001$" "$work/demo.log" && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
grep -q "^focus 4001$" "$work/demo.log" || { echo "FAIL: the first edit did not get the focus"; cat "$work/demo.log"; exit 1; }
xdotool type --delay 100 "«Pâris»"
xdotool key --delay 80 Tab
xdotool type --delay 100 "été"
# A dead key composes with the next letter.
xdotool key --delay 80 dead_circumflex a
click 92 84
sleep 0.3

status=0
check_pixel() {  # name x y expected
  got=$(convert "$shot" -format "%[pixel:p{$(($X + $2)),$(($Y + $3))}]" info:)
  if [ "$got" != "$4" ]; then
    [ "$report" = yes ] && echo "FAIL: $1 at ($2, $3): $got, expected $4"
    status=1
  fi
}
check_pixels() {
  status=0
  check_pixel "panel background" 306 153 "srgb(128,128,255)"
  check_pixel "BRAVO label" 260 23 "srgb(0,255,0)"
  check_pixel "main window background" 10 340 "srgb(212,208,200)"
  check_pixel "second edit" 227 54 "srgb(255,255,255)"
  check_pixel "check box tick" 89 83 "srgb(0,0,0)"
}
# The screen may lag behind a busy machine: look again for a few seconds.
report=no
i=0
while :; do
  import -window root "$shot"
  check_pixels
  [ $status -eq 0 ] || [ $i -ge 10 ] && break
  sleep 0.3
  i=$((i + 1))
done
report=yes
check_pixels

wmctrl -c "Ploxa demo"
i=0
while kill -0 "$demo_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if kill -0 "$demo_pid" 2>/dev/null; then
  echo "FAIL: the demo did not close"
  exit 1
fi
wait "$demo_pid"
demo_status=$?
demo_pid=""
if [ $demo_status -ne 0 ]; then
  echo "FAIL: the demo ended with status $demo_status"
  status=1
fi

expected="edit1=AB50E2726973BB
edit2=E974E9E2
check=1"
got=$(cat "$work/out.txt")
if [ "$got" != "$expected" ]; then
  echo "FAIL: read back"
  echo "$got"
  echo "expected:"
  echo "$expected"
  status=1
fi
if [ $status -ne 0 ]; then
  echo "--- the demo's messages:"
  tail -n 40 "$work/demo.log"
fi
[ $status -eq 0 ] && echo "PASS: texts, check box and pixels; screenshot $shot"
exit $status
