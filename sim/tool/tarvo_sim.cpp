// tarvo-sim: runs the boot selector, or one of its scenes, on the simulated receiver.
#include <cstdio>

#include "app/entry.h"
#include "fb/snapshot.h"
#include "sim/sim.h"
#include "sim/tool/png_writer.h"
#include "sim/tool/scenes.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  SimOptions options;
  std::vector<std::string> programArgs;
  std::string error;
  SimEntry entry = TarvoMain;
  if (SimParseCommandLine(args, &options, &programArgs, &error) && !options.scene.empty()) {
    entry = SceneEntry(options.scene);
    if (entry == nullptr) error = "--scene wants one of " + std::string(SceneNames());
  }
  if (!error.empty()) {
    fprintf(stderr, "tarvo-sim: %s\nusage: tarvo-sim --root DIR [options] [--] [PROGRAM ARGS...]\n",
            error.c_str());
    return 2;
  }
  SimSetShotWriter(WritePng);
  SimSetSnapshotHook(FBSnapshot);
  int status = SimRun(options, entry, programArgs);
  return status < 0 ? 2 : status;
}
