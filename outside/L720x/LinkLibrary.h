// C_LinkLibrary: the linker's library file, a bundle of object files with
// an index of their global names, ended by the version trailer that the
// build library's version reader understands.
//
// Layout (integers little-endian u32 unless said otherwise):
//   0   "L720xLIB" (8 bytes)
//   8   member count
//   12  offset of the index
//   16  the member objects, end to end, each unchanged
//   index: per member: body offset, body size, name length, the name (no
//       NUL), global count, then per global its length and its bytes
//   last 8 bytes: "WLI" and a zero byte, then the version value: byte 0
//       major, byte 1 minor, bytes 2-3 the build (u16)
//
// Reading checks every offset, length and count against the file before it
// is used; a fault refuses the whole file with one text naming it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class C_LinkLibrary {
 public:
  static constexpr char kMagic[9] = "L720xLIB";
  static constexpr size_t kTrailerSize = 8;

  struct Member {
    std::string name;
    std::string bytes;
    std::vector<std::string> globals;  // the defined global names of the object
  };

  // Whether the bytes begin like a library.
  static bool LooksLikeLibrary(std::string_view bytes);
  // The version value of the trailer from the packed form
  // major << 24 | minor << 16 | build.
  static uint32_t TrailerValue(uint32_t packed);

  // The whole file; `packedVersion` as TrailerValue takes it.
  static std::string Build(const std::vector<Member>& members, uint32_t packedVersion);
  // False with `error` ("name: what") when the bytes are no sound library.
  static bool Read(std::string_view bytes, const std::string& name, std::vector<Member>* members,
                   std::string* error);
};
