#!/bin/sh
# End to end, without a display: the real player started in folders where its
# progress file (culture.txt) is something hostile, then ended by SIGTERM as at
# logout, which closes it as the user would but asks nothing: a failed save's
# reason goes to standard error. Each row states what the progress file holds
# afterwards, what the player wrote on standard error, and that it ended with
# code 0. The rows about other owners run the player as the user nobody, so
# the test must run as root (as it does in CI).
# Usage: hostile_folders.sh PACKER PLAYER WORK_FOLDER
set -u
packer=$1
player=$2
work=$3

fail_now() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" = 0 ] || fail_now "run as root: the rows of other owners need files of another user"
command -v setpriv >/dev/null 2>&1 || fail_now "setpriv is missing (package util-linux)"
nobody_group=$(id -gn nobody 2>/dev/null) || fail_now "there is no user nobody"

rm -rf "$work"
mkdir -p "$work/logs"
chmod 755 "$work"
. "$(dirname "$0")/../support/city_quiz.sh"
build_city_quiz "Dossiers hostiles" 2 "$work/quiz.toml" "$work/culture" "$work/logs/pack.log" ||
  fail_now "the quiz could not be built: $(cat "$work/logs/pack.log")"
chmod 755 "$work/culture"

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

status=0
row_fail() { echo "FAIL [$row]: $*"; status=1; }

# The player's own runtime and cache folders, for root or nobody.
private_folders() {  # user
  rm -rf "$work/home-$1"
  mkdir -p "$work/home-$1/runtime" "$work/home-$1/cache" "$work/home-$1/config"
  chmod 700 "$work/home-$1/runtime"
  [ "$1" = root ] || chown -R "nobody:$nobody_group" "$work/home-$1"
}
private_folders root
private_folders nobody

# Starts the player in FOLDER as USER, waits until it handles SIGTERM (its
# message loop runs), sends SIGNAL and waits for its end. Sets code and err.
# A shell starts its background jobs ignoring SIGINT, which the player keeps
# ignoring: the signals get their default actions back for the player.
run_player() {  # folder, user, signal
  log="$work/logs/$row.err"
  home="$work/home-$2"
  if [ "$2" = root ]; then
    (cd "$1" && exec env --default-signal=TERM,HUP,INT XDG_RUNTIME_DIR="$home/runtime" XDG_CACHE_HOME="$home/cache" \
       XDG_CONFIG_HOME="$home/config" "$work/culture") >"$work/logs/$row.out" 2>"$log" &
  else
    (cd "$1" && exec setpriv --reuid=nobody --regid="$nobody_group" --clear-groups \
       env --default-signal=TERM,HUP,INT HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CACHE_HOME="$home/cache" \
       XDG_CONFIG_HOME="$home/config" "$work/culture") >"$work/logs/$row.out" 2>"$log" &
  fi
  pid=$!
  # A player stuck before its loop (a FIFO opened for reading) never gets there.
  i=0
  while [ $i -lt 200 ]; do
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
    [ -n "$mask" ] && [ $(((0x$mask >> 14) & 1)) = 1 ] && break
    sleep 0.1
    i=$((i + 1))
  done
  if [ $i -ge 200 ]; then
    row_fail "the player never reached its message loop (blocked at start?)"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    code=-1
    err=$(cat "$log")
    return
  fi
  kill "-$3" "$pid"
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$pid" 2>/dev/null && { row_fail "the player did not end after SIG$3"; kill -KILL "$pid"; }
  wait "$pid"
  code=$?
  err=$(cat "$log")
  [ "$code" = 0 ] || row_fail "the player ended with code $code after SIG$3"
}

# A fresh folder for the row, world-searchable so that nobody reaches it.
new_folder() {
  folder="$work/$row"
  rm -rf "$folder"
  mkdir -p "$folder"
  chmod 755 "$folder"
}

expect_bytes() {  # file, printf format of the expected bytes
  # shellcheck disable=SC2059
  printf "$2" >"$work/expected"
  cmp -s "$work/expected" "$1" || { row_fail "$1 holds:"; od -c "$1" 2>&1 | head -n 5; }
}
expect_error() {  # words expected on standard error ("" for nothing at all)
  if [ -z "$1" ]; then
    if printf '%s' "$err" | grep -q "Impossible d'enregistrer"; then row_fail "unexpected message: $err"; fi
  elif ! printf '%s' "$err" | grep -qF "Impossible d'enregistrer vos réponses dans « culture.txt » : $1."; then
    row_fail "standard error lacks « $1 »: $err"
  fi
}
owner_of() { stat -c %U "$1"; }

