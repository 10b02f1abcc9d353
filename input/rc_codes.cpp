// The remote's code table: codes with high byte 0x5C name their key by the low byte.
#include <cstdint>

#include "input/keys.h"
#include "input/rc.h"

namespace {

struct RcCode {
  uint8_t lowByte;
  uint8_t key;
};

constexpr RcCode kRcCodes[] = {
    {0x00, RC_0},     {0x01, RC_1},     {0x02, RC_2},     {0x03, RC_3},      {0x04, RC_4},
    {0x05, RC_5},     {0x06, RC_6},     {0x07, RC_7},     {0x08, RC_8},      {0x09, RC_9},
    {0x2E, RC_RIGHT}, {0x2F, RC_LEFT},  {0x0E, RC_UP},    {0x0F, RC_DOWN},   {0x30, RC_OK},
    {0x28, RC_HIDE},  {0x0C, RC_KEY16}, {0x55, RC_GREEN}, {0x52, RC_YELLOW}, {0x2D, RC_RED},
    {0x3B, RC_BLUE},  {0x16, RC_PLUS},  {0x17, RC_MINUS}, {0x82, RC_HELP},   {0x27, RC_KEY24},
    {0x20, RC_QUIT},  {0x53, RC_KEY83}, {0x54, RC_KEY84},
};
constexpr int kRcCodeCount = sizeof kRcCodes / sizeof kRcCodes[0];

constexpr uint32_t kTableHighByte = 0x5C;

struct RcLowByteTable {
  uint8_t key[256];
};

constexpr RcLowByteTable BuildLowByteTable() {
  RcLowByteTable table{};
  for (uint8_t& key : table.key) key = RC_NONE;
  for (const RcCode& code : kRcCodes) table.key[code.lowByte] = code.key;
  return table;
}

constexpr RcLowByteTable kLowByteTable = BuildLowByteTable();

// A duplicate low byte would silently shadow a key, a duplicate key would make
// two buttons the same; both only show as a count that no longer adds up.
constexpr int CountNamedLowBytes() {
  int count = 0;
  for (uint8_t key : kLowByteTable.key) count += key != RC_NONE;
  return count;
}

constexpr bool KeysDistinct() {
  for (int i = 0; i < kRcCodeCount; i++) {
    for (int j = i + 1; j < kRcCodeCount; j++) {
      if (kRcCodes[i].key == kRcCodes[j].key) return false;
    }
  }
  return true;
}

constexpr bool DigitsInOrder() {
  for (int digit = 0; digit <= 9; digit++) {
    if (kLowByteTable.key[digit] != digit) return false;
  }
  return true;
}

constexpr bool NoKeyOutsideTheRange() {
  for (const RcCode& code : kRcCodes) {
    if (code.key >= RC_NONE) return false;
  }
  return true;
}

static_assert(kRcCodeCount == 28, "the remote has 28 named buttons");
static_assert(CountNamedLowBytes() == kRcCodeCount, "a low byte is listed twice");
static_assert(KeysDistinct(), "two low bytes give the same key");
static_assert(DigitsInOrder(), "digit keys are low bytes 0x00 to 0x09 in order");
static_assert(NoKeyOutsideTheRange(), "a table key collides with RC_NONE, RC_TIMEOUT or RC_IDLE");
static_assert(kLowByteTable.key[0x82] == RC_HELP && kLowByteTable.key[0x83] == RC_NONE,
              "0x82 is the highest low byte with a key");

}  // namespace

int32_t RcTranslate(uint32_t code) {
  // The second code form carries its key in the low six bits.
  if (((code >> 8) & 0xFF) != kTableHighByte) return static_cast<int32_t>(code & 63);
  return kLowByteTable.key[code & 0xFF];
}
