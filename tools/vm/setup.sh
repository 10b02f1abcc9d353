#!/usr/bin/env bash
# Installs what the VM scenarios need on a fresh Debian 12 machine (as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(qemu-system-ppc linux-source-6.1 gcc-powerpc-linux-gnu libc6-dev-powerpc-cross make bc flex
          bison xz-utils cpio e2fsprogs dpkg-dev debian-archive-keyring python3 binutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi
