// The configuration file inspected as tarvo reads it: a table of files
// against the settings a boot ends up with and the warnings.
#include "app/config_inspect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/config.h"
#include "tests/support/sim_machine.h"

namespace {

// The one path that every case writes through the simulated root and that ConfigInspect and
// ConfigLoad both read.
const char kPath[] = "/var/tuxbox/plugins/tarvo.cfg";

// Expected values for the BootSettings fields that ExpectSettings checks. The version has no field
// here because it is always expected to be "1.9", and the second name is not compared.
struct Settings {
  const char* imageName;
  bool menuOff;
  bool pictureOff;
  const char* nfsExport;
  const char* nfsServer;
  const char* boxAddress;
};

// What a boot falls back to. Cases whose defaults flag is true expect exactly these values.
const Settings kDefaults = {"FlashImage", false, false, "no", "no", "no"};

// "name@line" for each warning, in order.
std::vector<std::string> Warnings(const ConfigInspection& in) {
  std::vector<std::string> names;
  for (int i = 0; i < in.warningCount; i++) {
    names.push_back(std::string(ConfigWarningName(in.warnings[i].code)) + "@" +
                    std::to_string(in.warnings[i].line));
  }
  return names;
}

// The version is checked against "1.9" even when the defaults are expected, so the defaults must
// carry that version too.
void ExpectSettings(const BootSettings& s, const Settings& want) {
  EXPECT_STREQ(s.version, "1.9");
  EXPECT_STREQ(s.imageName, want.imageName);
  EXPECT_EQ(s.menuOff, want.menuOff);
  EXPECT_EQ(s.pictureOff, want.pictureOff);
  EXPECT_STREQ(s.nfsExport, want.nfsExport);
  EXPECT_STREQ(s.nfsServer, want.nfsServer);
  EXPECT_STREQ(s.boxAddress, want.boxAddress);
}

class ConfigInspectTest : public SimMachineTest {};

// Each case is read three ways: ConfigInspect from the path, ConfigInspectText from memory, and
// ConfigLoad as a boot does. All three must agree with each other, and the first must match the
// expected settings and warnings.
TEST_F(ConfigInspectTest, FilesGiveTheSettingsABootTakesAndTheirWarnings) {
  // The lengths come from the expected values: the image name keeps 31 characters, the NFS export
  // 127 and the server 19. So 40 i's, 200 e's and 28 j's are cut, while 28 j's as an image name
  // fit whole.
  const std::string l40(40, 'i'), l28(28, 'j'), l200(200, 'e'), l127(127, 'e');
  struct Case {
    const char* what;
    std::string content;
    Settings want;
    // True when the reader dropped the file and used kDefaults as a whole, not field by field.
    bool defaults;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"a clean file",
       "1.9\nimg\nimg\nyes\nno\nexp/dir\n10.0.0.1\n10.0.0.2\n",
       {"img", false, true, "exp/dir", "10.0.0.1", "10.0.0.2"},
       false,
       {}},
      {"empty", "", kDefaults, true, {"empty@0"}},
      {"carriage returns",
       "1.9\r\nimg\r\nimg\r\nno\r\nno\r\nexp\r\nsrv\r\nbox\r\n",
       kDefaults,
       true,
       {"carriage-returns@1"}},
      {"another version", "1.8\nimg\nimg\nno\nno\nexp\nsrv\nbox\n", kDefaults, true, {"version@1"}},
      {"another version with carriage returns",
       "1.90\r\nimg\r\n",
       kDefaults,
       true,
       {"carriage-returns@1", "version@1"}},
      {"No, NO and no with a blank read as on",
       "1.9\nimg\nimg\nNo\nno \nno\nno\nno\n",
       {"img", false, false, "no", "no", "no"},
       false,
       {"not-yes-or-no@4", "not-yes-or-no@5"}},
      {"NO and an empty line",
       "1.9\nimg\nimg\n\nNO\nno\nno\nno\n",
       {"img", false, false, "no", "no", "no"},
       false,
       {"not-yes-or-no@4", "not-yes-or-no@5"}},
      {"carriage returns after a clean first line",
       "1.9\nimg\r\nimg\nyes\nno\r\nno\nno\nno\n",
       {"img\r", false, false, "no", "no", "no"},
       false,
       {"carriage-return@2", "carriage-return@5", "not-yes-or-no@5"}},
      {"values longer than their fields",
       "1.9\n" + l40 + "\nx\nyes\nyes\n" + l200 + "\n" + l28 + "\n10.0.0.2\n",
       {"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiii", false, false, l127.c_str(), "jjjjjjjjjjjjjjjjjjj",
        "10.0.0.2"},
       false,
       {"cut@2", "cut@6", "cut@7", "image-not-listed@2"}},
      {"an image name of 28 characters is kept but never listed",
       "1.9\n" + l28 + "\nx\nyes\nyes\nno\nno\nno\n",
       {l28.c_str(), false, false, "no", "no", "no"},
       false,
       {"image-not-listed@2"}},
      {"a tab and a zero byte end values",
       std::string("1.9\nimg\tjunk\nx\nyes\nyes\nex\0p\nsrv\nbox\n", 37),
       {"img", false, false, "ex", "srv", "box"},
       false,
       {"control-byte@2", "control-byte@6"}},
      {"line 3 changes nothing",
       "1.9\nimg\n" + l40 + "\r\nyes\nyes\nno\nno\nno\n",
       {"img", false, false, "no", "no", "no"},
       false,
       {}},
      {"ends after line 4: line 5 reads as line 4",
       "1.9\nimg\nimg\nno\n",
       {"img", true, true, "", "", ""},
       false,
       {"short@4"}},
      {"ends after line 5",
       "1.9\nimg\nimg\nyes\nno\n",
       {"img", false, true, "", "", ""},
       false,
       {"short@5"}},
      {"ends after line 7, without a line feed",
       "1.9\nimg\nimg\nyes\nyes\nexp\nsrv",
       {"img", false, false, "exp", "srv", ""},
       false,
       {"short@7"}},
      {"only the version",
       "1.9\n",
       {"", false, false, "", "", ""},
       false,
       {"short@1", "image-not-listed@2"}},
      {"a server beginning with - keeps NFS off",
       "1.9\nimg\nimg\nyes\nyes\nexp\n-oops\n10.0.0.2\n",
       {"img", false, false, "exp", "-oops", "10.0.0.2"},
       false,
       {"nfs-option@0"}},
      {"an address beginning with - with NFS off is no matter",
       "1.9\nimg\nimg\nyes\nyes\nno\nsrv\n-x\n",
       {"img", false, false, "no", "srv", "-x"},
       false,
       {}},
  };
  for (const Case& c : cases) {
    // Labels every failure below with the case it came from.
    SCOPED_TRACE(c.what);
    // The file is written before Start so that the machine sees it from the beginning.
    root_.Write(kPath, c.content);
    ASSERT_TRUE(Start(root_.Options()));
    ConfigInspection in;
    ConfigInspect(kPath, &in);
    ExpectSettings(in.settings, c.want);
    EXPECT_EQ(in.defaults, c.defaults);
    EXPECT_EQ(Warnings(in), c.warnings);
    // The same bytes from memory, and a boot's own reading, agree to the byte.
    ConfigInspection fromText;
    // Passing the size means embedded zero bytes count as content, exactly as they do when read
    // from the file.
    ConfigInspectText(c.content.data(), c.content.size(), &fromText);
    // memcmp compares every byte of the struct, including those past each string's terminator.
    // Both readers must therefore fill the fields identically, not just produce equal strings.
    EXPECT_EQ(memcmp(&fromText.settings, &in.settings, sizeof in.settings), 0);
    EXPECT_EQ(fromText.defaults, in.defaults);
    EXPECT_EQ(Warnings(fromText), Warnings(in));
    // ConfigLoad fills the global bootSettings, which is what a boot actually uses.
    ConfigLoad(kPath);
    EXPECT_EQ(memcmp(&bootSettings, &in.settings, sizeof bootSettings), 0);
    // Stopping here lets the next case rewrite the file and start a fresh machine.
    Stop();
  }
}

