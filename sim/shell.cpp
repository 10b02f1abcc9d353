/*
 * Splits a command line into words and operators, noting for each character whether it was quoted,
 * then runs it pipeline by pipeline. SimShellRun groups tokens into pipelines separated by &&, ||,
 * ; or &, expands unquoted patterns in each word, and uses the previous status and separator to
 * decide whether the next pipeline runs. RunCommand applies one command's redirections, finds its
 * name in SimShellCommands and hands its output to the next stage as input. The stages run one
 * after another, each fully buffered in memory. Files are reached through SimShellReadFile and
 * SimShellWriteFile, which apply the sandbox's absent, read-only and disk-size rules.
 */
#include "sim/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/disk.h"
#include "sim/machine.h"

namespace {

// text and quoted always grow together through Add, so quoted[i] describes text[i]; Expand indexes
// both with the same position.
struct Word {
  std::string text;
  std::string quoted;  // per character of text: 1 when quoted, so never a pattern character

  void Add(char c, bool isQuoted) {
    text += c;
    quoted += isQuoted ? '1' : '0';
  }
};

enum class TokenKind { kWord, kAndIf, kOrIf, kPipe, kAmp, kSemi, kRedirect };

struct Token {
  TokenKind kind;
  Word word;
  // Filled for every operator token, not only redirects: the op lambda stores the matched
  // characters whatever the kind.
  std::string op;  // for redirects: ">", ">>", "<", "2>", "2>>", "2>&1", ">&2"
};

// Fails only on an unterminated quote. Quoting never ends a word, so a'b c'd yields one word "ab
// cd" in which b, the space and c are marked quoted.
bool Tokenize(const std::string& line, std::vector<Token>* tokens) {
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\n') {
      i++;
      continue;
    }
    auto op = [&](TokenKind kind, size_t length) {
      tokens->push_back({kind, {}, line.substr(i, length)});
      i += length;
    };
    // The two-character operators are tried before '|' and '&', or "a && b" would become two kAmp
    // tokens.
    if (line.compare(i, 2, "&&") == 0) {
      op(TokenKind::kAndIf, 2);
      continue;
    }
    if (line.compare(i, 2, "||") == 0) {
      op(TokenKind::kOrIf, 2);
      continue;
    }
    if (c == '|') {
      op(TokenKind::kPipe, 1);
      continue;
    }
    if (c == '&') {
      op(TokenKind::kAmp, 1);
      continue;
    }
    if (c == ';') {
      op(TokenKind::kSemi, 1);
      continue;
    }
    // Longer forms come before their prefixes ("2>&1" before "2>", ">>" before ">") because the
    // first match wins. "2>" is only seen at a token's start: in a2>f the word loop stops at '>',
    // giving the word "a2".
    static const char* const kRedirects[] = {"2>&1", ">&2", "2>>", "2>", ">>", ">", "<"};
    bool matched = false;
    for (const char* r : kRedirects) {
      size_t length = strlen(r);
      if (line.compare(i, length, r) == 0) {
        op(TokenKind::kRedirect, length);
        matched = true;
        break;
      }
    }
    if (matched) continue;
    Word word;
    while (i < n) {
      c = line[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '|' || c == '&' || c == ';' || c == '<' ||
          c == '>') {
        break;
      }
      if (c == '\'') {
        size_t end = line.find('\'', i + 1);
        if (end == std::string::npos) return false;
        for (size_t k = i + 1; k < end; k++) word.Add(line[k], true);
        i = end + 1;
      } else if (c == '"') {
        i++;
        while (i < n && line[i] != '"') {
          // Inside double quotes a backslash is dropped only before $, `, ", a backslash or a
          // newline; before any other character both are kept.
          if (line[i] == '\\' && i + 1 < n && strchr("$`\"\\\n", line[i + 1]) != nullptr) i++;
          word.Add(line[i++], true);
        }
        if (i >= n) return false;
        i++;
      } else if (c == '\\' && i + 1 < n) {
        word.Add(line[i + 1], true);
        i += 2;
      } else {
        word.Add(c, false);
        i++;
      }
    }
    // A word may have empty text (from '' or ""), and it is kept as an empty argument.
    tokens->push_back({TokenKind::kWord, word, ""});
  }
  return true;
}

bool IsPatternChar(const Word& word, size_t i) {
  return word.quoted[i] == '0' && strchr("*?[", word.text[i]) != nullptr;
}

