// tarvo-check's preview on a PC: the menu's first frame for the checked media,
// drawn by the simulated receiver.
#pragma once

#include "app/check.h"

// Lays out a throw-away receiver whose media list the same names, with the
// image of settings recorded as booted last (the flash entry without settings),
// and keeps the first frame of its menu that the tarvo-sim beside this program
// shoots. The flash row reads "DM7020
// FlashImage" on the DM7020 and "FlashImage" on other models: the model line
// gives no more on a PC, and the receiver's kernel version is not known there.
bool WritePreview(int boxModel, const CheckedMedium* media, int mediaCount,
                  const BootSettings* settings, const char* pngPath);
