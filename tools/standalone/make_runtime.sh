#!/bin/sh
# Makes a runtime archive for standalone program files from the built player:
# the player (stripped, without the words the packer looks for: a standalone
# player reads its link record from its program file), every shared library it
# and its plugins load (the dynamic loader among them), the Qt plugins used,
# the fonts the layout is measured with and a fontconfig configuration of
# their own. KIND "text" serves text and picture quizzes; "media" adds Qt's
# multimedia plugin and the GStreamer plugins that play WAV, MP3 and MPEG-4 AVI.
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
case $kind in
  text) ;;
  media)
    plugins="$plugins multimedia/libgstreamermediaplugin.so"
    elements="coreelements playback typefindfunctions autodetect audioconvert audioresample volume
      wavparse audioparsers mpg123 avi libav videoconvertscale pulseaudio"
    ;;
  *) echo "make_runtime.sh: KIND is text or media, not $kind" >&2; exit 2 ;;
esac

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

# Every library the objects need, under its soname, and the dynamic loader.
for o in $objects; do
  ldd "$o" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 } $1 ~ /^\/.*ld-linux/ { print "ld-linux-x86-64.so.2", $1 }'
done | sort -u | while read -r soname path; do
  [ -e "$stage/lib/$soname" ] || cp -L "$path" "$stage/lib/$soname"
done
[ -e "$stage/lib/ld-linux-x86-64.so.2" ] || { echo "make_runtime.sh: no dynamic loader found" >&2; exit 1; }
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
