// A mask-option library for the lifecycle tests. Its buffer is 8 bytes for
// every chip except those whose name ends in "-SHORT", which get 2 bytes,
// and those ending in "-FOUR", which get 4 (the size is the library's to
// decide). The defaults ask for the pre-code
// adjustment: option bits set in bytes 0, 1 and 3.
#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
bool EndsWith(const char* chip, const char* suffix) {
  const size_t length = chip ? std::strlen(chip) : 0;
  const size_t suffixLength = std::strlen(suffix);
  return length >= suffixLength && std::strcmp(chip + length - suffixLength, suffix) == 0;
}

uint32_t SizeFor(const char* chip) {
  if (EndsWith(chip, "-SHORT")) return 2;
  return EndsWith(chip, "-FOUR") ? 4 : 8;
}
}  // namespace

EXPORT int32_t GetOptionBufferSize(const char* chip, uint32_t* size) {
  if (!chip || !size) return 0;
  *size = SizeFor(chip);
  return 1;
}

EXPORT int32_t InitOption(const char* chip, uint8_t* buffer) {
  if (!chip || !buffer) return 0;
  const uint8_t defaults[8] = {0x10, 0x02, 0x00, 0x02, 0, 0, 0, 0};
  std::memcpy(buffer, defaults, SizeFor(chip));
  return 1;
}
