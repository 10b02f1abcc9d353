#!/usr/bin/env bash
# Boots the bundled example receiver on the simulator: builds tarvo-sim, runs it
# on a copy of examples/receiver (a DM7020 with images on CompactFlash, USB and
# hard disk), the viewer pressing down and OK in the menu, then shows the event
# log, the menu screenshots, the start script, the saved configuration and the
# exit status. Arguments replace the key presses and go to tarvo-sim as they
# are (e.g. --keys 500:green, or --keys 300:down,600:down --rc-mode held).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tarvo-sim
work=$(mktemp -d /tmp/tarvo-demo-XXXXXX)
cp -a examples/receiver "$work/root"
[ $# -gt 0 ] || set -- --keys 500:down,1000:ok
set +e
build/release/tarvo-sim --root "$work/root" --log "$work/events.log" --shots "$work/shots" "$@"
status=$?
set -e
echo "== event log ($work/events.log)"
cat "$work/events.log"
echo "== screenshots ($work/shots)"
ls "$work/shots" 2>/dev/null || true
echo "== start script (/tmp/tvo)"
cat "$work/root/tmp/tvo" 2>/dev/null || echo "(none: the flash firmware boots on)"
echo "== saved configuration (/usr/bin/tarvo.cfg)"
cat "$work/root/usr/bin/tarvo.cfg"
echo "== exit status: $status"
