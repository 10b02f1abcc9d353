// tarvo-sim: runs the boot selector, or one of its scenes, on the simulated receiver.
#include <sys/stat.h>

#include <cstdio>

#include "app/entry.h"
#include "fb/snapshot.h"
#include "sim/sim.h"
#include "sim/tool/png_writer.h"
#include "sim/tool/scenes.h"

namespace {

// Exit status 2 for every mistake in the command line, the scene name or the machine's options.
int UsageError(const std::string& error) {
  fprintf(stderr, "tarvo-sim: %s\n%s\nTry 'tarvo-sim --help' for more information.\n",
          error.c_str(), SimUsage());
  return 2;
}

// lstat does not follow links, so a dangling link still counts as present.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  SimOptions options;
  SimToolRequests requests;
  std::vector<std::string> programArgs;
  std::string error;
  if (!SimParseCommandLine(args, &options, &programArgs, &error, &requests)) {
    return UsageError(error);
  }
  if (requests.help) {
    fputs(SimHelp(SceneNames()).c_str(), stdout);
    return 0;
  }
  if (requests.version) {
    printf("tarvo-sim %s\n", TARVO_VERSION);
    return 0;
  }
  // Without --scene the boot selector runs; an unknown scene name is refused before the machine
  // starts.
  SimEntry entry = TarvoMain;
  if (!options.scene.empty()) {
    entry = SceneEntry(options.scene);
    if (entry == nullptr) {
      return UsageError("--scene '" + options.scene + "': unknown scene; accepts one of " +
                        SceneNames());
    }
  }
  // Installed before the run, since shots and the snapshot are taken at the program's sleeps.
  SimSetShotWriter(WritePng);
  SimSetSnapshotHook(FBSnapshot);
  if (!SimStart(options, &error)) return UsageError(error);
  // Runs on an empty folder are legitimate (tests make them), but rarely what a user meant.
  if (options.scene.empty() && programArgs.size() == 1 &&
      !Exists(options.root + "/proc/bus/dreambox") && !Exists(options.root + "/dev")) {
    fprintf(stderr,
            "tarvo-sim: note: %s holds no receiver (neither proc/bus/dreambox nor dev/): it "
            "boots as a model other than the DM7020 with no media\n",
            options.root.c_str());
  }
  int status = SimCall(entry, programArgs);
  // A cut ends the process with kSimPowerCutStatus inside SimCall, so reaching here with
  // powerCutAt set means the count was never reached; the saved copies are then dropped.
  if (options.powerCutAt > 0) {
    fprintf(stderr,
            "tarvo-sim: --power-cut %lld: the run made only %lld state changes; the power never "
            "failed\n",
            static_cast<long long>(options.powerCutAt), static_cast<long long>(SimStateChanges()));
    SimCutDiscard();
  }
  // Printed after the run, counting only state changes the program made.
  if (requests.countStateChanges)
    printf("state-changes %lld\n", static_cast<long long>(SimStateChanges()));
  return status;
}
