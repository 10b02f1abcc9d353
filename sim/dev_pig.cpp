// The picture-in-graphics window "/dev/dbox/pig0": hide 1, position 2, size 3, the
// driver's request 5 and show 6, each with a value.
#include "sim/devices.h"
#include "sim/machine.h"
#include "sim/pig.h"

namespace {

class PigDevice : public SimRequestDevice {
 public:
  PigDevice() : SimRequestDevice("/dev/dbox/pig0", {1, 2, 3, 5, 6}) {}

  int Ioctl(uint32_t request, SimArgKind kind, long value, void* arg) override {
    if (observer != nullptr) observer(request, value);
    return SimRequestDevice::Ioctl(request, kind, value, arg);
  }

  SimPigObserver observer = nullptr;
};

}  // namespace

std::unique_ptr<SimDevice> SimMakePig() { return std::make_unique<PigDevice>(); }

void SimPigObserve(SimPigObserver observer) {
  static_cast<PigDevice*>(SimFindDevice("/dev/dbox/pig0"))->observer = observer;
}
