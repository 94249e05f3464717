/*
 * Packs object files into one library file and unpacks them again. Build writes a header with an
 * empty slot for the index offset, then the bodies, then the index; the slot is filled once the
 * bodies' total size is known, and the version trailer ends the file. Read checks the magic, the
 * trailer and the index offset first, and only then walks the index with a Cursor that stops at
 * the trailer, copying out one member per entry.
 */
#include "outside/L720x/LinkLibrary.h"

#include <cstring>

namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

// A bounded reader over the index: every read checks the remaining bytes.
class Cursor {
 public:
  Cursor(std::string_view bytes, size_t at, size_t end) : m_bytes(bytes), m_at(at), m_end(end) {}
  bool U32(uint32_t* v) {
    // Needs m_at <= m_end, or the unsigned difference wraps; Read refuses an index offset past the
    // trailer before it builds a Cursor from it.
    if (m_end - m_at < 4) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_at;
    *v = p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
    m_at += 4;
    return true;
  }
  bool Text(std::string* text) {
    uint32_t length = 0;
    // Comparing with the bytes left, rather than adding length to m_at, cannot wrap on a huge
    // length.
    if (!U32(&length) || m_end - m_at < length) return false;
    text->assign(m_bytes.data() + m_at, length);
    m_at += length;
    return true;
  }

 private:
  std::string_view m_bytes;
  size_t m_at, m_end;
};

}  // namespace

bool C_LinkLibrary::LooksLikeLibrary(std::string_view bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

uint32_t C_LinkLibrary::TrailerValue(uint32_t packed) {
  // Version 1.2 build 3 comes in as 0x01020003 and leaves as 0x00030201, which PutU32 stores as
  // the bytes 01 02 03 00.
  const uint32_t major = packed >> 24, minor = (packed >> 16) & 0xFF, build = packed & 0xFFFF;
  return major | (minor << 8) | (build << 16);
}

std::string C_LinkLibrary::Build(const std::vector<Member>& members, uint32_t packedVersion) {
  std::string out(kMagic, 8);
  PutU32(out, static_cast<uint32_t>(members.size()));
  PutU32(out, 0);  // the index offset, known once the bodies are in
  std::vector<uint32_t> offsets;
  for (const Member& m : members) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += m.bytes;
  }
  const uint32_t index = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<char>((index >> (8 * i)) & 0xFF);
  for (size_t n = 0; n < members.size(); ++n) {
    PutU32(out, offsets[n]);
    PutU32(out, static_cast<uint32_t>(members[n].bytes.size()));
    PutText(out, members[n].name);
    PutU32(out, static_cast<uint32_t>(members[n].globals.size()));
    for (const std::string& g : members[n].globals) PutText(out, g);
  }
  // The explicit length keeps the zero byte, at which a plain C string would end.
  out.append("WLI\0", 4);
  PutU32(out, TrailerValue(packedVersion));
  return out;
}

bool C_LinkLibrary::Read(std::string_view bytes, const std::string& name, std::vector<Member>* members,
                         std::string* error) {
  members->clear();
  const auto fail = [&](const std::string& what) {
    members->clear();
    *error = name + ": " + what;
    return false;
  };
  if (!LooksLikeLibrary(bytes) || bytes.size() < 16 + kTrailerSize) return fail("not a library of this linker");
  if (std::memcmp(bytes.data() + bytes.size() - kTrailerSize, "WLI\0", 4) != 0) {
    return fail("the library has no version trailer");
  }
  const size_t end = bytes.size() - kTrailerSize;
  uint32_t count = 0, index = 0;
  Cursor head(bytes, 8, 16);
  // Neither read can fail, as the size check above guarantees at least 24 bytes.
  head.U32(&count);
  head.U32(&index);
  if (index < 16 || index > end) return fail("index offset " + std::to_string(index) + " lies outside the file");
  Cursor at(bytes, index, end);
  // Nothing is reserved from count, so an inflated one costs no memory: the first entry past the
  // end fails in the Cursor.
  for (uint32_t n = 0; n < count; ++n) {
    Member m;
    uint32_t offset = 0, size = 0, globals = 0;
    if (!at.U32(&offset) || !at.U32(&size) || !at.Text(&m.name) || !at.U32(&globals)) {
      return fail("index entry " + std::to_string(n) + " runs past the end of the index");
    }
    // Summed in 64 bits, since offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
    // pass.
    if (offset < 16 || uint64_t(offset) + size > index) {
      return fail("member " + std::to_string(n) + " lies outside the members' area");
    }
    m.bytes.assign(bytes.data() + offset, size);
    for (uint32_t g = 0; g < globals; ++g) {
      std::string global;
      if (!at.Text(&global)) return fail("index entry " + std::to_string(n) + " runs past the end of the index");
      m.globals.push_back(std::move(global));
    }
    members->push_back(std::move(m));
  }
  return true;
}
