// The program's own snprintf against the C library's, for every conversion,
// flag and size it takes, at every buffer size from none to more than enough.
#include "platform/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

// The sizes below cut the text on purpose.
#pragma GCC diagnostic ignored "-Wformat-truncation"

namespace {

// Runs both on the same format and arguments at buffer sizes 0 to 40, and
// checks the length, the text and that nothing past the size was written.
#define EXPECT_AS_SNPRINTF(format, ...)                                       \
  do {                                                                        \
    for (size_t size = 0; size <= 40; size++) {                               \
      char want[48], got[48];                                                 \
      memset(want, '#', sizeof want);                                         \
      memset(got, '#', sizeof got);                                           \
      int wantLength = snprintf(want, size, format, __VA_ARGS__);             \
      int gotLength = FormatText(got, size, format, __VA_ARGS__);             \
      EXPECT_EQ(gotLength, wantLength) << format << " at size " << size;      \
      EXPECT_EQ(std::string(got, sizeof got), std::string(want, sizeof want)) \
          << format << " at size " << size;                                   \
    }                                                                         \
  } while (false)

TEST(FormatText, IntegersAsTheCLibraryWritesThem) {
  EXPECT_AS_SNPRINTF("%d|%d|%d|%d", 0, 7, -42, INT_MIN);
  EXPECT_AS_SNPRINTF("%i %u %u", INT_MAX, 0u, UINT_MAX);
  EXPECT_AS_SNPRINTF("%x %X %02x%02x%02x", 0xBEEFu, 0xBEEFu, 0u, 0xAu, 0xFFu);
  EXPECT_AS_SNPRINTF("%lld %lld %lld", 0LL, LLONG_MIN, LLONG_MAX);
  EXPECT_AS_SNPRINTF("%llu %llx", ULLONG_MAX, 0x123456789ABCDEFULL);
  EXPECT_AS_SNPRINTF("%ld %lu %lx", LONG_MIN, ULONG_MAX, 0xFFFFUL);
  EXPECT_AS_SNPRINTF("%zu %zd %jd %td", sizeof(long long), static_cast<ssize_t>(-3),
                     static_cast<intmax_t>(-9), static_cast<ptrdiff_t>(5));
  EXPECT_AS_SNPRINTF("%hd %hu %hhd %hhu %hhx", 70000, 70000u, 300, 300u, 0x1FFu);
}

TEST(FormatText, FlagsWidthsAndPrecisionsAsTheCLibraryTakesThem) {
  EXPECT_AS_SNPRINTF("[%5d][%-5d][%05d][%+d][% d][%+05d]", 42, 42, -42, 42, 42, 42);
  EXPECT_AS_SNPRINTF("[%.3d][%.0d][%.0d][%8.3d][%-8.3x]", 7, 0, 1, -7, 0xAu);
  EXPECT_AS_SNPRINTF("[%#x][%#X][%#x][%#08x]", 255u, 255u, 0u, 255u);
  EXPECT_AS_SNPRINTF("[%*d][%-*d][%*d][%.*d]", 6, 1, 6, 2, -6, 3, 4, 5);
  EXPECT_AS_SNPRINTF("[%s][%8s][%-8s][%.2s][%.*s][%.0s]", "abc", "abc", "abc", "abc", 1, "abc",
                     "abc");
  EXPECT_AS_SNPRINTF("[%c][%3c][%-3c]", 'a', 'b', 'c');
  EXPECT_AS_SNPRINTF("100%% of %s", "it");
  EXPECT_AS_SNPRINTF("%s", "");
  // Flags the compiler's check refuses in a literal but the C library defines.
  for (const char* format : {"[%08.3d]", "[%+u]", "[% u]", "[%0-5d]", "[%-05x]"}) {
    char want[16], got[16];
    EXPECT_EQ(FormatText(got, sizeof got, format, 9), snprintf(want, sizeof want, format, 9));
    EXPECT_STREQ(got, want) << format;
  }
}

TEST(FormatText, TheProgramsOwnFormats) {
  EXPECT_AS_SNPRINTF("Boot picture %s is %lld bytes, more than 4 MiB: not shown\n",
                     "/hdd/tarvo/a/boot/bootlogo.mvi", 300000000LL);
  EXPECT_AS_SNPRINTF(" c #%02x%02x%02x\"", 0xD2, 0x00, 0xF0);
  EXPECT_AS_SNPRINTF("\"  %d    %d   %d    %d\"", 720, 576, 256, 2);
  EXPECT_AS_SNPRINTF("%d entries, %d listed, %d with problems, %d with warnings\n", 6, 5, 3, 2);
}

TEST(FormatText, WhatItDoesNotTakeIsShownAsItStands) {
  // Through a pointer, so that the compiler's format check lets it pass.
  for (const char* format : {"a %f b", "%p!", "%5.2e", "%n", "end %", "%lq"}) {
    char out[32];
    int length = FormatText(out, sizeof out, format, 1);
    EXPECT_STREQ(out, format);
    EXPECT_EQ(length, static_cast<int>(strlen(format)));
  }
  const char* volatile none = nullptr;  // hidden from the compiler's check
  char out[8] = "xxxxxxx";
  EXPECT_EQ(FormatText(out, sizeof out, "%s", none), 6);
  EXPECT_STREQ(out, "(null)");
}

}  // namespace
