// Loading and saving the configuration file.
#include "app/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/text_line.h"
#include "tests/support/sim_machine.h"
#include "tests/support/sim_root.h"

namespace {

const char kPath[] = "/var/tuxbox/plugins/tarvo.cfg";

// SetUp creates the plugins folder so that tests can write, load and save the file. Load writes
// the content, starts the machine and fills the global bootSettings.
class Config : public SimMachineTest {
 protected:
  void SetUp() override { root_.MakeDir("/var/tuxbox/plugins"); }
  void Load(const std::string& content) {
    root_.Write(kPath, content);
    ASSERT_TRUE(Start(root_.Options()));
    ConfigLoad(kPath);
  }
};

struct Loaded {
  const char* version;
  const char* imageName;
  const char* secondName;
  bool menuOff;
  bool pictureOff;
  const char* nfsExport;
  const char* nfsServer;
  const char* boxAddress;
};

// Both flags are off in the defaults, which means a save writes them as "yes".
const Loaded kDefaults = {"1.9", "FlashImage", "dummy", 0, 0, "no", "no", "no"};

void ExpectSettings(const Loaded& want, const std::string& label) {
  const BootSettings& s = bootSettings;
  EXPECT_STREQ(s.version, want.version) << label;
  EXPECT_STREQ(s.imageName, want.imageName) << label;
  EXPECT_STREQ(s.secondName, want.secondName) << label;
  EXPECT_EQ(s.menuOff, want.menuOff) << label;
  EXPECT_EQ(s.pictureOff, want.pictureOff) << label;
  EXPECT_STREQ(s.nfsExport, want.nfsExport) << label;
  EXPECT_STREQ(s.nfsServer, want.nfsServer) << label;
  EXPECT_STREQ(s.boxAddress, want.boxAddress) << label;
}

TEST_F(Config, LoadsTheEightLines) {
  struct Case {
    const char* name;
    std::string content;
    Loaded want;
  };
  const Case cases[] = {
      {"valid", "1.9\nimg\nx\nyes\nno\nno\nno\nno\n", {"1.9", "img", "x", 0, 1, "no", "no", "no"}},
      {"all set",
       "1.9\nimg\nx\nno\nno\nexp/dir\n10.0.0.1\n10.0.0.2\n",
       {"1.9", "img", "x", 1, 1, "exp/dir", "10.0.0.1", "10.0.0.2"}},
      {"no without line feed at the end",
       "1.9\na\nb\nNo\nNO\ne\ns\nbox",
       {"1.9", "a", "b", 0, 0, "e", "s", "box"}},
      {"only exactly no switches off", "1.9\na\nb\nno \n\n", {"1.9", "a", "b", 0, 0, "", "", ""}},
      // A missing line 5 leaves the scratch line holding line 4.
      {"ends after line 4", "1.9\na\nb\nno\n", {"1.9", "a", "b", 1, 1, "", "", ""}},
      {"ends after line 5", "1.9\na\nb\nyes\nno\n", {"1.9", "a", "b", 0, 1, "", "", ""}},
      {"tab ends a value", "1.9\nimg\tjunk\nx\n", {"1.9", "img", "x", 0, 0, "", "", ""}},
      {"other version", "1.8\nimg\nx\nno\nno\nno\nno\nno\n", kDefaults},
      {"version with a tail", "1.90\nimg\n", kDefaults},
      {"carriage returns", "1.9\r\nimg\r\nx\r\nno\r\n", kDefaults},
      {"empty", "", kDefaults},
  };
  for (const Case& c : cases) {
    Load(c.content);
    ExpectSettings(c.want, c.name);
    Stop();
  }
}

TEST_F(Config, MissingFileOrNoPathGivesTheDefaults) {
  Start(root_.Options());
  ConfigLoad(kPath);
  ExpectSettings(kDefaults, "missing");
  // The reset keeps the second check from passing on values left over by the first load.
  BootSettingsReset();
  ConfigLoad("");
  ExpectSettings(kDefaults, "no path");
}

TEST_F(Config, LongLinesNeverShiftTheFollowingFields) {
  const std::string l127(127, 'a'), l128(128, 'b'), l5000(5000, 'c');
  Load("1.9\n" + l127 + "\n" + l128 + "\n" + l5000 + "\nno\n" + l127 + "\n" + l5000 + "\nbox\n");
  EXPECT_EQ(std::string(bootSettings.imageName), l127.substr(0, 31));
  EXPECT_EQ(std::string(bootSettings.secondName), l128.substr(0, 31));
  EXPECT_FALSE(bootSettings.menuOff);
  EXPECT_TRUE(bootSettings.pictureOff);
  EXPECT_EQ(std::string(bootSettings.nfsExport), l127);
  EXPECT_EQ(std::string(bootSettings.nfsServer), l5000.substr(0, 19));
  EXPECT_STREQ(bootSettings.boxAddress, "box");
}

TEST_F(Config, AnOverlongVersionLineIsCutAndFails) {
  // The version line is cut at its field size, and the cut text still differs from "1.9", so the
  // defaults apply.
  Load("1.9" + std::string(200, ' ') + "\nimg\n");
  ExpectSettings(kDefaults, "overlong version");
}

TEST_F(Config, SavesExactlyTheEightLines) {
  Load("1.9\nimg\nsecond\nno\nyes\nexp\nsrv\nbox\n");
  CopyField(bootSettings.imageName, "other");
  ConfigSave(kPath);
  // Line 3 always repeats the image name.
  EXPECT_EQ(root_.Read(kPath), "1.9\nother\nother\nno\nyes\nexp\nsrv\nbox\n");
  // No ".new" file may remain, since saving goes through that temporary name.
  EXPECT_FALSE(root_.Exists(std::string(kPath) + ".new"));
}

TEST_F(Config, AnotherVersionIsReplacedWhole) {
  Load("1.8\nimg\nx\nno\nno\nexp\nsrv\nbox\n");
  ConfigSave(kPath);
  // The loaded 1.8 file gave the defaults, so the save writes the default image name twice and the
  // cleared flags as "yes".
  EXPECT_EQ(root_.Read(kPath), "1.9\nFlashImage\nFlashImage\nyes\nyes\nno\nno\nno\n");
}

// The save must write through the link to its target, keep the target's 0640 mode, and leave the
// link itself in place.
TEST_F(Config, SaveKeepsPermissionsAndFollowsLinks) {
  root_.Write("/var/config/tarvo.cfg", "1.9\nimg\nx\nyes\nyes\nno\nno\nno\n");
  root_.Link(kPath, "/var/config/tarvo.cfg");
  ASSERT_EQ(chmod(root_.Host("/var/config/tarvo.cfg").c_str(), 0640), 0);
  Start(root_.Options());
  ConfigLoad(kPath);
  EXPECT_STREQ(bootSettings.imageName, "img");
  CopyField(bootSettings.imageName, "FlashImage");
  ConfigSave(kPath);
  EXPECT_EQ(root_.Read("/var/config/tarvo.cfg"),
            "1.9\nFlashImage\nFlashImage\nyes\nyes\nno\nno\nno\n");
  EXPECT_EQ(root_.Mode("/var/config/tarvo.cfg"), 0640u);
  char target[64] = {};
  // readlink does not terminate its result, so the buffer is zeroed and given one byte less than
  // its size.
  ASSERT_GT(readlink(root_.Host(kPath).c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/var/config/tarvo.cfg");
}

TEST_F(Config, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  const std::string old = "1.9\nimg\nx\nyes\nyes\nno\nno\nno\n";
  struct Case {
    const char* name;
    const char* readonly;
  };
  // The folder refuses the temporary file; the file alone refuses the rename.
  const Case cases[] = {{"read-only folder", "/var/tuxbox/plugins"}, {"read-only file", kPath}};
  for (const Case& c : cases) {
    root_.Write(kPath, old);
    SimOptions options = root_.Options();
    // Each case makes a different part read-only: the folder blocks creating the temporary file,
    // and the file itself blocks the rename.
    options.readonly.push_back(c.readonly);
    Start(options);
    ConfigLoad(kPath);
    CopyField(bootSettings.imageName, "FlashImage");
    ConfigSave(kPath);
    EXPECT_EQ(root_.Read(kPath), old) << c.name;
    EXPECT_FALSE(root_.Exists(std::string(kPath) + ".new")) << c.name;
    Stop();
  }
}

TEST_F(Config, NoPathSavesNothing) {
  Start(root_.Options());
  ConfigLoad("");
  ConfigSave("");
  EXPECT_FALSE(root_.Exists(kPath));
}

// Tab, line feed and 0x01 end the text, but 0x0b and a carriage return stay. The return value is
// the length before cutting, so "a\tb" returns 3 and leaves "a".
TEST(StripControl, EndsTheTextAtTheFirstLowControlByte) {
  struct Case {
    const char* in;
    const char* out;
    size_t measured;
  };
  const Case cases[] = {
      {"abc\n", "abc", 4}, {"a\tb", "a", 3},      {"ab\r", "ab\r", 3},
      {"\x01x", "", 2},    {"a\x0b", "a\x0b", 2}, {"", "", 0},
  };
  for (const Case& c : cases) {
    char text[16];
    // The literal is copied into a writable buffer because StripControl cuts the text in place.
    snprintf(text, sizeof text, "%s", c.in);
    EXPECT_EQ(StripControl(text), c.measured) << c.in;
    EXPECT_STREQ(text, c.out);
  }
}

}  // namespace
