// Why an image cannot start, worded for the TV: one short line in characters
// the menu's font draws. The console and /tmp/tarvo.log keep the full reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/preflight.h"

// Room for the longest line; a line that fits the screen is far shorter.
inline constexpr size_t kScreenReasonSize = 160;

// The fullest wording of failure that FBTextWidth says is at most mostWidth
// pixels wide at height: with the file's name and where its links led, then
// without the links, then without the file's name, then without the processor
// a program is built for. A name the font cannot draw is always left out.
// "Cannot start: /sbin/init is missing" and the like; a problem without a
// wording of its own gets a generic line.
void ScreenReason(const PreflightFailure& failure, int32_t height, int32_t mostWidth,
                  char (&line)[kScreenReasonSize]);
