#!/bin/sh
# stub_library.sh's stand-ins, made from two small libraries built here (one
# with version definitions, an old hidden version beside the default one, a
# weak function and a thread-local object; one without versions): a stand-in
# has the real library's soname and exactly its defined symbols (type, size,
# name and version), needs no library and is the same bytes when made again; a program linked against the real
# library starts with the stand-in in its place, reads zeros from its objects,
# gets zero from a function named to answer it, and is ended with a message
# naming the library and function at the first other call. A function to
# answer that the library does not have is refused.
# Usage: stub_library_test.sh STUB_LIBRARY_SH WORK_FOLDER
set -u
stub=$1
work=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
for tool in cc readelf; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (packages gcc, binutils)"; exit 1; }
done
rm -rf "$work"
mkdir -p "$work/real" "$work/stand-in"

cat >"$work/fixture.c" <<'EOF'
int fixture_table[7] = {1, 2, 3, 4, 5, 6, 7};
__thread long fixture_counter = 9;
int fixture_count(void) { return 42; }
int fixture_call(int x) { return x + 1; }
__attribute__((weak)) int fixture_weak(void) { return 5; }
int fixture_old_call(int x) { return x - 1; }
#ifdef VERSIONED
__asm__(".symver fixture_old_call, fixture_call@FIXTURE_1");
#endif
EOF
cat >"$work/fixture.map" <<'EOF'
FIXTURE_1 { global: fixture_table; fixture_count; local: fixture_old_call; };
FIXTURE_2 { global: fixture_call; fixture_weak; fixture_counter; } FIXTURE_1;
EOF
# The program: MODE "read" prints the table's sum and the counter, "count"
# calls the answering function, "call" calls one that is not.
cat >"$work/program.c" <<'EOF'
#include <stdio.h>
#include <string.h>
extern int fixture_table[7];
extern __thread long fixture_counter;
int fixture_count(void);
int fixture_call(int);
int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "read") == 0) {
    int sum = 0;
    for (int i = 0; i < 7; ++i) sum += fixture_table[i];
    printf("%d %ld\n", sum, fixture_counter);
  } else if (argc > 1 && strcmp(argv[1], "count") == 0) {
    printf("%d\n", fixture_count());
  } else {
    printf("%d\n", fixture_call(1));
  }
  return 0;
}
EOF

# name | compiler options of the library | its soname | functions answering zero
cases="versioned|-DVERSIONED -Wl,--version-script=$work/fixture.map|libfixture.so.3|fixture_count
plain||libplain.so.1|fixture_count"

defined_symbols() {  # library: type, size and name@version of each defined symbol
  readelf --dyn-syms -W "$1" | awk 'NR > 3 && $7 != "UND" && NF >= 8 { print $4, $3, $5, $8 }' | sort
}
needed() {  # library
  readelf -d -W "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}
while IFS='|' read -r name options soname answering; do
  real=$work/real/$soname
  stand_in=$work/stand-in/$soname
  # shellcheck disable=SC2086  # one option a word
  cc -shared -fPIC -o "$real" -Wl,-soname,"$soname" $options "$work/fixture.c" || { fail "[$name] the fixture did not build"; continue; }
  cc -o "$work/program-$name" "$work/program.c" "$real" || { fail "[$name] the program did not build"; continue; }
  [ "$(LD_LIBRARY_PATH=$work/real "$work/program-$name" read)" = "28 9" ] || fail "[$name] the program does not run on the real library"

  # shellcheck disable=SC2086  # one function a word
  sh "$stub" "$real" "$stand_in" $answering 2>"$work/$name.err" || { fail "[$name] no stand-in: $(cat "$work/$name.err")"; continue; }
  # shellcheck disable=SC2086  # one function a word
  sh "$stub" "$real" "$work/again-$soname" $answering 2>/dev/null
  cmp -s "$stand_in" "$work/again-$soname" || fail "[$name] making the stand-in again gives other bytes"
  [ "$(readelf -d -W "$stand_in" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')" = "$soname" ] || fail "[$name] the stand-in's soname differs"
  [ -z "$(needed "$stand_in")" ] || fail "[$name] the stand-in needs $(needed "$stand_in" | tr '\n' ' ')"
  defined_symbols "$real" >"$work/$name.real"
  defined_symbols "$stand_in" >"$work/$name.stand-in"
  cmp -s "$work/$name.real" "$work/$name.stand-in" ||
    fail "[$name] the symbols differ: $(diff "$work/$name.real" "$work/$name.stand-in" | head -n 6 | tr '\n' ' ')"
  if [ "$name" = versioned ]; then
    grep -q 'fixture_call@FIXTURE_1$' "$work/$name.stand-in" || fail "[$name] the old version of fixture_call is missing"
    grep -q 'fixture_call@@FIXTURE_2$' "$work/$name.stand-in" || fail "[$name] the default version of fixture_call is missing"
  fi

  read_out=$(LD_LIBRARY_PATH=$work/stand-in "$work/program-$name" read 2>&1)
  [ "$read_out" = "0 0" ] || fail "[$name] reading through the stand-in gives '$read_out', not zeros"
  count_out=$(LD_LIBRARY_PATH=$work/stand-in "$work/program-$name" count 2>&1)
  [ "$count_out" = 0 ] || fail "[$name] the answering function gives '$count_out', not 0"
  LD_LIBRARY_PATH=$work/stand-in "$work/program-$name" call >"$work/$name.out" 2>"$work/$name.call-err"
  call_status=$?
  [ $call_status -eq 134 ] || fail "[$name] a call through the stand-in ends with status $call_status, not SIGABRT's 134"
  grep -qx "ploxa runtime: $soname's fixture_call is not in this runtime" "$work/$name.call-err" ||
    fail "[$name] a call through the stand-in says '$(cat "$work/$name.call-err")'"
  [ -s "$work/$name.out" ] && fail "[$name] the called function returned: $(cat "$work/$name.out")"
done <<EOF
$cases
EOF

# A function to answer zero that the library does not define is refused.
if sh "$stub" "$work/real/libplain.so.1" "$work/unknown.so" fixture_nothing 2>"$work/unknown.err"; then
  fail "a stand-in was made with an answering function the library does not have"
fi
grep -q "has no function fixture_nothing" "$work/unknown.err" || fail "the refusal says '$(cat "$work/unknown.err")'"

[ $status -eq 0 ] && echo "PASS: stand-ins keep their library's soname and symbols, read as zeros and end a call with its name"
exit $status
