# shellcheck shell=sh
# A private X server (Xvfb) with a window manager (openbox), for scripts/play.sh,
# the end-to-end tests and the start-up benchmark. POSIX sh, sourced by bash and
# sh scripts alike, with or without `set -eu`:
#
#   . "$PLOXA_ROOT/scripts/xvfb_session.sh"
#   x_session_require xdotool import        # more tools the caller needs
#   x_session_stop_first=end_my_programs    # optional: run at exit before the server ends
#   x_session_start "$work/logs"            # [SCREEN], 1280x1024x24 by default
#   "$program" &                            # shows on the session's screen
#
# x_session_start exports DISPLAY, sets QT_QPA_PLATFORM=xcb, unsets
# WAYLAND_DISPLAY, and sets x_server_pid and wm_pid. The folder receives the
# server's display number (display) and logs (xvfb.log, openbox.log).
#
# One rule for each part of a session:
# - Display number: the server takes the first free one itself (-displayfd) and
#   holds it by its socket before it says which, so sessions started at once
#   (ctest -j) never share one; no number is guessed beforehand.
# - Ready: the number written back, then an X client (xdpyinfo) answered.
#   -noreset keeps the server as it is when its last client leaves (that probe
#   among them): a reset drops the key map and can refuse a client connecting
#   meanwhile.
# - Window manager: openbox, started again if it ends, until wmctrl sees a
#   window manager (which then manages every window mapped after).
# - Exit: a trap on EXIT runs $x_session_stop_first (the caller's programs end
#   while their X server still runs), then ends the window manager and the
#   server and waits for both; HUP, INT and TERM exit through it.
# - A missing tool, or a server or window manager that does not start within
#   30 s: "FAIL: ..." on standard error with the logs' ends, exit status 1.
#   Never a skip.

x_server_pid=""
wm_pid=""
x_session_stop_first=""

# x_session_fail MESSAGE: says why, shows the session's logs, exits with 1.
x_session_fail() {
  echo "FAIL: $*" >&2
  for x_session_log in "${x_session_folder:-/nonexistent}/xvfb.log" "${x_session_folder:-/nonexistent}/openbox.log"; do
    [ -s "$x_session_log" ] || continue
    echo "--- $x_session_log" >&2
    tail -n 20 "$x_session_log" >&2
  done
  exit 1
}

# The Debian package that holds a tool.
x_session_package() {
  case $1 in
    Xvfb) echo xvfb ;;
    xdpyinfo | xev) echo x11-utils ;;
    xmodmap | xset) echo x11-xserver-utils ;;
    import | convert) echo imagemagick ;;
    setpriv | unshare) echo util-linux ;;
    readelf) echo binutils ;;
    stdbuf | timeout) echo coreutils ;;
    *) echo "$1" ;;
  esac
}

# x_session_require TOOL...: fails unless every tool is installed.
x_session_require() {
  for x_session_tool in "$@"; do
    command -v "$x_session_tool" >/dev/null 2>&1 ||
      x_session_fail "$x_session_tool is not installed (package $(x_session_package "$x_session_tool"))"
  done
}

# x_session_start FOLDER [SCREEN]: the server and the window manager, ready.
x_session_start() {
  x_session_require Xvfb xdpyinfo openbox wmctrl
  x_session_folder=$1
  mkdir -p "$x_session_folder" || x_session_fail "cannot make $x_session_folder"
  rm -f "$x_session_folder/display" "$x_session_folder/openbox.log"
  trap x_session_end EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${2:-1280x1024x24}" \
    3>"$x_session_folder/display" 2>"$x_session_folder/xvfb.log" &
  x_server_pid=$!
  x_session_wait_server
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  x_session_start_window_manager
}

# Waits until the server has written its display number and answers on it.
x_session_wait_server() {
  x_session_tries=0
  while :; do
    if [ -s "$x_session_folder/display" ]; then
      DISPLAY=":$(head -n 1 "$x_session_folder/display")"
      export DISPLAY
      xdpyinfo >/dev/null 2>&1 && return 0
    fi
    kill -0 "$x_server_pid" 2>/dev/null || x_session_fail "Xvfb ended as it started"
    [ "$x_session_tries" -lt 300 ] || x_session_fail "Xvfb did not answer within 30 s"
    sleep 0.1
    x_session_tries=$((x_session_tries + 1))
  done
}

# Starts openbox and waits until it manages windows, as a desktop's would be
# before a program maps its own. On a loaded machine it can take seconds, and
# now and then it ends at start; it is started again then.
x_session_start_window_manager() {
  x_session_tries=0
  while [ "$x_session_tries" -lt 300 ]; do
    if [ -z "$wm_pid" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
      openbox --sm-disable >>"$x_session_folder/openbox.log" 2>&1 &
      wm_pid=$!
    fi
    wmctrl -m >/dev/null 2>&1 && return 0
    sleep 0.1
    x_session_tries=$((x_session_tries + 1))
  done
  x_session_fail "openbox did not manage windows within 30 s on $DISPLAY"
}

# The EXIT trap: the caller's programs first, then the window manager, then
# the server. The script's exit status stays its own: nothing here exits.
x_session_end() {
  trap - EXIT HUP INT TERM
  [ -z "$x_session_stop_first" ] || $x_session_stop_first || true
  for x_session_pid in $wm_pid $x_server_pid; do
    kill "$x_session_pid" 2>/dev/null || true
    wait "$x_session_pid" 2>/dev/null || true
  done
  wm_pid=""
  x_server_pid=""
}
