// The remote control "/dev/dbox/rc0": scripted presses on the virtual clock,
// delivered into the driver's buffer as two bytes each, high byte first.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>
#include <queue>

#include "sim/devices.h"
#include "sim/keys.h"
#include "sim/machine.h"
#include "sim/remote.h"

namespace {

constexpr int64_t kFirstRepeatMs = 500;
constexpr int64_t kRepeatMs = 100;

class RemoteControl : public SimDevice {
 public:
  RemoteControl(std::vector<SimKeyPress> presses, SimRcMode mode)
      : SimDevice("/dev/dbox/rc0"), mode_(mode) {
    std::stable_sort(presses.begin(), presses.end(),
                     [](const SimKeyPress& a, const SimKeyPress& b) { return a.atMs < b.atMs; });
    timeline_ = std::move(presses);
  }

  // Request 0 with 1 switches the driver to the codes the program reads; the
  // simulated driver only ever sends those.
  int Ioctl(uint32_t request, SimArgKind, long, void*) override {
    return request == 0 ? 0 : -ENOTTY;
  }

  long Read(void* buffer, size_t count) override {
    Due(Machine().clockMicros);
    if (failNextRead_ != 0) {
      int error = failNextRead_;
      failNextRead_ = 0;
      return -error;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t n = std::min(count, buffer_.size());
    if (n > 0) {
      std::copy_n(buffer_.begin(), n, out);
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(n));
      return static_cast<long>(n);
    }
    const SimKeyPress* held = HeldPress(Machine().clockMicros);
    if (mode_ == SimRcMode::kHeld && held != nullptr && count >= 2) {
      out[0] = static_cast<uint8_t>(held->code >> 8);
      out[1] = static_cast<uint8_t>(held->code & 0xFF);
      return 2;
    }
    return -EAGAIN;
  }

  int64_t NextEventMicros() const override { return Next().atMicros; }

  void Due(int64_t nowMicros) override {
    // In time order, and presses due together in the order they were given, so
    // that they reach the buffer in that order.
    for (Event next = Next(); next.atMicros <= nowMicros; next = Next()) {
      const SimKeyPress& press = timeline_[next.index];
      int64_t start = StartMicros(press);
      int64_t repeat;
      if (next.index == started_) {
        started_++;
        held_.push(next.index);
        SimLogDeviceEvent("press " + press.name + " " + SimKeyCodeText(press.code));
        repeat = start + kFirstRepeatMs * 1000;
      } else {
        repeats_.pop();
        repeat = next.atMicros + kRepeatMs * 1000;
      }
      Append(static_cast<uint8_t>(press.code >> 8));
      Append(static_cast<uint8_t>(press.code & 0xFF));
      if (repeat < ReleaseMicros(press)) repeats_.push({repeat, next.index});
    }
  }

  void Inject(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) Append(byte);
  }

  void FailNextRead(int error) { failNextRead_ = error; }

 private:
  // A code due into the buffer: a press's first, or one of its repeats.
  struct Event {
    int64_t atMicros;
    size_t index;  // into timeline_
    bool operator>(const Event& other) const {
      return atMicros != other.atMicros ? atMicros > other.atMicros : index > other.index;
    }
  };

  static int64_t StartMicros(const SimKeyPress& press) { return press.atMs * 1000; }
  static int64_t ReleaseMicros(const SimKeyPress& press) {
    return (press.atMs + press.holdMs) * 1000;
  }

  // Presses start in timeline order, so only the next one to start and the
  // earliest repeat are candidates: every step costs the same however many
  // presses are scheduled.
  Event Next() const {
    Event next = {INT64_MAX, 0};
    if (started_ < timeline_.size()) next = {StartMicros(timeline_[started_]), started_};
    if (!repeats_.empty() && next > repeats_.top()) next = repeats_.top();
    return next;
  }

  void Append(uint8_t byte) {
    // A full buffer loses its oldest bytes, so the newest press always gets through.
    if (buffer_.size() == kSimRemoteBufferBytes) buffer_.pop_front();
    buffer_.push_back(byte);
  }

  // The press whose key is down at that time; the latest given when several
  // overlap. Time only moves on, so a press let go is dropped for good.
  const SimKeyPress* HeldPress(int64_t nowMicros) {
    while (!held_.empty() && ReleaseMicros(timeline_[held_.top()]) <= nowMicros) held_.pop();
    return held_.empty() ? nullptr : &timeline_[held_.top()];
  }

  SimRcMode mode_;
  std::vector<SimKeyPress> timeline_;  // by start time
  size_t started_ = 0;                 // presses before this one have started
  std::priority_queue<Event, std::vector<Event>, std::greater<Event>> repeats_;
  std::priority_queue<size_t> held_;  // started presses, latest on top
  std::deque<uint8_t> buffer_;
  int failNextRead_ = 0;
};

RemoteControl* Remote() { return dynamic_cast<RemoteControl*>(SimFindDevice("/dev/dbox/rc0")); }

}  // namespace

std::unique_ptr<SimDevice> SimMakeRemoteControl() {
  const SimOptions& options = Machine().options;
  return std::make_unique<RemoteControl>(options.keys, options.rcMode);
}

void SimRemoteInject(const std::vector<uint8_t>& bytes) { Remote()->Inject(bytes); }

void SimRemoteFailNextRead(int error) { Remote()->FailNextRead(error); }

int SimRemoteOpenCount() {
  SimDevice* remote = Remote();
  int count = 0;
  for (const SimOpenFile& f : Machine().files) count += f.used && f.device == remote;
  return count;
}

int SimRemoteOpened() { return Remote()->opened; }
int SimRemoteClosed() { return Remote()->closed; }
int SimBadCloses() { return Machine().badCloses; }
int SimRemoteFileFlags() {
  SimDevice* remote = Remote();
  int flags = -1;
  for (const SimOpenFile& f : Machine().files) {
    if (f.used && f.device == remote) flags = f.statusFlags;
  }
  return flags;
}
