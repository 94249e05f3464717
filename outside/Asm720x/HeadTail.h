// The head and tail that the assembler library's AddHeadTail puts around a
// linked program image, so that what reads the image later can tell where
// it belongs and whether it arrived whole.
//
// Layout (all fields little-endian, no padding):
//
//   offset      size  field
//   0           4     magic "VAIM" (56 41 49 4D)
//   4           4     image length L in bytes
//   8           4     first address: bank << 16 | address of the image's
//                     first byte in the 6502 window (bank 0's first address
//                     for the program image)
//   12          L     the image, unchanged
//   12 + L      4     checksum: the sum of the L image bytes, modulo 2^32
//
// A wrapped file is 16 + L bytes. A file counts as wrapped when it is at
// least 16 bytes, begins with the magic, its length field is its size less
// 16 and its checksum matches; any other file is an image (an empty one
// included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr char kImageMagic[4] = {'V', 'A', 'I', 'M'};
constexpr size_t kImageHeadSize = 12;
constexpr size_t kImageTailSize = 4;

uint32_t ImageChecksum(const void* data, size_t size);
bool IsWrappedImage(const std::string& bytes);

// Wraps the image file at `path` in place, through a temporary file renamed
// over it: false with `error` set (and the file as it was) when the file is
// missing, already wrapped, too large or cannot be written.
bool WrapImageFile(const std::string& path, uint32_t firstAddress, std::string* error);
