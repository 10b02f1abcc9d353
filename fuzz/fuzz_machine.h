// A fresh simulated receiver for each fuzz input, on one root made once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The receiver path's file gets these bytes (its folders are made).
void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size);
// Starts a fresh machine with the program's records at their start values,
// these scripted presses (tarvo-sim --keys), that host descriptor as the
// program's terminal (-1: none) and the remote's driver repeating held keys
// on every read or not; aborts when it cannot.
void FuzzStartMachine(const std::string& keys = "", int terminalFd = -1, bool held = false);
// A hide press every virtual second for ten minutes: the hide effect, which
// waits for the hide key, always ends.
const std::string& FuzzHidePresses();
// Ends the run: the machine closes what the program left open.
void FuzzStopMachine();

// Reads input bytes front to back; zero once they run out.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  // A number in [low, high].
  int32_t InRange(int32_t low, int32_t high) {
    uint32_t span = static_cast<uint32_t>(high - low) + 1;
    return low + static_cast<int32_t>(static_cast<uint32_t>(Int32()) % span);
  }
  // The rest of the input.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return rest;
  }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};
