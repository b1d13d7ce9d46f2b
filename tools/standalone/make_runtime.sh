#!/bin/sh
# Makes a runtime archive for standalone program files from the built player:
# the player (stripped, without the words the packer looks for: a standalone
# player reads its link record from its program file), every shared library it
# and its plugins load (the dynamic loader among them), the Qt plugins used,
# the fonts the layout is measured with and a fontconfig configuration of
# their own. The player is stored as "ploxa", the name the launcher starts,
# whichever build of it PLAYER is (text and picture quizzes get the one
# without clips). KIND "text" serves text and picture quizzes; "sound" adds Qt's
# multimedia plugin and the GStreamer plugins that play WAV and MP3; "video"
# adds to those the AVI reader and the MPEG-4 decoder, whose libraries the
# player never runs are replaced by stand-ins (stub_library.sh).
# Usage: make_runtime.sh PLAYER KIND ARCHIVER OUTPUT
set -eu
player=$1
kind=$2
archiver=$3
output=$4

stage=$(mktemp -d "${TMPDIR:-/tmp}/ploxa-runtime.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/lib" "$stage/plugins" "$stage/fonts"

# The player's Qt and multiarch folders, from where its Qt library lies.
qtcore=$(ldd "$player" | awk '$1 == "libQt6Core.so.6" { print $3 }')
[ -n "$qtcore" ] || { echo "make_runtime.sh: $player does not load libQt6Core.so.6" >&2; exit 1; }
libdir=$(dirname "$(readlink -f "$qtcore")")
qtplugins=$libdir/qt6/plugins
gstplugins=$libdir/gstreamer-1.0

# The plugins a running player loads, as measured from its mapped files under
# Xvfb: the X11 platform, the compose input context, the picture readers; for
# clips Qt's GStreamer backend and the elements of a WAV, MP3 or AVI play.
plugins="platforms/libqxcb.so platforminputcontexts/libcomposeplatforminputcontextplugin.so
  imageformats/libqjpeg.so imageformats/libqgif.so imageformats/libqico.so"
elements=""
stand_ins=""
stand_in_names=""
case $kind in
  text) ;;
  sound | video)
    plugins="$plugins multimedia/libgstreamermediaplugin.so"
    # Qt's sink makes a video converter for sounds too; MP3 files begin with an
    # ID3 tag, which id3demux takes off. The player hands Qt its clip as an open
    # file, which Qt's backend reads through an app source.
    elements="coreelements app playback typefindfunctions autodetect audioconvert audioresample volume
      wavparse audioparsers id3demux mpg123 videoconvertscale pulseaudio"
    ;;
  *) echo "make_runtime.sh: KIND is text, sound or video, not $kind" >&2; exit 2 ;;
esac
if [ "$kind" = video ]; then
  elements="$elements avi libav"
  # The libav plugin links libavformat and libavfilter (with their network
  # protocols, speech synthesis, filters and the rest) for demuxers, muxers
  # and a deinterlacer the player never makes, and libavcodec links codec
  # libraries for encoding and for other formats. The plugin makes no element
  # of a codec from an outside library (those named "lib..."), so MPEG-4 video
  # is decoded by libavcodec's own code. These get stand-ins (stub_library.sh),
  # and what only they need is left out. When the plugin loads it lists
  # libavformat's demuxers and muxers, which the stand-in answers with none,
  # and libavcodec asks libaom, libvpx and libx265 what they can do: those
  # three stay. Only libavcodec and the stand-ins' own users need them
  # (checked below), so no other library can call one. Each entry is
  # SONAME[:FUNCTION,...], the functions answering zero.
  stand_ins="libavformat.so.59:av_demuxer_iterate,av_muxer_iterate libavfilter.so.8 libcairo.so.2
    libcodec2.so.1.0 libdav1d.so.6 libgsm.so.1 libjxl.so.0.7 libjxl_threads.so.0.7 libopenjp2.so.7 librav1e.so.0
    librsvg-2.so.2 libshine.so.3 libsnappy.so.1 libspeex.so.1 libSvtAv1Enc.so.1 libtheoradec.so.1
    libtheoraenc.so.1 libtwolame.so.0 libwebp.so.7 libwebpmux.so.3 libx264.so.164 libxvidcore.so.4 libzvbi.so.0"
  stand_in_names=$(for entry in $stand_ins; do printf '%s ' "${entry%%:*}"; done)
  stand_in_users="libgstlibav.so libavcodec.so.59 $stand_in_names"
