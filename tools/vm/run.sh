# Sourced by tools/vm/test.sh: lays out one receiver and boots it in the VM.
#
# vm_boot NAME  boots with the scenario in these variables and leaves NAME's
# console in $runs/NAME/console.log:
#   MODEL      first line of /proc/bus/dreambox
#   CONFIG     the configuration file's text ("" for none)
#   MEDIA      "ROLE:DIR[:SIZE] ..." with ROLE cf, usb or hdd, DIR a file tree
#              and SIZE the disk's size (default 32M)
#   KEYS       "SECONDS:KEY[*COUNT] ..." counted from the menu's appearance
#   HOLD       a key held from the start until the menu appears ("" for none)
#   LAUNCH     "only24" runs tarvo under the Linux 2.4 system call filter
#   SHOT       "yes" saves the framebuffer once the menu is up ($runs/NAME/fb.raw)
#   PLUGIN     a QEMU TCG plugin with its arguments ("" for none)
# Needs $tarvo, $runs, $repo, $syscalls, and what vm_prepare sets.

vm_time_limit=${TARVO_VM_TIME_LIMIT:-60}
# No floating-point unit, as on the receivers' PowerPC 405 (the kernel has no
# emulation of one either).
vm_cpu=e500v2

# Builds, or finds in the cache, the kernel and busybox ($kernel, $busybox),
# and builds the launcher only24 and the hard-float program into $runs.
vm_prepare() {
  kernel=$(bash "$here/kernel.sh" | tail -n 1)
  busybox=$(bash "$here/busybox.sh" | tail -n 1)
  only24=$runs/only24
  # On the receiver's soft-float musl: the core has no FPU, and glibc's
  # start-up code uses it.
  local musl
  musl=$(bash "$here/../musl.sh" | tail -n 1)
  "$musl/bin/musl-gcc" -mlong-double-64 -msoft-float -mcpu=powerpc -static -O2 -Wall -Wextra \
    -Werror -o "$only24" "$here/only24.c" "$here/nofloat.c" || vm_fail "only24 does not build"
  hardfloat=$runs/hardfloat
  powerpc-linux-gnu-gcc -nostdlib -static -o "$hardfloat" "$here/hardfloat.S" ||
    vm_fail "hardfloat does not build"
}

