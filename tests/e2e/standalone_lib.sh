# shellcheck shell=sh disable=SC2034,SC2154  # sourced after xvfb_lib.sh: the scripts set packer, work and title
# Shared by the standalone end-to-end scripts: what they need (root for the
# mount namespace, the launcher and runtimes beside the packer), starting a
# standalone program file where the machine's libraries and fonts are hidden,
# and checking that it ran on its runtime alone.

tools_folder=$(dirname "$packer")
namespace_script=$(cd "$(dirname "$0")" && pwd)/standalone_namespace.sh
launcher=$tools_folder/ploxa-launcher

# Fails (exit 1) without root, unshare or readelf, or when the launcher is not a
# static program with no dynamic loader and no shared library.
require_standalone() {
  [ "$(id -u)" -eq 0 ] || { echo "FAIL: the standalone tests need root to hide the machine's libraries (unshare --mount); run them as root"; exit 1; }
  x_session_require unshare readelf
  [ -x "$launcher" ] || { echo "FAIL: no launcher at $launcher"; exit 1; }
  if readelf -l "$launcher" | grep -q INTERP || readelf -d "$launcher" | grep -q NEEDED; then
    echo "FAIL: $launcher asks for a dynamic loader or a shared library:"
    readelf -l -d "$launcher" | grep -E 'INTERP|NEEDED'
    exit 1
  fi
}

# Starts PROGRAM (in run/) in a mount namespace without the machine's shared
# libraries, Qt, GStreamer plugins and fonts, with an empty cache of its own
# under work/home; sets player_pid (the launcher becomes the player).
start_hidden() {  # program, log name
  export XDG_CACHE_HOME="$work/home/cache"
  (cd "$work/run" && exec unshare --mount sh "$namespace_script" "./$1") >"$work/logs/$2.log" 2>&1 &
  player_pid=$!
}

# The runtime folder in the cache (sets runtime_folder): exactly one, complete.
runtime_in_cache() {
  runtime_folder=$(find "$XDG_CACHE_HOME/ploxa" -mindepth 1 -maxdepth 1 -type d -name 'runtime-*')
  [ "$(echo "$runtime_folder" | grep -c .)" -eq 1 ] || fail "the cache holds the runtimes '$runtime_folder'"
  [ -f "$runtime_folder/.ploxa-runtime-complete" ] || fail "$runtime_folder carries no stamp"
}

# The player of player_pid sees no machine library and maps every shared
# library and font from the runtime in the cache.
check_runs_on_runtime() {
  runtime_in_cache
  hidden=$(ls -A "/proc/$player_pid/root/usr/lib/x86_64-linux-gnu" 2>&1)
  [ -z "$hidden" ] || fail "the player sees the machine's libraries: $(echo "$hidden" | head -n 3)"
  mapped=$(awk '$6 ~ /\.(so|ttf)/ { print $6 }' "/proc/$player_pid/maps" | sort -u)
  [ -n "$mapped" ] || fail "the player maps no library"
  foreign=$(echo "$mapped" | grep -v "^$runtime_folder/" || true)
  [ -z "$foreign" ] || fail "the player maps files from outside its runtime: $foreign"
  echo "$mapped" | grep -q '\.ttf$' || fail "the player maps no font of its runtime"
}

# Waits for the quiz window of player_pid's start (wid) and gives it the size
# asked for; the first start unpacks the runtime before it.
wait_for_window() {  # width, height
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name "$title" | head -n 1)
  [ -n "$wid" ] || fail "the quiz window did not appear"
  xdotool windowsize --sync "$wid" "$1" "$2" 2>/dev/null || xdotool windowsize "$wid" "$1" "$2"
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
  sleep 0.5
}

# The window's client area, width x height from its origin, as PNG.
client_shot() {  # file, width, height
  import -window root "$work/screen.png" || fail "import could not take a screenshot"
  convert "$work/screen.png" -crop "$2x$3+$origin_x+$origin_y" +repage "$1" || fail "convert could not crop $1"
}
