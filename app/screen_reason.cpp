#include "app/screen_reason.h"

#include <cstring>

#include "fb/text.h"

namespace {

// How much a wording names, from the most to none: where links led, the file,
// the processor a program is built for.
enum class Detail { kLinks, kFile, kMachine, kNone };

struct Line {
  char* at;
  size_t size;
  size_t length;
  bool cut;  // a cut name would name another file: such a line never fits
};

void Add(Line* l, const char* words) {
  size_t n = strlen(words);
  if (l->length + n >= l->size) {
    n = l->size - 1 - l->length;
    l->cut = true;
  }
  memcpy(l->at + l->length, words, n);
  l->length += n;
  l->at[l->length] = 0;
}

// What is wrong, read after the file or after ", which"; null for a problem
// without a wording of its own, or one that names more (AddPredicate).
const char* Predicate(const PreflightFailure& f) {
  switch (f.problem) {
    case PreflightProblem::kMissing:
      return "is missing";
    case PreflightProblem::kTooManyLinks:
      return "leads through too many links";
    case PreflightProblem::kLinksTooDeep:
      return "leads through links nested too deep";
    case PreflightProblem::kLinkLoop:
      return "leads through a loop of links";
    case PreflightProblem::kTooLong:
      return "has too long a path";
    case PreflightProblem::kUnreadable:
      return "cannot be read";
    case PreflightProblem::kIsFolder:
      return "is a folder, not a program";
    case PreflightProblem::kNotRegular:
      return "is not a regular file";
    case PreflightProblem::kNoExecutePermission:
      return "has no execute permission";
    case PreflightProblem::kEmpty:
      return "is empty";
    case PreflightProblem::kNotProgram:
      return f.role == PreflightRole::kLoader ? "is not a program"
                                              : "is neither a script nor a program";
    case PreflightProblem::kNoInterpreterNamed:
      return "names no interpreter";
    case PreflightProblem::kScriptAsInterpreter:
      return "is a script, not a program";
    case PreflightProblem::kDamagedHeader:
    case PreflightProblem::kDamagedLoaderEntry:
      return "is damaged";
    case PreflightProblem::kLoaderTooLong:
      return "names too long a loader";
    case PreflightProblem::kElfNotProgram:
      return "is not a program";
    default:
      return nullptr;
  }
}

bool HasPredicate(const PreflightFailure& f) {
  return f.problem == PreflightProblem::kWrongMachine || Predicate(f) != nullptr;
}

void AddPredicate(Line* l, const PreflightFailure& f, Detail detail) {
  if (f.problem == PreflightProblem::kWrongMachine) {
    bool named = detail != Detail::kNone && FBCanDrawText(f.machine);
    Add(l, "is built for ");
    Add(l, named ? f.machine : "another processor");
    Add(l, ", not this receiver");
    return;
  }
  Add(l, Predicate(f));
}

// The file the line is about: by its role, and by its name when named.
void AddSubject(Line* l, const PreflightFailure& f, bool named) {
  switch (f.role) {
    case PreflightRole::kFolder:
      Add(l, "the image folder");
      return;
    case PreflightRole::kLauncher:
      Add(l, named ? f.path : "the start program");
      return;
    case PreflightRole::kInterpreter:
      Add(l, "the interpreter");
      break;
    case PreflightRole::kLoader:
      Add(l, "the program loader");
      break;
    case PreflightRole::kShell:
      Add(l, "the shell");
      break;
    default:
      Add(l, "a file it needs");
      return;
  }
  if (named) {
    Add(l, " ");
    Add(l, f.path);
  }
}

void Word(const PreflightFailure& f, Detail detail, Line* l) {
  l->length = 0;
  l->cut = false;
  l->at[0] = 0;
  Add(l, "Cannot start: ");
  // ls lists files too; the entry is then no image at all.
  if (f.role == PreflightRole::kFolder && f.problem == PreflightProblem::kNotFolder) {
    Add(l, "this is not a folder");
    return;
  }
  // The interpreter's name then ends in a carriage return, which says nothing on a TV.
  if (f.problem == PreflightProblem::kWindowsLineEnds) {
    Add(l, "a script names its interpreter with a Windows line end");
    return;
  }
  // The image folder is the entry itself and goes unnamed; where links led is
  // told only beside the file's own name. Names only in characters the font draws.
  bool named = (detail == Detail::kLinks || detail == Detail::kFile) &&
               f.role != PreflightRole::kFolder && FBCanDrawText(f.path);
  AddSubject(l, f, named);
  if (!HasPredicate(f)) {
    Add(l, " is not usable");
    return;
  }
  if (named && detail == Detail::kLinks && FBCanDrawText(f.reached)) {
    Add(l, " leads to ");
    Add(l, f.reached);
    Add(l, ", which ");
  } else {
    Add(l, " ");
  }
  AddPredicate(l, f, detail);
}

}  // namespace

void ScreenReason(const PreflightFailure& failure, int32_t height, int32_t mostWidth,
                  char (&line)[kScreenReasonSize]) {
  Line l = {line, sizeof line, 0, false};
  const Detail details[] = {Detail::kLinks, Detail::kFile, Detail::kMachine, Detail::kNone};
  for (Detail detail : details) {
    Word(failure, detail, &l);
    if (!l.cut && FBTextWidth(height, line) <= mostWidth) return;
  }
}