# Lines ended by LF alone are read as lines; a save writes them back with CR LF,
# which shows that a save took place.
answers_lf='Paris\nLyon\n'
answers_crlf='Paris\r\nLyon\r\n'

row="fifo"
new_folder
mkfifo "$folder/culture.txt"
run_player "$folder" root TERM
[ -p "$folder/culture.txt" ] || row_fail "the FIFO was replaced"
expect_error "ce n'est pas un fichier ordinaire"

row="folder"
new_folder
mkdir "$folder/culture.txt"
run_player "$folder" root TERM
[ -d "$folder/culture.txt" ] || row_fail "the folder was replaced"
expect_error "c'est un dossier"

row="read-only-file"
new_folder
chown "nobody:$nobody_group" "$folder"
printf "$answers_lf" >"$folder/culture.txt"
chown "nobody:$nobody_group" "$folder/culture.txt"
chmod 444 "$folder/culture.txt"
run_player "$folder" nobody TERM
expect_bytes "$folder/culture.txt" "$answers_lf"
expect_error "permission refusée"

row="read-only-folder"
new_folder
chown "nobody:$nobody_group" "$folder"
chmod 555 "$folder"
run_player "$folder" nobody TERM
[ -z "$(ls -A "$folder")" ] || row_fail "the folder holds: $(ls -A "$folder")"
expect_error "permission refusée"

row="other-owner-file"
new_folder
chown "nobody:$nobody_group" "$folder"
printf "$answers_lf" >"$folder/culture.txt"
chmod 644 "$folder/culture.txt"
run_player "$folder" nobody TERM
expect_bytes "$folder/culture.txt" "$answers_lf"
[ "$(owner_of "$folder/culture.txt")" = root ] || row_fail "the file changed owner: $(owner_of "$folder/culture.txt")"
expect_error "permission refusée"

row="unreadable-file"
new_folder
chown "nobody:$nobody_group" "$folder"
printf 'Paris\r\nLyon\r\nMarseille\r\n' >"$folder/culture.txt"
chmod 600 "$folder/culture.txt"
run_player "$folder" nobody TERM
expect_bytes "$folder/culture.txt" 'Paris\r\nLyon\r\nMarseille\r\n'
expect_error "le fichier existant ne peut pas être lu"

row="own-link"
new_folder
mkdir "$folder/ailleurs"
printf "$answers_lf" >"$folder/ailleurs/cible.txt"
ln -s ailleurs/cible.txt "$folder/culture.txt"
run_player "$folder" root HUP
[ -L "$folder/culture.txt" ] || row_fail "the link was replaced"
expect_bytes "$folder/ailleurs/cible.txt" "$answers_crlf"
expect_error ""

row="other-user-link"
new_folder
chmod 1777 "$folder"
mkdir -p "$work/other-user-target"
printf "$answers_lf" >"$work/other-user-target/choisi.txt"
ln -s "$work/other-user-target/choisi.txt" "$folder/culture.txt"
chown -h "nobody:$nobody_group" "$folder/culture.txt"
run_player "$folder" root INT
[ -L "$folder/culture.txt" ] || row_fail "the link was replaced"
expect_bytes "$work/other-user-target/choisi.txt" "$answers_lf"
expect_error "c'est un lien symbolique qui appartient à un autre utilisateur"

row="dangling-link"
new_folder
mkdir "$folder/ailleurs"
ln -s ailleurs/absent.txt "$folder/culture.txt"
run_player "$folder" root TERM
[ -z "$(ls -A "$folder/ailleurs")" ] || row_fail "a file was made elsewhere: $(ls -A "$folder/ailleurs")"
[ -L "$folder/culture.txt" ] || row_fail "the link was replaced"
expect_error "c'est un lien symbolique qui ne mène à aucun fichier"

# A damaged answers record can make the quiz shorter than its progress file:
# the lines past the quiz's own stay as they were.
row="longer-than-the-quiz"
new_folder
{
  printf "$answers_lf"
  n=3
  while [ $n -le 30 ]; do printf 'ligne %d\r\n' $n; n=$((n + 1)); done
} >"$folder/culture.txt"
{
  printf "$answers_crlf"
  n=3
  while [ $n -le 30 ]; do printf 'ligne %d\r\n' $n; n=$((n + 1)); done
} >"$work/expected-long"
run_player "$folder" root TERM
cmp -s "$work/expected-long" "$folder/culture.txt" ||
  { row_fail "the file holds $(wc -l <"$folder/culture.txt") lines:"; head -n 4 "$folder/culture.txt" | od -c | head -n 4; }
expect_error ""

[ $status = 0 ] && echo "All rows passed."
exit $status
