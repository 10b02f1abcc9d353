#!/usr/bin/env bash
# Builds the VM's kernel from Debian's linux-source-6.1 (allnoconfig plus
# kernel.config) once per source version, configuration and compiler, and
# prints the path of the cached vmlinux on its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

tarball=/usr/src/linux-source-6.1.tar.xz
[ -f "$tarball" ] || vm_fail "$tarball missing: install linux-source-6.1 (tools/setup.sh)"
command -v powerpc-linux-gnu-gcc >/dev/null || vm_fail "powerpc-linux-gnu-gcc missing"
key=$(vm_key "$here/kernel.config" "$here/kernel.sh" \
  <(dpkg-query -W -f='${Version}' linux-source-6.1) <(powerpc-linux-gnu-gcc --version))
out=$vm_cache/kernel-$key
if [ ! -f "$out/vmlinux" ]; then
  mkdir -p "$vm_cache"
  exec 9>"$vm_cache/kernel.lock"
  flock 9
fi
if [ ! -f "$out/vmlinux" ]; then
  work=$(mktemp -d "$vm_cache/kernel-build-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  log=$vm_cache/kernel-$key.log
  : >"$log"
  echo "building the VM kernel (log: $log)" >&2
  start=$SECONDS
  vm_step "$log" "unpacking $tarball" tar -xJf "$tarball" -C "$work"
  src=$work/linux-source-6.1
  mk=(make -C "$src" ARCH=powerpc CROSS_COMPILE=powerpc-linux-gnu- -j"$(nproc)")
  vm_step "$log" "kernel configuration" "${mk[@]}" KCONFIG_ALLCONFIG="$here/kernel.config" allnoconfig
  # A line the kernel's Kconfig dropped (a missing dependency) would give a
  # kernel that boots without it; refuse that here rather than in the VM.
  while read -r line; do
    case $line in
      CONFIG_*) grep -qx "$line" "$src/.config" || vm_fail "kernel configuration lacks $line" ;;
      "# CONFIG_"*" is not set")
        line=${line#\# }
        ! grep -q "^${line%% *}=" "$src/.config" || vm_fail "kernel configuration has ${line%% *}" ;;
    esac
  done <"$here/kernel.config"
  vm_step "$log" "kernel build" "${mk[@]}" vmlinux
  mkdir -p "$work/out"
  cp "$src/vmlinux" "$src/.config" "$work/out/"
  rm -rf "$out"
  mv "$work/out" "$out"
  echo "VM kernel built in $((SECONDS - start)) s" >&2
fi
echo "$out/vmlinux"
