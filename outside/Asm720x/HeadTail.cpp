/*
 * Puts a head and a checksum tail around an image file and recognises files that already have
 * them. Wrapping reads the whole file, refuses it if the recognition test passes, and writes head,
 * image and tail through one atomic file that replaces the original on commit.
 */
#include "outside/Asm720x/HeadTail.h"

#include "platform/File.h"

#include <cstring>

namespace {

void PutHeadU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  // Without the cast a signed char such as 0x80 would widen to 0xFFFFFF80 and overwrite the higher
  // bytes with ones.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(p[i]);
  return v;
}

}  // namespace

uint32_t ImageChecksum(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += bytes[i];
  return sum;
}

bool IsWrappedImage(const std::string& bytes) {
  const size_t frame = kImageHeadSize + kImageTailSize;
  // The size test must come first: it keeps the reads inside the string and the subtraction below
  // from wrapping.
  if (bytes.size() < frame || std::memcmp(bytes.data(), kImageMagic, 4) != 0) return false;
  const size_t length = bytes.size() - frame;
  if (GetU32(bytes.data() + 4) != length) return false;
  return GetU32(bytes.data() + kImageHeadSize + length) ==
         ImageChecksum(bytes.data() + kImageHeadSize, length);
}

bool WrapImageFile(const std::string& path, uint32_t firstAddress, std::string* error) {
  std::string image;
  if (!platform::FileExists(path) || !platform::ReadWholeFile(path, &image)) {
    *error = "cannot read the image " + path;
    return false;
  }
  if (IsWrappedImage(image)) {
    *error = "the image " + path + " already has its head and tail";
    return false;
  }
  // The limit leaves room for 16 more bytes, so the wrapped size fits in 32 bits too.
  if (image.size() > 0xFFFFFFFFull - kImageHeadSize - kImageTailSize) {
    *error = "the image " + path + " is too large for its head";
    return false;
  }
  uint8_t head[kImageHeadSize];
  std::memcpy(head, kImageMagic, 4);
  PutHeadU32(head + 4, static_cast<uint32_t>(image.size()));
  PutHeadU32(head + 8, firstAddress);
  uint8_t tail[kImageTailSize];
  PutHeadU32(tail, ImageChecksum(image.data(), image.size()));
  platform::AtomicFile out;
  if (!out.Open(path) || !out.Write(head, sizeof head) || !out.Write(image) ||
      !out.Write(tail, sizeof tail) || !out.Commit()) {
    *error = "cannot write the image " + path + platform::WriteFailureSuffix(path);
    return false;
  }
  return true;
}
