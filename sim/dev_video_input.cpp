// The decoder's stream input "/dev/video": takes the picture's bytes and the
// autoflush setting.
#include <cerrno>

#include "sim/devices.h"

namespace {

class VideoInput : public SimRequestDevice {
 public:
  VideoInput() : SimRequestDevice("/dev/video", {0x80046F02}) {}
  long Write(const void*, size_t count) override { return static_cast<long>(count); }
};

}  // namespace

std::unique_ptr<SimDevice> SimMakeVideoInput() { return std::make_unique<VideoInput>(); }
