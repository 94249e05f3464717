// Test tool: copies an object file of the resource assembler's format as a
// standard 32-bit little-endian ELF file, so that the system's binary tools
// can read it. The format's header is the ELF32 header with e_type and
// e_machine widened to 32 bits each; the copy narrows them back (4 bytes
// less, so every body offset moves down by 4), sets the class, data and
// version bytes, and moves the format's own section types 18, 22 and 25
// into the user range, where the tools take them for opaque data (18 is
// SHT_SYMTAB_SHNDX to them).
//
//   ObjToElf32 IN.oc OUT.elf     exit 0 on success, 1 on failure
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool Convert(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  if (in.size() < 56) return false;
  const uint32_t tableOffset = Get32(in, 36);
  const uint16_t count = Get16(in, 52);
  if (tableOffset < 56 || uint64_t(tableOffset) + 40u * count > in.size()) return false;
  out.assign(52, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
  for (size_t i = 0; i < sizeof ident; ++i) out[i] = ident[i];
  Put16(out, 16, static_cast<uint16_t>(Get32(in, 16)));  // e_type
  Put16(out, 18, static_cast<uint16_t>(Get32(in, 20)));  // e_machine
  Put32(out, 20, 1);                                     // e_version
  Put32(out, 24, Get32(in, 28));                         // e_entry
  Put32(out, 28, Get32(in, 32));                         // e_phoff
  Put32(out, 32, tableOffset - 4);                       // e_shoff
  Put32(out, 36, Get32(in, 40));                         // e_flags
  Put16(out, 40, 52);                                    // e_ehsize
  Put16(out, 46, Get16(in, 50));                         // e_shentsize
  Put16(out, 48, count);                                 // e_shnum
  Put16(out, 50, Get16(in, 54));                         // e_shstrndx
  out.insert(out.end(), in.begin() + 56, in.end());
  for (uint16_t i = 1; i < count; ++i) {
    const size_t at = tableOffset - 4 + 40u * i;
    const uint32_t type = Get32(out, at + 4);
    if (type == 18 || type == 22 || type == 25) Put32(out, at + 4, 0x80000000u + type);
    Put32(out, at + 16, Get32(out, at + 16) - 4);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ObjToElf32 IN OUT\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> out;
  if (!in.good() && !in.eof()) return 1;
  if (!Convert(bytes, out)) {
    std::fprintf(stderr, "%s: not an object file of the expected layout\n", argv[1]);
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return file.good() ? 0 : 1;
}
