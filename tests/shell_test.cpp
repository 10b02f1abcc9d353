// The shell emulator behaves as the receiver's /bin/sh for the program's command lines.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/support/sim_machine.h"
#include "tests/support/sim_root.h"

namespace {

// options_ starts as the root's options; a test changes fields such as readonly or absent first
// and then calls Start, which passes them to the simulated machine.
class Shell : public SimMachineTest {
 protected:
  // ASSERT_TRUE inside a helper returns only from the helper, so a failed start is recorded but
  // the calling test goes on.
  void Start() { ASSERT_TRUE(SimMachineTest::Start(options_)); }

  SimOptions options_ = root_.Options();
};

TEST_F(Shell, RedirectCreatesItsTargetEvenWhenTheCommandFails) {
  Start();
  testing::internal::CaptureStderr();
  // The redirect is opened before cat runs, so cat's failure, status 1 with "No such file" on
  // stderr, still leaves an empty /tmp/db.tmp behind.
  EXPECT_EQ(SysShell("cat /proc/bus/dreambox > /tmp/db.tmp"), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No such file"), std::string::npos);
  EXPECT_TRUE(root_.Exists("/tmp/db.tmp"));
  EXPECT_EQ(root_.Read("/tmp/db.tmp"), "");
}

TEST_F(Shell, CommandLinesGiveTheShellsResults) {
  root_.Write("/proc/bus/dreambox", "DM7020\n");
  root_.Write("/proc/sys/kernel/osrelease", "2.4.20\n");
  root_.Write("/hdd/tarvo/b/x", "");
  root_.Write("/hdd/tarvo/a/x", "");
  root_.Write("/hdd/tarvo/B/x", "");
  root_.Write("/tmp/old", "stale\n");
  struct Case {
    const char* line;
    int status;
    const char* file;  // checked afterwards when not null
    const char* content;
  };
  // ls expects byte order, where "B" sorts before "a" and "b"; the missing /mnt/usb directory ends
  // its && list with status 1 and no output file; "false &" gives 0 because the background job's
  // status is not the line's.
  const Case cases[] = {
      {"cat /proc/bus/dreambox > /tmp/db.tmp", 0, "/tmp/db.tmp", "DM7020\n"},
      {"uname -r > /tmp/rcf", 0, "/tmp/rcf", "2.4.20\n"},
      {"[ -d /hdd/tarvo ] && ls -1 /hdd/tarvo > /tmp/rc1", 0, "/tmp/rc1", "B\na\nb\n"},
      {"[ -d /mnt/usb/tarvo ] && ls -1 /mnt/usb/tarvo > /tmp/rc0", 1, nullptr, nullptr},
      {"false || echo second > /tmp/or", 0, "/tmp/or", "second\n"},
      {"true || echo skipped > /tmp/skip", 0, nullptr, nullptr},
      {"false && echo skipped || echo third > /tmp/chain", 0, "/tmp/chain", "third\n"},
      {"cat /proc/bus/dreambox | cat > /tmp/pipe", 0, "/tmp/pipe", "DM7020\n"},
      {"echo 'a  b' \"c d\" > /tmp/quotes", 0, "/tmp/quotes", "a  b c d\n"},
      {"echo 'x;reboot' 'q'\\''uote' '$(id)' > /tmp/hostile", 0, "/tmp/hostile",
       "x;reboot q'uote $(id)\n"},
      {"echo one > /tmp/old", 0, "/tmp/old", "one\n"},
      {"echo two >> /tmp/old", 0, "/tmp/old", "one\ntwo\n"},
      {"false &", 0, nullptr, nullptr},
      // As in /bin/sh: a background echo, then a bare redirect that makes the file.
      {"echo a &> /tmp/amp", 0, "/tmp/amp", ""},
      {"nosuchtool --flag", 127, nullptr, nullptr},
      {"nosuchtool > /tmp/made", 127, "/tmp/made", ""},
  };
  Start();
  // Failing commands such as nosuchtool write to stderr; capturing keeps that out of the test
  // output, and the text is discarded after the loop.
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    EXPECT_EQ(SysShell(c.line), c.status) << c.line;
    if (c.file != nullptr) {
      EXPECT_EQ(root_.Read(c.file), c.content) << c.line;
    }
  }
  testing::internal::GetCapturedStderr();
  // "true ||" skips its right side, so that redirect never ran and no file was made.
  EXPECT_FALSE(root_.Exists("/tmp/skip"));
  // Each command line is logged as "sh " followed by the line, so the first case's line must be
  // the first event.
  EXPECT_EQ(LogEvents().front(), std::string("sh ") + cases[0].line);
}

TEST_F(Shell, RemovesByPatternAndKeepsQuotedPatternsLiteral) {
  root_.Write("/hdd/epg.dat", "");
  root_.Write("/hdd/epg.dat.1", "");
  root_.Write("/hdd/epgXdat", "");
  root_.Write("/tmp/rc0", "");
  root_.Write("/tmp/rcf", "");
  root_.Write("/tmp/db.tmp", "");
  root_.Write("/tmp/a*b1", "");
  root_.Write("/tmp/axb2", "");
  Start();
  // An unquoted * takes both epg.dat and epg.dat.1; rc* takes rc0 and rcf but leaves db.tmp.
  EXPECT_EQ(SysShell("rm -f /hdd/epg.dat*"), 0);
  EXPECT_EQ(SysShell("rm -f /tmp/rc*"), 0);
  // Quoted, the * is literal, so only a file named epgX* would go and epgXdat stays; rm -f still
  // returns 0 for the missing name.
  EXPECT_EQ(SysShell("rm -f '/hdd/epgX*'"), 0);
  // A pattern that matches nothing still gives status 0 under rm -f.
  EXPECT_EQ(SysShell("rm -f /nowhere/none*"), 0);
  // Only the quoted part is literal: the word matches names beginning "a*b", so a*b1 goes and axb2
  // stays.
  EXPECT_EQ(SysShell("rm -f /tmp/'a*'b*"), 0);
  EXPECT_FALSE(root_.Exists("/hdd/epg.dat"));
  EXPECT_FALSE(root_.Exists("/hdd/epg.dat.1"));
  EXPECT_TRUE(root_.Exists("/hdd/epgXdat"));
  EXPECT_FALSE(root_.Exists("/tmp/rc0"));
  EXPECT_FALSE(root_.Exists("/tmp/rcf"));
  EXPECT_TRUE(root_.Exists("/tmp/db.tmp"));
  EXPECT_FALSE(root_.Exists("/tmp/a*b1"));
  EXPECT_TRUE(root_.Exists("/tmp/axb2"));
}

TEST_F(Shell, ReadOnlyPlacesRefuseRedirectsAndRemovals) {
  root_.Write("/hdd/epg.dat", "");
  options_.readonly = {"/tmp", "/hdd"};
  Start();
  testing::internal::CaptureStderr();
  // Status 2 comes from the shell refusing to create the redirect target; rm's own failure on a
  // read-only place is 1.
  EXPECT_EQ(SysShell("cat /proc/bus/dreambox > /tmp/db.tmp"), 2);
  EXPECT_EQ(SysShell("rm -f /hdd/epg.dat*"), 1);
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("can't create /tmp/db.tmp: Read-only file system"), std::string::npos);
  EXPECT_FALSE(root_.Exists("/tmp/db.tmp"));
  EXPECT_TRUE(root_.Exists("/hdd/epg.dat"));
}

TEST_F(Shell, AbsentFilesCannotBeRead) {
  root_.Write("/proc/bus/dreambox", "DM7020\n");
  // absent hides a file that exists in the root, so cat fails with 1 while the redirect still
  // makes an empty target.
  options_.absent = {"/proc/bus/dreambox"};
  Start();
  testing::internal::CaptureStderr();
  EXPECT_EQ(SysShell("cat /proc/bus/dreambox > /tmp/db.tmp"), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(root_.Read("/tmp/db.tmp"), "");
}

}  // namespace
