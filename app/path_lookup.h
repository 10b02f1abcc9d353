// Following a path as the receiver's kernel follows it: links, with absolute
// link texts from a root that the caller places, "..", and the kernel's limits.
// The pre-flight follows paths inside an image as after chroot; tarvo-check
// follows paths on the media as the receiver, with them mounted, would.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The kernel's PATH_MAX: the longest path and link text it follows, with the
// terminating zero.
inline constexpr size_t kKernelPathSize = 4096;

// a, b and c one after the other in out; false, with out undefined, when they
// do not fit.
bool JoinPath(char* out, size_t size, const char* a, const char* b, const char* c = "");

enum class PathLookup {
  kFound,
  kMissing,
  kTooManyLinks,  // more than the kernel's 40 in all
  kTooDeep,       // more than the kernel's 5 links inside one another
  kLoop,
  kTooLong,
  kUnreadable,
  kOutside,  // it leads where nothing can be looked at here
};

// Where a path lies on this machine: place writes the local path of path (an
// absolute path as the receiver names it) into out, or returns false when it
// lies where nothing can be looked at.
struct PathPlace {
  bool (*place)(const void* context, const char* path, char* out, size_t size);
  const void* context;
};

struct PathFound {
  // The path reached, or the one looked for when something was missing, as the
  // receiver names it.
  char path[kKernelPathSize];
  bool throughLink;
  SysFileStatus status;  // of what was reached, never of a link
  int error;             // errno of a call that failed, else 0
};

// The buffers of a lookup, which its caller provides: about 40 KiB.
struct PathLookupWork {
  // Still to walk: the path and the texts of the links being followed, as many
  // as the kernel follows inside one another, each as long as it follows.
  char rest[6 * kKernelPathSize];
  char done[kKernelPathSize];  // walked so far, without links; "" is the root
  char target[kKernelPathSize +
              1];  // a link's text; the byte more tells one the kernel won't follow
  char local[2 * kKernelPathSize];  // where place put the last path
};

// Looks path up, following every link; when the kernel would give up
// following them, tells whether they loop. Only reads, through the seam.
PathLookup LookUpPath(const char* path, const PathPlace& place, PathFound* found,
                      PathLookupWork* work);
