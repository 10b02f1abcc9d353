// Values from outside on shell command lines: one word, unchanged by the shell.
#include "app/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What the host's /bin/sh makes of a word: printf's output for it.
std::string ShellWord(const std::string& word) {
  // The format puts '|' after each argument printf receives, so the word count shows in the
  // result: a correctly quoted 'a b' comes back as "a b|", while an unquoted a b would come back
  // as "a|b|".
  std::string command = "printf '%s|' " + word;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "(popen failed)";
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST(ShellQuote, PlainValuesStayAndOthersBecomeOneWord) {
  const struct {
    const char* value;
    const char* quoted;
  } cases[] = {
      {"img-1.2_x", "img-1.2_x"},
      {"Img+2,a=b@c%d/e:f", "Img+2,a=b@c%d/e:f"},
      {"192.168.0.5", "192.168.0.5"},
      {"", ""},
      {"a b", "'a b'"},
      {"q'uote", "'q'\\''uote'"},
      {"''", "''\\'''\\'''"},
      {"$(id)", "'$(id)'"},
      {"`id`", "'`id`'"},
      {"x;reboot", "'x;reboot'"},
      {"a*", "'a*'"},
      {"\xC3\xA9t\xC3\xA9", "'\xC3\xA9t\xC3\xA9'"},
      {"cr\r", "'cr\r'"},
  };
  for (const auto& c : cases) {
    // QuotedSize(n) is the buffer size for n input bytes in the worst case, so 32 covers every
    // value in the table.
    char out[QuotedSize(32)];
    ASSERT_TRUE(ShellQuote(c.value, out, sizeof out)) << c.value;
    EXPECT_STREQ(out, c.quoted);
    if (c.value[0] != 0) {
      EXPECT_EQ(ShellWord(out), std::string(c.value) + "|") << out;
    }
  }
}

TEST(ShellQuote, TheWorstCaseFitsItsSizeAndLessDoesNot) {
  // Each quote becomes four bytes, plus the outer pair, so 31 quotes give 31*4+2 = 126 bytes; the
  // length check below shows QuotedSize(31) leaves exactly one byte for the terminator.
  std::string quotes(31, '\'');
  char out[QuotedSize(31)];
  ASSERT_TRUE(ShellQuote(quotes.c_str(), out, sizeof out));
  EXPECT_EQ(strlen(out), sizeof out - 1);
  EXPECT_EQ(ShellWord(out), quotes + "|");
  // One byte short fails, and the buffer is left as an empty string rather than a truncated quote.
  EXPECT_FALSE(ShellQuote(quotes.c_str(), out, sizeof out - 1));
  EXPECT_STREQ(out, "");
  // "plain" needs no quoting but still needs 6 bytes with its terminator, so a 5-byte buffer
  // fails.
  EXPECT_FALSE(ShellQuote("plain", out, 5));
  EXPECT_STREQ(out, "");
}

}  // namespace
