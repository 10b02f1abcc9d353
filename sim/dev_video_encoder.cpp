// The video encoder "/dev/dbox/saa0". Requests 4 and 5 configure its output;
// what they mean is the driver's business, only that they arrive is checked.
#include "sim/devices.h"

std::unique_ptr<SimDevice> SimMakeVideoEncoder() {
  return std::make_unique<SimRequestDevice>("/dev/dbox/saa0", std::vector<uint32_t>{4, 5});
}
