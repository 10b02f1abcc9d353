// A whole receiver for tests that run the program from start to hand-off: a
// DM7020 with images on its CF card, USB storage and hard disk, and what a
// run may leave behind (start scripts and configurations).
#pragma once

#include <string>
#include <vector>

#include "tests/support/sim_root.h"

inline constexpr char kDm7020Config[] = "/usr/bin/tarvo.cfg";
// Where any other model, or a receiver whose model file is missing, keeps it.
inline constexpr char kOtherConfig[] = "/var/tuxbox/plugins/tarvo.cfg";

struct LaidOutImage {
  std::string folder;  // the medium's tarvo folder as mounted: "/mnt/usb/tarvo/"
  std::string name;
};

// The images: img-a on CF, img-b and img-c on USB, img-d on the hard disk,
// each with a boot picture and able to start on every model; the configuration
// names lastImage with the menu and the picture on.
std::vector<LaidOutImage> LayOutReceiver(const SimRoot& root, const std::string& lastImage);

// The configuration a run saves when it boots name, over the file old (empty:
// there was none, so the defaults apply).
std::string SavedConfig(const std::string& old, const std::string& name);

// The start script for an image, for the DM7020 (model 1) or another model.
std::string ExpectedScript(int model, const LaidOutImage& image);
