#!/usr/bin/env bash
# Boots the receiver binary (build/ppc/tarvo, or the file given) in a PowerPC
# VM, once per scenario, and checks how each boot ended. Builds and caches the
# kernel and busybox first. Prints "N passed, N failed" and fails on a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$here/lib.sh"
. "$here/run.sh"

bash "$here/setup.sh"
tarvo=${1:-$repo/build/ppc/tarvo}
[ -x "$tarvo" ] || vm_fail "$tarvo missing: build the ppc preset first"
sim=${TARVO_SIM:-$repo/build/host/tarvo-sim}
[ -x "$sim" ] || vm_fail "$sim missing: build the host preset first"
syscalls=$repo/docs/linux-2.4-ppc-syscalls.txt
[ -f "$syscalls" ] || vm_fail "$syscalls missing"
started=$SECONDS
runs=${TARVO_VM_RUNS:-$repo/build/vm}
rm -rf "$runs"
mkdir -p "$runs"
vm_prepare
echo "tarvo-vm: kernel, busybox and launcher ready in $((SECONDS - started)) s"

passed=0 failed=0
check() {  # check SCENARIO WHAT COMMAND...
  local name=$1 what=$2
  shift 2
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $name: $what (console: $runs/$name/console.log)"
    grep 'tarvo-vm:\|tarvo\|Kernel panic' "$runs/$name/console.log" | tail -n 15 | sed 's/^/    /'
  fi
}
console_has() { grep -qF -- "$2" "$runs/$1/console.log"; }
console_lacks() { ! console_has "$@"; }
# The core has no FPU and the kernel no emulation of one: the hard-float
# program dies at its floating-point add (SIGILL, status 132), after its first
# line; the soft-float tarvo then boots on the same core.
no_fpu() {
  console_has "$1" "tarvo-vm: core: e500v2" && console_has "$1" "hardfloat: before" &&
    console_lacks "$1" "hardfloat: after" &&
    console_has "$1" "tarvo-vm: hard-float program exited with 132"
}
# The configuration file on the flash disk after the VM stopped.
saved_config() {  # saved_config SCENARIO PATH-ON-DISK EXPECTED
  local got
  got=$(debugfs -R "cat $2" "$runs/$1/flash.img" 2>/dev/null)
  [ "$got" = "$3" ] || { echo "    saved configuration: '$got', expected '$3'"; return 1; }
}
saved_line2() {  # saved_line2 SCENARIO PATH-ON-DISK EXPECTED
  local got
  got=$(debugfs -R "cat $2" "$runs/$1/flash.img" 2>/dev/null | sed -n 2p)
  [ "$got" = "$3" ] || { echo "    saved image name: '$got', expected '$3'"; return 1; }
}

# Media. DM7020: alpha on CF, bravo on USB, charlie, delta (no init), echo
# (its init an absolute link to /bin/echo-start, which only the image has) and
# foxtrot on the hard disk. Other model, started through ../go: a 21 GB disk
# in the CF slot with kilo, hotel and india (no go) on USB, a second kilo and
# golf on the hard disk at IDE target 1. Only when the disk in the CF slot is
# recognised (df, statfs, more than 20000000 KiB) is the first kilo the one
# booted; otherwise both are listed and the last one found wins.
media=$runs/media
vm_image "$media/dm/cf/tarvo/alpha" alpha sbin/init
vm_image "$media/dm/usb/tarvo/bravo" bravo sbin/init
vm_image "$media/dm/hdd/tarvo/charlie" charlie sbin/init
vm_image "$media/dm/hdd/tarvo/delta" delta none
vm_image "$media/dm/hdd/tarvo/echo" echo bin/echo-start sbin/init
vm_image "$media/dm/hdd/tarvo/foxtrot" foxtrot sbin/init
vm_image "$media/other/cfdisk/tarvo/kilo" "kilo of the disk in the CF slot" go
vm_image "$media/other/usb/tarvo/hotel" hotel go
vm_image "$media/other/usb/tarvo/india" india none
vm_image "$media/other/hdd/tarvo/kilo" "kilo of the disk at target 1" go
vm_image "$media/other/hdd/tarvo/golf" golf go
dm_media="cf:$media/dm/cf usb:$media/dm/usb hdd:$media/dm/hdd"
other_media="cf:$media/other/cfdisk:21G usb:$media/other/usb hdd:$media/other/hdd"
config() { printf '1.9\n%s\n%s\n%s\nyes\nno\nno\nno\n' "$1" "$1" "${2:-yes}"; }

