/*
 * Paints the highlight bar and title banner into the framebuffer, placed by the row layout.
 */
#include "app/menu_look.h"

#include "fb/draw.h"
#include "resources/images.h"
#include "resources/palette.h"

void DrawMenuBar(int row) {
  int y = MenuRowTop(row);
  // Red lines at y-4 and y+63 bound a 73-pixel band; row 1 (top 130) spans 126 to 198.
  FBFillRect(kMenuBarX, y - 2, kMenuBarWidth, 65, kMenuGreen);
  FBFillRect(kMenuBarX, y - 4, kMenuBarWidth, 2, kPaletteRed);
  FBPutImage(kMenuBarX, y + 4, kBarCapWidth, kBarCapHeight, BarCapImage);
  FBFillRect(kMenuBarX, y + 63, kMenuBarWidth, 2, kPaletteRed);
}

void DrawMenuBanner() {
  FBDrawSprite(50, 30, kTitleBannerWidth, kTitleBannerHeight, TitleBannerImage, true);
  FBFillRect(50, 491, 50, 3, kPaletteBlack);
}