fi

strip --strip-all -o "$stage/ploxa" "$player"
chmod 755 "$stage/ploxa"
# The one block of the words goes: only the program file's link block has them.
perl -0777 -pi -e '$n = s/Ploxa\0BRAVO\0Anagramme\0FAUX\0/"\0" x 27/ge; die "the words occur $n times\n" if $n != 1' \
  "$stage/ploxa"
objects="$stage/ploxa"
for p in $plugins; do
  mkdir -p "$stage/plugins/$(dirname "$p")"
  cp "$qtplugins/$p" "$stage/plugins/$p"
  objects="$objects $stage/plugins/$p"
done
if [ -n "$elements" ]; then
  mkdir -p "$stage/gstreamer"
  for e in $elements; do
    cp "$gstplugins/libgst$e.so" "$stage/gstreamer/"
    objects="$objects $stage/gstreamer/libgst$e.so"
  done
fi

# The libraries the objects need, by soname and path, the dynamic loader among
# them. Given a folder, a library found there is taken (a stand-in), and what
# only the real one needs is not.
needed_libraries() {
  for o in $objects; do
    LD_LIBRARY_PATH=${1:-} ldd "$o" |
      awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 } $1 ~ /^\/.*ld-linux/ { print "ld-linux-x86-64.so.2", $1 }'
  done | sort -u
}
stand_in_folder=""
if [ -n "$stand_ins" ]; then
  stand_in_folder=$stage.stand-ins
  mkdir "$stand_in_folder"
  trap 'rm -rf "$stage" "$stand_in_folder"' EXIT
  needed_libraries >"$stand_in_folder.all"
  for entry in $stand_ins; do
    soname=${entry%%:*}
    answering=""
    [ "$soname" = "$entry" ] || answering=$(echo "${entry#*:}" | tr , ' ')
    path=$(awk -v s="$soname" '$1 == s { print $2 }' "$stand_in_folder.all")
    [ -n "$path" ] || { echo "make_runtime.sh: nothing loads $soname, which is to have a stand-in" >&2; exit 1; }
    # shellcheck disable=SC2086  # one function a word
    sh "$(dirname "$0")/stub_library.sh" "$path" "$stand_in_folder/$soname" $answering
  done
  rm "$stand_in_folder.all"
fi
needed_libraries "$stand_in_folder" | while read -r soname path; do
  [ -e "$stage/lib/$soname" ] || cp -L "$path" "$stage/lib/$soname"
done
[ -e "$stage/lib/ld-linux-x86-64.so.2" ] || { echo "make_runtime.sh: no dynamic loader found" >&2; exit 1; }
# No library but those the player never runs may need a stand-in.
for soname in $stand_in_names; do
  for file in "$stage"/ploxa "$stage"/plugins/*/*.so "$stage"/gstreamer/*.so "$stage"/lib/*; do
    case " $stand_in_users " in *" ${file##*/} "*) continue ;; esac
    if readelf -d -W "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | grep -qxF "$soname"; then
      echo "make_runtime.sh: ${file##*/} needs $soname, which is replaced by a stand-in" >&2
      exit 1
    fi
  done
