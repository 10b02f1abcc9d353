/*
 * Builds the simulated receiver a whole-program test starts from, and the files a run is expected
 * to leave on it. LayOutReceiver writes the model file and DM7020 configuration, lays four
 * startable images out on three media and returns their mount-side folders and names; SavedConfig
 * and ExpectedScript turn such an entry into the configuration and start script a test compares
 * with what the run wrote.
 */
#include "tests/support/receiver_layout.h"

#include <sstream>

#include "app/shell_quote.h"
#include "tests/support/test_image.h"

std::vector<LaidOutImage> LayOutReceiver(const SimRoot& root, const std::string& lastImage) {
  root.Write("/proc/bus/dreambox", "type=DM7020\n");
  root.Write(kDm7020Config, "1.9\n" + lastImage + "\n" + lastImage + "\nyes\nyes\nno\nno\nno\n");
  for (const char* dir : {"/mnt/cf", "/mnt/usb", "/mnt/nfs", "/hdd"}) root.MakeDir(dir);
  const char* cf = "/dev/ide/host1/bus0/target0/lun0/part1";
  const char* usb = "/dev/scsi/host0/bus0/target0/lun0/disc";
  const char* hdd = "/dev/ide/host0/bus0/target0/lun0/disc";
  // Only the CF card gets a size file, 64000 KiB.
  root.Write(std::string(cf) + ".size", "64000\n");
  struct {
    const char* device;
    const char* folder;
    const char* name;
  } images[] = {{cf, "/mnt/cf/tarvo/", "img-a"},
                {usb, "/mnt/usb/tarvo/", "img-b"},
                {usb, "/mnt/usb/tarvo/", "img-c"},
                {hdd, "/hdd/tarvo/", "img-d"}};
  std::vector<LaidOutImage> laidOut;
  for (const auto& image : images) {
    // The image lies under its device path, while laidOut records the mount folder the program
    // reaches it through.
    std::string dir = std::string(image.device) + "/tarvo/" + image.name;
    LayOutStartableImage(root, dir);
    // Not a real MPEG frame: the decoder takes whatever it is sent.
    root.Write(dir + "/boot/bootlogo.mvi", std::string(3000, '\x42') + image.name);
    laidOut.push_back({image.folder, image.name});
  }
  return laidOut;
}

std::string SavedConfig(const std::string& old, const std::string& name) {
  std::vector<std::string> lines = {"1.9", "", "", "yes", "yes", "no", "no", "no"};
  std::istringstream in(old);
  std::string line;
  // Lines missing from old keep their defaults and lines past the eighth are dropped; old
  // "2.0\nx\n" gives 2.0, name, name, then the five defaults.
  for (size_t i = 0; i < lines.size() && std::getline(in, line); i++) lines[i] = line;
  lines[1] = lines[2] = name;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

std::string ExpectedScript(int model, const LaidOutImage& image) {
  std::string others;
  // Every medium but the image's own: folder "/mnt/usb/tarvo/" gives "/hdd /mnt/cf /mnt/nfs".
  for (const char* medium : {"/hdd", "/mnt/usb", "/mnt/cf", "/mnt/nfs"}) {
    if (image.folder.rfind(std::string(medium) + "/", 0) == 0) continue;
    others += others.empty() ? "" : " ";
    others += medium;
  }
  char quoted[QuotedSize(200)];
  ShellQuote(image.name.c_str(), quoted, sizeof quoted);
  std::string root = image.folder + quoted;
  std::string head = "#!/bin/sh\n\n:  unt " + others + "\n";
  if (model == 1) {
    return head + "rm -f " + root + "/lib/modules/$(uname -r)/.*\n" + "mount -n -t devfs none " +
           root + "/dev\n" + "rm -f /tmp/tvo\n" + "exec chroot " + root + " /sbin/init \"$*\"\n";
  }
  return head + "killall -9 rcS init smbd nmbd inetd\nrm -f /tmp/tvo\nchroot " + root + " ../go\n";
}
