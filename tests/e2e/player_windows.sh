#!/bin/sh
# End to end: the player in a real window. Without a quiz, the real message box
# comes first and is dismissed with a key, then the fallback quiz's window opens
# and saves no progress file; a text quiz and a two-answer picture quiz open
# their windows too. Each window's screenshot must show its colours.
# Usage: player_windows.sh PACKER PLAYER WORK_FOLDER
# Fails (exit 1) when the X server, xdotool, openbox, wmctrl or ImageMagick is missing.
set -u
packer=$1
player=$2
work=$3

. "$(dirname "$0")/xvfb_lib.sh"
require_tools
prepare_work
x_session_start "$work/logs"

# Starts run/PROGRAM in its folder (where a progress file would be written).
start_in_run() {  # program
  (cd "$work/run" && exec "./$1") >>"$work/logs/program.log" 2>&1 &
  player_pid=$!
}
# Closes the window of that title through the window manager; the player must end with 0.
close_window() {  # title
  title=$1
  close_player
}

cp "$player" "$work/run/ploxa"
start_in_run ploxa
box=$(wait_window '^Ploxa$') || fail "no message box"
import -window root "$work/missing-quiz-box.png"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_window '^Nom du ploxa$' >/dev/null || fail "no fallback window after the box"
sleep 1
shot=$work/fallback-quiz.png
import -window root "$shot"
expect_colour "$shot" 51 102 255 20000 "fallback quiz on its theme colour"
expect_colour "$shot" 128 128 255 5000 "header panel"
expect_colour "$shot" 212 208 200 1000 "footer and verdict labels in system colours"
close_window 'Nom du ploxa'
[ ! -e "$work/run/ploxa.txt" ] || fail "the fallback quiz saved a progress file"

# A 30-question text quiz.
{
  printf 'kind = "text"\ntitle = "Trente questions"\nauthor = "Essai"\nexplanation = "Une question par ligne"\n'
  printf 'theme = "#5A5F96"\nlink = "https://example.org"\nfooter = "Essai"\ncodes = ['
  for i in $(seq 30); do printf '"code %d",' "$i"; done
  printf ']\n'
  for i in $(seq 30); do printf '[[question]]\nprompt = "Question %d ?"\nanswer = "r%d"\n' "$i" "$i"; done
} >"$work/texte.toml"
"$packer" build "$work/texte.toml" -o "$work/run/texte" --player "$player" >"$work/logs/pack-texte.log" 2>&1 ||
  fail "the text quiz could not be built"
start_in_run texte
wait_window '^Trente questions$' >/dev/null || fail "no window for the text quiz"
sleep 1
shot=$work/text-quiz.png
import -window root "$shot"
expect_colour "$shot" 255 255 192 20000 "question labels"
expect_colour "$shot" 90 95 150 5000 "theme colour"
close_window 'Trente questions'

# A 9-question picture quiz with two answers per question.
{
  printf 'kind = "pictures"\ntitle = "Neuf images"\nauthor = "Essai"\nexplanation = "Deux r\303\251ponses"\n'
  printf 'answers_per_question = 2\nanswer_labels = ["Pays", "Capitale"]\n'
  printf 'theme = "#336699"\nlink = "https://example.org"\nfooter = "Essai"\ncodes = ['
  for i in $(seq 9); do printf '"code %d",' "$i"; done
  printf ']\n'
  for i in $(seq 9); do
    convert -size "$((100 + 15 * i))x$((60 + 10 * i))" "xc:rgb($((20 * i)),120,60)" "$work/p$i.png" ||
      fail "convert could not make p$i.png"
    printf '[[question]]\npicture = "p%d.png"\nanswer = "pays %d"\nanswer2 = "ville %d"\n' "$i" "$i" "$i"
  done
} >"$work/images.toml"
"$packer" build "$work/images.toml" -o "$work/run/images" --player "$player" >"$work/logs/pack-images.log" 2>&1 ||
  fail "the picture quiz could not be built"
start_in_run images
wait_window '^Neuf images$' >/dev/null || fail "no window for the picture quiz"
sleep 1
shot=$work/picture-quiz.png
import -window root "$shot"
expect_colour "$shot" 51 102 153 20000 "theme colour"
close_window 'Neuf images'
echo "Screenshots: $work/missing-quiz-box.png $work/fallback-quiz.png $work/text-quiz.png $work/picture-quiz.png"
exit 0
