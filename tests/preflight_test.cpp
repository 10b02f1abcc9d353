// The pre-flight of a chosen image: image layouts, each with the reason it
// cannot start or none, on both models.
#include "app/preflight.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/sim_machine.h"
#include "tests/support/test_image.h"

namespace {

// The image folder in the simulated root; LayOut places every Node path without a leading "^"
// under it.
const char kImage[] = "/hdd/tarvo/img";

// One thing inside the image (or, with a leading "^", outside it, in the root).
struct Node {
  // kind chooses how LayOut creates the node; mode is used only for files.
  enum Kind { kFile, kLink, kFolder, kFifo } kind;
  std::string path;
  std::string content;  // a file's bytes, a link's text
  unsigned mode;
};

// Files made executable for everyone with 0755; Plain gives 0644, with no execute bit anywhere.
Node Exe(const std::string& path, const std::string& content) {
  return {Node::kFile, path, content, 0755};
}
Node Plain(const std::string& path, const std::string& content) {
  return {Node::kFile, path, content, 0644};
}
// A link's content is its target text, taken as it stands, relative or absolute.
Node Link(const std::string& path, const std::string& target) {
  return {Node::kLink, path, target, 0};
}
Node Folder(const std::string& path) { return {Node::kFolder, path, "", 0}; }
Node Fifo(const std::string& path) { return {Node::kFifo, path, "", 0}; }

// The ELF program that ElfProgram builds with its defaults. The cases use it as a program that can
// always start.
const std::string kStatic = ElfProgram();
// A 32-bit big-endian program whose loader name becomes its PT_INTERP entry.
std::string Dynamic(const std::string& loader) { return ElfProgram({32, true, loader}); }
// A program for another processor: class, byte order and e_machine as its compilers write them.
std::string Foreign(int machine, int bits, bool bigEndian, const std::string& loader = "") {
  // machine is the e_machine number, for example 62 for x86-64 and 40 for ARM, as the expected
  // reasons show.
  return ElfProgram({bits, bigEndian, loader, machine});
}

class Preflight : public SimMachineTest {
 protected:
  // A leading "^" places the node relative to the simulated root instead of the image. LayOut does
  // not create a parent folder for files or links. A FIFO's parent folder is made first because
  // mkfifo creates only the last name, and the call runs on the host path that root_.Host maps to.
  void LayOut(const std::vector<Node>& nodes) {
    for (const Node& n : nodes) {
      std::string path = n.path[0] == '^' ? n.path.substr(1) : kImage + n.path;
      switch (n.kind) {
        case Node::kFile:
          WriteFile(root_, path, n.content, n.mode);
          break;
        case Node::kLink:
          root_.Link(path, n.content);
          break;
        case Node::kFolder:
          root_.MakeDir(path);
          break;
        case Node::kFifo:
          root_.MakeDir(path.substr(0, path.rfind('/')));
          // ASSERT inside this void helper returns only from LayOut, and the test goes on.
          ASSERT_EQ(mkfifo(root_.Host(path).c_str(), 0755), 0);
          break;
      }
    }
  }
};

TEST_F(Preflight, ImageLayouts) {
  // "d" repeated: each a link to its own folder, so that a path of them stays in /sbin.
  std::string throughFolders;
  // 39 "d/" steps. With /sbin/d a link to ".", each step follows one link, and /sbin/init itself
  // is the 40th; the 41-link case adds one more "d/".
  for (int i = 0; i < 39; i++) throughFolders += "d/";
  // n copies of "./", 2n bytes that pad a path without changing where it leads. For example,
  // "/bin//" (6) + dots(2041) (4082) + "busybox" (7) = 4095 bytes.
  auto dots = [](int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += "./";
    return text;
  };
  std::string deep;
  while (deep.size() < 3000) deep += "/folder-of-a-deep-tree";
  const std::string& elf = kStatic;
  // 40 bytes, fewer than the 52 bytes of a 32-bit ELF header.
  std::string cutShort = elf.substr(0, 40);
  // e_phoff (32-bit big-endian at 28) far past the end.
  std::string tablePastEnd = Patched(elf, 28, std::string("\x00\x00\xff\x00", 4));
  // e_phentsize set to 40, where 32-bit program headers are 32 bytes each.
  std::string wrongEntrySize = Patched(elf, 42, std::string("\x00\x28", 2));
  // e_phnum set to zero.
  std::string noEntries = Patched(elf, 44, std::string("\x00\x00", 2));
  // EI_CLASS set to 3, which is neither 32-bit (1) nor 64-bit (2).
  std::string unknownClass = Patched(elf, 4, "\x03");
  const std::string notForThis = ", not for this receiver's 32-bit PowerPC";
  std::string dynamic = Dynamic("/lib/ld.so.1");
  // The loader entry (second program header, at 84): its offset past the end,
  // then its name without the closing zero byte.
  std::string namePastEnd = Patched(dynamic, 88, std::string("\x00\x01\x00\x00", 4));
  // The two 32-byte headers end at 52 + 64 = 116, where the 12-byte "/lib/ld.so.1" follows, so
  // byte 128 is its zero byte; here that byte is overwritten with 'X'.
  std::string nameUnended = Patched(dynamic, 116 + 12, "X");
  // The second entry's p_filesz, at 84 + 16 = 100, set to 1, too short for any name and its zero
  // byte.
  std::string nameTooShort = Patched(dynamic, 100, std::string("\x00\x00\x00\x01", 4));

  // The warning given when the launcher has no #! line but the image's /bin/sh can run it.
  const std::string noLine = "/sbin/init has no #! line; chroot runs it with the image's /bin/sh";

  struct Case {
    const char* what;
    int model;
    std::vector<Node> nodes;
    // warnings lists, in order, what the full call reports even when the image can start.
    std::string reason;  // empty: the image can start
    std::vector<std::string> warnings = {};
  };
  const std::vector<Case> cases = {
      {"a static program", 1, {Exe("/sbin/init", elf)}, ""},
      {"../go is /go on other models", 0, {Exe("/go", elf)}, ""},
      {"no launcher", 1, {Exe("/go", elf)}, "/sbin/init is missing inside the image"},
      {"only the DM7020's launcher",
       0,
       {Exe("/sbin/init", elf)},
       "/go is missing inside the image"},
      {"the launcher's folder is a file",
       1,
       {Exe("/sbin", elf)},
       "/sbin/init is missing inside the image"},

      {"an absolute link", 1, {Link("/sbin/init", "/bin/busybox"), Exe("/bin/busybox", elf)}, ""},
      {"a relative link", 1, {Link("/sbin/init", "../bin/busybox"), Exe("/bin/busybox", elf)}, ""},
      {"chained links",
       0,
       {Link("/go", "sbin/init"), Link("/sbin/init", "/bin/init"), Link("/bin/init", "busybox"),
        Exe("/bin/busybox", elf)},
       ""},
      {"a linked folder on the way", 1, {Link("/sbin", "bin"), Exe("/bin/init", elf)}, ""},
      {"a link whose target exists only outside the image",
       1,
       {Link("/sbin/init", "/bin/busybox"), Exe("^/bin/busybox", elf)},
       "/sbin/init -> /bin/busybox is missing inside the image"},
      {"a dangling link",
       1,
       {Link("/sbin/init", "/bin/nothing")},
       "/sbin/init -> /bin/nothing is missing inside the image"},
      {"a link into a missing folder",
       1,
       {Link("/sbin/init", "/usr/bin/busybox")},
       "/sbin/init -> /usr/bin/busybox is missing inside the image"},
      {"\"..\" past the root stays at the root",
       1,
       {Link("/sbin/init", "../../../../bin/busybox"), Exe("/bin/busybox", elf)},
       ""},
      {"\"..\" past the root never reaches the media",
       1,
       {Link("/sbin/init", "../../../../bin/busybox"), Exe("^/hdd/tarvo/bin/busybox", elf),
        Exe("^/hdd/bin/busybox", elf), Exe("^/bin/busybox", elf)},
       "/sbin/init -> /bin/busybox is missing inside the image"},
      {"a loop",
       1,
       {Link("/sbin/init", "init2"), Link("/sbin/init2", "/sbin/init")},
       "/sbin/init leads through a loop of links"},
      {"a folder that links into itself",
       1,
       {Link("/sbin", "/sbin/x")},
       "/sbin/init leads through a loop of links"},
      {"five links in a row",
       1,
       {Link("/sbin/init", "a"), Link("/sbin/a", "b"), Link("/sbin/b", "c"), Link("/sbin/c", "e"),
        Link("/sbin/e", "/bin/busybox"), Exe("/bin/busybox", elf)},
       ""},
      {"six links in a row",
       1,
       {Link("/sbin/init", "a"), Link("/sbin/a", "b"), Link("/sbin/b", "c"), Link("/sbin/c", "e"),
        Link("/sbin/e", "f"), Link("/sbin/f", "/bin/busybox"), Exe("/bin/busybox", elf)},
       "/sbin/init leads through more than 5 links inside one another, the kernel's limit"},
      {"40 links in all",
       1,
       {Link("/sbin/init", throughFolders + "real"), Link("/sbin/d", "."), Exe("/sbin/real", elf)},
       ""},
      {"41 links in all",
       1,
       {Link("/sbin/init", throughFolders + "d/real"), Link("/sbin/d", "."),
        Exe("/sbin/real", elf)},
       "/sbin/init leads through more than 40 links, the kernel's limit"},

      // Paths, link texts and loader names as long as the kernel follows (PATH_MAX).
      {"a link text of 4 095 bytes",
       1,
       {Link("/sbin/init", "/bin//" + dots(2041) + "busybox"), Exe("/bin/busybox", elf)},
       ""},
      {"a path of 3 000 bytes",
       0,
       {Link("/go", deep + "/busybox"), Exe(deep + "/busybox", elf)},
       ""},
      {"links of 4 000 bytes inside one another",
       1,
       {Link("/sbin/init", "/sbin/a/" + dots(1990) + "real"),
        Link("/sbin/a", "/sbin/b/" + dots(1990) + "."),
        Link("/sbin/b", "/sbin/c/" + dots(1990) + "."),
        Link("/sbin/c", "/sbin/" + dots(1990) + "."), Exe("/sbin/real", elf)},
       ""},
      {"a loader name of 4 095 bytes and its zero byte",
       1,
       {Exe("/sbin/init", Dynamic("/lib//" + dots(2041) + "ld.so.1")), Exe("/lib/ld.so.1", elf)},
       ""},
      {"a loader name longer than the kernel's 4 096 bytes",
       1,
       {Exe("/sbin/init", Dynamic("/lib//" + dots(2042) + "ld.so.1")), Exe("/lib/ld.so.1", elf)},
       "/sbin/init names a program loader (PT_INTERP) longer than the kernel's 4096 bytes"},
      {"a link text with control bytes and quotes",
       1,
       {Link("/sbin/init", "/bin/\x1b[2J\"x\"\\")},
       "/sbin/init -> /bin/\\x1b[2J\\\"x\\\"\\\\ is missing inside the image"},
      {"a link to a folder",
       1,
       {Link("/sbin/init", "/bin"), Exe("/bin/sh", elf)},
       "/sbin/init -> /bin is a folder, not a program"},

      {"a folder where the launcher should be",
       1,
       {Folder("/sbin/init")},
       "/sbin/init is a folder, not a program"},
      {"a FIFO", 1, {Fifo("/sbin/init")}, "/sbin/init is not a regular file"},
      {"no execute bit", 1, {Plain("/sbin/init", elf)}, "/sbin/init has no execute permission"},
      {"an execute bit for others only", 1, {{Node::kFile, "/sbin/init", elf, 0601}}, ""},
      {"an empty file", 1, {Exe("/sbin/init", "")}, "/sbin/init is empty"},

      // When the kernel answers ENOEXEC, chroot's execvp runs the launcher with
      // the image's /bin/sh, which must start as a launcher would.
      {"text without #! line",
       0,
       {Exe("/go", "echo hello\n")},
       "/go has no #! line, so chroot runs it with the image's /bin/sh, which is missing inside "
       "the image"},
      {"text without #! line and the image's /bin/sh",
       0,
       {Link("/go", "sbin/init"), Exe("/sbin/init", "echo hello\n"), Link("/bin/sh", "busybox"),
        Exe("/bin/busybox", elf)},
       "",
       {"/go -> /sbin/init has no #! line; chroot runs it with the image's /bin/sh"}},
      {"one byte", 1, {Exe("/sbin/init", "#"), Exe("/bin/sh", elf)}, "", {noLine}},
      {"the shell fallen back to needs its loader",
       1,
       {Exe("/sbin/init", "echo\n"), Link("/bin/sh", "busybox"), Exe("/bin/busybox", dynamic)},
       "/sbin/init has no #! line, so chroot runs it with the image's /bin/sh -> /bin/busybox, "
       "which needs the program loader (PT_INTERP) /lib/ld.so.1, which is missing inside the "
       "image"},
      {"the shell fallen back to is text too",
       1,
       {Exe("/sbin/init", "echo\n"), Exe("/bin/sh", "echo\n")},
       "/sbin/init has no #! line, so chroot runs it with the image's /bin/sh, which is neither a "
       "script nor an ELF program"},
      {"the shell fallen back to may be a script for a program",
       1,
       {Exe("/sbin/init", "echo\n"), Exe("/bin/sh", "#!/bin/busybox\n"), Exe("/bin/busybox", elf)},
       "",
       {noLine}},
      {"the shell fallen back to is never run with /bin/sh again",
       1,
       {Exe("/sbin/init", "echo\n"), Exe("/bin/sh", "#!/bin/ash\n"), Exe("/bin/ash", "#!/bin/x\n")},
       "/sbin/init has no #! line, so chroot runs it with the image's /bin/sh, which needs the "
       "interpreter /bin/ash, which is a script too, and the kernel runs no script as an "
       "interpreter"},
      {"binary data",
       1,
       {Exe("/sbin/init", std::string("\x01\x02\x00\x04 data", 9)), Exe("/bin/sh", elf)},
       "/sbin/init is neither a script nor an ELF program, and holds binary data no shell runs"},
      {"a zero byte after the first 128 bytes",
       1,
       {Exe("/sbin/init", std::string(128, '#') + std::string("\0", 1)), Exe("/bin/sh", elf)},
       "",
       {noLine}},
      {"an empty file with the image's /bin/sh",
       1,
       {Exe("/sbin/init", ""), Exe("/bin/sh", elf)},
       "/sbin/init is empty"},
      {"a program for another machine with the image's /bin/sh",
       0,
       {Exe("/go", Foreign(62, 64, false)), Exe("/bin/sh", elf)},
       "/go is built for x86-64, not for this receiver's 32-bit PowerPC"},
      {"a script with a UTF-8 byte-order mark",
       0,
       {Exe("/go", "\xef\xbb\xbf#!/bin/sh\necho\n"), Exe("/bin/sh", elf)},
       "",
       {"/go begins with a UTF-8 byte-order mark, so the kernel sees no #! line; chroot runs it "
        "with the image's /bin/sh"}},
      {"a script with a UTF-8 byte-order mark and no /bin/sh",
       0,
       {Exe("/go", "\xef\xbb\xbf#!/bin/bash\necho\n"), Exe("/bin/bash", elf)},
       "/go begins with a UTF-8 byte-order mark, so the kernel sees no #! line, so chroot runs it "
       "with the image's /bin/sh, which is missing inside the image"},

      {"a script with its interpreter",
       1,
       {Exe("/sbin/init", "#!/bin/sh\nexec /bin/app\n"), Exe("/bin/sh", elf)},
       ""},
      {"a script without its interpreter",
       1,
       {Exe("/sbin/init", "#!/bin/sh\n")},
       "/sbin/init needs the interpreter /bin/sh, which is missing inside the image"},
      {"blanks and an argument on the #! line",
       1,
       {Exe("/sbin/init", "#! \t/bin/sh -e\n"), Exe("/bin/sh", elf)},
       ""},
      {"a #! line without a newline", 1, {Exe("/sbin/init", "#!/bin/sh"), Exe("/bin/sh", elf)}, ""},
      {"a relative interpreter counts from the root",
       0,
       {Exe("/go", "#!bin/sh\n"), Exe("/bin/sh", elf)},
       ""},
      {"a #! line naming nothing",
       1,
       {Exe("/sbin/init", "#!  \t\nrest\n")},
       "/sbin/init names no interpreter after #!, so chroot runs it with the image's /bin/sh, "
       "which is missing inside the image"},
      {"a #! line naming nothing and the image's /bin/sh",
       1,
       {Exe("/sbin/init", "#!\nrest\n"), Exe("/bin/sh", elf)},
       "",
       {"/sbin/init names no interpreter after #!; chroot runs it with the image's /bin/sh"}},
      {"a #! line with a carriage return",
       1,
       {Exe("/sbin/init", "#!/bin/sh\r\n"), Exe("/bin/sh", elf)},
       "/sbin/init has Windows line ends and needs the interpreter /bin/sh\\x0d, which is missing "
       "inside the image"},
      {"a #! line with an argument and a carriage return",
       1,
       {Exe("/sbin/init", "#!/bin/sh -e \r\n"), Exe("/bin/sh", elf)},
       "",
       {"/sbin/init has Windows line ends: its #! line gives /bin/sh the argument \"-e "
        "\\x0d\", and a shell stops at once on that (illegal option)"}},
      {"blanks at the end of a #! line are no argument",
       1,
       {Exe("/sbin/init", "#!/bin/sh \t \n"), Exe("/bin/sh", elf)},
       ""},
      {"the kernel reads the #! line to byte 127 only",
       1,
       {Exe("/sbin/init", "#!/bin/" + std::string(130, 's') + "\n"),
        Exe("/bin/" + std::string(130, 's'), elf)},
       "/sbin/init needs the interpreter /bin/" + std::string(120, 's') +
           ", which is missing inside the image"},
      {"an interpreter behind a link",
       0,
       {Exe("/go", "#!/bin/sh\n"), Link("/bin/sh", "busybox"), Exe("/bin/busybox", elf)},
       ""},
      {"an interpreter behind a dangling link",
       0,
       {Exe("/go", "#!/bin/sh\n"), Link("/bin/sh", "busybox")},
       "/go needs the interpreter /bin/sh -> /bin/busybox, which is missing inside the image"},
      {"an interpreter without execute bit",
       1,
       {Exe("/sbin/init", "#!/bin/sh\n"), Plain("/bin/sh", elf)},
       "/sbin/init needs the interpreter /bin/sh, which has no execute permission"},
      {"an interpreter that is a script: chroot runs it as the shell",
       1,
       {Exe("/sbin/init", "#!/bin/sh\n"), Exe("/bin/sh", "#!/bin/busybox\n"),
        Exe("/bin/busybox", elf)},
       "",
       {"/sbin/init needs the interpreter /bin/sh, which is a script too, and the kernel runs no "
        "script as an interpreter; chroot runs /sbin/init with the image's /bin/sh"}},
      {"an interpreter that is a script, and no /bin/sh",
       0,
       {Exe("/go", "#!/bin/bash\n"), Exe("/bin/bash", "#!/bin/busybox\n"),
        Exe("/bin/busybox", elf)},
       "/go needs the interpreter /bin/bash, which is a script too, and the kernel runs no script "
       "as an interpreter, so chroot runs /go with the image's /bin/sh, which is missing inside "
       "the "
       "image"},
      {"an interpreter for another machine, and the image's /bin/sh",
       1,
       {Exe("/sbin/init", "#!/bin/bash\n"), Exe("/bin/bash", Foreign(62, 64, false)),
        Exe("/bin/sh", elf)},
       "",
       {"/sbin/init needs the interpreter /bin/bash, which is built for x86-64, not for this "
        "receiver's 32-bit PowerPC; chroot runs /sbin/init with the image's /bin/sh"}},
      {"/bin/sh for another machine",
       1,
       {Exe("/sbin/init", "#!/bin/sh\n"), Exe("/bin/sh", Foreign(40, 32, false))},
       "/sbin/init needs the interpreter /bin/sh, which is built for ARM, not for this receiver's "
       "32-bit PowerPC, so chroot runs /sbin/init with the image's /bin/sh, which is built for "
       "ARM, not for this receiver's 32-bit PowerPC"},
      {"an empty interpreter, and the image's /bin/sh",
       1,
       {Exe("/sbin/init", "#!/bin/bash\n"), Exe("/bin/bash", ""), Exe("/bin/sh", elf)},
       "",
       {"/sbin/init needs the interpreter /bin/bash, which is empty; chroot runs /sbin/init with "
        "the image's /bin/sh"}},
      {"an interpreter as text, and the image's /bin/sh as a script with a Windows line end",
       1,
       {Exe("/sbin/init", "#!/bin/bash\n"), Exe("/bin/bash", "echo\n"),
        Exe("/bin/sh", "#!/bin/busybox -x\r\n"), Exe("/bin/busybox", elf)},
       "",
       {"/sbin/init needs the interpreter /bin/bash, which is neither a script nor an ELF "
        "program; chroot runs /sbin/init with the image's /bin/sh",
        "/bin/sh has Windows line ends: its #! line gives /bin/busybox the argument \"-x\\x0d\", "
        "and a shell stops at once on that (illegal option)"}},
      {"an interpreter with a damaged loader entry is no fall-back",
       1,
       {Exe("/sbin/init", "#!/bin/bash\n"), Exe("/bin/bash", namePastEnd), Exe("/bin/sh", elf)},
       "/sbin/init needs the interpreter /bin/bash, which has a damaged program loader entry "
       "(PT_INTERP)"},

      {"a program with its loader",
       1,
       {Exe("/sbin/init", Dynamic("/lib/ld-uClibc.so.0")), Exe("/lib/ld-uClibc.so.0", elf)},
       ""},
      {"a program without its loader",
       1,
       {Exe("/sbin/init", Dynamic("/lib/ld-uClibc.so.0"))},
       "/sbin/init needs the program loader (PT_INTERP) /lib/ld-uClibc.so.0, which is missing "
       "inside the image"},

      // The kernel runs 32-bit big-endian PowerPC programs only (EM_PPC); for
      // another machine the reason names it instead of a loader to copy in.
      {"a static x86-64 program",
       1,
       {Exe("/sbin/init", Foreign(62, 64, false))},
       "/sbin/init is built for x86-64" + notForThis},
      {"a dynamic x86-64 program with its loader",
       0,
       {Exe("/go", Foreign(62, 64, false, "/lib64/ld-linux-x86-64.so.2")),
        Exe("/lib64/ld-linux-x86-64.so.2", Foreign(62, 64, false))},
       "/go is built for x86-64" + notForThis},
      {"an x86 program",
       1,
       {Exe("/sbin/init", Foreign(3, 32, false, "/lib/ld-linux.so.2"))},
       "/sbin/init is built for x86" + notForThis},
      {"an ARM program",
       0,
       {Exe("/go", Foreign(40, 32, false, "/lib/ld-linux-armhf.so.3"))},
       "/go is built for ARM" + notForThis},
      {"an AArch64 program",
       0,
       {Exe("/go", Foreign(183, 64, false))},
       "/go is built for AArch64" + notForThis},
      {"a MIPS program, whose loader has the PowerPC loader's name",
       1,
       {Exe("/sbin/init", Foreign(8, 32, true, "/lib/ld.so.1")), Exe("/lib/ld.so.1", elf)},
       "/sbin/init is built for MIPS" + notForThis},
      {"a 64-bit PowerPC program",
       1,
       {Exe("/sbin/init", Foreign(21, 64, true, "/lib64/ld64.so.1"))},
       "/sbin/init is built for 64-bit PowerPC" + notForThis},
      {"a 64-bit little-endian PowerPC program",
       1,
       {Exe("/sbin/init", Foreign(21, 64, false))},
       "/sbin/init is built for 64-bit PowerPC" + notForThis},
      {"a little-endian 32-bit PowerPC program",
       1,
       {Exe("/sbin/init", Foreign(20, 32, false))},
       "/sbin/init is built for little-endian PowerPC" + notForThis},
      {"an SH program",
       0,
       {Exe("/go", Foreign(42, 32, false))},
       "/go is built for SH" + notForThis},
      {"another machine by its number",
       0,
       {Exe("/go", Foreign(243, 64, false))},
       "/go is built for ELF machine 243" + notForThis},
      {"a PowerPC program whose loader is built for MIPS",
       1,
       {Exe("/sbin/init", dynamic), Exe("/lib/ld.so.1", Foreign(8, 32, true))},
       "/sbin/init needs the program loader (PT_INTERP) /lib/ld.so.1, which is built for MIPS" +
           notForThis},
      {"an object file",
       1,
       {Exe("/sbin/init", ElfProgram({32, true, "", 20, 1}))},
       "/sbin/init is an object file (.o), not a program"},
      {"a core dump",
       1,
       {Exe("/sbin/init", ElfProgram({32, true, "", 20, 4}))},
       "/sbin/init is a core dump, not a program"},
      {"a shared object runs as a program",
       1,
       {Exe("/sbin/init", ElfProgram({32, true, "", 20, 3}))},
       ""},
      {"a loader that is an object file",
       1,
       {Exe("/sbin/init", dynamic), Exe("/lib/ld.so.1", ElfProgram({32, true, "", 20, 1}))},
       "/sbin/init needs the program loader (PT_INTERP) /lib/ld.so.1, which is an object file "
       "(.o), not a program"},
      {"a script for a program without its loader",
       0,
       {Link("/go", "sbin/init"), Exe("/sbin/init", "#!/bin/sh\n"), Link("/bin/sh", "busybox"),
        Exe("/bin/busybox", dynamic)},
       "/go -> /sbin/init needs the interpreter /bin/sh -> /bin/busybox, which needs the program "
       "loader (PT_INTERP) /lib/ld.so.1, which is missing inside the image"},
      {"a script for a program with its loader",
       0,
       {Exe("/go", "#!/bin/sh\n"), Exe("/bin/sh", dynamic), Link("/lib/ld.so.1", "ld-1.0.so"),
        Exe("/lib/ld-1.0.so", elf)},
       ""},
      {"a loader that is a script",
       1,
       {Exe("/sbin/init", dynamic), Exe("/lib/ld.so.1", "#!/bin/sh\n"), Exe("/bin/sh", elf)},
       "/sbin/init needs the program loader (PT_INTERP) /lib/ld.so.1, which is not an ELF program"},
      {"a loader's own loader entry is never looked at",
       1,
       {Exe("/sbin/init", dynamic), Exe("/lib/ld.so.1", namePastEnd)},
       ""},

      {"an ELF header cut short",
       1,
       {Exe("/sbin/init", cutShort)},
       "/sbin/init has a damaged ELF header"},
      {"program headers past the end",
       1,
       {Exe("/sbin/init", tablePastEnd)},
       "/sbin/init has a damaged ELF header"},
      {"program headers of the wrong size",
       1,
       {Exe("/sbin/init", wrongEntrySize)},
       "/sbin/init has a damaged ELF header"},
      {"no program headers",
       1,
       {Exe("/sbin/init", noEntries)},
       "/sbin/init has a damaged ELF header"},
      {"an unknown class",
       1,
       {Exe("/sbin/init", unknownClass)},
       "/sbin/init has a damaged ELF header"},
      {"a loader name past the end",
       1,
       {Exe("/sbin/init", namePastEnd)},
       "/sbin/init has a damaged program loader entry (PT_INTERP)"},
      {"a loader name without its zero byte",
       1,
       {Exe("/sbin/init", nameUnended)},
       "/sbin/init has a damaged program loader entry (PT_INTERP)"},
      {"a loader name of one byte",
       1,
       {Exe("/sbin/init", nameTooShort)},
       "/sbin/init has a damaged program loader entry (PT_INTERP)"},
      {"a damaged interpreter",
       1,
       {Exe("/sbin/init", "#!/bin/sh\n"), Exe("/bin/sh", cutShort)},
       "/sbin/init needs the interpreter /bin/sh, which has a damaged ELF header, so chroot runs "
       "/sbin/init with the image's /bin/sh, which has a damaged ELF header"},
  };
  // Each case starts the simulator afresh and lays out its nodes. It then calls ImageCanStart
  // twice: first with warnings collected, then in the short form. Both calls must agree on the
  // result, and both must write the same reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start(root_.Options()));
    LayOut(c.nodes);
    char reason[kPreflightReasonSize];
    PreflightWarnings warnings;
    EXPECT_EQ(ImageCanStart(kImage, c.model, {}, reason, sizeof reason, nullptr, &warnings),
              c.reason.empty());
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(std::vector<std::string>(warnings.texts, warnings.texts + warnings.count),
              c.warnings);
    char plain[kPreflightReasonSize];
    EXPECT_EQ(ImageCanStart(kImage, c.model, plain, sizeof plain), c.reason.empty());
    EXPECT_STREQ(plain, reason);
    // Removes everything under the root folder so that the next case starts empty; the "*" stays
    // outside the quotes, so the shell expands it.
    ASSERT_EQ(system(("rm -rf '" + root_.Dir() + "'/*").c_str()), 0);
  }
}