// Pattern expansion of one word's last component, against the sandbox; no
// match keeps the word. Quoted characters match only themselves.
std::vector<std::string> Expand(const Word& word) {
  // Only the part after the last slash is matched against a directory listing.
  size_t slash = word.text.rfind('/');
  size_t first = slash == std::string::npos ? 0 : slash + 1;
  bool any = false;
  for (size_t i = 0; i < word.text.size(); i++) {
    if (!IsPatternChar(word, i)) continue;
    if (i < first) return {word.text};  // patterns in directory parts are not expanded
    any = true;
  }
  if (!any) return {word.text};
  // The directory listed: "." for a bare name, "/" for a word such as "/x*", otherwise everything
  // before the last slash.
  std::string dir = slash == std::string::npos ? std::string(".")
                    : slash == 0               ? std::string("/")
                                               : word.text.substr(0, slash);
  std::string pattern;
  for (size_t i = first; i < word.text.size(); i++) {
    // Quoted metacharacters get a backslash so fnmatch takes them literally; for example, the word
    // "a*"b* (first part quoted) becomes the pattern a\*b*.
    if (word.quoted[i] == '1' && strchr("*?[]\\", word.text[i]) != nullptr) pattern += '\\';
    pattern += word.text[i];
  }
  std::vector<std::string> names;
  if (DIR* d = opendir(SimHostPath(dir).c_str())) {
    while (dirent* e = readdir(d)) {
      // A leading dot is matched only by a pattern that itself starts with '.', so * skips hidden
      // names, "." and "..".
      if (e->d_name[0] == '.' && pattern[0] != '.') continue;
      if (fnmatch(pattern.c_str(), e->d_name, 0) == 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  if (names.empty()) return {word.text};
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(slash == std::string::npos ? name : word.text.substr(0, slash + 1) + name);
  }
  return paths;
}

struct Redirect {
  std::string op;
  std::string target;
};

struct Command {
  std::vector<std::string> args;
  std::vector<Redirect> redirects;
};

void Complain(const std::string& text) { fputs(("sh: " + text + "\n").c_str(), stderr); }

// Runs one simple command with its redirections. stdinText is the pipe's input.
int RunCommand(const Command& command, bool background, const std::string& stdinText,
               std::string* stdoutText) {
  SimShellCall call;
  call.background = background;
  call.args = command.args;
  call.input = stdinText;
  // A redirection creates or empties its target before the command runs.
  std::string outFile, errFile;
  bool errToOut = false, outToErr = false;
  // Redirections are handled in order. A failing one returns 2 before the command runs, but
  // targets handled earlier stay created or emptied. 2>&1 and >&2 only set flags that take effect
  // after the command, wherever they stand among the redirections.
  for (const Redirect& r : command.redirects) {
    if (r.op == "2>&1") {
      errToOut = true;
      continue;
    }
    if (r.op == ">&2") {
      outToErr = true;
      continue;
    }
    if (r.op == "<") {
      // "<" replaces whatever the pipe delivered with the file's content.
      int error = SimShellReadFile(r.target, &call.input);
      if (error != 0) {
        Complain("can't open " + r.target + ": " + strerror(error));
        return 2;
      }
      continue;
    }
    bool append = r.op == ">>" || r.op == "2>>";
    // Writing nothing here truncates the target for > and 2>, and only creates it for >> and 2>>.
    // The command's output is appended later at 508.
    int error = SimShellWriteFile(r.target, "", append);
    if (error != 0) {
      Complain("can't create " + r.target + ": " + strerror(error));
      return 2;
    }
    (r.op[0] == '2' ? errFile : outFile) = r.target;
  }
  int status = 0;
  if (!call.args.empty()) {
    // Stays 127 when no entry has this name. A command of redirections only has no args and keeps
    // status 0.
    status = 127;
    bool known = false;
    for (const SimShellCommandEntry& entry : SimShellCommands()) {
      if (call.args[0] == entry.name) {
        status = entry.run(call);
        known = true;
        break;
      }
    }
    if (!known) call.errors += "sh: " + call.args[0] + ": not found\n";
  }
  // The errors are merged into the output before the output is merged into the errors. With both
  // flags set, everything ends up on standard error.
  if (errToOut) {
    call.output += call.errors;
    call.errors.clear();
  }
  if (outToErr) {
    call.errors += call.output;
    call.output.clear();
  }
  if (!outFile.empty()) {
    // Appends even for ">" because that target was already emptied at 479.
    int error = SimShellWriteFile(outFile, call.output, true);
    if (error != 0) {
      // The command itself sees the failed write and says so.
      std::string tool = call.args.empty() ? std::string("sh") : call.args[0];
      fputs((tool + ": write error: " + strerror(error) + "\n").c_str(), stderr);
      // A failed write changes the status only of a command that had succeeded.
      if (status == 0) status = 1;
    }
  } else {
    *stdoutText += call.output;
  }
  if (!errFile.empty()) {
    SimShellWriteFile(errFile, call.errors, true);
  } else if (!call.errors.empty()) {
    fputs(call.errors.c_str(), stderr);
  }
  return status;
}

}  // namespace

// An absent path fails with ENOENT before resolution, and a failed resolution gives ELOOP. Any
// read error is returned as EISDIR, the error fread reports on a directory that fopen accepted.
int SimShellReadFile(const std::string& path, std::string* content) {
  if (SimIsAbsent(path)) return ENOENT;
  std::string resolved;
  if (!SimResolve(path, true, &resolved)) return ELOOP;
  FILE* f = fopen(SimHostOf(resolved).c_str(), "rb");
  if (f == nullptr) return errno;
  char buffer[4096];
  size_t n;
  content->clear();
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) content->append(buffer, n);
  bool failed = ferror(f) != 0;
  fclose(f);
  return failed ? EISDIR : 0;
}

