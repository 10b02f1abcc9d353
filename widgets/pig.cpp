#include "widgets/pig.h"

#include "platform/platform.h"

namespace {

// The window driver's own requests.
constexpr uint32_t kPigHide = 1;
constexpr uint32_t kPigShow = 6;

void PigRequest(uint32_t request) {
  // The window is a nicety; a driver that refuses leaves nothing to do.
  if (pigFd != -1) SysIoctlValue(pigFd, request, 0);
}

}  // namespace

int32_t pigFd = -1;

void PigReset() { pigFd = -1; }

void PigHide() { PigRequest(kPigHide); }

void PigShow() { PigRequest(kPigShow); }