done
chmod 644 "$stage"/lib/*
chmod 755 "$stage/lib/ld-linux-x86-64.so.2"

# ICU's data is 31 MB, of which a running player reads nothing (the resident
# pages of its mapping, measured under Xvfb while typing, are its headers): Qt
# links it for collation, converters and time zones, which the player does not
# use. The runtime keeps the library, with the items of the root, English and
# French locales, converter aliases and Windows-1252, normalisation, break rules
# and time zones, so that any use still finds them.
trim_icu_data() {  # library
  symbol=$(nm -D --defined-only "$1" | awk '$3 ~ /^icudt[0-9]+_dat$/ { print $3 }')
  [ -n "$symbol" ] || { echo "make_runtime.sh: $1 holds no ICU data" >&2; exit 1; }
  name=$(echo "$symbol" | sed 's/_dat$/l/')
  start=$(nm -D --defined-only -S "$1" | awk -v s="$symbol" '$4 == s { print $1 }')
  size=$(nm -D --defined-only -S "$1" | awk -v s="$symbol" '$4 == s { print $2 }')
  section=$(readelf -S -W "$1" | sed 's/^ *\[ *[0-9]*\] *//' | awk '$1 == ".rodata" { print $3, $4 }')
  # The symbol's file offset: its address less the section's, plus the section's offset.
  offset=$(( 0x$start - 0x${section% *} + 0x${section#* } ))
  icu=$stage/icu
  mkdir -p "$icu/small"
  tail -c +$((offset + 1)) "$1" | head -c $((0x$size)) >"$icu/$name.dat"
  icupkg -l "$icu/$name.dat" >"$icu/items"
  grep -E '^(root|res_index|pool|en|en_US|en_US_POSIX|fr|fr_FR)\.res$|^(cnvalias|ulayout|unames)\.icu$|^ibm-(5348_P100-1997|1252_P100-2000|912_P100-1995)\.cnv$|^[a-z0-9]+\.nrm$|^brkitr/(root|en|fr|res_index)\.res$|^brkitr/[a-z_]+\.brk$|^coll/(root|fr|res_index)\.res$|^coll/ucadata\.icu$|^(zoneinfo64|metaZones|timezoneTypes|windowsZones)\.res$' \
    "$icu/items" >"$icu/kept"
  grep -vxFf "$icu/kept" "$icu/items" >"$icu/removed.txt"
  # (A list is a file named .txt; any other name is taken as one item.)
  icupkg -r "$icu/removed.txt" --ignore-deps "$icu/$name.dat" "$icu/small/$name.dat" 2>/dev/null
  printf '\t.section .rodata\n\t.globl %s\n\t.type %s, @object\n\t.balign 16\n%s:\n\t.incbin "%s"\n\t.size %s, . - %s\n\t.section .note.GNU-stack,"",@progbits\n' \
    "$symbol" "$symbol" "$symbol" "$icu/small/$name.dat" "$symbol" "$symbol" >"$icu/data.s"
  cc -shared -nostdlib -Wl,-soname,"$(basename "$1")" -o "$1" "$icu/data.s"
  rm -rf "$icu"
  chmod 644 "$1"
}
for library in "$stage"/lib/libicudata.so.*; do
  [ -e "$library" ] && trim_icu_data "$library"
done

# Qt looks for qt.conf beside the running program, which is the loader: its
# plugins are the runtime's, never those of a Qt the machine may have.
printf '[Paths]\nPrefix=..\nPlugins=plugins\n' >"$stage/lib/qt.conf"

# The faces the layer asks for (Arial and MS Sans Serif are Liberation Sans)
# and the default sans-serif face, in every style used.
for pattern in "Liberation Sans" "Liberation Sans:bold" "Liberation Sans:italic" "Liberation Sans:bold:italic" \
  "DejaVu Sans" "DejaVu Sans:bold" "DejaVu Sans:oblique" "DejaVu Sans:bold:oblique" "DejaVu Sans:extralight"; do
  fc-match -f '%{file}\n' "$pattern"
done | sort -u | while read -r font; do cp "$font" "$stage/fonts/"; done
chmod 644 "$stage"/fonts/*
# The machine's own rules (aliases, hinting, antialiasing) in one file, so that
# text is drawn as by the ordinary player; the fonts are those beside it, the
# cache in the user's.
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  echo '  <dir prefix="relative">.</dir>'
  echo '  <cachedir prefix="xdg">fontconfig</cachedir>'
  for conf in /etc/fonts/conf.d/[0-9]*.conf; do
    sed -e '/<?xml/d' -e '/<!DOCTYPE/d' -e '/<\/\{0,1\}fontconfig>/d' -e '/<description>.*<\/description>/d' "$conf"
  done
  echo '</fontconfig>'
} >"$stage/fonts/fonts.conf"

"$archiver" "$stage" "$output"
echo "runtime $kind: $(find "$stage" -type f | wc -l) files, $(du -sb "$stage" | cut -f1) bytes unpacked, $(stat -c %s "$output") bytes compressed"
