// tarvo-config as an owner runs it on a copy of the file on a PC: the real
// file system under the durable save, the exit statuses and the streams.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sim_root.h"

namespace {

Outcome RunConfig(std::vector<std::string> args, const std::string& work) {
  args.insert(args.begin(), TARVO_CONFIG);
  return RunProgram(args, work);
}

TEST(TarvoConfigTool, AFileFromAWindowsEditorIsShownRepairedAndChanged) {
  SimRoot work;
  const std::string file = work.Host("/copy/tarvo.cfg");
  work.Write("/copy/tarvo.cfg",
             "1.9\r\nhome-2025\r\nhome-2025\r\nno\r\nyes\r\nimages\r\nnas\r\n"
             "10.0.0.20\r\n");
  // Mode 0600 is set so the check after the save can show the rewritten file keeps it.
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  const std::string before = work.Read("/copy/tarvo.cfg");

  Outcome shown = RunConfig({"--file", file, "show"}, work.Dir());
  EXPECT_EQ(shown.status, 0);
  // The menu line reads "no\r" here, and show reports menu=shown; after repair the same line gives
  // menu=hidden.
  EXPECT_NE(shown.out.find("  menu=shown\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("warning: carriage returns at the line ends"), std::string::npos);
  EXPECT_EQ(shown.err, "");

  // While the carriage returns remain, set refuses with status 1, names repair on standard error,
  // and leaves the file byte for byte as it was.
  Outcome refused = RunConfig({"--file", file, "set", "menu=shown"}, work.Dir());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("repair"), std::string::npos) << refused.err;
  EXPECT_EQ(work.Read("/copy/tarvo.cfg"), before);

  Outcome repaired = RunConfig({"--file", file, "repair"}, work.Dir());
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  // Repair only strips the carriage returns; every value stays as it was.
  EXPECT_EQ(work.Read("/copy/tarvo.cfg"),
            "1.9\nhome-2025\nhome-2025\nno\nyes\nimages\nnas\n10.0.0.20\n");
  EXPECT_NE(repaired.out.find("  menu=hidden\n"), std::string::npos) << repaired.out;

  Outcome set = RunConfig({"--file", file, "set", "menu=shown", "nfs=off"}, work.Dir());
  EXPECT_EQ(set.status, 0) << set.err;
  // menu=shown turns the fourth line into yes, and nfs=off turns the sixth line, images, into no;
  // the other lines stay.
  EXPECT_EQ(work.Read("/copy/tarvo.cfg"),
            "1.9\nhome-2025\nhome-2025\nyes\nyes\nno\nnas\n10.0.0.20\n");
  EXPECT_EQ(work.Mode("/copy/tarvo.cfg"), 0600u);
  // No temporary .new file is left behind after the save.
  EXPECT_FALSE(work.Exists("/copy/tarvo.cfg.new"));

  // An unknown setting is a usage error with status 2, not a refusal with status 1.
  Outcome usage = RunConfig({"--file", file, "set", "colour=red"}, work.Dir());
  EXPECT_EQ(usage.status, 2);
  EXPECT_NE(usage.err.find("Usage: tarvo-config"), std::string::npos);
}

}  // namespace
