#!/usr/bin/env bash
# Cross-builds musl for the receiver (32-bit big-endian PowerPC) from Debian's
# source package, once per version and flags, into a cache outside the work
# tree. Prints the installation prefix on its last line of standard output:
# bin/musl-gcc, lib/, and include/ with the kernel's UAPI headers beside musl's.
#
#   TARVO_CACHE   cache root (default /var/cache/tarvo)
#
# Run as root on Debian 12; it installs the packages it needs. The machine's
# apt sources are left alone: the source list lives in a private apt
# configuration and is verified with Debian's archive keyring.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

version=1.2.3-1
target=powerpc-linux-gnu
# Debian's cross compiler defaults to a 128-bit long double, which musl
# refuses; everything linked with this musl needs the same flag. The receivers'
# PowerPC 405 has no floating-point unit: soft-float (musl's powerpc-sf), and
# only instructions the 405 shares with the VM's e500 (-mcpu=405 adds dlmzb).
cflags="-mlong-double-64 -msoft-float -mcpu=powerpc"
options=(--target=$target CROSS_COMPILE=$target- CC=$target-gcc --disable-shared
         --enable-wrapper=gcc)
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
uapi=/usr/$target/include

bash "$here/setup.sh" dpkg-dev make gcc-$target linux-libc-dev-powerpc-cross \
  debian-archive-keyring >&2

uapi_version=$(dpkg-query -W -f='${Version}' linux-libc-dev-powerpc-cross)
compiler=$($target-gcc --version | sed -n 1p)
key=$(printf '%s\n' "$cflags" "${options[*]}" "$compiler" "$uapi_version" | sha256sum | cut -c1-12)
root=${TARVO_CACHE:-/var/cache/tarvo}
prefix=$root/musl-$version-$target-$key

mkdir -p "$root"
exec 9>"$root/.musl.lock"
flock 9  # another build of the same cache may be running

if [ ! -x "$prefix/bin/musl-gcc" ]; then
  work=$(mktemp -d "$root/.musl-build-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  started=$(date +%s)

  # Source list: the machine's own Debian mirror and release, as deb-src.
  . /etc/os-release
  mirror=$(apt-get indextargets --no-release-info --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)' |
    awk -v c="$VERSION_CODENAME" '$1 == "deb" && $2 == c && !seen++ { print $3 }')
  if [ -z "$mirror" ]; then
    echo "musl.sh: no Debian $VERSION_CODENAME source in the apt configuration" >&2
    exit 1
  fi
  # apt downloads as its own user _apt, which needs to reach the work folder.
  chmod 755 "$work"
  mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
  cat >"$work/apt/sources.list" <<EOF
deb-src [signed-by=$keyring] $mirror $VERSION_CODENAME main
EOF
  apt=(apt-get -q
       -o Dir::Etc::SourceList="$work/apt/sources.list"
       -o Dir::Etc::SourceParts="$work/apt/parts"
       -o Dir::State::Lists="$work/apt/lists"
       -o Dir::Cache="$work/apt/cache")
  "${apt[@]}" update </dev/null >&2
  mkdir "$work/source"
  chown _apt "$work/source" 2>/dev/null || true
  (cd "$work/source" && "${apt[@]}" source "musl=$version" </dev/null >&2)

  src=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'musl-*')
  stage=$work/stage
  (cd "$src" &&
    ./configure "${options[@]}" CFLAGS="$cflags" --prefix="$prefix" &&
    make -j"$(nproc)" &&
    make install DESTDIR="$stage") >&2
  cp -a "$uapi"/{asm,asm-generic,drm,linux,misc,mtd,rdma,scsi,sound,video,xen} \
    "$stage$prefix/include/"
  mv "$stage$prefix" "$prefix"
  echo "musl.sh: built $prefix in $(($(date +%s) - started)) s" >&2
fi
echo "$prefix"
