#include "sim/media.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/machine.h"

namespace {

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return !hostPath.empty() && stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The number in the size file beside a medium's directory: 0 and *kiB when
// it is missing or holds a number, else EINVAL.
int ReadSize(const std::string& resolvedMedium, int64_t* kiB) {
  *kiB = kSimDefaultMediumKiB;
  std::string text;
  if (SimShellReadFile(resolvedMedium + ".size", &text) != 0) return 0;
  while (!text.empty() && strchr(" \t\r\n", text.back()) != nullptr) text.pop_back();
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return EINVAL;
  errno = 0;
  long long n = strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return EINVAL;
  *kiB = n;
  return 0;
}

// Bytes the files below a host directory take, each rounded up to whole KiB.
int64_t UsedKiB(const std::string& hostDir, int depth) {
  DIR* d = depth > 64 ? nullptr : opendir(hostDir.c_str());
  if (d == nullptr) return 0;
  int64_t used = 0;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    std::string path = hostDir + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      used += UsedKiB(path, depth + 1);
    } else if (S_ISREG(st.st_mode)) {
      used += (st.st_size + 1023) / 1024;
    }
  }
  closedir(d);
  return used;
}

// The directory that a source names: a block device under /dev, or an NFS
// share "SERVER:/EXPORT" under /net/SERVER. 0 or an errno value.
int FindMedium(const std::string& source, bool nfs, std::string* resolved) {
  std::string path = source;
  if (nfs) {
    size_t colon = source.find(':');
    if (colon == std::string::npos) return EINVAL;
    std::string server = source.substr(0, colon);
    if (server.empty() || server == "." || server == ".." ||
        server.find('/') != std::string::npos) {
      return ENOENT;  // no such host
    }
    std::string base;
    path = "/net/" + server + "/" + source.substr(colon + 1);
    if (!SimResolve("/net/" + server, true, &base)) return ELOOP;
    if (!SimResolve(path, true, resolved)) return ELOOP;
    // A server exports its own files only, whatever the export path says.
    if (!SimAtOrBelow(*resolved, base)) return EACCES;
  } else {
    if (SimIsAbsent(source)) return ENOENT;
    if (!SimResolve(path, true, resolved)) return ELOOP;
    if (!SimAtOrBelow(*resolved, "/dev") || *resolved == "/dev") return ENOTBLK;
  }
  struct stat st;
  std::string host = SimHostOf(*resolved);
  if (stat(host.c_str(), &st) != 0) return ENOENT;
  if (!S_ISDIR(st.st_mode)) return nfs ? ENOTDIR : ENOTBLK;
  return 0;
}

bool PointBusy(const std::string& point) {
  for (const SimMount& mount : Machine().mounts) {
    if (mount.point == point) return true;
  }
  return false;
}

std::string Failed(const std::string& source, const std::string& point, int error) {
  return "mount: mounting " + source + " on " + point + " failed: " + strerror(error) + "\n";
}

}  // namespace

int64_t SimFileSystemType(const std::string& resolvedPath) {
  for (const std::string& folder : Machine().options.fat) {
    if (SimAtOrBelow(resolvedPath, folder)) return kSimFat;
  }
  const SimMount* mount = SimMountOf(resolvedPath);
  return mount != nullptr && mount->nfs ? kSimNfs : kSimExt2;
}

int64_t SimFileSystemKiB(const std::string& resolvedPath) {
  const SimMount* mount = SimMountOf(resolvedPath);
  return mount != nullptr ? mount->sizeKiB : kSimRootKiB;
}

