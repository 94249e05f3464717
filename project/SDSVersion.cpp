// Reading and checking the "SDSVersion" stamp.
#include "project/SDSVersion.h"

#include "common/CUUtil.h"
#include "platform/Profile.h"

namespace {

// The profile read's buffer: 127 characters and the terminating NUL.
constexpr platform::DWORD kStampBufferSize = 128;
// Lower-case letters are accepted only within this many characters.
constexpr size_t kUpperCasedLength = 40;
constexpr int kFieldCount = 4;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The field's digits read onto all bits set; false for an empty field or
// any character that is not an upper-case hexadecimal digit.
bool ReadField(const C_CUString& field, uint32_t* value) {
  if (field.empty()) return false;
  uint32_t result = 0xFFFFFFFFu;
  for (char c : field) {
    const int digit = HexDigit(c);
    if (digit < 0) return false;
    result = result * 16u + static_cast<uint32_t>(digit);
  }
  *value = result;
  return true;
}

}  // namespace

C_CUString ReadSDSVersionText(const char* iniPath, const char* section, const char* key) {
  char buffer[kStampBufferSize] = {};
  if (iniPath && section && key) {
    platform::GetPrivateProfileString(section, key, "", buffer, kStampBufferSize, iniPath);
  }
  return C_CUString(buffer);
}

bool ReadSDSVersion(const char* iniPath, const char* section, const char* key, uint32_t* first,
                    uint32_t* second, uint32_t* third) {
  if (!iniPath || !FileExists(iniPath)) return false;
  C_CUString stamp = ReadSDSVersionText(iniPath, section, key);
  if (stamp.empty()) return false;
  for (size_t i = 0; i < stamp.size() && i < kUpperCasedLength; ++i) {
    if (stamp[i] >= 'a' && stamp[i] <= 'z') stamp[i] = static_cast<char>(stamp[i] - 'a' + 'A');
  }
  // Parsed into locals, so that a rejected stamp leaves the caller's
  // preset values in place.
  uint32_t fields[kFieldCount] = {};
  uint32_t sum = 0;
  for (int n = 0; n < kFieldCount; ++n) {
    if (!ReadField(GetDelimitedField(stamp.c_str(), n + 1), &fields[n])) return false;
    sum += fields[n];
  }
  if ((sum & 0xFFu) != 0) return false;
  if (first) *first = ~fields[0];
  if (second) *second = ~fields[1];
  if (third) *third = ~fields[2];
  return true;
}
