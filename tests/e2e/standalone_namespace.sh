#!/bin/sh
# Run as `unshare --mount sh standalone_namespace.sh PROGRAM [ARGUMENT...]` by
# the standalone tests: hides the machine's shared libraries, Qt, GStreamer's
# plugins and fonts under empty tmpfs mounts, then runs PROGRAM in their place.
# The C library's folder goes last: no dynamically linked program (mount among
# them) runs after it, only the shell's own exec.
set -e
mount --make-rprivate /
for folder in /usr/lib/x86_64-linux-gnu/qt6 /usr/lib/x86_64-linux-gnu/gstreamer-1.0 \
  /usr/lib/x86_64-linux-gnu/gstreamer1.0 /usr/share/fonts /usr/lib/x86_64-linux-gnu; do
  [ -d "$folder" ] || continue
  mount -t tmpfs -o mode=755,size=64k ploxa-hidden "$folder"
done
exec "$@"
