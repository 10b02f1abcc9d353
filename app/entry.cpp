#include "app/entry.h"

#include "app/boot_entries.h"
#include "app/boot_model.h"
#include "app/config.h"
#include "app/discovery.h"
#include "app/menu.h"
#include "app/start_script.h"
#include "app/text_line.h"
#include "app/video_output.h"
#include "fb/framebuffer.h"
#include "input/rc.h"
#include "platform/platform.h"
#include "widgets/pig.h"

void TarvoReset() {
  BootModelReset();
  BootSettingsReset();
  BootEntryTableReset();
  InputStateReset();
  FBStateReset();
  PigReset();
}

int TarvoMain(int argc, char** argv) {
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] == 'v') {
    SysPrintOut("1.9\n");
    return 0;
  }

  char configPath[kConfigPathSize];
  DetectModel(configPath);
  PrepareVideoOutput();
  RcOpen(-1);
  ConfigLoad(configPath);
  // The settings page saves for the next start; this boot keeps its own picture setting.
  const bool pictureOff = bootSettings.pictureOff;

  int32_t selected = 0;
  if (Discover()) selected = RunMenu(configPath);

  const char* name = selected > 0 ? bootEntries.entries[selected] : "FlashImage";
  CopyField(bootSettings.imageName, name);
  StripControl(bootSettings.imageName);
  // The programme guide's cache on the hard disk was written by whichever system
  // ran last; the next one, flash firmware included, starts without it rather
  // than read another firmware's cache.
  SysShell("rm -f /hdd/epg.dat*");
  ConfigSave(configPath);
  bootSettings.pictureOff = pictureOff;

  if (selected > 0) return HandOff(selected) ? -1 : 0;
  RcClose();
  return 0;
}