for launch in "" only24; do
  sfx=${launch:+-$launch}
  LAUNCH=$launch SHOT= HOLD=

  # (a) DM7020, images on CF, USB and HDD: down from the recorded bravo, OK:
  # charlie's own init runs inside its root.
  MODEL=type=DM7020 CONFIG=$(config bravo) MEDIA=$dm_media KEYS="1:down 1:ok"
  vm_boot "a$sfx"
  check "a$sfx" "a core without FPU or its emulation" no_fpu "a$sfx"
  check "a$sfx" "tarvo exits 255" console_has "a$sfx" "tarvo-vm: tarvo exited with 255"
  check "a$sfx" "charlie's init runs" console_has "a$sfx" "tarvo-vm: image charlie started by /sbin/init inside its root"
  # (e) the choice is saved on the flash disk.
  check "a$sfx" "configuration saved" saved_line2 "a$sfx" /tarvo.cfg charlie

  # (b) another model: no key, the time-out boots the recorded kilo via ../go
  # from the disk in the CF slot, mounted as the hard disk.
  MODEL=type=DM500 CONFIG=$(config kilo) MEDIA=$other_media KEYS=
  vm_boot "b$sfx"
  check "b$sfx" "a core without FPU or its emulation" no_fpu "b$sfx"
  check "b$sfx" "tarvo exits 255" console_has "b$sfx" "tarvo-vm: tarvo exited with 255"
  check "b$sfx" "kilo's ../go runs" console_has "b$sfx" \
    "tarvo-vm: image kilo of the disk in the CF slot started by ../go inside its root"
  check "b$sfx" "configuration saved" saved_line2 "b$sfx" /tuxbox/plugins/tarvo.cfg kilo

  # (c) the flash entry: exit 0 and no start script.
  MODEL=type=DM7020 CONFIG=$(config FlashImage) MEDIA=$dm_media KEYS="1:ok"
  vm_boot "c$sfx"
  check "c$sfx" "tarvo exits 0" console_has "c$sfx" "tarvo-vm: tarvo exited with 0"
  check "c$sfx" "no /tmp/tvo" console_has "c$sfx" "/tmp/tvo absent"
  check "c$sfx" "no image runs" console_lacks "c$sfx" "started by"
  check "c$sfx" "configuration saved" saved_line2 "c$sfx" /tarvo.cfg FlashImage
done

# (d) the menu in the VM's framebuffer, pixel for pixel the simulator's
# screenshot of the same receiver: model, kernel version, media, configuration.
LAUNCH= SHOT=yes MODEL=type=DM7020 CONFIG=$(config bravo) MEDIA=$dm_media KEYS=
vm_boot d
check d "framebuffer saved" console_has d "tarvo-vm: framebuffer saved"
check d "the time-out boots bravo" console_has d "tarvo-vm: image bravo started by /sbin/init inside its root"
sim_root=$runs/d/sim
mkdir -p "$sim_root/proc/bus" "$sim_root/proc/sys/kernel" "$sim_root/usr/bin" "$sim_root/dev/scsi/host0/bus0/target0/lun0"
mkdir -p "$sim_root/dev/ide/host1/bus0/target0/lun0" "$sim_root/dev/ide/host0/bus0/target0/lun0" \
  "$sim_root/mnt/cf" "$sim_root/mnt/usb" "$sim_root/hdd" "$sim_root/tmp"
