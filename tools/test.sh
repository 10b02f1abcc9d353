#!/usr/bin/env bash
# Every test: the host suite under the sanitizers, the fuzzers for 20 seconds
# each (host only), the receiver's suite cross-built for powerpc and run under
# qemu-ppc, then the receiver binary booted in a PowerPC virtual machine
# (tools/vm/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
for preset in host ppc; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  if [ "$preset" = host ]; then
    echo "== fuzz"
    bash tools/fuzz.sh 20
  fi
done
echo "== vm"
bash tools/vm/test.sh