int SimShellWriteFile(const std::string& path, const std::string& content, bool append) {
  std::string resolved;
  if (!SimResolve(path, true, &resolved)) return ELOOP;
  if (SimIsReadonly(resolved)) return EROFS;
  // Only a truncating write credits the old size back, and only once the open has succeeded and
  // truncated the file. An append credits nothing.
  int64_t before = append ? 0 : SimDiskSize(resolved);
  int fd =
      open(SimHostOf(resolved).c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd < 0) return errno;
  SimDiskCharge(resolved, -before);
  int error = 0;
  size_t done = 0;
  while (error == 0 && done < content.size()) {
    ssize_t n = SimDiskWrite(fd, resolved, content.data() + done, content.size() - done);
    // A write that returns zero bytes becomes EIO, so the loop cannot spin forever.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  // A close failure is reported only when no earlier error occurred.
  if (close(fd) != 0 && error == 0) error = EIO;
  return error;
}

int SimShellRun(const std::string& commandLine) {
  std::vector<Token> tokens;
  if (!Tokenize(commandLine, &tokens)) {
    Complain("syntax error: unterminated quoted string");
    return 2;
  }
  int status = 0;
  // Starting as kSemi makes the first pipeline run unconditionally.
  TokenKind joiner = TokenKind::kSemi;
  size_t i = 0;
  while (i < tokens.size()) {
    // One pipeline.
    std::vector<Command> pipeline(1);
    while (i < tokens.size()) {
      const Token& t = tokens[i];
      if (t.kind == TokenKind::kWord) {
        // Only word tokens reach Expand; redirect targets (593) use the word's text unexpanded.
        for (std::string& a : Expand(t.word)) pipeline.back().args.push_back(a);
        i++;
      } else if (t.kind == TokenKind::kRedirect) {
        if (t.op == "2>&1" || t.op == ">&2") {
          pipeline.back().redirects.push_back({t.op, ""});
          i++;
          continue;
        }
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != TokenKind::kWord) {
          Complain("syntax error: redirection without a target");
          return 2;
        }
        pipeline.back().redirects.push_back({t.op, tokens[i + 1].word.text});
        i += 2;
      } else if (t.kind == TokenKind::kPipe) {
        pipeline.emplace_back();
        i++;
      } else {
        // Stops at &&, ||, ; or &, which become next below and are skipped by the i++.
        break;
      }
    }
    TokenKind next = i < tokens.size() ? tokens[i].kind : TokenKind::kSemi;
    i++;
    bool run = true;
    // A skipped pipeline leaves status unchanged. In "false && a || b", status stays 1 past a, so
    // b runs because the joiner before it is || and the status is not 0.
    if (joiner == TokenKind::kAndIf && status != 0) run = false;
    if (joiner == TokenKind::kOrIf && status == 0) run = false;
    if (run) {
      std::string data;
      for (const Command& command : pipeline) {
        std::string out;
        // Each stage reads the previous stage's output, and the pipeline's status is the last
        // stage's. Every stage of a pipeline ending in "&" is marked background.
        status = RunCommand(command, next == TokenKind::kAmp, data, &out);
        data = std::move(out);
      }
      // Only the last stage's output is printed, once the whole pipeline has finished.
      if (!data.empty()) fputs(data.c_str(), stdout);
      // A job sent to the background reports success to the shell at once.
      if (next == TokenKind::kAmp) status = 0;
    }
    joiner = next;
  }
  return status;
}
