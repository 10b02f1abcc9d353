// tarvo-sim's command line.
#include <cerrno>
#include <cstdlib>

#include "sim/sim.h"

// A whole decimal number from 0 up, within 64 bits.
static bool Count(const std::string& text, int64_t* out) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  long long n = strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  *out = n;
  return true;
}

bool SimParseCommandLine(const std::vector<std::string>& args, SimOptions* options,
                         std::vector<std::string>* programArgs, std::string* error) {
  size_t i = 0;
  auto value = [&](const std::string& name, std::string* out) {
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    *out = args[++i];
    return true;
  };
  for (; i < args.size(); i++) {
    const std::string& a = args[i];
    std::string v;
    if (a == "--") {
      i++;
      break;
    }
    if (a.rfind("--", 0) != 0) break;
    if (a == "--root") {
      if (!value(a, &options->root)) return false;
    } else if (a == "--log") {
      if (!value(a, &options->logPath)) return false;
    } else if (a == "--absent") {
      if (!value(a, &v)) return false;
      options->absent.push_back(v);
    } else if (a == "--readonly") {
      if (!value(a, &v)) return false;
      options->readonly.push_back(v);
    } else if (a == "--fail") {
      if (!value(a, &v)) return false;
      size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 == v.size()) {
        *error = "--fail wants PATH:REQUEST, got " + v;
        return false;
      }
      options->fail.emplace_back(v.substr(0, colon), v.substr(colon + 1));
    } else if (a == "--keys") {
      if (!value(a, &v) || !SimParseKeys(v, &options->keys, error)) return false;
    } else if (a == "--rc-mode") {
      if (!value(a, &v)) return false;
      if (v == "buffered") {
        options->rcMode = SimRcMode::kBuffered;
      } else if (v == "held") {
        options->rcMode = SimRcMode::kHeld;
      } else {
        *error = "--rc-mode wants buffered or held, got " + v;
        return false;
      }
    } else if (a == "--shots") {
      if (!value(a, &options->shotsDir)) return false;
    } else if (a == "--fb-line-length" || a == "--fb-memory" || a == "--fb-depth") {
      if (!value(a, &v)) return false;
      // A depth of at most 32 bits, and sizes whose product stays within 32 bits.
      long long most = a == "--fb-depth" ? 32 : a == "--fb-line-length" ? 65536 : (1LL << 28);
      char* end = nullptr;
      long long n = strtoll(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != 0 || n < 1 || n > most) {
        *error = a + " wants a number from 1 to " + std::to_string(most) + ", got " + v;
        return false;
      }
      if (a == "--fb-line-length") options->fbLineLength = n;
      if (a == "--fb-memory") options->fbMemory = n;
      if (a == "--fb-depth") options->fbDepth = n;
    } else if (a == "--scene") {
      if (!value(a, &options->scene)) return false;
    } else if (a == "--snapshot-at") {
      if (!value(a, &v)) return false;
      char* end = nullptr;
      long long ms = strtoll(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != 0 || ms < 0) {
        *error = "--snapshot-at wants a time in ms, got " + v;
        return false;
      }
      options->snapshotAtMs = ms;
    } else if (a == "--alloc-limit") {
      if (!value(a, &v)) return false;
      char* end = nullptr;
      long long limit = strtoll(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != 0 || limit < 0) {
        *error = "--alloc-limit wants a byte count, got " + v;
        return false;
      }
      options->allocLimit = limit;
    } else if (a == "--nfs-delay") {
      if (!value(a, &v)) return false;
      if (!Count(v, &options->nfsDelayMs)) {
        *error = "--nfs-delay wants milliseconds, got " + v;
        return false;
      }
    } else if (a == "--power-cut") {
      if (!value(a, &v)) return false;
      if (!Count(v, &options->powerCutAt) || options->powerCutAt == 0) {
        *error = "--power-cut wants a call number from 1 up, got " + v;
        return false;
      }
    } else if (a == "--disk-limit") {
      if (!value(a, &v)) return false;
      size_t colon = v.rfind(':');
      int64_t bytes = 0;
      if (colon == std::string::npos || colon == 0 || v[0] != '/' ||
          !Count(v.substr(colon + 1), &bytes)) {
        *error = "--disk-limit wants /PATH:BYTES, got " + v;
        return false;
      }
      options->diskLimits.emplace_back(v.substr(0, colon), bytes);
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  if (options->root.empty()) {
    *error = "--root DIR is required";
    return false;
  }
  programArgs->assign(args.begin() + static_cast<long>(i), args.end());
  // Arguments alone ("-- -v") go to the program under its own name.
  if (programArgs->empty() || (*programArgs)[0][0] == '-') {
    programArgs->insert(programArgs->begin(), "tarvo");
  }
  return true;
}
