#!/bin/sh
# Checks every #include "folder/..." of the source folders against the include
# table of docs/architecture.md, the table being read from the document itself,
# and checks that the table has no cycle but the one it allows. Prints each
# offending file:line and fails; a table that cannot be read fails too.
# Usage: include_rules.sh SOURCE_DIR
set -u
src=${1:?usage: include_rules.sh SOURCE_DIR}
doc=$src/docs/architecture.md
[ -r "$doc" ] || { echo "FAIL: no include table: $doc cannot be read"; exit 1; }

# The table's rows, "folder<TAB>allowed folders", and the allowed cycles.
table=$(awk '
  /^## / { in_table = ($0 == "## Include table") }
  in_table && /^\| `/ {
    split($0, cell, "|")
    folder = cell[2]; gsub(/[ `]/, "", folder)
    allowed = cell[3]; gsub(/`/, "", allowed); gsub(/[,—]/, " ", allowed); gsub(/  +/, " ", allowed)
    sub(/^ /, "", allowed); sub(/ $/, "", allowed)
    print "row\t" folder "\t" allowed
  }
  in_table && /^Allowed cycle:/ {
    line = $0; sub(/^Allowed cycle:/, "", line); gsub(/`/, "", line)
    print "cycle\t" line
  }' "$doc")
rows=$(printf '%s\n' "$table" | awk -F '\t' '$1 == "row" { print $2 }')
[ -n "$rows" ] || { echo "FAIL: $doc has no include table (## Include table)"; exit 1; }

failed=0
for folder in $rows; do
  [ -d "$src/$folder" ] || { echo "FAIL: the include table names $folder/, which does not exist"; failed=1; }
done

# Every C++ file of the table's folders, once (tools/standalone is inside tools).
files=$(for folder in $rows; do
  [ -d "$src/$folder" ] && find "$src/$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
    -o -name '*.cc' -o -name '*.c' -o -name '*.inc' \)
done | sort -u)
[ -n "$files" ] || { echo "FAIL: no source file found under $src"; exit 1; }

printf '%s\n' "$table" | awk -F '\t' -v src="$src/" '
  # The row a path belongs to: the longest row name it starts with.
  function row_of(path,    r, best) {
    best = ""
    for (r in allowed_row) if (index(path, r "/") == 1 && length(r) > length(best)) best = r
    return best
  }
  FNR == NR {
    if ($1 == "row") {
      allowed_row[$2] = 1
      n = split($3, to, " ")
      for (i = 1; i <= n; i++) may[$2, to[i]] = 1
    } else if ($1 == "cycle") {
      n = split($2, pair, " ")
      if (n != 2) { print "FAIL: an allowed cycle names two folders: " $2; bad = 1 }
      else { mutual[pair[1], pair[2]] = 1; mutual[pair[2], pair[1]] = 1 }
    }
    next
  }
  FNR == 1 { file = substr(FILENAME, length(src) + 1); from = row_of(file); files++ }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    if (index(target, "..") == 1) { printf "%s:%d: %s climbs out of its folder\n", file, FNR, target; bad = 1; next }
    if (index(target, "/") == 0) next  # beside the including file
    includes++
    to_row = row_of(target)
    if (to_row == "") { printf "%s:%d: %s is in no folder of the include table\n", file, FNR, target; bad = 1; next }
    if (to_row != from && !((from, to_row) in may)) {
      printf "%s:%d: %s/ may not include %s (%s)\n", file, FNR, from, target, to_row "/"
      bad = 1
    }
  }
  END {
    # The table itself: with each allowed cycle taken as one folder, no folder
    # may reach itself.
    for (r in allowed_row) node[r] = r
    for (key in mutual) { split(key, p, SUBSEP); if (p[1] < p[2]) node[p[2]] = p[1] }
    for (key in may) {
      split(key, p, SUBSEP)
      if (!(p[2] in allowed_row)) { print "FAIL: the row of " p[1] " names " p[2] ", which has no row"; bad = 1; continue }
      if (node[p[1]] != node[p[2]]) reach[node[p[1]], node[p[2]]] = 1
    }
    for (k in allowed_row) for (i in allowed_row) for (j in allowed_row)
      if ((node[i], node[k]) in reach && (node[k], node[j]) in reach) reach[node[i], node[j]] = 1
    for (r in allowed_row) if ((node[r], node[r]) in reach) {
      print "FAIL: the include table lets " r "/ include, through others, a folder that includes it"
      bad = 1
    }
    printf "%d includes of a folder checked in %d files\n", includes, files
    if (includes == 0) { print "FAIL: no include was checked"; bad = 1 }
    exit bad
  }' - $files || failed=1

[ "$failed" -eq 0 ] || { echo "FAIL: the includes or the table above break docs/architecture.md's rules"; exit 1; }
echo "PASS: every include keeps to docs/architecture.md's table"
