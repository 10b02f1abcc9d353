// tarvo-check on a PC: the checks, and previews of the menu.
#include "app/check.h"
#include "check/preview.h"

int main(int argc, char** argv) {
  return TarvoCheckMain(argc, argv, {TARVO_VERSION, WritePreview, true});
}
