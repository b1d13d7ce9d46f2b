#!/bin/sh
# End to end: a sound quiz built as a standalone program file runs where the
# machine's shared libraries, Qt, GStreamer and its plugins and fonts are
# hidden (see standalone_text.sh): its play buttons play a one-second WAV clip
# and an MP3 clip beginning with an ID3 tag, each to its end, on GStreamer's
# silent sink (the test environment ranks every audio sink out), through the
# sound runtime's own plugins, and closing saves the progress file in the
# folder it was started from.
# Usage: standalone_sound.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when not run as root or when a tool is missing.
set -u
packer=$1
player=$2
work=$3
title="Sons autonomes e2e"

. "$(dirname "$0")/xvfb_lib.sh"
. "$(dirname "$0")/standalone_lib.sh"
require_tools
require_standalone
x_session_require ffmpeg
prepare_work

mkdir -p "$work/media"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=8000" -t 1 -ac 1 -c:a pcm_u8 \
  "$work/media/la.wav" || fail "ffmpeg could not make the clip"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=660:sample_rate=22050" -t 1 -ac 1 -c:a libmp3lame \
  -id3v2_version 3 -metadata title=Mi "$work/media/mi.mp3" || fail "ffmpeg could not make the MP3 clip"
[ "$(head -c 3 "$work/media/mi.mp3")" = ID3 ] || fail "the MP3 clip does not begin with an ID3 tag"
cat >"$work/quiz.toml" <<EOT
kind = "sound"
title = "$title"
codes = ["1", "2"]
standalone = true

[[question]]
answer = "La"
clip = "media/la.wav"

[[question]]
answer = "Mi"
clip = "media/mi.mp3"
EOT
"$packer" build "$work/quiz.toml" -o "$work/run/sons" >"$work/logs/pack.log" 2>&1 ||
  fail "the standalone program file could not be built"
cat "$work/logs/pack.log"
grep -q "^standalone: [0-9]* bytes of runtime (ploxa-runtime-sound.zst)" "$work/logs/pack.log" ||
  fail "build did not print the sound runtime's size"

x_session_start "$work/logs"
# GStreamer says when a sink has played a clip to its end and when the
# player's pipeline hands that end to the player.
gst_log=$work/logs/gstreamer.log
export GST_DEBUG="basesink:5,GST_BUS:5" GST_DEBUG_NO_COLOR=1 GST_DEBUG_FILE="$gst_log"
start_hidden sons standalone
wait_for_window 600 400
unset GST_DEBUG GST_DEBUG_NO_COLOR GST_DEBUG_FILE
check_runs_on_runtime
ls "$runtime_folder/gstreamer/libgstwavparse.so" >/dev/null 2>&1 || fail "the runtime carries no WAV reader"

# Question 1's play button, in the question panel's content at 46, 5 (20 x 20);
# the content starts at client 6, 51.
xdotool mousemove --sync --window "$wid" 62 66 click 1
xdotool mousemove --sync 1230 974
i=0
until grep -q "eos from playerPipeline" "$gst_log" 2>/dev/null; do
  [ $i -ge 300 ] && fail "the clip did not come to its end: no end of stream reached the player"
  sleep 0.1
  i=$((i + 1))
done
grep -q "sync times for EOS 0:00:01.000000000" "$gst_log" ||
  fail "the sink did not reach the clip's end at one second: $(grep 'sync times for EOS' "$gst_log" | head -n 1)"
grep "Now posting EOS" "$gst_log" | grep -q "audio" || fail "no audio sink played the clip to its end"
# Everything GStreamer loaded came from the runtime (maps are read again now that it plays).
check_runs_on_runtime
echo "$mapped" | grep -q "/gstreamer/libgstwavparse.so" || fail "the runtime's WAV reader was not loaded"

# Question 2's play button, one column (290) to the right: the MP3 clip's end
# reaches the player too, and its sink's end lies near one second.
xdotool mousemove --sync --window "$wid" $((62 + 290)) 66 click 1
xdotool mousemove --sync 1230 974
i=0
until [ "$(grep -c "eos from playerPipeline" "$gst_log")" -ge 2 ]; do
  [ $i -ge 300 ] && fail "the MP3 clip did not come to its end: no second end of stream reached the player"
  sleep 0.1
  i=$((i + 1))
done
grep "sync times for EOS" "$gst_log" | sed -n 2p | grep -q "EOS 0:00:01\.0" ||
  fail "the sink did not reach the MP3 clip's end at one second: $(grep 'sync times for EOS' "$gst_log" | sed -n 2p)"
check_runs_on_runtime
echo "$mapped" | grep -q "/gstreamer/libgstmpg123.so" || fail "the runtime's MP3 decoder was not loaded"

# The answer field lies right of the play button (client 73 to 311, 57 to 75),
# its verdict label under it (client 73 to 311, 76 to 94).
client_origin
xdotool mousemove --sync --window "$wid" 190 65 click 1
xdotool type --delay 60 "La"
xdotool key --delay 60 Return
xdotool mousemove --sync 1230 974
sleep 0.5
import -window root "$work/verdict.png" || fail "import could not take a screenshot"
verdict=$(convert "$work/verdict.png" -format "%[pixel:p{$((origin_x + 80)),$((origin_y + 85))}]" info:)
[ "$verdict" = "srgb(0,255,0)" ] || fail "the verdict of \"La\" is $verdict, not BRAVO's green"
close_player
printf 'La\r\n\r\n' >"$work/expected.txt"  # question 2 left empty
cmp -s "$work/expected.txt" "$work/run/sons.txt" ||
  fail "the progress file holds: $(od -c "$work/run/sons.txt" 2>&1 | head -n 3)"

echo "PASS: standalone sound quiz played its WAV and MP3 clips to their ends on its own runtime ($runtime_folder)"
exit 0
