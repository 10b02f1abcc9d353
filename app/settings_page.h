// The settings page: the menu's yellow key opens it on the screen the menu
// holds. Menu at start and boot picture are flipped with OK and saved with
// green; the NFS values and the receiver's address are only shown, since the
// remote is no keyboard for them (tarvo-config changes them).
#pragma once

// Runs the page until green has saved, red, or 60 seconds without a key (as
// red: nothing changes). A save is ConfigSave's to configPath, and then
// bootSettings holds what was saved, so the run's own save keeps it; a save
// that fails changes nothing and says so on the page, which stays. Leaves the
// screen black, as discovery leaves it for the menu's first frame. Returns
// whether the settings were saved.
bool RunSettingsPage(const char* configPath);
