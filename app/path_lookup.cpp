#include "app/path_lookup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// What the receiver's kernels (2.4, and 2.6.12 on the DM7020) allow in one
// lookup: 40 links in all, and a link reached while following another at most
// five deep.
constexpr int kMostLinks = 40;
constexpr int kMostNestedLinks = 5;
static_assert(sizeof PathLookupWork::rest == (kMostNestedLinks + 1) * kKernelPathSize);
// Far more than any chain of links an image holds: links that go on so long loop.
constexpr int kLoopLinks = 1000;

size_t ComponentsFrom(const char* rest) {
  size_t n = 0;
  for (const char* p = rest; *p != 0; p++) {
    if (*p != '/' && (p == rest || p[-1] == '/')) n++;
  }
  return n;
}

// The path looked for when a component was not there: what was resolved, that
// component and what was still to come.
void NameMissing(PathFound* found, const char* candidate, const char* after) {
  while (*after == '/') after++;
  if (*after == 0 || !JoinPath(found->path, sizeof found->path, candidate, "/", after)) {
    JoinPath(found->path, sizeof found->path, candidate, "");
  }
}

// Walks path component by component. With kernelLimits, as many links as the
// kernel follows; without, so many that only a loop gets that far.
PathLookup Walk(const char* path, const PathPlace& place, PathFound* found, PathLookupWork* w,
                bool kernelLimits) {
  char* rest = w->rest;
  char* done = w->done;
  done[0] = 0;
  found->throughLink = false;
  found->error = 0;
  if (!JoinPath(rest, sizeof w->rest, path, "")) return PathLookup::kTooLong;
  // For each link being followed: how many components come after its text.
  size_t nested[kMostNestedLinks];
  int depth = 0;
  int links = 0;
  size_t at = 0;
  for (;;) {
    while (rest[at] == '/') at++;
    if (rest[at] == 0) {
      // Ended on a folder: the root, or after "." or "..".
      JoinPath(found->path, sizeof found->path, done[0] != 0 ? done : "/", "");
      if (!place.place(place.context, found->path, w->local, sizeof w->local)) {
        return PathLookup::kOutside;
      }
      if (SysStat(w->local, &found->status) == 0) return PathLookup::kFound;
      found->error = errno;
      return errno == ENAMETOOLONG ? PathLookup::kTooLong : PathLookup::kUnreadable;
    }
    size_t end = at;
    while (rest[end] != 0 && rest[end] != '/') end++;
    size_t length = end - at;
    const char* after = rest + end;
    size_t later = ComponentsFrom(after);
    while (depth > 0 && nested[depth - 1] > later) depth--;
    const char* component = rest + at;
    at = end;

    if (length == 1 && component[0] == '.') continue;
    if (length == 2 && component[0] == '.' && component[1] == '.') {
      char* slash = strrchr(done, '/');
      if (slash != nullptr) *slash = 0;
      continue;
    }
    size_t doneLength = strlen(done);
    if (doneLength + 1 + length >= kKernelPathSize) return PathLookup::kTooLong;
    done[doneLength] = '/';
    memcpy(done + doneLength + 1, component, length);
    done[doneLength + 1 + length] = 0;
    bool more = later > 0 || *after == '/';
    if (!place.place(place.context, done, w->local, sizeof w->local)) {
      // Nothing to look at here: a folder on the way, as the receiver has them.
      if (more) continue;
      JoinPath(found->path, sizeof found->path, done, "");
      return PathLookup::kOutside;
    }
    SysFileStatus status;
    if (SysLstat(w->local, &status) != 0) {
      int error = errno;
      found->error = error;
      if (error == ENAMETOOLONG) return PathLookup::kTooLong;
      NameMissing(found, done, after);
      return error == ENOENT || error == ENOTDIR ? PathLookup::kMissing : PathLookup::kUnreadable;
    }
    if (S_ISLNK(status.mode)) {
      links++;
      if (!kernelLimits && links > kLoopLinks) return PathLookup::kLoop;
      if (kernelLimits && links > kMostLinks) return PathLookup::kTooManyLinks;
      if (kernelLimits && depth >= kMostNestedLinks) return PathLookup::kTooDeep;
      ssize_t n = SysReadlink(w->local, w->target, sizeof w->target);
      if (n < 0) {
        found->error = errno;
        NameMissing(found, done, after);
        return PathLookup::kUnreadable;
      }
      if (static_cast<size_t>(n) >= kKernelPathSize) return PathLookup::kTooLong;
      if (n == 0) {
        NameMissing(found, done, after);
        return PathLookup::kMissing;
      }
      // The link's text takes its place in what is still to walk.
      size_t afterLength = strlen(after);
      if (static_cast<size_t>(n) + afterLength >= sizeof w->rest) return PathLookup::kTooLong;
      memmove(rest + n, after, afterLength + 1);
      memcpy(rest, w->target, static_cast<size_t>(n));
      at = 0;
      if (kernelLimits) nested[depth++] = later;
      done[w->target[0] == '/' ? 0 : doneLength] = 0;
      found->throughLink = true;
      continue;
    }
    if (more && !S_ISDIR(status.mode)) {
      NameMissing(found, done, after);
      return PathLookup::kMissing;
    }
    if (!more) {
      JoinPath(found->path, sizeof found->path, done, "");
      found->status = status;
      return PathLookup::kFound;
    }
  }
}

}  // namespace

bool JoinPath(char* out, size_t size, const char* a, const char* b, const char* c) {
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  if (la + lb + lc >= size) return false;
  memcpy(out, a, la);
  memcpy(out + la, b, lb);
  memcpy(out + la + lb, c, lc + 1);
  return true;
}

PathLookup LookUpPath(const char* path, const PathPlace& place, PathFound* found,
                      PathLookupWork* work) {
  PathLookup lookup = Walk(path, place, found, work, true);
  if (lookup != PathLookup::kTooManyLinks && lookup != PathLookup::kTooDeep) return lookup;
  return Walk(path, place, found, work, false) == PathLookup::kLoop ? PathLookup::kLoop : lookup;
}
