#!/usr/bin/env bash
# Builds a static busybox for the VM from Debian's source package with the
# receiver's musl toolchain (tools/musl.sh), once per version, toolchain and
# configuration, and prints the path of the cached binary on its last line.
# statfs24.c gives its df the statfs fallback that Linux 2.4 needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

version=1:1.35.0-4+deb12u1
musl=$(bash "$here/../musl.sh" | tail -n 1)
[ -x "$musl/bin/musl-gcc" ] || vm_fail "tools/musl.sh gave no musl toolchain"
key=$(vm_key "$here/busybox.sh" "$here/statfs24.c" <(echo "$version $musl"))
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
  vm_step "$log" "statfs24.c" "$musl/bin/musl-gcc" -mlong-double-64 -O2 -Wall -Wextra -Werror \
    -c "$here/statfs24.c" -o "$work/statfs24.o"
  # As -Wl, so that it reaches only the final link, not the partial ones.
  mk=(make -C "$src" -j"$(nproc)" CC="$musl/bin/musl-gcc" CFLAGS=-mlong-double-64
      EXTRA_LDFLAGS="-Wl,$work/statfs24.o" CROSS_COMPILE=powerpc-linux-gnu-)
  vm_step "$log" "busybox configuration" "${mk[@]}" defconfig
  # Static, and without tc, whose headers musl's kernel headers lack.
  sed -i -e 's/^# CONFIG_STATIC is not set/CONFIG_STATIC=y/' -e 's/^CONFIG_TC=y/# CONFIG_TC is not set/' \
    "$src/.config"
  grep -qx 'CONFIG_STATIC=y' "$src/.config" || vm_fail "busybox configuration is not static"
  vm_step "$log" "busybox build" "${mk[@]}" busybox
  mkdir -p "$work/out"
  cp "$src/busybox" "$src/.config" "$work/out/"
  rm -rf "$out"
  mv "$work/out" "$out"
  echo "busybox built in $((SECONDS - start)) s" >&2
fi
echo "$out/busybox"
