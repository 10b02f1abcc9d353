// What the run has learnt about the receiver and the boot in progress.
#pragma once

// 1 on the DM7020, 0 on every other model; set once by model detection.
extern int BoxModel;
// Set when no boot picture may be shown for this boot.
extern int skipPicture;
// The first line of the kernel's model file, at most 19 characters.
inline constexpr int kModelLineSize = 20;
extern char modelLine[kModelLineSize];

void BootModelReset();

// Runs the model file copy and reads it. Fills modelLine and BoxModel and
// writes the configuration path (empty when the copy cannot be opened).
void DetectModel(char* configPath, int configPathSize);
