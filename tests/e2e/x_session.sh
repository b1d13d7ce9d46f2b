#!/bin/sh
# scripts/xvfb_session.sh, the X server and window manager of play.sh and of
# every end-to-end test:
# - four sessions started at once each get a display of their own, answering,
#   with a window manager, all at the same time;
# - however a session's script ends (exit 3, SIGTERM, SIGHUP, SIGINT), its exit
#   status is kept, its stop-first command runs while the server still answers,
#   and neither the server nor the window manager outlives it;
# - a missing Xvfb, openbox, wmctrl or xdpyinfo, or a server that cannot start,
#   fails the session's script with status 1 and a message naming the tool's
#   package or the server's end; nothing after x_session_start runs.
# Usage: x_session.sh WORK_FOLDER
set -u
work=$1
library=$(cd "$(dirname "$0")/../.." && pwd)/scripts/xvfb_session.sh
. "$library"
x_session_require Xvfb openbox wmctrl xdpyinfo

rm -rf "$work"
mkdir -p "$work"
status=0
case_fail() { echo "FAIL [$name]: $*"; status=1; }

# A session's script: FOLDER [SCREEN]. Writes managed when wmctrl sees the
# window manager, then session (display, server and window manager ids), hook
# (up or down: did the server answer when the stop-first command ran), then
# waits for the file go and exits with 3.
cat >"$work/session.sh" <<EOF
. "$library"
folder=\$1
hook() {
  if xdpyinfo >/dev/null 2>&1; then echo up >"\$folder/hook"; else echo down >"\$folder/hook"; fi
}
x_session_stop_first=hook
x_session_start "\$folder" "\${2:-}"
wmctrl -m >/dev/null 2>&1 && echo yes >"\$folder/managed"
echo "\$DISPLAY \$x_server_pid \$wm_pid" >"\$folder/session.new"
mv "\$folder/session.new" "\$folder/session"
i=0
while [ ! -e "$work/go" ] && [ \$i -lt 600 ]; do sleep 0.1; i=\$((i + 1)); done
exit 3
EOF

# name | how its script ends | the status it must end with
# The one that exits goes last: the file go ends every script still waiting.
endings="sigterm|TERM|143
sighup|HUP|129
sigint|INT|130
exits|go|3"

# All four at once. A shell starts its background jobs ignoring SIGINT: env
# gives the scripts the signals' default actions back, as a terminal would.
pids=""
for row in $endings; do
  name=${row%%|*}
  env --default-signal=TERM,HUP,INT sh "$work/session.sh" "$work/$name" >"$work/$name.out" 2>&1 &
  echo $! >"$work/$name.pid"
  pids="$pids $!"
done
end_sessions() {
  touch "$work/go"
  for pid in $pids; do kill "$pid" 2>/dev/null; done
}
trap end_sessions EXIT

# Every session up: its display answers and is managed.
for row in $endings; do
  name=${row%%|*}
  i=0
  while [ ! -s "$work/$name/session" ] && [ $i -lt 600 ] && kill -0 "$(cat "$work/$name.pid")" 2>/dev/null; do
    sleep 0.1
    i=$((i + 1))
  done
  [ -s "$work/$name/session" ] || { case_fail "no session: $(cat "$work/$name.out")"; continue; }
  read -r display server wm <"$work/$name/session"
  xdpyinfo -display "$display" >/dev/null 2>&1 || case_fail "$display does not answer"
  [ -e "$work/$name/managed" ] || case_fail "wmctrl saw no window manager on $display"
done
name=displays
displays=$(cat "$work"/*/session 2>/dev/null | cut -d ' ' -f 1 | sort)
[ "$(echo "$displays" | sort -u | grep -c .)" = 4 ] || case_fail "four sessions share displays: $displays"

for row in $endings; do
  name=${row%%|*}
  ending=${row#*|}
  ending=${ending%%|*}
  expected=${row##*|}
  pid=$(cat "$work/$name.pid")
  if [ "$ending" = go ]; then touch "$work/go"; else kill "-$ending" "$pid"; fi
  wait "$pid"
  code=$?
  [ "$code" = "$expected" ] || case_fail "ended with status $code, expected $expected"
  [ "$(cat "$work/$name/hook" 2>/dev/null)" = up ] || case_fail "the stop-first command ran without its server: $(cat "$work/$name/hook" 2>&1)"
  [ -s "$work/$name/session" ] || continue
  read -r display server wm <"$work/$name/session"
  for process in "$server:Xvfb" "$wm:openbox"; do
    kill -0 "${process%%:*}" 2>/dev/null && case_fail "${process#*:} (${process%%:*}) outlived its script"
  done
done
pids=""

# name | the tool left out of PATH, or a screen the server refuses | what the message says
failures="no-xvfb|Xvfb|FAIL: Xvfb is not installed (package xvfb)
no-openbox|openbox|FAIL: openbox is not installed (package openbox)
no-wmctrl|wmctrl|FAIL: wmctrl is not installed (package wmctrl)
no-xdpyinfo|xdpyinfo|FAIL: xdpyinfo is not installed (package x11-utils)
bad-screen|640x480x7|FAIL: Xvfb ended as it started"
tools="sh mkdir rm mv head tail sleep cat Xvfb xdpyinfo openbox wmctrl"
echo "$failures" | {
while IFS='|' read -r name left message; do
  mkdir -p "$work/$name/bin"
  for tool in $tools; do
    [ "$tool" = "$left" ] || ln -s "$(command -v "$tool")" "$work/$name/bin/$tool"
  done
  screen=""
  case $left in *x*x*) screen=$left ;; esac
  PATH="$work/$name/bin" "$(command -v sh)" "$work/session.sh" "$work/$name" "$screen" >"$work/$name.out" 2>&1
  code=$?
  [ "$code" = 1 ] || case_fail "ended with status $code, expected 1"
  grep -qxF "$message" "$work/$name.out" || case_fail "no line '$message' in: $(cat "$work/$name.out")"
  [ ! -e "$work/$name/session" ] || case_fail "the script went on after x_session_start"
done
exit $status
} || status=1

[ $status = 0 ] && echo "PASS: four sessions at once on their own displays, their four endings, five failures"
exit $status
