#!/usr/bin/env bash
# The real player started as a user starts it, under Xvfb and the window manager
# the tests use: the time from starting a program file to its window being
# mapped, and to its last picture shown, against an empty Qt window of 544 x 375
# in the same run; medians of interleaved rounds, and each program's peak
# resident memory. Not part of CI.
#
# Usage: bench/startup_xvfb.sh BUILD-DIR [ROUNDS]
#   BUILD-DIR was configured with -DPLOXA_BENCH=ON and holds bin/ploxa,
#   bin/ploxa-noclips, bin/ploxa-pack, bin/startup_empty_window and bench/startup/bench_startup,
#   which builds the quizzes (the same as bench_startup's) into
#   BUILD-DIR/startup-xvfb/quizzes with that build's packer and player.
#
# The window counts as mapped when the window manager maps its frame (a
# MapNotify on the root window, seen by xev). Started with PLOXA_TRACE_START=1,
# the player and the empty window write "ploxa: first frame painted" on
# standard error once their first frame is on the screen, and the player writes
# "ploxa: every picture is in its cell" once its last picture is shown. A build
# without that hook gets "-" for both; a player that builds its question panel
# with every picture before showing its window has them all when mapped.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD-DIR [ROUNDS]}" && pwd)
rounds=${2:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$build/startup-xvfb
# shellcheck source=/dev/null
. "$repo/scripts/xvfb_session.sh"
x_session_require xev stdbuf
for file in bin/ploxa bin/ploxa-noclips bin/ploxa-pack bin/startup_empty_window bench/startup/bench_startup; do
  [ -x "$build/$file" ] || { echo "FAIL: $build/$file is missing (configure with -DPLOXA_BENCH=ON and build it)"; exit 1; }
done

mkdir -p "$work/run" "$work/logs" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$build/bench/startup/bench_startup" --prepare "$work/quizzes"

trace_hook=no
# Picture quizzes carry the player without clips.
grep -q PLOXA_TRACE_START "$build/bin/ploxa-noclips" && trace_hook=yes

xev_pid=""; program_pid=""
end_programs() {
  for pid in $program_pid $xev_pid; do kill "$pid" 2>/dev/null || true; done
}
x_session_stop_first=end_programs
x_session_start "$work/logs"

# Every window mapped on the root, with the time it was seen.
maps=$work/logs/maps.log
: >"$maps"
stdbuf -oL xev -root -event substructure 2>>"$work/logs/xev.log" | while IFS= read -r line; do
  case $line in MapNotify*) echo "$EPOCHREALTIME" >>"$maps" ;; esac
done &
xev_pid=$!
sleep 0.5

ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) * 1000 }'; }

# Waits for a line of the program's log; prints the time it was seen, or
# fails the run after the deadline.
seen_in_log() {  # log, line, label, deadline
  while [ $SECONDS -lt "$4" ]; do
    if grep -q "$2" "$1"; then echo "$EPOCHREALTIME"; return; fi
    sleep 0.002
  done
  echo "FAIL: $3: no '$2' line within 120 s" >&2
  exit 1
}

# Runs one program; adds "label mapped-ms frame-ms pictures-ms peak-kB" to the results.
measure() {  # label, command...
  local label=$1 start mapped="" frame=- pictures=- maps_before log peak
  shift
  rm -f "$work/run"/*.txt
  log=$work/logs/$label.log
  maps_before=$(wc -l <"$maps")
  start=$EPOCHREALTIME
  (cd "$work/run" && PLOXA_TRACE_START=1 exec "$@") 2>"$log" >/dev/null &
  program_pid=$!
  local deadline=$((SECONDS + 120))
  while [ -z "$mapped" ] && [ $SECONDS -lt $deadline ]; do
    if [ "$(wc -l <"$maps")" -gt "$maps_before" ]; then
      mapped=$(sed -n "$((maps_before + 1))p" "$maps")
    else
      sleep 0.002
    fi
  done
  [ -n "$mapped" ] || { echo "FAIL: $label: no window within 120 s" >&2; exit 1; }
  if [ "$trace_hook" = yes ]; then
    frame=$(seen_in_log "$log" "first frame painted" "$label" "$deadline")
    case $label in
      empty | culture | text96) pictures=$frame ;;  # no picture to wait for
      *) pictures=$(seen_in_log "$log" "every picture is in its cell" "$label" "$deadline") ;;
    esac
  elif [ "$label" = empty ] || [ "$label" = culture ] || [ "$label" = text96 ]; then
    pictures=$mapped
  fi
  sleep 0.3
  peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$program_pid/status")
  kill -TERM "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  local frame_ms=- pictures_ms=-
  [ "$frame" = - ] || frame_ms=$(ms_between "$start" "$frame")
  [ "$pictures" = - ] || pictures_ms=$(ms_between "$start" "$pictures")
  echo "$label $(ms_between "$start" "$mapped") $frame_ms $pictures_ms $peak" >>"$results"
}

results=$work/logs/results.txt
labels=(empty culture text96 jpeg96 png96)
declare -A command=(
  [empty]="$build/bin/startup_empty_window"
  [culture]="$work/quizzes/culture"
  [text96]="$work/quizzes/text96"
  [jpeg96]="$work/quizzes/jpeg96"
  [png96]="$work/quizzes/png96"
)
: >"$results"
for round in $(seq "$rounds"); do
  for label in "${labels[@]}"; do
    measure "$label" "${command[$label]}"
  done
  echo "round $round of $rounds done" >&2
done

median() {
  sort -n | awk '$1 == "-" { none = 1 } { v[NR] = $1 }
    END { if (none) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
column_median() { awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$results" | median; }
empty_mapped=$(column_median empty 2)
empty_frame=$(column_median empty 3)
echo "Real player under Xvfb + openbox, medians of $rounds interleaved rounds ($build)"
echo "first frame and picture hook (PLOXA_TRACE_START): $trace_hook"
printf '%-10s %8s %10s %8s %10s %8s %10s %8s %9s\n' program "file MB" "mapped ms" "x empty" "frame ms" "x empty" \
  "last pic" "x empty" "peak MB"
for label in "${labels[@]}"; do
  mapped=$(column_median "$label" 2)
  frame=$(column_median "$label" 3)
  pictures=$(column_median "$label" 4)
  peak=$(column_median "$label" 5)
  size=$(stat -c %s "${command[$label]}")
  awk -v l="$label" -v s="$size" -v m="$mapped" -v f="$frame" -v p="$pictures" -v k="$peak" \
    -v em="$empty_mapped" -v ef="$empty_frame" '
    function pair(v, e) { return v == "-" ? sprintf("%10s %8s", "-", "-") : sprintf("%10.1f %8.2f", v, v / e) }
    BEGIN { printf "%-10s %8.1f %s %s %s %9.1f\n", l, s / 1e6, pair(m, em), pair(f, ef), pair(p, ef == "-" ? em : ef), k / 1024 }'
done
