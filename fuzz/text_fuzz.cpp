// FBDrawText with any string, position, height and colours: it reads the
// string no further than its terminator and draws only on the screen.
#include <cstdlib>
#include <string>

#include "fb/framebuffer.h"
#include "fb/text.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  FuzzStartMachine();
  if (FBInit(720, 576, 8, -1) != 0) abort();
  // Positions near the screen mostly, anywhere sometimes.
  bool anywhere = input.Byte() & 1;
  int32_t x = anywhere ? input.Int32() : input.InRange(-800, 800);
  int32_t y = anywhere ? input.Int32() : input.InRange(-600, 700);
  int32_t height = anywhere ? input.Int32() : input.InRange(-4, 300);
  int32_t colour = input.Byte();
  int32_t background = input.Byte();
  // Exactly the rest, terminated: AddressSanitizer catches any read past it.
  std::string text = input.Rest();
  int32_t width = FBDrawText(x, y, height, text.c_str(), colour, background);
  if (width < 0) abort();
  FBClose();
  FuzzStopMachine();
  return 0;
}