// mount [-t TYPE] [-o OPTIONS] SOURCE DIR. NFS ("-t nfs", or a source with a
// colon) sent to the background shows its share --nfs-delay later; in the
// foreground the mount waits that long.
int SimShellMount(SimShellCall& call) {
  SimMachine& m = Machine();
  std::string type;
  std::vector<std::string> operands;
  for (size_t i = 1; i < call.args.size(); i++) {
    const std::string& a = call.args[i];
    if (a == "-t" || a == "-o") {
      if (i + 1 >= call.args.size()) {
        call.errors += "mount: option requires an argument -- " + a.substr(1) + "\n";
        return 1;
      }
      if (a == "-t") type = call.args[i + 1];
      i++;
    } else if (a.size() > 1 && a[0] == '-') {
      call.errors += "mount: unknown option " + a + "\n";
      return 1;
    } else {
      operands.push_back(a);
    }
  }
  if (operands.empty()) {
    for (const SimMount& mount : m.mounts) {
      if (!SimMountShown(mount)) continue;
      call.output += mount.source + " " + mount.point + (mount.nfs ? " nfs rw" : " auto rw") + "\n";
    }
    return 0;
  }
  if (operands.size() != 2) {
    call.errors += "mount: need a source and a directory\n";
    return 1;
  }
  const std::string& source = operands[0];
  const std::string& target = operands[1];
  bool nfs = type == "nfs" || (type.empty() && source.find(':') != std::string::npos);
  std::string point, medium;
  int error = 0;
  if (!SimResolve(target, true, &point)) {
    error = ELOOP;
  } else if (!IsDirectory(SimHostOf(point))) {
    error = ENOENT;
  } else if (point == "/" || PointBusy(point)) {
    // Media never stack here: a second mount on a busy directory is refused.
    error = EBUSY;
  } else {
    error = FindMedium(source, nfs, &medium);
  }
  SimMount mount;
  if (error == 0) {
    mount.source = source;
    mount.point = point;
    mount.nfs = nfs;
    mount.hostDir = SimHostOf(medium);
    error = ReadSize(medium, &mount.sizeKiB);
  }
  if (error != 0) {
    call.errors += Failed(source, target, error);
    return 1;
  }
  if (nfs) {
    int64_t delay = m.options.nfsDelayMs * 1000;
    if (call.background) {
      mount.fromMicros = m.clockMicros + delay;
    } else {
      SimAdvanceClock(delay);
      mount.fromMicros = m.clockMicros;
    }
  } else {
    mount.fromMicros = m.clockMicros;
  }
  m.mounts.push_back(mount);
  return 0;
}

// umount DIR or umount DEVICE: only what is mounted and has nothing mounted below it.
int SimShellUmount(SimShellCall& call) {
  SimMachine& m = Machine();
  int status = 0;
  for (size_t i = 1; i < call.args.size(); i++) {
    const std::string& a = call.args[i];
    if (a.size() > 1 && a[0] == '-') continue;
    std::string resolved;
    if (!SimResolve(a, true, &resolved)) resolved.clear();
    int found = -1;
    for (size_t k = m.mounts.size(); k-- > 0;) {
      const SimMount& mount = m.mounts[k];
      if (SimMountShown(mount) && (mount.point == resolved || mount.source == a)) {
        found = static_cast<int>(k);
        break;
      }
    }
    int error = found < 0 ? EINVAL : 0;
    for (size_t k = 0; error == 0 && k < m.mounts.size(); k++) {
      const std::string& below = m.mounts[k].point;
      if (static_cast<int>(k) != found && below != m.mounts[found].point &&
          SimAtOrBelow(below, m.mounts[found].point)) {
        error = EBUSY;
      }
    }
    if (error != 0) {
      call.errors += "umount: can't unmount " + a + ": " + strerror(error) + "\n";
      status = 1;
      continue;
    }
    m.mounts.erase(m.mounts.begin() + found);
  }
  return status;
}

// df: the media mounted during the run, one line each, as busybox prints them.
int SimShellDf(SimShellCall& call) {
  for (size_t i = 1; i < call.args.size(); i++) {
    if (call.args[i][0] != '-') {
      call.errors += "df: only the whole table is known here\n";
      return 1;
    }
  }
  call.output += "Filesystem           1K-blocks      Used Available Use% Mounted on\n";
  for (const SimMount& mount : Machine().mounts) {
    if (!SimMountShown(mount)) continue;
    int64_t used = UsedKiB(mount.hostDir, 0);
    if (used > mount.sizeKiB) used = mount.sizeKiB;
    int64_t available = mount.sizeKiB - used;
    int64_t percent = mount.sizeKiB > 0 ? (used * 100 + mount.sizeKiB - 1) / mount.sizeKiB : 0;
    char line[64];
    snprintf(line, sizeof line, " %9lld %9lld %9lld %3lld%% ",
             static_cast<long long>(mount.sizeKiB), static_cast<long long>(used),
             static_cast<long long>(available), static_cast<long long>(percent));
    std::string source = mount.source;
    if (source.size() < 20) source.resize(20, ' ');
    call.output += source + line + mount.point + "\n";
  }
  return 0;
}
