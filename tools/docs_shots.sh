#!/usr/bin/env bash
# Redraws the menu pictures in docs/ with the simulator, from the bundled example
# receiver: menu.png, the first frame of the demo, where every image can start;
# cannot-start.png, the same receiver with two images broken (testing-b7 without
# its /sbin/init, kids-profile's /sbin/init a link to a /bin/busybox it lacks),
# kids-profile highlighted. Needs build/release/tarvo-sim (or TARVO_SIM).
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${TARVO_SIM:-build/release/tarvo-sim}
[ -x "$sim" ] || { echo "docs_shots: $sim missing: build the release preset first" >&2; exit 1; }
work=$(mktemp -d /tmp/tarvo-docs-XXXXXX)
trap 'rm -rf "$work"' EXIT

cp -a examples/receiver "$work/demo"
"$sim" --root "$work/demo" --shots "$work/demo-shots" --keys 500:down,1000:ok >/dev/null 2>&1 ||
  [ $? = 255 ]
cp "$work/demo-shots/0001-0ms.png" docs/menu.png

cp -a examples/receiver "$work/broken"
usb=$work/broken/dev/scsi/host0/bus0/target0/lun0/disc/tarvo
hdd=$work/broken/dev/ide/host0/bus0/target0/lun0/disc/tarvo
rm "$usb/testing-b7/sbin/init"
rm "$hdd/kids-profile/sbin/init"
ln -s /bin/busybox "$hdd/kids-profile/sbin/init"
# Down twice from home-2025; the time-out then lets the flash firmware boot.
"$sim" --root "$work/broken" --shots "$work/broken-shots" --keys 500:down,1000:down \
  >/dev/null 2>&1 || true
cp "$(ls -d "$work"/broken-shots/*.png | tail -n 1)" docs/cannot-start.png
echo "docs/menu.png and docs/cannot-start.png redrawn"
