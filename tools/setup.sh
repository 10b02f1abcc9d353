#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine (as root).
# With package names as arguments, installs just those. Installs skip recommended
# packages, so everything needed is named: clang's fuzzer and sanitizer runtimes
# come with libclang-rt-14-dev, not with clang itself.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(cmake ninja-build g++ googletest g++-powerpc-linux-gnu qemu-user binutils
          libpng-dev libbenchmark-dev libfreetype-dev fonts-liberation2 libxpm-dev
          dpkg-dev make linux-libc-dev-powerpc-cross debian-archive-keyring
          dash busybox shellcheck clang libclang-rt-14-dev)
if [ $# -gt 0 ]; then packages=("$@"); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi
