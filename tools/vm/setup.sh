#!/usr/bin/env bash
# Installs what the VM scenarios need on a fresh Debian 12 machine (as root).
set -euo pipefail
exec bash "$(dirname "$0")/../setup.sh" qemu-system-ppc linux-source-6.1 gcc-powerpc-linux-gnu \
  libc6-dev-powerpc-cross make bc flex bison xz-utils cpio e2fsprogs dpkg-dev \
  debian-archive-keyring python3 binutils
