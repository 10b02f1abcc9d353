// tarvo-sim: runs the boot selector on the simulated receiver.
#include <cstdio>

#include "app/entry.h"
#include "fb/snapshot.h"
#include "sim/sim.h"
#include "sim/tool/png_writer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  SimOptions options;
  std::vector<std::string> programArgs;
  std::string error;
  if (!SimParseCommandLine(args, &options, &programArgs, &error)) {
    fprintf(stderr, "tarvo-sim: %s\nusage: tarvo-sim --root DIR [options] [--] [PROGRAM ARGS...]\n",
            error.c_str());
    return 2;
  }
  SimSetShotWriter(WritePng);
  SimSetSnapshotHook(FBSnapshot);
  int status = SimRun(options, TarvoMain, programArgs);
  return status < 0 ? 2 : status;
}
