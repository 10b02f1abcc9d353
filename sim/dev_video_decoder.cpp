// The DVB video decoder "/dev/dvb/card0/video0": format, source, clear, play
// and blank requests in the receiver's encoding.
#include "sim/devices.h"

std::unique_ptr<SimDevice> SimMakeVideoDecoder() {
  return std::make_unique<SimRequestDevice>(
      "/dev/dvb/card0/video0",
      std::vector<uint32_t>{0x80046F25, 0x80046F19, 0x20006F22, 0x20006F16, 0x80046F1A});
}
