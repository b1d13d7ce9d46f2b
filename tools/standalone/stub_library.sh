#!/bin/sh
# Makes a stand-in for a shared library that a runtime must load but whose code
# the player never runs: the same soname, the same version definitions and
# every symbol it defines, under the same versions, with nothing behind them.
# A function ends the program with "ploxa runtime: LIBRARY's FUNCTION is not in
# this runtime" on standard error (exit by SIGABRT); an object is zeros of its
# size. The stand-in needs no library at all, so nothing the real one needs is
# loaded either. Each FUNCTION named after OUTPUT returns zero instead (no
# item, a null pointer), for functions called to list what a library offers.
# Usage: stub_library.sh LIBRARY OUTPUT [FUNCTION...]
set -eu
library=$1
output=$2
shift 2
empty_answers=" $* "

work=$(mktemp -d "${TMPDIR:-/tmp}/ploxa-stub.XXXXXX")
trap 'rm -rf "$work"' EXIT

soname=$(readelf -d -W "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
[ -n "$soname" ] || { echo "stub_library.sh: $library has no soname" >&2; exit 1; }

# The version definitions but the base one (the library's own name), in order.
readelf -V -W "$library" | awk '
  /^Version definition section/ { inside = 1; next }
  /^Version needs section/ { inside = 0 }
  inside && / Name: / && !/Flags: BASE/ { sub(/.* Name: /, ""); print }' >"$work/versions"

# Every defined symbol: type, binding, size, name and version, "@" for a hidden
# version and "@@" for the default one. readelf writes NAME@VERSION or
# NAME@@VERSION; an ABS object named after a version is the version itself.
readelf --dyn-syms -W "$library" | awk '
  NR > 3 && $7 != "UND" && $5 != "LOCAL" && NF >= 8 {
    if ($7 == "ABS" && $4 == "OBJECT" && $3 == 0) next
    name = $8; version = ""; at = ""
    if ((i = index(name, "@@")) > 0) { version = substr(name, i + 2); at = "@@"; name = substr(name, 1, i - 1) }
    else if ((i = index(name, "@")) > 0) { version = substr(name, i + 1); at = "@"; name = substr(name, 1, i - 1) }
    print $4, $5, $3, name, at, version
  }' >"$work/symbols"
[ -s "$work/symbols" ] || { echo "stub_library.sh: $library defines no symbol" >&2; exit 1; }

# Each symbol is a local label of its own, exported under its name and version
# by .symver (or under its name alone when the library has no versions).
awk -v library="$soname" -v empty_answers="$empty_answers" '
  BEGIN {
    print "\t.text"
    print "ploxa_stub_fail:  # rdi: the message, rsi: its length"
    print "\tmov %rsi, %rdx\n\tmov %rdi, %rsi\n\tmov $2, %edi\n\tmov $1, %eax\n\tsyscall"
    print "\tmov $39, %eax\n\tsyscall\n\tmov %eax, %edi\n\tmov $6, %esi\n\tmov $62, %eax\n\tsyscall"
    print "\tmov $134, %edi\n\tmov $231, %eax\n\tsyscall\n\thlt"
  }
  {
    type = $1; bind = $2; size = $3 + 0; name = $4; at = $5; version = $6
    label = (version == "") ? name : "ploxa_stub_" NR
    if ((type == "FUNC" || type == "IFUNC") && index(empty_answers, " " name " ") > 0) {
      answered[name] = 1
      print "\t.text\n\t.type " label ", @function\n" label ":\n\txor %eax, %eax\n\tret"
    } else if (type == "FUNC" || type == "IFUNC") {
      message = "ploxa runtime: " library "\\047s " name " is not in this runtime\\n"
      print "\t.section .rodata\nploxa_stub_message_" NR ":\n\t.ascii \"" message "\""
      print "\t.set ploxa_stub_length_" NR ", . - ploxa_stub_message_" NR
      print "\t.text\n\t.type " label ", @function"
      print label ":\n\tlea ploxa_stub_message_" NR "(%rip), %rdi\n\tmov $ploxa_stub_length_" NR ", %esi\n\tjmp ploxa_stub_fail"
    } else if (type == "TLS") {
      print "\t.section .tbss,\"awT\",@nobits\n\t.balign 16\n\t.type " label ", @tls_object"
      print label ":\n\t.zero " (size > 0 ? size : 1)
    } else {
      print "\t.bss\n\t.balign 16\n\t.type " label ", @object"
      print label ":\n\t.zero " (size > 0 ? size : 1)
    }
    print "\t.size " label ", " (size > 0 ? size : 1)
    if (version == "") {
      print (bind == "WEAK" ? "\t.weak " : "\t.globl ") name
    } else {
      if (bind == "WEAK") print "\t.weak " label
      else print "\t.globl " label
      print "\t.symver " label ", " name at version
    }
  }
  END {
    print "\t.section .note.GNU-stack,\"\",@progbits"
    n = split(empty_answers, names, " ")
    for (i = 1; i <= n; i++) {
      if (!(names[i] in answered)) { print "stub_library.sh: " library " has no function " names[i] > "/dev/stderr"; exit 1 }
    }
  }' "$work/symbols" >"$work/stub.s"

# The version nodes, each exporting what .symver put in it; the labels stay local.
{
  first=1
  while read -r version; do
    if [ $first -eq 1 ]; then
      printf '%s { local: ploxa_stub_*; };\n' "$version"
      first=0
    else
      printf '%s { };\n' "$version"
    fi
  done <"$work/versions"
} >"$work/versions.map"
version_script=""
[ -s "$work/versions" ] && version_script="-Wl,--version-script=$work/versions.map"

cc -shared -nostdlib -s -Wl,-soname,"$soname" -Wl,--hash-style=both -Wl,--build-id=none $version_script \
  -o "$output" "$work/stub.s"
