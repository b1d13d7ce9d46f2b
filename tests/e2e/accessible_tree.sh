#!/bin/sh
# End to end: the text sample read through AT-SPI, as a screen reader reads it.
# A private session bus (dbus-run-session) starts the accessibility bus and its
# registry on demand; the player speaks on it (QT_LINUX_ACCESSIBILITY_ALWAYS_ON);
# accessible_tree.py prints its tree, finds the title, the first prompt and the
# focused answer field, types the answer and reads the verdict and the counter.
# Usage: accessible_tree.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when the X server, xdotool, openbox, wmctrl, dbus-run-session,
# the accessibility bus or pyatspi for /usr/bin/python3 is missing.
set -u
packer=$1
player=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
# xdotool and wmctrl find the window by the ASCII start of its title, whatever the locale.
title="Culture g"
full_title="Culture générale"

. "$here/xvfb_lib.sh"

if [ -z "${PLOXA_A11Y_SESSION:-}" ]; then
  x_session_require dbus-run-session
  [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi-bus-launcher is not installed (package at-spi2-core)"
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is not installed for /usr/bin/python3 (package python3-pyatspi)"
  # The rest runs on a session bus of its own, which ends with it.
  PLOXA_A11Y_SESSION=1 exec dbus-run-session -- sh "$0" "$@"
fi

x_session_require Xvfb xdotool openbox wmctrl
prepare_work
"$packer" build "$here/../../examples/culture/quiz.toml" -o "$work/run/culture" >"$work/logs/pack.log" 2>&1 ||
  fail "the text sample could not be built"

x_session_start "$work/logs"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program culture player 1000 600

/usr/bin/python3 "$here/accessible_tree.py" "$player_pid" "$full_title" \
  "Quelle est la capitale de l'Italie ?" "Rome" 30 >"$work/tree.txt" 2>&1
status=$?
cat "$work/tree.txt"
[ "$status" -eq 0 ] || fail "the accessible tree is not as expected"
close_player
echo "ok: the text sample read and played through AT-SPI"
