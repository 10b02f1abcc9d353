#include "sim/power_cut.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <vector>

#include "sim/machine.h"

namespace {

// A name below the root the program never uses: replaced and removed files
// stay linked here until the run ends.
constexpr char kKeepDir[] = "/.power-cut";

struct PendingRename {
  std::string from;
  std::string to;
  std::string replaced;  // where the file it replaced is kept; empty: none
  ino_t folder;          // the target's folder
};

struct CutState {
  std::map<ino_t, std::string> before;   // content at the start, by inode
  std::map<ino_t, std::string> durable;  // content at the last fsync
  std::vector<PendingRename> renames;
  std::string replacedPending;
  int kept = 0;
};

CutState cut;

bool Wanted() { return Machine().options.powerCutAt > 0; }

std::string KeepDir() { return Machine().options.root + kKeepDir; }

bool ReadAll(int fd, std::string* content) {
  content->clear();
  char buffer[4096];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n < 0) return false;
    if (n == 0) return true;
    content->append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

int Note(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D && std::string(path) == KeepDir()) return FTW_SKIP_SUBTREE;
  if (type != FTW_F || !S_ISREG(st->st_mode)) return FTW_CONTINUE;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return FTW_CONTINUE;
  ReadAll(fd, &cut.before[st->st_ino]);
  close(fd);
  return FTW_CONTINUE;
}

// Each file back to what a power cut leaves of it.
int Restore(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D && std::string(path) == KeepDir()) return FTW_SKIP_SUBTREE;
  if (type != FTW_F || !S_ISREG(st->st_mode)) return FTW_CONTINUE;
  std::string wanted;  // never synced, made during the run: nothing of it reached the disk
  if (cut.durable.count(st->st_ino) != 0) {
    wanted = cut.durable[st->st_ino];
  } else if (cut.before.count(st->st_ino) != 0) {
    wanted = cut.before[st->st_ino];
  }
  int fd = open(path, O_RDWR);
  if (fd < 0) return FTW_CONTINUE;
  std::string now;
  if (ReadAll(fd, &now) && now != wanted) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, wanted.data(), wanted.size(), 0) < 0) {
      perror("power cut: restoring a file");
    }
  }
  close(fd);
  return FTW_CONTINUE;
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  if (remove(path) != 0) perror("power cut: removing what it kept");
  return 0;
}

// The kept files: linked again where a cut needs them, so nothing else does.
void RemoveKeepDir() {
  struct stat st;
  if (lstat(KeepDir().c_str(), &st) != 0) return;
  nftw(KeepDir().c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::string Keep(const std::string& hostPath) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  std::string kept = KeepDir() + "/" + std::to_string(cut.kept++);
  if (link(hostPath.c_str(), kept.c_str()) != 0) return std::string();
  return kept;
}

}  // namespace

void SimPowerCutNow() {
  SimLogEvent("power cut");
  for (auto r = cut.renames.rbegin(); r != cut.renames.rend(); ++r) {
    if (rename(r->to.c_str(), r->from.c_str()) != 0) perror("power cut: undoing a rename");
    if (!r->replaced.empty() && link(r->replaced.c_str(), r->to.c_str()) != 0) {
      perror("power cut: bringing back a replaced file");
    }
  }
  nftw(Machine().options.root.c_str(), Restore, 16, FTW_PHYS | FTW_ACTIONRETVAL);
  RemoveKeepDir();
  if (Machine().running) SimFinish(kSimPowerCutStatus);
  fflush(nullptr);
  _exit(kSimPowerCutStatus);
}

void SimCutStart() {
  cut = CutState();
  if (!Wanted()) return;
  // A run killed from outside left its kept files; their numbers would clash.
  RemoveKeepDir();
  mkdir(KeepDir().c_str(), 0700);
  nftw(Machine().options.root.c_str(), Note, 16, FTW_PHYS | FTW_ACTIONRETVAL);
}

void SimStateChange() {
  SimMachine& m = Machine();
  m.stateChanges++;
  if (Wanted() && m.stateChanges == m.options.powerCutAt) SimPowerCutNow();
}

void SimCutFsync(int hostFd) {
  if (!Wanted()) return;
  struct stat st;
  if (fstat(hostFd, &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    std::vector<PendingRename> left;
    for (const PendingRename& r : cut.renames) {
      if (r.folder != st.st_ino) left.push_back(r);
    }
    cut.renames = left;
  } else if (S_ISREG(st.st_mode)) {
    // The program's descriptor may be open for writing only.
    int reader = open(("/proc/self/fd/" + std::to_string(hostFd)).c_str(), O_RDONLY);
    if (reader < 0) return;
    ReadAll(reader, &cut.durable[st.st_ino]);
    close(reader);
  }
}

void SimCutKeep(const std::string& hostPath) {
  if (Wanted()) Keep(hostPath);
}

void SimCutBeforeRename(const std::string& to) {
  if (Wanted()) cut.replacedPending = Keep(to);
}

void SimCutAfterRename(const std::string& from, const std::string& to) {
  if (!Wanted()) return;
  struct stat st;
  ino_t folder = stat(Folder(to).c_str(), &st) == 0 ? st.st_ino : 0;
  cut.renames.push_back({from, to, cut.replacedPending, folder});
  cut.replacedPending.clear();
}

void SimCutDiscard() {
  if (!Wanted()) return;
  RemoveKeepDir();
  cut = CutState();
}
