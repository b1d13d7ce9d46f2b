# shellcheck shell=sh disable=SC2154  # sourced: the scripts set packer and player
# Sourced by the end-to-end scripts: a text quiz of French cities, one
# question each, built with the packer and player under test.

# build_city_quiz TITLE COUNT DESCRIPTION OUTPUT LOG: writes the description of
# the first COUNT (2 or 3) questions and builds OUTPUT from it; the packer's
# messages go to LOG. Returns the packer's status.
build_city_quiz() {
  case $2 in
    2) codes='"A", "AB"' ;;
    3) codes='"A", "AB", "ABC"' ;;
    *) echo "build_city_quiz: COUNT is 2 or 3" >&2; return 2 ;;
  esac
  {
    printf 'kind = "text"\ntitle = "%s"\ncodes = [%s]\n' "$1" "$codes"
    printf '\n[[question]]\nprompt = "Capitale de la France ?"\nanswer = "Paris"\n'
    printf '\n[[question]]\nprompt = "Ville des Lumières ?"\nanswer = "Lyon"\n'
    [ "$2" = 3 ] && printf '\n[[question]]\nprompt = "Cité phocéenne ?"\nanswer = "Marseille"\n'
  } >"$3"
  "$packer" build "$3" -o "$4" --player "$player" >"$5" 2>&1
}
