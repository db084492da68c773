#!/usr/bin/env bash
# Installs what is missing, builds the editor and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEPHALT_TESTS=ON \
  -DZEPHALT_SANITIZE=ON -DZEPHALT_BENCH=ON >/dev/null
cmake --build build-test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The fuzzers, with clang's libFuzzer, for a bounded time each; what they find fails the run.
fuzz_seconds="${ZEPHALT_FUZZ_SECONDS:-30}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZEPHALT_FUZZ=ON -DZEPHALT_SANITIZE=ON >/dev/null
cmake --build build-fuzz --target fuzz_rtf fuzz_encoding fuzz_htmlcharset fuzz_snapshot
for target in rtf encoding htmlcharset snapshot; do
  work="build-fuzz/corpus-$target"
  mkdir -p "$work"
  echo "Fuzzing $target for ${fuzz_seconds}s"
  (cd build-fuzz && ASAN_OPTIONS=detect_leaks=0 "./bin/fuzz_$target" -max_total_time="$fuzz_seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "corpus-$target" \
    "../tests/fuzz/corpus/$target" 2>&1 | tail -n 3)
  if ls build-fuzz/crash-* build-fuzz/timeout-* build-fuzz/oom-* >/dev/null 2>&1; then
    echo "The $target fuzzer found a failing input: $(ls build-fuzz/crash-* build-fuzz/timeout-* build-fuzz/oom-* 2>/dev/null)"
    exit 1
  fi
done
echo "Fuzzers found nothing."

# Every test, ctest's summary last.
cd build-test
ctest --output-on-failure -j "$(nproc)"