# The receiver's own start script: README's lines, with the exit status shown
# and the launcher in front when asked for.
vm_start_script() {
  local block
  block=$(awk '/^```sh$/ { inblock = 1; text = ""; next }
               /^```$/ { if (inblock && text ~ /\/tmp\/tvo/) { printf "%s", text; exit } inblock = 0; next }
               inblock { text = text $0 "\n" }' "$repo/README.md")
  [ -n "$block" ] || vm_fail "README has no start-script block naming /tmp/tvo"
  local first rest
  first=$(printf '%s\n' "$block" | head -n 1)
  rest=$(printf '%s\n' "$block" | tail -n +2)
  case $first in /*) ;; *) vm_fail "README's start script does not begin with tarvo's path: $first" ;; esac
  tarvo_path=${first%% *}
  local launch=
  [ "$LAUNCH" != only24 ] || launch="/bin/only24 /etc/vm/linux-2.4-ppc-syscalls.txt "
  printf '#!/bin/sh\n%s%s\nstatus=$?; echo "tarvo-vm: tarvo exited with $status"; (exit $status)\n%s\n' \
    "$launch" "$first" "$rest"
}

# An image: busybox as its shell, and a start point that names the image,
# shows it runs inside the image's own root, and powers the VM off. With LINK,
# the launcher LINK is an absolute link to START.
vm_image() {  # vm_image DIR NAME START [LINK]  (NAME as the marker says it; START: sbin/init, go or none)
  local dir=$1 name=$2 start=$3 link=${4:-}
  mkdir -p "$dir/bin" "$dir/sbin" "$dir/etc" "$dir/dev" "$dir/proc"
  cp "$busybox" "$dir/bin/busybox"
  ln -sf busybox "$dir/bin/sh"
  echo "$name" >"$dir/etc/image-name"
  [ "$start" != none ] || return 0
  [ -z "$link" ] || ln -sf "/$start" "$dir/$link"
  cat >"$dir/$start" <<'IMG'
#!/bin/sh
echo "tarvo-vm: image $(/bin/busybox cat /etc/image-name) started by $0 inside its root"
/bin/busybox sync
/bin/busybox poweroff -f
IMG
  chmod 755 "$dir/$start"
}

vm_boot() {
  local name=$1 dir=$runs/$1
  rm -rf "$dir"
  mkdir -p "$dir/root/bin" "$dir/root/etc/vm" "$dir/root/etc/init.d" "$dir/root/vm" "$dir/flash"
  local root=$dir/root
  for d in proc sys dev tmp mnt; do mkdir -p "$root/$d"; done
  cp "$busybox" "$root/bin/busybox"
  ln -s busybox "$root/bin/sh"
  cp "$repo/tools/vm/init" "$root/init"
  chmod 755 "$root/init"
  cp "$tarvo" "$root/vm/tarvo"
  # A dynamically linked build gets its C library from the cross toolchain.
  local lib
  for lib in $(readelf -d "$tarvo" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') \
             $(readelf -l "$tarvo" | sed -n 's/.*interpreter: \/lib\/\(.*\)\]/\1/p'); do
    mkdir -p "$root/lib"
    cp -L "/usr/powerpc-linux-gnu/lib/$lib" "$root/lib/$lib"
  done
  cp "$only24" "$root/bin/only24"
  cp "$hardfloat" "$root/bin/hardfloat"
  cp "$syscalls" "$root/etc/vm/linux-2.4-ppc-syscalls.txt"
  vm_start_script >"$root/etc/init.d/rcS"

  local flash_dir cfg
  case $MODEL in
    *DM7020*) flash_dir=/usr/bin cfg=tarvo.cfg ;;
    *) flash_dir=/var cfg=tuxbox/plugins/tarvo.cfg ;;
  esac
  if [ -n "$CONFIG" ]; then
    mkdir -p "$(dirname "$dir/flash/$cfg")"
    printf '%s' "$CONFIG" >"$dir/flash/$cfg"
  fi
  mke2fs -q -t ext2 -d "$dir/flash" "$dir/flash.img" 16M >/dev/null

  # Disk paths of the receiver: CF on IDE host 1 of the DM7020 and host 0
  # target 0 elsewhere, the hard disk at host 0 target 0 on the DM7020 and
  # target 1 elsewhere, USB storage on SCSI host 0.
  local dm=0 cf hdd
  case $MODEL in *DM7020*) dm=1 ;; esac
  if [ $dm = 1 ]; then
    cf=/dev/ide/host1/bus0/target0/lun0/disc hdd=/dev/ide/host0/bus0/target0/lun0/disc
  else
    cf=/dev/ide/host0/bus0/target0/lun0/disc hdd=/dev/ide/host0/bus0/target1/lun0/disc
  fi
  local drives=(-drive "if=none,id=d0,format=raw,file=$dir/flash.img" -device virtio-blk-pci,drive=d0,romfile=)
  local disks="vda=/dev/vm/flash" letters=bcdefgh n=1 m path role tree size
  for m in $MEDIA; do
    role=${m%%:*} tree=${m#*:} size=32M
    case $tree in *:*) size=${tree#*:} tree=${tree%%:*} ;; esac
    case $role in
      cf) path=$cf ;; usb) path=/dev/scsi/host0/bus0/target0/lun0/disc ;; hdd) path=$hdd ;;
      *) vm_fail "unknown medium $role" ;;
    esac
    # Few inodes: a disk of many GB stays a small sparse file.
    mke2fs -q -t ext2 -N 512 -d "$tree" "$dir/$role.img" "$size" >/dev/null
    drives+=(-drive "if=none,id=d$n,format=raw,file=$dir/$role.img" -device "virtio-blk-pci,drive=d$n,romfile=")
    disks="$disks vd${letters:n-1:1}=$path"
    n=$((n + 1))
  done
  local shot=
  if [ "$SHOT" = yes ]; then
    truncate -s 1M "$dir/fb.raw"
    drives+=(-drive "if=none,id=d$n,format=raw,file=$dir/fb.raw" -device "virtio-blk-pci,drive=d$n,romfile=")
    shot=/dev/vd${letters:n-1:1}
  fi
  cat >"$root/etc/vm/scenario" <<SCN
MODEL='$MODEL'
DISKS='$disks'
FLASH_DIR='$flash_dir'
TARVO='$tarvo_path'
KEYS='$KEYS'
HOLD='${HOLD:-}'
SHOT='$shot'
SCN
  (cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) >"$dir/initramfs.cpio"

  # qemu cannot power ppce500 off: the console's halt line ends the run, and
  # so does the time limit.
  local start=$SECONDS
  : >"$dir/console.log"
  local plugin=()
  [ -z "${PLUGIN:-}" ] || plugin=(-plugin "$PLUGIN")
  qemu-system-ppc -M ppce500 -cpu "$vm_cpu" -m 256 -nographic -no-reboot -nic none \
    -kernel "$kernel" -initrd "$dir/initramfs.cpio" "${drives[@]}" "${plugin[@]}" \
    -append "console=ttyS0 panic=-1 video=vfb:720x576-8@60 vfb.videomemorysize=1048576" \
    </dev/null >"$dir/console.log" 2>&1 &
  local qemu=$!
  while kill -0 $qemu 2>/dev/null; do
    if grep -qE 'reboot: (System halted|Power down)|Kernel panic' "$dir/console.log"; then
      sleep 0.2
      break
    fi
    if [ $((SECONDS - start)) -ge "$vm_time_limit" ]; then
      echo "tarvo-vm: time limit of $vm_time_limit s reached" >>"$dir/console.log"
      break
    fi
    sleep 0.2
  done
  kill $qemu 2>/dev/null || true
  wait $qemu 2>/dev/null || true
  tr -d '\r' <"$dir/console.log" >"$dir/console.txt"
  mv "$dir/console.txt" "$dir/console.log"
  echo "  $name: VM ran $((SECONDS - start)) s"
}
