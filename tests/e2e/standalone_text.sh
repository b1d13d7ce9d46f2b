#!/bin/sh
# End to end: the text sample built as a standalone program file runs where the
# machine's shared libraries, Qt, GStreamer plugins and fonts are hidden (a
# mount namespace with empty tmpfs over their folders) and its cache is empty:
# it unpacks its runtime, maps nothing from outside it, shows the same pixels
# as the ordinary program file of the same quiz, judges a typed answer, and
# saves the same progress file in the folder it was started from; its player,
# the one without clips, maps no Qt Multimedia. show prints
# `standalone = true`, and building the extracted description gives the same
# bytes.
# Usage: standalone_text.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when not run as root or when a tool is missing.
set -u
packer=$1
player=$2
work=$3
title="Culture générale"

. "$(dirname "$0")/xvfb_lib.sh"
. "$(dirname "$0")/standalone_lib.sh"
require_tools
require_standalone
prepare_work
sample=$PLOXA_SOURCE_DIR/examples/culture/quiz.toml
mkdir -p "$work/plain"

"$packer" build "$sample" -o "$work/plain/culture" --player "$player" >"$work/logs/pack-plain.log" 2>&1 ||
  fail "the ordinary program file could not be built"
"$packer" build "$sample" -o "$work/run/culture" --standalone >"$work/logs/pack.log" 2>&1 ||
  fail "the standalone program file could not be built"
cat "$work/logs/pack.log"
grep -q "^standalone: [0-9]* bytes of runtime (ploxa-runtime-text.zst)" "$work/logs/pack.log" ||
  fail "build did not print the text runtime's size"
"$packer" show "$work/run/culture" >"$work/shown.toml" 2>"$work/logs/show.log" || fail "show refused the standalone file"
grep -qx 'standalone = true' "$work/shown.toml" || fail "show does not say the file is standalone"
"$packer" extract "$work/run/culture" "$work/copy" >"$work/logs/extract.log" 2>&1 || fail "extract refused it"
"$packer" build "$work/copy/quiz.toml" -o "$work/rebuilt" >"$work/logs/rebuild.log" 2>&1 ||
  fail "the extracted description could not be built"
cmp -s "$work/run/culture" "$work/rebuilt" || fail "building the extracted description gives other bytes"

x_session_start "$work/logs"

# Plays a round: the first field, at client 5 + 1 + 610, 50 + 1 + 5, takes
# "Rome" (question 1's answer) and Enter; the verdict label of row 1, at client
# 5 + 1 + 790, 50 + 1 + 5 (100 x 20), must turn BRAVO's green. Sets shot to
# the client area's picture taken before typing.
play_round() {  # name
  wait_for_window 1000 500
  client_origin
  xdotool mousemove --sync 1230 974
  sleep 0.3
  shot="$work/$1.png"
  client_shot "$shot" 1000 500
  xdotool mousemove --sync --window "$wid" $((5 + 1 + 610 + 80)) $((50 + 1 + 5 + 10)) click 1
  sleep 0.2
  xdotool type --delay 60 "Rome"
  xdotool key --delay 60 Return
  xdotool mousemove --sync 1230 974
  sleep 0.5
  import -window root "$work/$1-verdict.png" || fail "import could not take a screenshot"
  x=$((origin_x + 5 + 1 + 790 + 6))
  y=$((origin_y + 50 + 1 + 5 + 10))
  verdict=$(convert "$work/$1-verdict.png" -format "%[pixel:p{$x,$y}]" info:)
  [ "$verdict" = "srgb(0,255,0)" ] || fail "$1: the verdict of \"Rome\" at ($x, $y) is $verdict, not BRAVO's green"
}

(cd "$work/plain" && exec ./culture) >"$work/logs/plain.log" 2>&1 &
player_pid=$!
play_round plain
close_player

start_hidden culture standalone
play_round standalone
check_runs_on_runtime
# The text runtime's player is the one without clips: no Qt Multimedia in it or mapped.
if echo "$mapped" | grep -q 'libQt6Multimedia'; then fail "the standalone text quiz maps Qt Multimedia"; fi
if ls "$runtime_folder/lib" | grep -q '^libQt6Multimedia'; then fail "the text runtime carries Qt Multimedia"; fi
close_player

# The caret may blink between the two pictures: a few pixels of one column.
differing=$(compare -metric AE "$work/plain.png" "$work/standalone.png" null: 2>&1)
echo "Pixels differing between the ordinary and the standalone window: $differing"
[ "${differing%% *}" -le 40 ] 2>/dev/null ||
  fail "the standalone window differs from the ordinary one in $differing pixels ($work/plain.png, $work/standalone.png)"
[ -f "$work/run/culture.txt" ] || fail "closing the standalone quiz saved no progress file in the folder it started from"
cmp -s "$work/plain/culture.txt" "$work/run/culture.txt" ||
  fail "the progress files differ: $(od -c "$work/run/culture.txt" | head -n 3)"
stray=$(ls "$work/run" | grep -vx culture | grep -vx culture.txt || true)
[ -z "$stray" ] || fail "the folder the quiz started from received: $stray"

echo "PASS: standalone text quiz on its own runtime ($runtime_folder), pictures $work/plain.png $work/standalone.png"
exit 0
