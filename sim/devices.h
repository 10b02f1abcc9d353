// The factories of the emulated devices, one file each.
#pragma once

#include <memory>

#include "sim/device.h"

std::unique_ptr<SimDevice> SimMakeVideoEncoder();   // /dev/dbox/saa0
std::unique_ptr<SimDevice> SimMakeAvSwitch();       // /dev/dbox/avs0
std::unique_ptr<SimDevice> SimMakeVideoDecoder();   // /dev/dvb/card0/video0
std::unique_ptr<SimDevice> SimMakeVideoInput();     // /dev/video
std::unique_ptr<SimDevice> SimMakeRemoteControl();  // /dev/dbox/rc0
std::unique_ptr<SimDevice> SimMakeFramebuffer();    // /dev/fb/0
std::unique_ptr<SimDevice> SimMakePig();            // /dev/dbox/pig0
