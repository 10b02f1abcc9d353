// FBDrawSprite at any position and size (it clips), FBPutImage and
// FBSaveRect on any rectangle inside the screen (they do not clip).
#include <cstdlib>
#include <vector>

#include "fb/draw.h"
#include "fb/framebuffer.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  FuzzStartMachine();
  if (FBInit(720, 576, 8, -1) != 0) abort();
  while (input.Left() > 0) {
    uint8_t op = input.Byte() % 3;
    if (op == 0) {
      bool anywhere = input.Byte() & 1;
      int32_t x = anywhere ? input.Int32() : input.InRange(-200, 800);
      int32_t y = anywhere ? input.Int32() : input.InRange(-200, 700);
      int32_t width = input.InRange(-2, 96);
      int32_t height = input.InRange(-2, 96);
      bool doubleSize = (input.Byte() & 1) != 0;
      // Exactly width x height bytes: a read past them is caught.
      std::vector<uint8_t> image(width > 0 && height > 0 ? width * height : 1);
      for (uint8_t& b : image) b = input.Byte();
      FBDrawSprite(x, y, width, height, image.data(), doubleSize);
    } else {
      int32_t width = input.InRange(1, 720);
      int32_t height = input.InRange(1, 576);
      int32_t x = input.InRange(0, 720 - width);
      int32_t y = input.InRange(0, 576 - height);
      std::vector<uint8_t> image(static_cast<size_t>(width) * height);
      if (op == 1) {
        for (size_t i = 0; i < image.size() && input.Left() > 0; i++) image[i] = input.Byte();
        FBPutImage(x, y, width, height, image.data());
      } else {
        FBSaveRect(x, y, width, height, image.data());
      }
    }
  }
  FBClose();
  FuzzStopMachine();
  return 0;
}
