#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan, host only) and runs
# each for SECONDS (20 by default) from its seed corpus in fuzz/corpus/. New
# inputs go to build/fuzz/corpus/, never into the committed seeds. A finding
# stops the run with the fuzzer's report and a crash file in build/fuzz/.
# FUZZ_TARGETS="config text" runs only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
targets=${FUZZ_TARGETS:-config listing remote terminal keypad text draw preflight}
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/fuzz
for target in $targets; do
  echo "== fuzz_$target, $seconds s"
  mkdir -p "build/fuzz/corpus/$target"
  (cd build/fuzz && "./fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="fuzz_$target-" "corpus/$target" "../../fuzz/corpus/$target" 2>&1 |
    grep -v '^mount:\|^umount:' | tail -n 25)
done
