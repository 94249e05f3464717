// A mask-option library for the lifecycle tests. Its buffer is 8 bytes for
// every chip except those whose name ends in "-SHORT", which get 2 bytes
// (the size is the library's to decide). The defaults ask for the pre-code
// adjustment: option bits set in bytes 0, 1 and 3.
#include <cstdint>
#include <cstring>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
uint32_t SizeFor(const char* chip) {
  const size_t length = chip ? std::strlen(chip) : 0;
  return length >= 6 && std::strcmp(chip + length - 6, "-SHORT") == 0 ? 2 : 8;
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
