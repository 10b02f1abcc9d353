/*
 * Gives every device a default that refuses each call with an error, lets SimRequestDevice accept
 * just its listed request numbers, and builds a fresh machine's devices in the fixed order of
 * kDevicePaths. SimMakeDevices aborts the process when the devices made and that list differ in
 * count, order or path, and SimFindDevice looks a path up among the running machine's devices.
 */
#include "sim/device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "sim/devices.h"
#include "sim/machine.h"

int SimDevice::Ioctl(uint32_t, SimArgKind, long, void*) { return -ENOTTY; }
long SimDevice::Read(void*, size_t) { return -EINVAL; }
long SimDevice::Write(const void*, size_t) { return -EINVAL; }
void* SimDevice::Map(size_t) { return nullptr; }
int SimDevice::Unmap(void*, size_t) { return -EINVAL; }

int SimRequestDevice::Ioctl(uint32_t request, SimArgKind, long, void*) {
  // The value and argument are ignored, so every listed request succeeds whatever it carries.
  bool known = std::find(accepted_.begin(), accepted_.end(), request) != accepted_.end();
  return known ? 0 : -ENOTTY;
}

namespace {

constexpr const char* kDevicePaths[] = {
    "/dev/dbox/saa0", "/dev/dbox/avs0", "/dev/dvb/card0/video0", "/dev/video",
    "/dev/dbox/rc0",  "/dev/fb/0",      "/dev/dbox/pig0",
};

}  // namespace

std::span<const char* const> SimDevicePaths() { return kDevicePaths; }

std::vector<std::unique_ptr<SimDevice>> SimMakeDevices() {
  std::vector<std::unique_ptr<SimDevice>> devices;
  devices.push_back(SimMakeVideoEncoder());
  devices.push_back(SimMakeAvSwitch());
  devices.push_back(SimMakeVideoDecoder());
  devices.push_back(SimMakeVideoInput());
  devices.push_back(SimMakeRemoteControl());
  devices.push_back(SimMakeFramebuffer());
  devices.push_back(SimMakePig());
  // A device missing from the list would make --fail refuse its path.
  bool listed = devices.size() == std::size(kDevicePaths);
  // Compared position by position, so the right devices made in another order also abort.
  for (size_t i = 0; listed && i < devices.size(); i++)
    listed = devices[i]->Path() == kDevicePaths[i];
  if (!listed) {
    fprintf(stderr, "sim: the device list and the devices made differ\n");
    abort();
  }
  return devices;
}

SimDevice* SimFindDevice(const std::string& path) {
  for (auto& device : Machine().devices) {
    if (device->Path() == path) return device.get();
  }
  return nullptr;
}