TEST_F(ConfigInspectTest, AFileThatIsNotThereOrDoesNotOpenGivesTheDefaults) {
  // Only the folder is created, so the file is absent and the warning is "missing", not
  // "unreadable".
  root_.MakeDir("/var/tuxbox/plugins");
  ASSERT_TRUE(Start(root_.Options()));
  ConfigInspection in;
  ConfigInspect(kPath, &in);
  ExpectSettings(in.settings, kDefaults);
  EXPECT_TRUE(in.defaults);
  EXPECT_EQ(Warnings(in), std::vector<std::string>{"missing@0"});

  // A link that leads round in a circle is there, and does not open.
  root_.Link(kPath, "/var/tuxbox/plugins/tarvo.cfg");
  // The same inspection is reused, so ConfigInspect must replace the warnings from the previous
  // call rather than add to them.
  ConfigInspect(kPath, &in);
  ExpectSettings(in.settings, kDefaults);
  EXPECT_EQ(Warnings(in), std::vector<std::string>{"unreadable@0"});
}

TEST(ConfigWarningText, EveryWarningHasAStableNameAndOneLineOfText) {
  // Each code appears at least once. not-yes-or-no and short repeat with different lines because
  // their texts name the line.
  const ConfigWarning table[] = {
      {ConfigWarningCode::kMissing, 0},        {ConfigWarningCode::kUnreadable, 0},
      {ConfigWarningCode::kEmpty, 0},          {ConfigWarningCode::kCarriageReturns, 1},
      {ConfigWarningCode::kVersion, 1},        {ConfigWarningCode::kCarriageReturn, 8},
      {ConfigWarningCode::kControlByte, 2},    {ConfigWarningCode::kCut, 6},
      {ConfigWarningCode::kNotYesOrNo, 4},     {ConfigWarningCode::kNotYesOrNo, 5},
      {ConfigWarningCode::kShort, 1},          {ConfigWarningCode::kShort, 5},
      {ConfigWarningCode::kShort, 7},          {ConfigWarningCode::kNfsOption, 0},
      {ConfigWarningCode::kImageNotListed, 2},
  };
  std::vector<std::string> names, texts;
  for (const ConfigWarning& w : table) {
    char text[kConfigWarningTextSize];
    // The buffer is filled with x's so that a text not terminated inside it cannot pass the next
    // check. That check also requires one spare byte, so the text can be at most size minus 2
    // characters long.
    memset(text, 'x', sizeof text);
    ConfigWarningText(w, text);
    ASSERT_LT(strlen(text), sizeof text - 1) << ConfigWarningName(w.code);
    // Only printable ASCII is allowed, which keeps each text to one line.
    for (const char* p = text; *p != 0; p++) ASSERT_TRUE(*p >= 0x20 && *p < 0x7f) << text;
    names.push_back(ConfigWarningName(w.code));
    texts.push_back(text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"missing", "unreadable", "empty", "carriage-returns",
                                             "version", "carriage-return", "control-byte", "cut",
                                             "not-yes-or-no", "not-yes-or-no", "short", "short",
                                             "short", "nfs-option", "image-not-listed"}));
  EXPECT_EQ(texts[3],
            "carriage returns at the line ends: tarvo ignores the whole file and uses the "
            "defaults, and its next save replaces the NFS settings with no");
  EXPECT_EQ(texts[7], "line 6 is longer than 127 characters: tarvo cuts it there");
  EXPECT_EQ(texts[8], "line 4 is neither yes nor no: tarvo reads it as yes and shows the menu");
  EXPECT_EQ(texts[9],
            "line 5 is neither yes nor no: tarvo reads it as yes and shows the boot picture");
}

}  // namespace
