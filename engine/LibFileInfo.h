// The version trailer at the end of a library file. The last 8 bytes are a
// header {tag, value} (little-endian u32 each):
//   "WLI\0"  the value is the version (byte 0 major, byte 1 minor, bytes
//            2-3 the build); the trailer is these 8 bytes;
//   "WLTL"   the value is the length of a tagged trailer that ends with this
//            header: records of an 8-byte header, "WLDS" followed by
//            `value` bytes of description text (no NUL), "WLI\0" carrying
//            the version, other tags carrying nothing, up to the "WLTL".
// Any other end: no version.
#pragma once
#include "common/CUString.h"

#include <cstdint>
#include <cstdio>

class C_LibFileInfo {
 public:
  explicit C_LibFileInfo(const char* path);
  virtual ~C_LibFileInfo();  // closes the file
  C_LibFileInfo(const C_LibFileInfo&) = delete;
  C_LibFileInfo& operator=(const C_LibFileInfo&) = delete;

  // Opens the file for reading (a read-only file reports its version too)
  // and reads its trailer: 1, or 0 when the file cannot be opened
  // or read. 1 at once when it is open already.
  int32_t Open();
  // (major << 24) | (minor << 16) | build; 0 when there is no version.
  uint32_t GetVersion();
  // The major as "%X", the minor as "%02X", the build as "%X"; 0 (texts
  // untouched) when there is no version, else 1.
  int32_t GetVersionText(C_CUString& major, C_CUString& minor, C_CUString& build);

  const C_CUString& GetDescription() const { return m_description; }
  uint16_t GetTrailerLength() const { return m_trailerLength; }

 private:
  // Walks a tagged trailer of `length` bytes; every read stays inside the
  // trailer, so a malformed one cannot reach before it or allocate more
  // than the file holds.
  void ReadTagList(uint32_t length, uint64_t fileSize);
  void SetVersion(uint32_t value);
  void Close();

  std::FILE* m_file = nullptr;
  C_CUString m_path;
  uint32_t m_versionPresent = 0;
  uint16_t m_trailerLength = 0;
  uint8_t m_major = 0;
  uint8_t m_minor = 0;
  uint16_t m_build = 0;
  C_CUString m_description;
};
