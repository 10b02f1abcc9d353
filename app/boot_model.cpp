/*
 * Detects the receiver's model from a copy of the kernel's model file and derives the
 * configuration path from it. The model line, the model and the picture flag are kept in globals,
 * which BootModelReset restores.
 */
#include "app/boot_model.h"

#include <cstring>

#include "app/text_line.h"
#include "platform/format.h"
#include "platform/platform.h"

int BoxModel = 0;
bool skipPicture = false;
char modelLine[kModelLineSize];

void BootModelReset() {
  BoxModel = 0;
  skipPicture = false;
  modelLine[0] = 0;
}

bool ReadModelLine(const char* path, char (&line)[kModelLineSize]) {
  line[0] = 0;
  SysFile* file = SysFopen(path, "r");
  if (file == nullptr) return false;
  // A file that opens but gives no line still returns true, with an empty line.
  if (!ReadTextLine(file, line)) line[0] = 0;
  SysFclose(file);
  StripControl(line);
  return true;
}

int ModelOfLine(const char* line) { return strstr(line, "DM7020") != nullptr ? 1 : 0; }

const char* ConfigPathOf(int boxModel) {
  return boxModel == 1 ? "/usr/bin/tarvo.cfg" : "/var/tuxbox/plugins/tarvo.cfg";
}

void DetectModel(char (&configPath)[kConfigPathSize]) {
  configPath[0] = 0;
  SysShell("cat /proc/bus/dreambox > /tmp/db.tmp");
  // If the copy in /tmp cannot be opened, BoxModel keeps its value and configPath stays empty.
  if (!ReadModelLine("/tmp/db.tmp", modelLine)) return;
  BoxModel = ModelOfLine(modelLine);
  FormatText(configPath, sizeof configPath, "%s", ConfigPathOf(BoxModel));
}
