#include "app/discovery.h"

// Until media discovery lands the screen is never taken over, so every run
// boots the flash firmware.
int Discover() { return 0; }
