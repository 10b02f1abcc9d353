#include "app/boot_model.h"

#include <cstdio>
#include <cstring>

#include "app/text_line.h"
#include "platform/platform.h"

int BoxModel = 0;
int skipPicture = 0;
char modelLine[kModelLineSize];

void BootModelReset() {
  BoxModel = 0;
  skipPicture = 0;
  modelLine[0] = 0;
}

void DetectModel(char* configPath, int configPathSize) {
  configPath[0] = 0;
  SysShell("cat /proc/bus/dreambox > /tmp/db.tmp");
  SysFile* file = SysFopen("/tmp/db.tmp", "r");
  if (file == nullptr) return;
  if (!ReadTextLine(file, modelLine, sizeof modelLine)) modelLine[0] = 0;
  SysFclose(file);
  StripControl(modelLine);
  if (strstr(modelLine, "DM7020") != nullptr) {
    BoxModel = 1;
    snprintf(configPath, configPathSize, "%s", "/usr/bin/tarvo.cfg");
  } else {
    snprintf(configPath, configPathSize, "%s", "/var/tuxbox/plugins/tarvo.cfg");
  }
}
