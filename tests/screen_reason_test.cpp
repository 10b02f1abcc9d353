// What the TV says of an image that cannot start: the line for each problem,
// and how it shortens to fit the place the menu gives it.
#include "app/screen_reason.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fb/text.h"

namespace {

using P = PreflightProblem;
using R = PreflightRole;

// The menu's line: height 28, 549 pixels.
constexpr int32_t kHeight = 28;
constexpr int32_t kWidth = 549;

// Zeroes every byte first, so any field not set stays zero. Each strncpy copies at most size - 1
// bytes, so the zero from memset always ends the string, and a longer name such as a
// 1023-character one is cut to fit.
PreflightFailure Failure(P problem, R role, const std::string& path,
                         const std::string& reached = "", const std::string& machine = "") {
  PreflightFailure f;
  memset(&f, 0, sizeof f);
  f.problem = problem;
  f.role = role;
  strncpy(f.path, path.c_str(), sizeof f.path - 1);
  strncpy(f.reached, reached.c_str(), sizeof f.reached - 1);
  strncpy(f.machine, machine.c_str(), sizeof f.machine - 1);
  return f;
}

// The buffer is filled with '#' first. Any byte ScreenReason leaves unwritten before its
// terminator then shows up as '#' and breaks the comparison. The width defaults to the menu's 549
// pixels.
std::string Line(const PreflightFailure& f, int32_t width = kWidth) {
  char line[kScreenReasonSize];
  memset(line, '#', sizeof line);
  ScreenReason(f, kHeight, width, line);
  return line;
}

TEST(ScreenReason, EachProblemHasItsWording) {
  // 201 characters, too wide for the line, used to show how names drop out to fit.
  const std::string longPath = "/" + std::string(200, 'a');
  // Worked readings of the table: kDamagedHeader and kDamagedLoaderEntry share a wording. Problem
  // 200 falls back to "is not usable". A machine name the font cannot draw, "x_y", becomes
  // "another processor". With longPath as the reached name, only that name goes and "/sbin/init"
  // stays.
  const struct {
    PreflightFailure failure;
    const char* line;
  } cases[] = {
      {Failure(P::kMissing, R::kLauncher, "/sbin/init"), "Cannot start: /sbin/init is missing"},
      {Failure(P::kMissing, R::kLauncher, "/go"), "Cannot start: /go is missing"},
      {Failure(P::kMissing, R::kLauncher, "/sbin/init", "/bin/busybox"),
       "Cannot start: /sbin/init leads to /bin/busybox, which is missing"},
      {Failure(P::kMissing, R::kInterpreter, "/bin/sh"),
       "Cannot start: the interpreter /bin/sh is missing"},
      {Failure(P::kMissing, R::kLoader, "/lib/ld-uClibc.so.0"),
       "Cannot start: the program loader /lib/ld-uClibc.so.0 is missing"},
      {Failure(P::kMissing, R::kFolder, "/hdd/tarvo/gone"),
       "Cannot start: the image folder is missing"},
      {Failure(P::kUnreadable, R::kFolder, "/hdd/tarvo/x"),
       "Cannot start: the image folder cannot be read"},
      {Failure(P::kNotFolder, R::kFolder, "/hdd/tarvo/readme.txt"),
       "Cannot start: this is not a folder"},
      {Failure(P::kTooManyLinks, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init leads through too many links"},
      {Failure(P::kLinksTooDeep, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init leads through links nested too deep"},
      {Failure(P::kLinkLoop, R::kLoader, "/lib/ld.so.1"),
       "Cannot start: the program loader /lib/ld.so.1 leads through a loop of links"},
      {Failure(P::kMissing, R::kShell, "/bin/sh"), "Cannot start: the shell /bin/sh is missing"},
      {Failure(P::kEmpty, R::kShell, "/bin/sh", "/bin/busybox"),
       "Cannot start: the shell /bin/sh leads to /bin/busybox, which is empty"},
      {Failure(P::kWindowsLineEnds, R::kInterpreter, "/bin/sh\r"),
       "Cannot start: a script names its interpreter with a Windows line end"},
      {Failure(P::kTooLong, R::kLauncher, "/sbin/init", "/usr/bin/x"),
       "Cannot start: /sbin/init leads to /usr/bin/x, which has too long a path"},
      {Failure(P::kUnreadable, R::kInterpreter, "/bin/sh"),
       "Cannot start: the interpreter /bin/sh cannot be read"},
      {Failure(P::kIsFolder, R::kLauncher, "/go", "/sbin"),
       "Cannot start: /go leads to /sbin, which is a folder, not a program"},
      {Failure(P::kIsFolder, R::kLoader, "/lib/ld.so.1"),
       "Cannot start: the program loader /lib/ld.so.1 is a folder, not a program"},
      {Failure(P::kNotRegular, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init is not a regular file"},
      {Failure(P::kNoExecutePermission, R::kLauncher, "/go"),
       "Cannot start: /go has no execute permission"},
      {Failure(P::kEmpty, R::kLauncher, "/sbin/init"), "Cannot start: /sbin/init is empty"},
      {Failure(P::kNotProgram, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init is neither a script nor a program"},
      {Failure(P::kNotProgram, R::kLoader, "/lib/ld.so.1"),
       "Cannot start: the program loader /lib/ld.so.1 is not a program"},
      {Failure(P::kNoInterpreterNamed, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init names no interpreter"},
      {Failure(P::kScriptAsInterpreter, R::kInterpreter, "/bin/sh"),
       "Cannot start: the interpreter /bin/sh is a script, not a program"},
      {Failure(P::kDamagedHeader, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init is damaged"},
      {Failure(P::kDamagedLoaderEntry, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init is damaged"},
      {Failure(P::kLoaderTooLong, R::kLauncher, "/sbin/init"),
       "Cannot start: /sbin/init names too long a loader"},
      {Failure(P::kWrongMachine, R::kLauncher, "/sbin/init", "", "x86-64"),
       "Cannot start: /sbin/init is built for x86-64, not this receiver"},
      {Failure(P::kWrongMachine, R::kLoader, "/lib/ld.so.1", "", "ARM"),
       "Cannot start: the program loader /lib/ld.so.1 is built for ARM, not this receiver"},
      {Failure(P::kWrongMachine, R::kLauncher, "/go", "", "x_y"),
       "Cannot start: /go is built for another processor, not this receiver"},
      // Too wide with the loader's name.
      {Failure(P::kWrongMachine, R::kLoader, "/lib/ld-linux.so.2", "", "ELF machine 243"),
       "Cannot start: the program loader is built for ELF machine 243, not this receiver"},
      {Failure(P::kElfNotProgram, R::kLauncher, "/go"), "Cannot start: /go is not a program"},
      // A problem this wording does not know yet.
      {Failure(static_cast<P>(200), R::kLauncher, "/sbin/init", "/bin/x"),
       "Cannot start: /sbin/init is not usable"},
      {Failure(static_cast<P>(200), R::kFolder, "/hdd/tarvo/x"),
       "Cannot start: the image folder is not usable"},
      // Names the font cannot draw are left out.
      {Failure(P::kMissing, R::kLauncher, "/sbin/init", "/bin/busy_box"),
       "Cannot start: /sbin/init is missing"},
      {Failure(P::kMissing, R::kInterpreter, "/bin/my_sh"),
       "Cannot start: the interpreter is missing"},
      {Failure(P::kMissing, R::kLoader, "/lib/ld\xc3\xa9.so"),
       "Cannot start: the program loader is missing"},
      {Failure(P::kMissing, R::kInterpreter, "/bin/<sh>", "/bin/sh"),
       "Cannot start: the interpreter is missing"},
      // Too wide for the line: first the links go, then the names.
      {Failure(P::kMissing, R::kLauncher, "/sbin/init", longPath),
       "Cannot start: /sbin/init is missing"},
      {Failure(P::kMissing, R::kInterpreter, longPath), "Cannot start: the interpreter is missing"},
      {Failure(P::kMissing, R::kInterpreter, "/bin/sh", std::string(1000, 'x')),
       "Cannot start: the interpreter /bin/sh is missing"},
      {Failure(P::kIsFolder, R::kLoader, "/lib/ld.so.1", "/lib/x"),
       "Cannot start: the program loader /lib/ld.so.1 is a folder, not a program"},
  };
  // Besides the exact text, each line must pass FBCanDrawText and measure at most kWidth at height
  // 28. So an expected line that is itself too wide also fails here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = Line(c.failure);
    EXPECT_EQ(line, c.line);
    EXPECT_TRUE(FBCanDrawText(line.c_str()));
    EXPECT_LE(FBTextWidth(kHeight, line.c_str()), kWidth);
  }
}

// Whatever the problem, the role and the names, a line the font draws comes
// out, within the width when the shortest wording fits.
TEST(ScreenReason, EveryFailureGetsALineThatFits) {
  // Every name is 1023 copies of 'M', cut by Failure to its field and far wider than the line, so
  // no name can fit. Any 'M' in the output means a name was printed anyway.
  const std::string wide(1023, 'M');
  // Problems run from kMissing up to 255, through values with no wording. Roles run from kFolder
  // to one past kShell. Unknown values of both enums are therefore covered.
  for (int problem = static_cast<int>(P::kMissing); problem <= 255; problem++) {
    for (int role = static_cast<int>(R::kFolder); role <= static_cast<int>(R::kShell) + 1; role++) {
      SCOPED_TRACE(std::to_string(problem) + " " + std::to_string(role));
      std::string line =
          Line(Failure(static_cast<P>(problem), static_cast<R>(role), wide, wide, wide));
      // rfind from position 0 can only match at the start, so this checks that the line begins
      // with "Cannot start: ".
      ASSERT_EQ(line.rfind("Cannot start: ", 0), 0u) << line;
      ASSERT_TRUE(FBCanDrawText(line.c_str())) << line;
      ASSERT_LE(FBTextWidth(kHeight, line.c_str()), kWidth) << line;
      ASSERT_EQ(line.find('M'), std::string::npos) << line;
    }
  }
  // Narrower than every wording: the shortest stands, never a cut name.
  EXPECT_EQ(Line(Failure(P::kMissing, R::kLauncher, "/sbin/init", "/bin/busybox"), 10),
            "Cannot start: the start program is missing");
}

}  // namespace