// What stopped an image, for callers that word it their own way: the file by
// its role and the name its chain gave it, and where its links led.
TEST_F(Preflight, WhatStoppedTheImage) {
  using P = PreflightProblem;
  using R = PreflightRole;
  // The same dynamic program as above: its loader is /lib/ld.so.1.
  std::string dynamic = Dynamic("/lib/ld.so.1");
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    P problem;
    R role;
    const char* path;
    const char* reached;
    // The machine's name, filled only for a wrong-machine problem.
    const char* machine = "";
  };
  const std::vector<Case> cases = {
      {"startable", {Exe("/sbin/init", kStatic)}, P::kNone, R::kFolder, "", ""},
      {"no launcher", {Folder("/bin")}, P::kMissing, R::kLauncher, "/sbin/init", ""},
      {"a dangling link",
       {Link("/sbin/init", "/bin/busybox")},
       P::kMissing,
       R::kLauncher,
       "/sbin/init",
       "/bin/busybox"},
      {"no interpreter",
       {Exe("/sbin/init", "#!/bin/sh\n")},
       P::kMissing,
       R::kInterpreter,
       "/bin/sh",
       ""},
      {"the shell's interpreter is a script",
       {Exe("/sbin/init", "echo\n"), Exe("/bin/sh", "#!/bin/ash\n"), Exe("/bin/ash", "#!/bin/x\n")},
       P::kScriptAsInterpreter,
       R::kInterpreter,
       "/bin/ash",
       ""},
      {"no shell to fall back to",
       {Exe("/sbin/init", "echo\n"), Link("/bin/sh", "busybox")},
       P::kMissing,
       R::kShell,
       "/bin/sh",
       "/bin/busybox"},
      {"the shell names no interpreter",
       {Exe("/sbin/init", "echo\n"), Exe("/bin/sh", "#!\n")},
       P::kNoInterpreterNamed,
       R::kShell,
       "/bin/sh",
       ""},
      {"Windows line ends",
       {Exe("/sbin/init", "#!/bin/sh\r\n"), Exe("/bin/sh", kStatic)},
       P::kWindowsLineEnds,
       R::kInterpreter,
       "/bin/sh\r",
       ""},
      {"no loader", {Exe("/sbin/init", dynamic)}, P::kMissing, R::kLoader, "/lib/ld.so.1", ""},
      {"a loader behind a link to a folder",
       {Exe("/sbin/init", dynamic), Link("/lib/ld.so.1", "/lib/x"), Folder("/lib/x")},
       P::kIsFolder,
       R::kLoader,
       "/lib/ld.so.1",
       "/lib/x"},
      {"a loop",
       {Link("/sbin/init", "init"), Folder("/bin")},
       P::kLinkLoop,
       R::kLauncher,
       "/sbin/init",
       ""},
      {"six links inside one another",
       {Link("/sbin/init", "a"), Link("/sbin/a", "b"), Link("/sbin/b", "c"), Link("/sbin/c", "d"),
        Link("/sbin/d", "e"), Link("/sbin/e", "init2"), Exe("/sbin/init2", kStatic)},
       P::kLinksTooDeep,
       R::kLauncher,
       "/sbin/init",
       ""},
      {"no execute bit",
       {Plain("/sbin/init", kStatic)},
       P::kNoExecutePermission,
       R::kLauncher,
       "/sbin/init",
       ""},
      {"a FIFO", {Fifo("/sbin/init")}, P::kNotRegular, R::kLauncher, "/sbin/init", ""},
      {"empty", {Exe("/sbin/init", "")}, P::kEmpty, R::kLauncher, "/sbin/init", ""},
      {"binary data",
       {Exe("/sbin/init", std::string("\0\1", 2))},
       P::kNotProgram,
       R::kLauncher,
       "/sbin/init",
       ""},
      {"a damaged header",
       {Exe("/sbin/init", kStatic.substr(0, 40))},
       P::kDamagedHeader,
       R::kLauncher,
       "/sbin/init",
       ""},
      {"a loader for another machine",
       {Exe("/sbin/init", dynamic), Link("/lib/ld.so.1", "ld-2.so"),
        Exe("/lib/ld-2.so", Foreign(62, 64, false))},
       P::kWrongMachine,
       R::kLoader,
       "/lib/ld.so.1",
       "/lib/ld-2.so",
       "x86-64"},
      {"an object file",
       {Exe("/sbin/init", ElfProgram({32, true, "", 20, 1}))},
       P::kElfNotProgram,
       R::kLauncher,
       "/sbin/init",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Start(root_.Options()));
    // The image folder exists in every case, so each failure is about its contents, not about the
    // folder.
    root_.MakeDir(kImage);
    LayOut(c.nodes);
    char reason[kPreflightReasonSize];
    PreflightFailure failure;
    // Fills the failure with '#' bytes, so any field ImageCanStart left unwritten would fail its
    // comparison.
    memset(&failure, '#', sizeof failure);
    EXPECT_EQ(ImageCanStart(kImage, 1, reason, sizeof reason, &failure), c.problem == P::kNone);
    EXPECT_EQ(failure.problem, c.problem);
    EXPECT_EQ(failure.role, c.role);
    EXPECT_STREQ(failure.path, c.path);
    EXPECT_STREQ(failure.reached, c.reached);
    EXPECT_STREQ(failure.machine, c.machine);
    ASSERT_EQ(system(("rm -rf '" + root_.Dir() + "'/*").c_str()), 0);
  }

  // After the loop, the image folder itself is checked. A missing one gives kMissing with role
  // kFolder, its path and errno ENOENT; a plain file gives kNotFolder.
  ASSERT_TRUE(Start(root_.Options()));
  root_.Write("/hdd/tarvo/a-file", "x");
  PreflightFailure failure;
  char reason[kPreflightReasonSize];
  EXPECT_FALSE(ImageCanStart("/hdd/tarvo/gone", 1, reason, sizeof reason, &failure));
  EXPECT_EQ(failure.problem, P::kMissing);
  EXPECT_EQ(failure.role, R::kFolder);
  EXPECT_STREQ(failure.path, "/hdd/tarvo/gone");
  EXPECT_EQ(failure.error, ENOENT);
  EXPECT_FALSE(ImageCanStart("/hdd/tarvo/a-file", 1, reason, sizeof reason, &failure));
  EXPECT_EQ(failure.problem, P::kNotFolder);
  EXPECT_EQ(failure.role, R::kFolder);
}

