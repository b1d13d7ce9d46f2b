#!/bin/sh
# End to end: a video quiz built as a standalone program file runs where the
# machine's shared libraries, Qt, GStreamer and its plugins and fonts are
# hidden (see standalone_text.sh). It carries the video runtime, whose MPEG-4
# decoder comes with stand-ins for the libraries the player never runs: its
# play button shows the clip's colour filling its cell, the clip plays to its
# end, no stand-in is ever called, and closing saves the progress file.
# Usage: standalone_video.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when not run as root or when a tool is missing.
set -u
packer=$1
player=$2
work=$3
title="Film autonome"

. "$(dirname "$0")/xvfb_lib.sh"
. "$(dirname "$0")/standalone_lib.sh"
require_tools
require_standalone
x_session_require ffmpeg
prepare_work

# A green MPEG-4 clip in an AVI file, 160 x 120, three seconds.
colour=32,192,64
mkdir -p "$work/media"
ffmpeg -loglevel error -y -f lavfi -i "color=c=0x20C040:size=160x120:rate=10" -t 3 \
  -c:v mpeg4 -q:v 2 -pix_fmt yuv420p "$work/media/vert.avi" || fail "ffmpeg could not make the clip"
cat >"$work/quiz.toml" <<EOT
kind = "video"
title = "$title"
codes = ["1"]
standalone = true

[[question]]
answer = "Vert"
clip = "media/vert.avi"
EOT
"$packer" build "$work/quiz.toml" -o "$work/run/films" >"$work/logs/pack.log" 2>&1 ||
  fail "the standalone program file could not be built"
cat "$work/logs/pack.log"
grep -q "^standalone: [0-9]* bytes of runtime (ploxa-runtime-video.zst)" "$work/logs/pack.log" ||
  fail "build did not print the video runtime's size"

x_session_start "$work/logs"
gst_log=$work/logs/gstreamer.log
export GST_DEBUG="basesink:5,GST_BUS:5" GST_DEBUG_NO_COLOR=1 GST_DEBUG_FILE="$gst_log"
start_hidden films standalone
wait_for_window 1000 500
unset GST_DEBUG GST_DEBUG_NO_COLOR GST_DEBUG_FILE
move_to_corner
check_runs_on_runtime

# Cell 1's client area is 258 x 198 at content 47, 6, the content starting at
# client 6, 51; its play button lies under the cell's left corner, at 46, 215.
base_x=$((origin_x + 6))
base_y=$((origin_y + 51))
# The colour at content x, y of the screen.
pixel() {  # x, y
  import -window root "$work/screen.png" || fail "import could not take a screenshot"
  convert "$work/screen.png" -format "%[fx:int(255*p{$(($1 + base_x)),$(($2 + base_y))}.r)],%[fx:int(255*p{$(($1 + base_x)),$(($2 + base_y))}.g)],%[fx:int(255*p{$(($1 + base_x)),$(($2 + base_y))}.b)]" info:
}
# True when R,G,B and R,G,B differ by 24 at most on each channel.
near() {  # colour, colour
  echo "$1 $2" | awk -F'[ ,]' '{ for (i = 1; i <= 3; i++) { d = $i - $(i + 3); if (d < -24 || d > 24) exit 1 } }'
}
near "$(pixel 176 105)" "$colour" && fail "the cell shows the clip's colour before any play"

xdotool mousemove --sync --window "$wid" $((6 + 56)) $((51 + 225)) click 1
xdotool mousemove --sync 1230 974
shown=""
for _ in $(seq 40); do
  seen=$(pixel 176 105)
  if near "$seen" "$colour"; then shown=yes; break; fi
  sleep 0.5
done
[ -n "$shown" ] || fail "the cell shows rgb($seen), not the clip's rgb($colour)"
i=0
until grep -q "eos from playerPipeline" "$gst_log" 2>/dev/null; do
  [ $i -ge 300 ] && fail "the clip did not come to its end: no end of stream reached the player"
  sleep 0.1
  i=$((i + 1))
done
# The decoder was the runtime's, and everything else it loaded too.
check_runs_on_runtime
for library in gstreamer/libgstlibav.so gstreamer/libgstavi.so lib/libavcodec.so.59; do
  echo "$mapped" | grep -qx "$runtime_folder/$library" || fail "the runtime's $library was not loaded"
done
grep "is not in this runtime" "$work/logs/standalone.log" && fail "the player called a stand-in"

close_player
[ -f "$work/run/films.txt" ] || fail "closing did not save the progress file"
echo "PASS: standalone video quiz played its clip on its own runtime ($runtime_folder)"
exit 0
