// The audio/video switch "/dev/dbox/avs0": routing requests 4097 and 4105.
#include "sim/devices.h"

std::unique_ptr<SimDevice> SimMakeAvSwitch() {
  return std::make_unique<SimRequestDevice>("/dev/dbox/avs0", std::vector<uint32_t>{4097, 4105});
}
