/*
 * Runs the pixel, line, rectangle, sprite, text, scroll, move, dissolve, snapshot, picture and
 * keypad operations in one pass. Several calls sit at the screen's corners or partly off it. It
 * returns the 64 × 64 block saved from (100, 100).
 */
#include "tests/support/every_drawing.h"

#include "fb/draw.h"
#include "fb/draw_aux.h"
#include "fb/framebuffer.h"
#include "fb/hide.h"
#include "fb/snapshot.h"
#include "fb/text.h"
#include "widgets/keypad.h"
#include "widgets/pig.h"

std::vector<uint8_t> DrawWithEveryOperation() {
  std::vector<uint8_t> image(64 * 256, 9);  // 64 x 64 blocks and the 25 x 250 banner
  // The dissolve's copy is laid out as the memory.
  std::vector<uint8_t> copy(fbState.mapSize + 1, 9);
  std::vector<uint8_t> saved(64 * 64, 0);
  FBPutPixel(10, 10, 9);
  FBPutPixel(719, 575, 9);
  FBHLine(0, 20, 720, 9);
  FBVLine(719, 0, 576, 9);
  FBFillRect(0, 0, 720, 576, 9);
  FBFrameRect(5, 5, 700, 560, 9);
  FBPutImage(656, 512, 64, 64, image.data());
  FBSaveRect(100, 100, 64, 64, saved.data());
  FBSaveRect(656, 512, 64, 64, image.data());
  for (bool doubleSize : {false, true}) {
    FBDrawSprite(50, 30, 25, 250, image.data(), doubleSize);
    FBDrawSprite(660, 540, 64, 64, image.data(), doubleSize);
    // A negative position puts the sprite partly off the top-left corner.
    FBDrawSprite(-5, -3, 64, 64, image.data(), doubleSize);
  }
  FBDrawText(100, 300, 68, "FlashImage", 9, 1);
  FBDrawText(650, 540, 68, "FlashImage", 9, 1);
  FBDrawLogo(400, 300);
  FBLine(0, 0, 719, 575, 9);
  FBLine(719, 0, 0, 575, 9);
  FBDrawMaskedScroll(300, 100, 64, 64, 3, 0, 9, image.data(), image.data(), image.data(),
                     image.data());
  FBDrawMaskedScroll(656, 512, 64, 64, 0, 64, 9, image.data(), image.data(), image.data(),
                     image.data());
  FBBlinkRect(656, 512, 64, 64, 1);
  FBMoveRect(0, 0, 656, 512, 64, 64);
  FBMoveRect(656, 512, 0, 0, 64, 64);
  // Shifts almost the whole screen one line down and then back up, so source and destination
  // overlap.
  FBMoveRect(0, 1, 0, 0, 720, 575);
  FBMoveRect(0, 0, 0, 1, 720, 575);
  FBDissolvePass(0, nullptr);
  FBDissolvePass(1, copy.data());
  FBDissolveAway();
  FBDissolveBack(copy.data());
  FBSnapshot();
  PigOpen(100, 60, 200, 120);
  PigMove(0, 0, 720, 576);
  KeypadEntry(100, 400, 0);
  return saved;
}
