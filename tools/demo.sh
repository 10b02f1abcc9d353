#!/usr/bin/env bash
# Boots the bundled example receiver on the simulator: builds tarvo-sim, runs it
# on a copy of examples/receiver, then shows the log, the saved configuration
# and the exit status. Extra arguments go to tarvo-sim (e.g. --keys 500:down).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tarvo-sim
work=$(mktemp -d /tmp/tarvo-demo-XXXXXX)
cp -a examples/receiver "$work/root"
set +e
build/release/tarvo-sim --root "$work/root" --log "$work/events.log" "$@"
status=$?
set -e
echo "== event log ($work/events.log)"
cat "$work/events.log"
echo "== saved configuration (/usr/bin/tarvo.cfg)"
cat "$work/root/usr/bin/tarvo.cfg"
echo "== exit status: $status"
