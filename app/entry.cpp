#include "app/entry.h"

#include "app/boot_model.h"
#include "app/config.h"
#include "app/discovery.h"
#include "app/text_line.h"
#include "app/video_output.h"
#include "fb/framebuffer.h"
#include "input/rc.h"
#include "platform/platform.h"
#include "widgets/pig.h"

void TarvoReset() {
  BootModelReset();
  BootSettingsReset();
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
  DetectModel(configPath, sizeof configPath);
  PrepareVideoOutput();
  RcOpen(-1);
  ConfigLoad(configPath);

  // A taken-over screen leads to the menu once it lands; until then every
  // boot selects the flash entry, which is recorded as "FlashImage".
  Discover();
  CopyField(bootSettings.imageName, sizeof bootSettings.imageName - 1, "FlashImage");
  StripControl(bootSettings.imageName);
  SysShell("rm -f /hdd/epg.dat*");
  ConfigSave(configPath);

  RcClose();
  return 0;
}