// Program headers may stand anywhere in the file; the kernel reads them where
// they are. Here they are 3 GiB in, in a sparse file, past every 32-bit signed offset.
TEST_F(Preflight, ProgramHeadersFarIntoALargeFile) {
  // 3 << 30 = 3221225472, which is 0xC0000000, above 2147483647, the largest 32-bit signed value.
  const uint64_t tableAt = 3ull << 30;
  std::string dynamic = Dynamic("/lib/ld.so.1");
  // The two 32-byte program headers that start at byte 52.
  std::string table = dynamic.substr(52, 64);
  std::string name = "/lib/ld.so.1" + std::string(1, '\0');
  // e_phoff, and the loader entry's p_offset (second entry, field at 4).
  std::string head = Patched(dynamic.substr(0, 52), 28, std::string("\xc0\x00\x00\x00", 4));
  // The loader entry's p_offset becomes 0xC0000040, which is tableAt + 64, just past the table,
  // where the name goes.
  table = Patched(table, 32 + 4, std::string("\xc0\x00\x00\x40", 4));
  ASSERT_TRUE(Start(root_.Options()));
  // Only the 52-byte header is written first. Seeking past the end and writing there leaves a
  // hole, so the file stays sparse.
  WriteFile(root_, std::string(kImage) + "/sbin/init", head, 0755);
  FILE* file = fopen(root_.Host(std::string(kImage) + "/sbin/init").c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fseeko(file, static_cast<off_t>(tableAt), SEEK_SET), 0);
  ASSERT_EQ(fwrite((table + name).data(), 1, table.size() + name.size(), file),
            table.size() + name.size());
  ASSERT_EQ(fclose(file), 0);

  char reason[kPreflightReasonSize];
  EXPECT_FALSE(ImageCanStart(kImage, 1, reason, sizeof reason));
  EXPECT_STREQ(reason,
               "/sbin/init needs the program loader (PT_INTERP) /lib/ld.so.1, which is missing "
               "inside the image");
  // With a loader in place, the same far-off headers must lead to a start.
  WriteFile(root_, "/hdd/tarvo/img/lib/ld.so.1", kStatic, 0755);
  EXPECT_TRUE(ImageCanStart(kImage, 1, reason, sizeof reason)) << reason;
}

