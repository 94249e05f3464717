/*
 * Reads version and description from a trailer at the end of a library file. Open looks at the
 * last 8 bytes, a 4-byte tag and a 32-bit value, and either takes the version from them or lets
 * ReadTagList walk a longer list of records. The results stay in members, and the version getters
 * call Open themselves when no file is open. The file stays open until Close or the destructor.
 */
#include "engine/LibFileInfo.h"

#include "platform/File.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kHeaderSize = 8;

// The lowest byte comes first, whatever the host's byte order: bytes 01 02 03 04 give 0x04030201.
uint32_t ReadU32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool ReadAt(std::FILE* file, uint64_t offset, void* buffer, size_t size) {
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(buffer, 1, size, file) == size;
}

bool IsTag(const unsigned char* header, const char tag[4]) {
  return std::memcmp(header, tag, 4) == 0;
}

}  // namespace

C_LibFileInfo::C_LibFileInfo(const char* path) : m_path(path) {}

C_LibFileInfo::~C_LibFileInfo() { Close(); }

// Clearing the pointer makes a second call do nothing and lets Open start again.
void C_LibFileInfo::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

// The stored value has the major number in its lowest byte: 0x01230502 gives major 2, minor 5 and
// build 0x123.
void C_LibFileInfo::SetVersion(uint32_t value) {
  m_major = static_cast<uint8_t>(value);
  m_minor = static_cast<uint8_t>(value >> 8);
  m_build = static_cast<uint16_t>(value >> 16);
}

int32_t C_LibFileInfo::Open() {
  if (m_file) return 1;
  if (m_path.empty()) return 0;
  // Read-only: the trailer is only read, and a library that the user
  // keeps write-protected still reports its version.
  m_file = platform::OpenInputStream(m_path.GetText());
  if (!m_file) return 0;
  unsigned char header[kHeaderSize];
  if (std::fseek(m_file, 0, SEEK_END) != 0) {
    Close();
    return 0;
  }
  const long end = std::ftell(m_file);
  // Success without a version: the file could be opened, it just has no room for a trailer.
  if (end < static_cast<long>(kHeaderSize)) return 1;  // too short for a trailer
  const uint64_t fileSize = static_cast<uint64_t>(end);
  if (!ReadAt(m_file, fileSize - kHeaderSize, header, sizeof header)) {
    Close();
    return 0;
  }
  // This value is the version itself under a WLI tag, but the length of the whole trailer under
  // WLTL.
  const uint32_t value = ReadU32(header + 4);
  if (IsTag(header, "WLI\0")) {
    m_versionPresent = 1;
    m_trailerLength = kHeaderSize;
    SetVersion(value);
  } else if (IsTag(header, "WLTL")) {
    ReadTagList(value, fileSize);
  }
  return 1;
}

void C_LibFileInfo::ReadTagList(uint32_t length, uint64_t fileSize) {
  // A trailer holds at least its closing header and lies inside the file.
  if (length < kHeaderSize || length > fileSize) return;
  // In a 100-byte file with a trailer length of 40, the records start at 60 and the closing header
  // at 92.
  const uint64_t closing = fileSize - kHeaderSize;
  uint64_t at = fileSize - length;
  bool versionRead = false;
  std::string description;
  unsigned char header[kHeaderSize];
  while (at < closing) {
    // A record that does not fit ends the walk before anything is marked present, so a damaged
    // list reports neither version nor description.
    if (closing - at < kHeaderSize || !ReadAt(m_file, at, header, sizeof header)) return;
    at += kHeaderSize;
    const uint32_t value = ReadU32(header + 4);
    if (IsTag(header, "WLTL")) break;
    if (IsTag(header, "WLI\0")) {
      SetVersion(value);
      versionRead = true;
    } else if (IsTag(header, "WLDS")) {
      if (value > closing - at) return;  // the text would run past the trailer
      description.resize(value);
      if (value && !ReadAt(m_file, at, description.data(), value)) return;
      at += value;
    }
  }
  // Stored before the version test, so a trailer with only a description still delivers it.
  m_description = description.c_str();
  // Without a version record the trailer carries no version.
  if (!versionRead) return;
  m_versionPresent = 1;
  m_trailerLength = static_cast<uint16_t>(length);
}

uint32_t C_LibFileInfo::GetVersion() {
  if (!m_file) Open();
  if (!m_versionPresent) return 0;
  // The order differs from the file's: major 2, minor 5 and build 0x123 are returned as
  // 0x02050123, so that later versions compare greater.
  return static_cast<uint32_t>(m_major) << 24 | static_cast<uint32_t>(m_minor) << 16 | m_build;
}

int32_t C_LibFileInfo::GetVersionText(C_CUString& major, C_CUString& minor, C_CUString& build) {
  if (!m_file) Open();
  if (!m_versionPresent) return 0;
  char text[16];
  // The parts are written in hexadecimal, the minor one with two digits: the same version reads
  // "2", "05" and "123".
  std::snprintf(text, sizeof text, "%X", m_major);
  major = text;
  std::snprintf(text, sizeof text, "%02X", m_minor);
  minor = text;
  std::snprintf(text, sizeof text, "%X", m_build);
  build = text;
  return 1;
}