echo "$MODEL" >"$sim_root/proc/bus/dreambox"
strings "$kernel" | sed -n 's/^Linux version \([^ ]*\) .*/\1/p' | head -n 1 >"$sim_root/proc/sys/kernel/osrelease"
printf '%s' "$CONFIG" >"$sim_root/usr/bin/tarvo.cfg"
cp -a "$media/dm/cf" "$sim_root/dev/ide/host1/bus0/target0/lun0/disc"
cp -a "$media/dm/usb" "$sim_root/dev/scsi/host0/bus0/target0/lun0/disc"
cp -a "$media/dm/hdd" "$sim_root/dev/ide/host0/bus0/target0/lun0/disc"
sim_status=0
"$sim" --root "$sim_root" --shots "$runs/d/shots" --log "$runs/d/sim.log" >/dev/null 2>&1 || sim_status=$?
check d "the simulator boots bravo too" test "$sim_status" = 255
# The menu waits 600 ticks: its screen is the last shot before that.
menu_shot=$(ls "$runs/d/shots" 2>/dev/null | awk -F'[-m]' '$2 < 6000' | tail -n 1)
check d "the simulator's menu shot exists" test -n "$menu_shot"
check d "framebuffer equals the simulator's shot ($menu_shot)" \
  python3 "$here/fbcompare.py" "$runs/d/fb.raw" "$runs/d/shots/$menu_shot" "$runs/d/fb.png"

# A held key (three codes in one read) moves once, to delta, which has no
# /sbin/init: OK there does nothing, the time-out ends the menu; no script, and
# the flash firmware boots on (the start script ends) instead of a kernel panic.
LAUNCH= SHOT= MODEL=type=DM7020 CONFIG=$(config charlie) MEDIA=$dm_media KEYS="1:down*3 1:ok"
vm_boot held
check held "tarvo exits 0" console_has held "tarvo-vm: tarvo exited with 0"
check held "the reason is shown" console_has held \
  'tarvo: image "delta" cannot start: /sbin/init is missing inside the image'
check held "the flash firmware boots on" console_has held "start script ended with status 0, /tmp/tvo absent"
check held "no image runs" console_lacks held "started by"
check held "no panic" console_lacks held "Kernel panic"
check held "delta chosen" saved_line2 held /tarvo.cfg delta

# Another model whose recorded india has no go: OK does nothing, the time-out
# ends the menu; no script, so no killall of the running system either; the
# flash firmware boots on.
MODEL=type=DM500 CONFIG=$(config india) MEDIA=$other_media KEYS="1:ok"
vm_boot nogo
check nogo "tarvo exits 0" console_has nogo "tarvo-vm: tarvo exited with 0"
check nogo "the reason is shown" console_has nogo \
  'tarvo: image "india" cannot start: /go is missing inside the image'
check nogo "the flash firmware boots on" console_has nogo "start script ended with status 0, /tmp/tvo absent"
check nogo "no panic" console_lacks nogo "Kernel panic"
check nogo "india chosen" saved_line2 nogo /tuxbox/plugins/tarvo.cfg india

# echo's /sbin/init is an absolute link that resolves only inside the image:
# the pre-flight follows it there, and so does the kernel after chroot.
MODEL=type=DM7020 CONFIG=$(config echo) MEDIA=$dm_media KEYS="1:ok"
vm_boot link
check link "tarvo exits 255" console_has link "tarvo-vm: tarvo exited with 255"
check link "echo's init runs" console_has link "tarvo-vm: image echo started by /sbin/init inside its root"

# The menu switched off, and ok held while the receiver starts: the menu comes
# up on bravo, the held ok boots nothing, down and ok boot charlie.
MODEL=type=DM7020 CONFIG=$(config bravo no) MEDIA=$dm_media HOLD=ok KEYS="2:down 1:ok"
vm_boot escape
check escape "the menu comes up" console_has escape "tarvo-vm: key ok held until the menu showed"
check escape "tarvo exits 255" console_has escape "tarvo-vm: tarvo exited with 255"
check escape "charlie's init runs" console_has escape "tarvo-vm: image charlie started by /sbin/init inside its root"
check escape "configuration saved, the menu still off" saved_config escape /tarvo.cfg "$(config charlie no)"

echo "tarvo-vm: all scenarios in $((SECONDS - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
