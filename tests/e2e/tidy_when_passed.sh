#!/bin/sh
# tidy_when_passed.sh SCRIPT ARG... WORK: runs an end-to-end script, whose last
# argument is its work folder, and gives its exit status. When it passes, the
# folder keeps only its logs and screenshots: program files, unpacked runtimes
# and clips are tens of megabytes each, over a gigabyte for the two suites, and
# the next run makes them again. When it fails, everything stays to be looked at.
[ $# -ge 2 ] || { echo "Usage: tidy_when_passed.sh SCRIPT ARG... WORK" >&2; exit 2; }
for work in "$@"; do :; done
sh "$@"
status=$?
if [ "$status" -eq 0 ] && [ -d "$work" ]; then
  find "$work" -mindepth 1 -path "$work/logs" -prune -o ! -type d ! -name '*.png' -exec rm -f {} + &&
    find "$work" -mindepth 1 -type d -empty -delete ||
    echo "note: $work could not be tidied; it is made afresh by the next run" >&2
fi
exit "$status"
