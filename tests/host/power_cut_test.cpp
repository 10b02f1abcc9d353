// The power fails at every step of a boot: afterwards the root holds the old
// or the new configuration, whole, and either no start script or the whole
// one. Each cut runs in a child process of its own, on a copy of the root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "sim/sim.h"
#include "tests/support/receiver_layout.h"
#include "tests/support/sim_root.h"

namespace {

const char kMenuSession[] = "500:down,1000:ok";

// Runs body in a child process with its output dropped; its exit status.
int InChild(const std::function<int()>& body) {
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CopyTree(const std::string& from, const std::string& to) {
  std::string command = "cp -a '" + from + "/.' '" + to + "'";
  ASSERT_EQ(system(command.c_str()), 0) << command;
}

// The simulator's own model of what survives: writes, fsyncs and renames of a
// replaced file, then a cut at the next call.
TEST(PowerCut, LosesWhatWasNeverMadeDurable) {
  struct Case {
    const char* what;
    bool syncFile;
    bool syncFolder;
    const char* target;     // after the cut
    const char* temporary;  // after the cut; null: not there
  };
  const Case cases[] = {
      {"nothing synced", false, false, "old\n", ""},
      {"file synced, folder not", true, false, "old\n", "new\n"},
      {"folder synced, file not", false, true, "", nullptr},
      {"both synced", true, true, "new\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimRoot root;
    root.Write("/etc/file", "old\n");
    int status = InChild([&]() {
      SimOptions options = root.Options();
      options.powerCutAt = 1000;
      std::string error;
      if (!SimStart(options, &error)) return 1;
      int fd = SysOpen("/etc/file.new", O_WRONLY | O_CREAT | O_EXCL, 0644);
      SysWrite(fd, "new\n", 4);
      if (c.syncFile) SysFsync(fd);
      SysClose(fd);
      SysRename("/etc/file.new", "/etc/file");
      if (c.syncFolder) {
        int dir = SysOpen("/etc", O_RDONLY);
        SysFsync(dir);
        SysClose(dir);
      }
      SimPowerCutNow();
    });
    EXPECT_EQ(status, kSimPowerCutStatus);
    EXPECT_EQ(root.Read("/etc/file"), c.target);
    EXPECT_EQ(root.Exists("/etc/file.new"), c.temporary != nullptr);
    if (c.temporary != nullptr) {
      EXPECT_EQ(root.Read("/etc/file.new"), c.temporary);
    }
  }
}

SimOptions BootOptions(const std::string& dir) {
  SimOptions options;
  options.root = dir;
  options.keepLog = true;
  std::string error;
  EXPECT_TRUE(SimParseKeys(kMenuSession, &options.keys, &error)) << error;
  return options;
}

// A boot that saves a new choice and writes a start script, cut at every one
// of its state-changing calls in turn.
TEST(PowerCut, AtEveryStepTheRootHoldsAWholeConfigurationAndNoHalfScript) {
  SimRoot model;
  std::vector<LaidOutImage> images = LayOutReceiver(model, "img-b");
  const std::string oldConfig = model.Read(kDm7020Config);

  SimRoot whole;
  CopyTree(model.Dir(), whole.Dir());
  ASSERT_EQ(RunTarvo(BootOptions(whole.Dir())), 255);
  const int64_t calls = SimStateChanges();
  // The boot picture's writes to the decoder are among the calls cut.
  int pictureWrites = 0;
  for (const std::string& event : LogEvents())
    pictureWrites += event.rfind("write /dev/video ", 0) == 0;
  EXPECT_GT(pictureWrites, 0);
  const std::string newConfig = whole.Read(kDm7020Config);
  const std::string script = whole.Read("/tmp/tvo");
  ASSERT_EQ(newConfig, SavedConfig(oldConfig, "img-c"));
  ASSERT_EQ(script, ExpectedScript(1, images[2]));

  int scripts = 0, newConfigs = 0;
  for (int64_t n = 1; n <= calls; n++) {
    SCOPED_TRACE("cut at call " + std::to_string(n));
    SimRoot root;
    CopyTree(model.Dir(), root.Dir());
    int status = InChild([&]() {
      SimOptions options = BootOptions(root.Dir());
      options.powerCutAt = n;
      return RunTarvo(options);
    });
    ASSERT_EQ(status, kSimPowerCutStatus);
    std::string config = root.Read(kDm7020Config);
    EXPECT_TRUE(config == oldConfig || config == newConfig) << config;
    newConfigs += config == newConfig;
    if (root.Exists("/tmp/tvo")) {
      EXPECT_EQ(root.Read("/tmp/tvo"), script);
      EXPECT_EQ(root.Mode("/tmp/tvo"), 0755u);
      // The script is only there once the configuration names its image.
      EXPECT_EQ(config, newConfig);
      scripts++;
    }
  }
  // The cuts reach past both saves.
  EXPECT_GT(newConfigs, 0);
  EXPECT_GT(scripts, 0);

  // Once the program has exited, what it saved stays.
  SimRoot after;
  CopyTree(model.Dir(), after.Dir());
  int status = InChild([&]() {
    SimOptions options = BootOptions(after.Dir());
    options.powerCutAt = calls + 1;
    if (RunTarvo(options) != 255) return 1;
    SimPowerCutNow();
  });
  ASSERT_EQ(status, kSimPowerCutStatus);
  EXPECT_EQ(after.Read(kDm7020Config), newConfig);
  EXPECT_EQ(after.Read("/tmp/tvo"), script);
}

}  // namespace