TEST_F(Preflight, TheImageFolderItself) {
  root_.Write("/hdd/tarvo/a-file", "not an image\n");
  // A link to its own name, so following it never ends.
  root_.Link("/hdd/tarvo/loop", "loop");
  ASSERT_TRUE(Start(root_.Options()));
  struct Case {
    const char* root;
    const char* reason;
  };
  const Case cases[] = {
      {"/hdd/tarvo/gone", "/hdd/tarvo/gone is missing"},
      {"/hdd/tarvo/a-file", "/hdd/tarvo/a-file is not a folder"},
      {"/hdd/tarvo/a-file/x", "/hdd/tarvo/a-file/x is missing"},
      {"/hdd/tarvo/loop", "/hdd/tarvo/loop leads through more links than the kernel follows"},
      // Bytes that would be read as terminal controls are shown escaped.
      {"/hdd/tarvo/\x1b[2J\xff", "/hdd/tarvo/\\x1b[2J\\xff is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    char reason[kPreflightReasonSize];
    EXPECT_FALSE(ImageCanStart(c.root, 1, reason, sizeof reason));
    EXPECT_STREQ(reason, c.reason);
  }
}

TEST_F(Preflight, AReasonIsCutToItsBuffer) {
  // The image folder exists but is empty, so every call fails with the 38-character reason about
  // /sbin/init.
  root_.MakeDir(kImage);
  ASSERT_TRUE(Start(root_.Options()));
  struct Case {
    size_t size;
    const char* reason;
  };
  // "/sbin/init is missing inside the image" has 38 characters.
  const Case cases[] = {{39, "/sbin/init is missing inside the image"},
                        {38, "/sbin/init is missing inside the i..."},
                        {12, "/sbin/in..."},
                        {4, "..."},
                        {3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char reason[64];
    memset(reason, '#', sizeof reason);
    EXPECT_FALSE(ImageCanStart(kImage, 1, reason, c.size));
    EXPECT_STREQ(reason, c.reason);
    // The byte just past the size that was passed must keep its '#'.
    EXPECT_EQ(reason[c.size], '#') << "nothing written past the buffer";
  }
}

TEST(ShowText, ControlAndNonAsciiBytesAreEscaped) {
  char shown[64];
  // Printable ASCII is kept, a quote and a backslash get a backslash, and every other byte becomes
  // \x and two hex digits, including each byte of UTF-8.
  ShowText("a b\r\t\x7f\xc3\xa4\"\\~", shown, sizeof shown);
  EXPECT_STREQ(shown, "a b\\x0d\\x09\\x7f\\xc3\\xa4\\\"\\\\~");
  // In 10 bytes, "\x01" (4) and "..." (3) and the zero byte use 8. Adding "\x02" would need 12, so
  // the text stops before it.
  ShowText("\x01\x02\x03", shown, 10);
  EXPECT_STREQ(shown, "\\x01...") << "an escape is never cut in two";
}

// The bundled example receiver boots on the simulator: its images must start.
TEST(ExampleReceiver, EveryImageCanStart) {
  SimOptions options;
  // Runs the simulator on the example receiver tree from the source folder instead of a test root.
  options.root = TARVO_SOURCE_DIR "/examples/receiver";
  std::string error;
  ASSERT_TRUE(SimStart(options, &error)) << error;
  std::vector<std::string> images;
  // Each of these three media must hold a tarvo folder; every entry in it whose name does not
  // begin with '.' is taken as an image.
  for (const char* medium :
       {"/dev/ide/host0/bus0/target0/lun0/disc", "/dev/ide/host1/bus0/target0/lun0/disc",
        "/dev/scsi/host0/bus0/target0/lun0/disc"}) {
    std::string folder = std::string(medium) + "/tarvo";
    DIR* d = opendir((options.root + folder).c_str());
    ASSERT_NE(d, nullptr) << folder;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') images.push_back(folder + "/" + e->d_name);
    }
    closedir(d);
  }
  // At least four images across the three media, so an empty scan cannot pass.
  EXPECT_GE(images.size(), 4u);
  for (const std::string& image : images) {
    char reason[kPreflightReasonSize];
    // Every image must start on model 1; a failure prints the image and its reason.
    EXPECT_TRUE(ImageCanStart(image.c_str(), 1, reason, sizeof reason)) << image << ": " << reason;
  }
  SimFinish(0);
}

}  // namespace
