#include "check/preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/config.h"
#include "app/discovery.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Longer than any listed name can be, so no entry becomes the default.
const char kNoImage[] = "no-image-is-named-like-this-one";
const char kNfsServer[] = "server";
const char kNfsExport[] = "tarvo-preview";

bool Fail(const std::string& why) {
  fprintf(stderr, "tarvo-check: --preview: %s\n", why.c_str());
  return false;
}

bool WriteText(const fs::path& path, const std::string& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return !error && out.good();
}

// Where the simulated receiver keeps each medium (see README, "Your own media on the simulator").
std::string MediumFolder(const std::string& medium, int boxModel) {
  if (medium == "cf") {
    return boxModel == 1 ? "dev/ide/host1/bus0/target0/lun0/disc"
                         : "dev/ide/host0/bus0/target0/lun0/disc";
  }
  if (medium == "usb") return "dev/scsi/host0/bus0/target0/lun0/disc";
  if (medium == "hdd") {
    return boxModel == 1 ? "dev/ide/host0/bus0/target0/lun0/disc"
                         : "dev/ide/host0/bus0/target1/lun0/disc";
  }
  return std::string("net/") + kNfsServer + "/" + kNfsExport;
}

// A launcher the pre-flight takes for a program: the ELF header of a static
// 32-bit big-endian PowerPC program and its one loadable segment, no code.
std::string SmallProgram() {
  std::string b(84, '\0');
  const unsigned char header[] = {0x7f, 'E', 'L', 'F', 1, 2, 1};
  b.replace(0, sizeof header, reinterpret_cast<const char*>(header), sizeof header);
  auto put = [&b](size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; i++) b[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
  };
  put(16, 2, 2);   // an executable
  put(18, 20, 2);  // for PowerPC
  put(20, 1, 4);
  put(28, 52, 4);  // program headers right after this one
  put(40, 52, 2);
  put(42, 32, 2);
  put(44, 1, 2);
  put(52, 1, 4);  // loadable, the whole file
  put(68, 84, 4);
  put(72, 84, 4);
  put(76, 5, 4);
  return b;
}

// An image folder that can start on the model unless the report found that the
// image checked cannot: the menu greys those.
bool LayOutImage(const fs::path& folder, bool canStart, int boxModel) {
  std::error_code error;
  if (!fs::create_directory(folder, error) || error) return false;
  if (!canStart) return true;
  fs::path launcher = folder / (boxModel == 1 ? "sbin/init" : "go");
  if (!WriteText(launcher, SmallProgram())) return false;
  fs::permissions(launcher,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  return !error;
}

// The receiver: its model line, no kernel version, a configuration that records
// the image booted last (none that is listed without settings), with the menu
// on, and the media with their tarvo folders' names as folders, each holding a
// launcher unless the report found that its image cannot start. NFS is searched
// as the settings say; the share is there when nfs= was given.
bool LayOut(const fs::path& root, int boxModel, const CheckedMedium* media, int mediaCount,
            const BootSettings* settings) {
  bool nfs = false;
  for (int i = 0; i < mediaCount; i++) nfs = nfs || strcmp(media[i].medium, "nfs") == 0;
  bool searched = settings != nullptr ? NfsWanted(*settings) : nfs;
  std::string image = settings != nullptr ? settings->imageName : kNoImage;
  // No boot picture: the time-out may boot an image, and nothing is drawn after the menu.
  std::string config = "1.9\n" + image + "\n" + image + "\nyes\nno\n";
  config +=
      searched ? std::string(kNfsExport) + "\n" + kNfsServer + "\n10.0.0.2\n" : "no\nno\nno\n";
  bool ok = WriteText(root / "proc/bus/dreambox", boxModel == 1 ? "type=DM7020\n" : "type=\n") &&
            WriteText(root / "proc/sys/kernel/osrelease", "\n") &&
            WriteText(root / (boxModel == 1 ? "usr/bin/tarvo.cfg" : "var/tuxbox/plugins/tarvo.cfg"),
                      config);
  std::error_code error;
  for (const char* dir : {"mnt/cf", "mnt/usb", "mnt/nfs", "hdd", "tmp", "var/tmp"}) {
    fs::create_directories(root / dir, error);
    ok = ok && !error;
  }
  for (int i = 0; i < mediaCount && ok; i++) {
    const CheckedMedium& m = media[i];
    if (strcmp(m.medium, "nfs") == 0 && !searched) continue;
    fs::path folder = root / MediumFolder(m.medium, boxModel);
    fs::create_directories(m.found ? folder / "tarvo" : folder, error);
    ok = !error;
    for (int k = 0; k < m.count && ok; k++) {
      bool canStart = m.cannotStart == nullptr || !m.cannotStart[k];
      ok = LayOutImage(folder / "tarvo" / m.names[k], canStart, boxModel);
    }
  }
  return ok;
}

std::string ProgramFolder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : self.parent_path().string();
}

// Runs tarvo-sim with its output in a file; its exit status, or -1.
int RunSim(const std::string& sim, const std::vector<std::string>& args, const fs::path& output) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(sim.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid;
  int spawned = posix_spawn(&pid, sim.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

bool WritePreview(int boxModel, const CheckedMedium* media, int mediaCount,
                  const BootSettings* settings, const char* pngPath) {
  std::string sim = ProgramFolder() + "/tarvo-sim";
  if (access(sim.c_str(), X_OK) != 0) return Fail("needs tarvo-sim beside tarvo-check: " + sim);
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/tarvo-preview-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    return Fail("no scratch folder in " + pattern + ": " + strerror(errno));
  }
  const fs::path scratch = pattern;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{scratch};

  const fs::path root = scratch / "root";
  const fs::path shots = scratch / "shots";
  const fs::path output = scratch / "tarvo-sim.out";
  if (!LayOut(root, boxModel, media, mediaCount, settings)) {
    return Fail("cannot lay out a receiver in " + scratch.string());
  }
  int status = RunSim(sim, {"--root", root.string(), "--shots", shots.string()}, output);
  if (status != 0 && status != 255) {
    return Fail("tarvo-sim ended with status " + std::to_string(status) + ": " + FirstLine(output));
  }
  // The menu's first frame is the last shot: the run ends in the menu's time-out,
  // which boots the flash firmware or an image without its picture, drawing nothing more.
  fs::path last;
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(shots, error)) {
    if (last.empty() || e.path().filename() > last.filename()) last = e.path();
  }
  if (last.empty()) return Fail("tarvo-sim showed no menu");
  fs::copy_file(last, pngPath, fs::copy_options::overwrite_existing, error);
  if (error) return Fail(std::string(pngPath) + ": " + error.message());
  return true;
}
