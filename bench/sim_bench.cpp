// Whole tarvo-sim runs on a copy of examples/receiver, each in a child process
// so that its time and its peak memory are its own: a key held for 20 seconds
// in held mode (a logged read every 10 microseconds of virtual time), and a
// menu session of 4 821 buffered presses. TARVO_SIM names another tarvo-sim to
// run (build/host/tarvo-sim: the same runs under the sanitizers).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Down and up in turn every 100 ms keep the menu waiting; ok ends it.
std::string MenuSession(int presses) {
  std::string keys;
  int64_t at = 500;
  for (int i = 0; i + 1 < presses; i++, at += 100) {
    keys += std::to_string(at) + (i % 2 == 0 ? ":down," : ":up,");
  }
  return keys + std::to_string(at) + ":ok";
}

bool Shell(const std::string& command) { return system(command.c_str()) == 0; }

// Runs tarvo-sim with these options on a fresh copy of the example, logging to a file.
void RunSim(benchmark::State& state, const std::vector<std::string>& options) {
  char pattern[] = "/tmp/tarvo-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return state.SkipWithError("no work folder");
  const std::string work = pattern;
  double peakMiB = 0;
  int64_t logBytes = 0;
  for (auto _ : state) {
    if (!Shell("rm -rf '" + work + "/root' && cp -a '" TARVO_EXAMPLE "' '" + work + "/root'")) {
      return state.SkipWithError("cannot copy the example");
    }
    const char* sim = getenv("TARVO_SIM");
    std::vector<std::string> args = {sim != nullptr ? sim : TARVO_SIM, "--root", work + "/root",
                                     "--log", work + "/log"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Clock::time_point t0 = Clock::now();
    pid_t child = fork();
    if (child == 0) {
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    // 255: an image chosen; anything else means the run went wrong.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 255) {
      return state.SkipWithError("tarvo-sim did not boot an image");
    }
    peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    FILE* log = fopen((work + "/log").c_str(), "r");
    if (log != nullptr) {
      fseek(log, 0, SEEK_END);
      logBytes = ftell(log);
      fclose(log);
    }
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["log_MiB"] = static_cast<double>(logBytes) / (1 << 20);
  Shell("rm -rf '" + work + "'");
}

void HeldKeyTwentySeconds(benchmark::State& state) {
  RunSim(state, {"--rc-mode", "held", "--keys", "300:hide*20000,21000:hide"});
}
BENCHMARK(HeldKeyTwentySeconds)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BufferedPresses(benchmark::State& state) { RunSim(state, {"--keys", MenuSession(4821)}); }
BENCHMARK(BufferedPresses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
