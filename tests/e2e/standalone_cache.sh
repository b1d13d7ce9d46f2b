#!/bin/sh
# End to end: the standalone launcher's cache and its refusals.
# - Two standalone quizzes started at once with an empty cache both start, and
#   leave one complete runtime and no temporary folder.
# - A launcher killed while it unpacks leaves only its temporary folder; the
#   next start removes it and unpacks the runtime; a runtime folder without its
#   stamp (cut short some other way) is unpacked again.
# - Damaged program files (a flipped byte in the runtime, the runtime cut short,
#   a wrong hash, the file's end cut off) are refused with a message and a
#   non-zero status: nothing is unpacked or started, even when a good copy's
#   runtime is already in the cache.
# Usage: standalone_cache.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when not run as root or when a tool is missing.
set -u
packer=$1
player=$2
work=$3
title="Villes autonomes e2e"

. "$(dirname "$0")/xvfb_lib.sh"
. "$(dirname "$0")/standalone_lib.sh"
require_tools
require_standalone
prepare_work
export XDG_CACHE_HOME="$work/home/cache"
cache=$XDG_CACHE_HOME/ploxa

. "$(dirname "$0")/../support/city_quiz.sh"
build_city_quiz "$title" 2 "$work/quiz.toml" "$work/plain" "$work/logs/pack-plain.log" ||
  fail "the quiz could not be built"
"$packer" build "$work/quiz.toml" -o "$work/run/villes" --standalone >"$work/logs/pack.log" 2>&1 ||
  fail "the standalone program file could not be built"
cp "$work/run/villes" "$work/run/villes2"

temporaries() { find "$cache" -mindepth 1 -maxdepth 1 -name 'tmp-*' 2>/dev/null; }

# Ends every quiz window of the title through the window manager and waits
# for the players.
close_all() {  # pid...
  for w in $(xdotool search --onlyvisible --name "$title"); do
    wmctrl -i -c "$(printf '0x%08x' "$w")"
  done
  for pid in "$@"; do
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    kill -0 "$pid" 2>/dev/null && fail "player $pid did not close"
    wait "$pid" || fail "player $pid ended with code $?"
  done
}

# Waits until COUNT windows of the title are shown.
wait_windows() {  # count
  i=0
  while [ "$(xdotool search --onlyvisible --name "$title" 2>/dev/null | grep -c .)" -lt "$1" ]; do
    [ $i -ge 600 ] && fail "fewer than $1 quiz windows appeared"
    sleep 0.1
    i=$((i + 1))
  done
}

x_session_start "$work/logs"

# Two at once, the cache empty.
start_hidden villes first
first=$player_pid
start_hidden villes2 second
second=$player_pid
wait_windows 2
runtime_in_cache
[ -z "$(temporaries)" ] || fail "temporary folders left after two starts: $(temporaries)"
close_all "$first" "$second"
player_pid=""

# Killed while unpacking: the kill comes as soon as its temporary folder is there.
rm -rf "$cache"
(cd "$work/run" && exec ./villes) >"$work/logs/killed.log" 2>&1 &
killed=$!
i=0
while [ -z "$(temporaries)" ] && [ $i -lt 2000 ]; do i=$((i + 1)); done
[ -n "$(temporaries)" ] || fail "the launcher made no temporary folder to unpack in"
kill -9 "$killed"
wait "$killed" 2>/dev/null
left=$(temporaries)
[ -n "$left" ] || fail "the killed launcher had already finished unpacking"
find "$cache" -mindepth 1 -maxdepth 1 -name 'runtime-*' | grep -q . && fail "a killed unpack left a runtime folder"
(cd "$work/run" && exec ./villes) >"$work/logs/after-kill.log" 2>&1 &
player_pid=$!
wait_windows 1
runtime_in_cache
[ -z "$(temporaries)" ] || fail "the next start left the killed launcher's folder: $(temporaries)"
close_player

# A runtime folder without its stamp is not used as it is: it is unpacked again.
rm "$runtime_folder/.ploxa-runtime-complete" "$runtime_folder/ploxa"
(cd "$work/run" && exec ./villes) >"$work/logs/repaired.log" 2>&1 &
player_pid=$!
wait_windows 1
runtime_in_cache
[ -x "$runtime_folder/ploxa" ] || fail "the runtime without its stamp was not unpacked again"
close_player

# Damaged copies. The runtime's place and size are in the 64-byte trailer
# before the bundle, whose size is in the file's last 32 bytes (offset 20).
size=$(stat -c %s "$work/run/villes")
number() {  # file, offset, bytes: a little-endian number
  od -An -tu1 -j "$2" -N "$3" "$1" | awk '{ v = 0; for (i = NF; i >= 1; i--) v = v * 256 + $i; printf "%.0f", v }'
}
bundle=$(number "$work/run/villes" $((size - 12)) 4)
trailer=$((size - bundle - 64))
runtime_at=$(number "$work/run/villes" $((trailer + 16)) 8)
runtime_size=$(number "$work/run/villes" $((trailer + 24)) 8)
flip() {  # file, offset
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
damage() {  # case, file
  cp "$work/run/villes" "$2"
  case $1 in
    flipped-runtime-byte) flip "$2" $((runtime_at + runtime_size / 2)) ;;
    wrong-hash) flip "$2" $((trailer + 40)) ;;
    runtime-cut-short)
      head -c $((runtime_at + runtime_size / 2)) "$work/run/villes" >"$2"
      tail -c $((size - runtime_at - runtime_size)) "$work/run/villes" >>"$2" ;;
    end-cut-off) head -c $((size - 10)) "$work/run/villes" >"$2" ;;
  esac
}
# case | what the message must say
cases="flipped-runtime-byte|its runtime is damaged
wrong-hash|its runtime is damaged
runtime-cut-short|lies outside
end-cut-off|no quiz resources"
for with_cache in empty filled; do
  [ $with_cache = empty ] && rm -rf "$cache"
  echo "$cases" | while IFS='|' read -r name message; do
    damage "$name" "$work/run/abime"
    (cd "$work/run" && exec ./abime) >"$work/logs/$name.out" 2>"$work/logs/$name.err"
    status=$?
    [ $status -ne 0 ] || fail "$name ($with_cache cache): the launcher ended with 0"
    grep -q "^ploxa: .*$message.*Nothing was started" "$work/logs/$name.err" ||
      fail "$name ($with_cache cache): the message was: $(cat "$work/logs/$name.err")"
    [ $with_cache = filled ] || [ ! -e "$cache" ] || [ -z "$(ls -A "$cache")" ] ||
      fail "$name: the refused file left in the cache: $(ls -A "$cache")"
    if xdotool search --onlyvisible --name "$title" >/dev/null 2>&1; then fail "$name: a quiz window is shown"; fi
  done || exit 1
  [ $with_cache = empty ] && { (cd "$work/run" && exec ./villes) >"$work/logs/fill.log" 2>&1 & player_pid=$!; wait_windows 1; close_player; }
done

echo "PASS: standalone cache (two at once, killed unpack, unstamped runtime) and damaged files refused"
exit 0
