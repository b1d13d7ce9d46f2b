#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: as built, and
# under AddressSanitizer and UndefinedBehaviorSanitizer. Both suites run even
# when the first fails; the script fails when either does.
source "$(dirname "$0")/lib.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(private_runtime_dir)}

# The two builds and their tests take about 2.5 GB at their peak; a full disk
# fails tests with "No space left on device", so say so before.
free_mb=$(df -Pm "$PLOXA_ROOT" | awk 'NR == 2 { print $4 }')
[ "${free_mb:-0}" -ge 3000 ] ||
  echo "note: the builds and tests take about 2.5 GB at their peak; $free_mb MB are free on $PLOXA_ROOT" >&2

failed=()
echo "== Build and test"
configure_and_build "$PLOXA_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOXA_WERROR=ON
(cd "$PLOXA_ROOT/build" && ctest --output-on-failure -j "$(nproc)") || failed+=("plain")

# The sanitizers' options and leak suppressions are built into every program
# (cmake/sanitizer_options.cpp), so a test run by hand behaves as here.
echo "== Build and test under ASan + UBSan"
configure_and_build "$PLOXA_ROOT/build-asan" -DCMAKE_BUILD_TYPE=Debug -DPLOXA_SANITIZE=ON -DPLOXA_WERROR=ON
(cd "$PLOXA_ROOT/build-asan" && ctest --output-on-failure -j "$(nproc)") || failed+=("sanitized")

if [ ${#failed[@]} -gt 0 ]; then
  echo "== Failed: the ${failed[*]} suite(s)" >&2
  exit 1
fi
echo "== Every test passed, plain and sanitized"
