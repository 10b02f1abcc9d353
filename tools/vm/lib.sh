# Shared by the VM scripts: the cache and failing with a clear message.
vm_cache=${TARVO_CACHE:-/var/cache/tarvo}/vm

vm_fail() {
  echo "tools/vm: $*" >&2
  exit 1
}

# A short hash of everything that decides a cached build's result.
vm_key() {
  cat "$@" | sha256sum | cut -c1-16
}

# Runs a logged build step; on failure prints the end of the log and stops.
vm_step() {
  local log=$1 what=$2
  shift 2
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    vm_fail "$what failed (full log: $log)"
  fi
}

# Fetches and unpacks Debian's source package PKG=VERSION into DIR with a
# private apt configuration: the machine's own mirror and release as deb-src,
# checked against Debian's archive keyring; the machine's apt sources stay as
# they are.
vm_debian_source() {
  local spec=$1 dir=$2 mirror
  . /etc/os-release
  mirror=$(apt-get indextargets --format '$(TARGET_OF) $(CODENAME) $(REPO_URI)' |
    awk -v c="$VERSION_CODENAME" '$1 == "deb" && $2 == c { print $3; exit }')
  [ -n "$mirror" ] || vm_fail "no Debian $VERSION_CODENAME source in the apt configuration"
  mkdir -p "$dir/apt/parts" "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $VERSION_CODENAME main" \
    >"$dir/apt/sources.list"
  local apt=(apt-get -q
    -o Dir::Etc::SourceList="$dir/apt/sources.list"
    -o Dir::Etc::SourceParts="$dir/apt/parts"
    -o Dir::State::Lists="$dir/apt/lists"
    -o Dir::Cache="$dir/apt/cache")
  "${apt[@]}" update </dev/null || return 1
  (cd "$dir" && "${apt[@]}" source "$spec" </dev/null)
}
