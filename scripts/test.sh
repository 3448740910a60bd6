#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the window on the demo site driven under Xvfb
# through its accessibility tree, the unit and integration tests, the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the benchmarks built (not run), the
# Windows platform layer cross-compiled and run under Wine, and each fuzzer for a short while.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh || { echo "installing the dependencies failed"; exit 1; }

failed_steps=()
step() {
  local name="$1"; shift
  echo "==> $name"
  if ! "$@"; then
    echo "==> $name: FAILED"
    failed_steps+=("$name")
  fi
}

results="$root/build/test-results"
rm -rf "$results" && mkdir -p "$results"

# build_and_test PRESET [TARGET]: configure, build (everything, or just TARGET), run the preset's tests.
build_and_test() {
  local preset="$1" target="${2:-}"
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" ${target:+--target "$target"} &&
    ctest --preset "$preset" --output-junit "$results/$preset.xml"
}

# First, as a new user: the README's run command on this fresh checkout, under a virtual display,
# with the window driven through its accessibility tree on the demo site. It builds the program's
# demo twin into build/dev, which the next step then reuses.
step "the README's run command, the window used as a person would (Xvfb, AT-SPI)" bash scripts/gui-test.sh
step "tests (dev)" build_and_test dev
# The sanitizer run covers the unit tests only, so it builds only those.
step "unit tests under sanitizers (asan)" build_and_test asan QuenmarkUnitTests
# The benchmarks and their reference programs are built (never run: their figures are not a test),
# so a change that breaks one is caught here rather than by the next person to measure.
step "benchmarks build (bench)" bash -c 'cmake --preset bench >/dev/null && cmake --build --preset bench --target QuenmarkBenchmarks'
step "Windows platform layer under Wine" bash scripts/test-windows.sh
step "fuzzers" bash scripts/run-fuzzers.sh "${QUENMARK_FUZZ_SECONDS:-15}"

# One closing line over all ctest runs.
attr() { grep -m1 -o "$1=\"[0-9]*\"" "$2" | grep -o '[0-9]*' || echo 0; }
passed=0; failed=0; skipped=0
for xml in "$results"/*.xml; do
  [ -f "$xml" ] || continue
  t=$(attr tests "$xml"); f=$(attr failures "$xml"); s=$(attr skipped "$xml")
  passed=$((passed + t - f - s)); failed=$((failed + f)); skipped=$((skipped + s))
done
for s in "${failed_steps[@]}"; do echo "failed step: $s"; done
[ ${#failed_steps[@]} -eq 0 ] || [ "$failed" -gt 0 ] || failed=$((failed + ${#failed_steps[@]}))
echo "${passed} passed, ${failed} failed, ${skipped} skipped"
[ ${#failed_steps[@]} -eq 0 ] && [ "$failed" -eq 0 ]
