// An emulated device: what a driver behind a device path would do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class SimArgKind { kNone, kValue, kInt, kRecord };

struct SimRequest {
  uint32_t request;
  SimArgKind kind;
  long value;  // the value passed, or the integer pointed to; 0 otherwise
};

class SimDevice {
 public:
  explicit SimDevice(std::string path) : path_(std::move(path)) {}
  virtual ~SimDevice() = default;

  const std::string& Path() const { return path_; }

  // Each returns 0 (or a count) on success, or -errno.
  virtual int Ioctl(uint32_t request, SimArgKind kind, long value, void* arg);
  virtual long Read(void* buffer, size_t count);
  virtual long Write(const void* buffer, size_t count);
  // The device's memory for a shared mapping, or null.
  virtual void* Map(size_t length);
  virtual int Unmap(void* address, size_t length);

  // A device that acts on its own (a scripted key press) names the next
  // virtual time it acts at; the clock stops there and calls Due, so the
  // log shows the act at its own time.
  virtual int64_t NextEventMicros() const { return INT64_MAX; }
  virtual void Due(int64_t /*nowMicros*/) {}

  // Everything the program asked of the device, in order.
  std::vector<SimRequest> requests;
  std::vector<std::vector<uint8_t>> writes;
  // Descriptors opened on the device and closed again.
  int opened = 0;
  int closed = 0;

 private:
  std::string path_;
};

// A device that accepts exactly the listed requests and any write.
class SimRequestDevice : public SimDevice {
 public:
  SimRequestDevice(std::string path, std::vector<uint32_t> accepted)
      : SimDevice(std::move(path)), accepted_(std::move(accepted)) {}
  int Ioctl(uint32_t request, SimArgKind kind, long value, void* arg) override;

 private:
  std::vector<uint32_t> accepted_;
};

// The devices of a fresh machine, one per path of SimDevicePaths, in its order.
std::vector<std::unique_ptr<SimDevice>> SimMakeDevices();
// The emulated devices' paths, known before any machine starts (--fail checks them).
std::span<const char* const> SimDevicePaths();
// The machine's device at that path, or null.
SimDevice* SimFindDevice(const std::string& path);
