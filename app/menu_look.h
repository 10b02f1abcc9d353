// The menu's look, which the settings page wears too: its colours, the rows,
// the highlight bar and the title banner.
#pragma once

// Put into the palette by the menu; the page opens from the menu.
inline constexpr int kMenuBlue = 4;
inline constexpr int kMenuGreen = 5;

inline constexpr int kMenuFirstRowTop = 50;
inline constexpr int kMenuRowPitch = 80;
inline constexpr int kMenuTextX = 175;
inline constexpr int kMenuBarX = 135;
inline constexpr int kMenuBarWidth = 480;
// A row's band: the bar with its red lines, from 4 above the row's top.
inline constexpr int kMenuBandHeight = 73;

inline int MenuRowTop(int row) { return kMenuFirstRowTop + row * kMenuRowPitch; }

// The green bar with its red lines and its cap, at row.
void DrawMenuBar(int row);

// The title banner down the left, in double size, with a black line across its foot.
void DrawMenuBanner();
