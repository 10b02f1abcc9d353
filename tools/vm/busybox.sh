#!/usr/bin/env bash
# Builds a static busybox for the VM from Debian's source package with the
# receiver's musl toolchain (tools/musl.sh), once per version, toolchain and
# configuration, and prints the path of the cached binary on its last line.
# statfs24.c gives its df the statfs fallback that Linux 2.4 needs. Soft-float
# like the receiver binaries, for the VM's core without an FPU; nofloat.c
# stands in for libgcc's floating-point helpers, which Debian builds for an FPU.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

version=1:1.35.0-4+deb12u1
musl=$(bash "$here/../musl.sh" | tail -n 1)
[ -x "$musl/bin/musl-gcc" ] || vm_fail "tools/musl.sh gave no musl toolchain"
key=$(vm_key "$here/busybox.sh" "$here/statfs24.c" "$here/nofloat.c" <(echo "$version $musl"))
out=$vm_cache/busybox-$key
if [ ! -x "$out/busybox" ]; then
  mkdir -p "$vm_cache"
  exec 9>"$vm_cache/busybox.lock"
  flock 9
fi
if [ ! -x "$out/busybox" ]; then
  work=$(mktemp -d "$vm_cache/busybox-build-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  log=$vm_cache/busybox-$key.log
  : >"$log"
  echo "building busybox for the VM (log: $log)" >&2
  start=$SECONDS
  vm_step "$log" "fetching busybox $version" vm_debian_source "busybox=$version" "$work"
  src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'busybox-*')
  [ -n "$src" ] || vm_fail "busybox source not unpacked (log: $log)"
  cflags="-mlong-double-64 -msoft-float -mcpu=powerpc"
  for c in statfs24 nofloat; do
    # shellcheck disable=SC2086
    vm_step "$log" "$c.c" "$musl/bin/musl-gcc" $cflags -O2 -Wall -Wextra -Werror \
      -c "$here/$c.c" -o "$work/$c.o"
  done
  # As -Wl, so that they reach only the final link, not the partial ones.
  mk=(make -C "$src" -j"$(nproc)" CC="$musl/bin/musl-gcc" CFLAGS="$cflags"
      EXTRA_LDFLAGS="-Wl,$work/statfs24.o -Wl,$work/nofloat.o" CROSS_COMPILE=powerpc-linux-gnu-)
  vm_step "$log" "busybox configuration" "${mk[@]}" defconfig
  # Static, without tc, whose headers musl's kernel headers lack, and without
  # fractional durations (sleep 0.1) and dd's rate line, which compute in
  # floating point: the VM's scripts pace themselves with usleep.
  sed -i -e 's/^# CONFIG_STATIC is not set/CONFIG_STATIC=y/' -e 's/^CONFIG_TC=y/# CONFIG_TC is not set/' \
    -e 's/^CONFIG_FLOAT_DURATION=y/# CONFIG_FLOAT_DURATION is not set/' \
    -e 's/^CONFIG_FEATURE_DD_THIRD_STATUS_LINE=y/# CONFIG_FEATURE_DD_THIRD_STATUS_LINE is not set/' \
    "$src/.config"
  for line in CONFIG_STATIC=y CONFIG_USLEEP=y "# CONFIG_FLOAT_DURATION is not set" \
    "# CONFIG_FEATURE_DD_THIRD_STATUS_LINE is not set"; do
    grep -qx "$line" "$src/.config" || vm_fail "busybox configuration lacks '$line'"
  done
  vm_step "$log" "busybox build" "${mk[@]}" busybox
  mkdir -p "$work/out"
  cp "$src/busybox" "$src/.config" "$work/out/"
  rm -rf "$out"
  mv "$work/out" "$out"
  echo "busybox built in $((SECONDS - start)) s" >&2
fi
echo "$out/busybox"
