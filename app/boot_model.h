// What the run has learnt about the receiver and the boot in progress.
#pragma once

#include "app/config.h"

// 1 on the DM7020, 0 on every other model; set once by model detection.
extern int BoxModel;
// Set when no boot picture may be shown for this boot.
extern bool skipPicture;
// The first line of the kernel's model file, at most 19 characters.
inline constexpr int kModelLineSize = 20;
extern char modelLine[kModelLineSize];

void BootModelReset();

// Reads the first line of a model file into line: at most 19 characters, cut
// at its first control byte. False when the file does not open.
bool ReadModelLine(const char* path, char (&line)[kModelLineSize]);
// The model a model line names: 1 when it holds "DM7020" anywhere, else 0.
int ModelOfLine(const char* line);
// The configuration file of a model: /usr/bin/tarvo.cfg on the DM7020, else
// /var/tuxbox/plugins/tarvo.cfg.
const char* ConfigPathOf(int boxModel);

// Runs the model file copy and reads it. Fills modelLine and BoxModel and
// writes the configuration path (empty when the copy cannot be opened).
void DetectModel(char (&configPath)[kConfigPathSize]);
