#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, the "fuzz" preset) and runs every fuzz/*Fuzz.cpp target for
# a number of seconds each. Exits non-zero when any target finds a crash, a leak or a time-out,
# or does not build. Crash inputs are kept in the output folder for reproduction:
#   build/fuzz/fuzz/<Target> <crash file>
#
#   scripts/run-fuzzers.sh [SECONDS_PER_TARGET]     (default 20)
#
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_OUT_DIR (default $FUZZ_BUILD_DIR/fuzz-runs).
set -euo pipefail

seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
out="${FUZZ_OUT_DIR:-$build/fuzz-runs}"
cd "$root"

shopt -s nullglob
sources=(fuzz/*Fuzz.cpp)
if [ ${#sources[@]} -eq 0 ]; then
  echo "no fuzz targets in fuzz/" >&2
  exit 2
fi
targets=()
for source in "${sources[@]}"; do
  targets+=("$(basename "$source" .cpp)")
done

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${targets[@]}"

# Seed inputs: the target's own folder under fuzz/seeds, and test fixtures chosen by what it reads.
seeds_for() {
  local target="$1"
  if [ -d "fuzz/seeds/$target" ]; then
    find "fuzz/seeds/$target" -type f -size -64k
  fi
  case "$target" in
    *Catalog*|*Json*|*Settings*|*ModuleInfo*) find tests/Fixtures -type f -name '*.json' -size -64k ;;
    *Registry*|*Reg*) find tests/Fixtures -type f -name '*.reg' -size -64k ;;
    *Authenticode*|*Pe*)
      # Signed and unsigned executables, made afresh (the tools may be missing: then no seeds).
      if bash scripts/make-signed-fixtures.sh "$out/signed-seeds" http://127.0.0.1:9/crl >/dev/null 2>&1; then
        find "$out/signed-seeds" -maxdepth 1 -type f -name '*.exe'
      fi ;;
  esac
  # Inputs made for a target's own hard cases live beside it, in fuzz/seeds/<Target>/.
  if [ -d "fuzz/seeds/$target" ]; then
    find "fuzz/seeds/$target" -type f
  fi
}

mkdir -p "$out"
failed=()
for target in "${targets[@]}"; do
  work="$out/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
  index=0
  while IFS= read -r seed; do
    [ -n "$seed" ] || continue
    cp "$seed" "$work/seeds/$index-$(basename "$seed")"
    index=$((index + 1))
  done < <(seeds_for "$target")

  echo "== $target: ${seconds}s, $index seed file(s)"
  # New inputs go into the first folder only; the seed folder stays as it is.
  if "$build/fuzz/$target" "$work/corpus" "$work/seeds" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$work/log.txt" 2>&1; then
    grep -E '^stat::number_of_executed_units' "$work/log.txt" || true
  else
    echo "!! $target failed; see $work/log.txt and $work/artifacts/" >&2
    tail -n 30 "$work/log.txt" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
echo "all ${#targets[@]} fuzz target(s) ran ${seconds}s each without findings"
