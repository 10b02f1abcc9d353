#include "app/video_output.h"

#include <fcntl.h>

#include "app/boot_model.h"
#include "platform/platform.h"

namespace {

// The receiver drivers' own request numbers.
constexpr uint32_t kEncoderRequest4 = 4;
constexpr uint32_t kEncoderRequest5 = 5;
constexpr uint32_t kVideoSetFormat = 0x80046F25;
constexpr uint32_t kSwitchRequest4097 = 4097;
constexpr uint32_t kSwitchRequest4105 = 4105;
constexpr long kFormat4To3 = 0;

}  // namespace

// A device that does not open is reported and used anyway: its requests then
// simply fail, and the boot goes on.
void PrepareVideoOutput() {
  int encoder = SysOpen("/dev/dbox/saa0", O_RDWR | O_NONBLOCK);
  if (encoder < 0) SysPerror("SAA DEVICE: ");
  int decoder = SysOpen("/dev/dvb/card0/video0", O_RDWR);
  if (decoder < 0) SysPerror("Fdv");

  int one = 1;
  SysIoctlInt(encoder, kEncoderRequest4, &one);
  SysIoctlValue(decoder, kVideoSetFormat, kFormat4To3);
  one = 1;
  SysIoctlInt(encoder, kEncoderRequest5, &one);
  SysClose(decoder);
  SysClose(encoder);

  int avSwitch = SysOpen("/dev/dbox/avs0", O_RDWR);
  if (avSwitch < 0) SysPerror("can't open avsfd");
  for (int i = 0; i < 8; i++) {
    int value = i;
    SysIoctlInt(avSwitch, kSwitchRequest4097, &value);
  }
  if (BoxModel == 0) {
    int two = 2;
    SysIoctlInt(avSwitch, kSwitchRequest4105, &two);
  }
  SysClose(avSwitch);
}
