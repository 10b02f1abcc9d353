// The chosen image's boot picture, an MPEG still frame played on the video
// decoder while the hand-off is prepared.
#pragma once

// Shows the picture stored under the image root and waits up to about seven
// and a half seconds, or until green. 0 when the picture reached the decoder,
// -1 when no picture file could be read whole, memory or a device failed.
int ShowBootPicture(const char* imageRoot);
