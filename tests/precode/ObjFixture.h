// Test fixtures for the pre-code converter, shared by the converter's own
// tests and the end-to-end tests of the child-process runner: a chip
// object image (OBJ) builder, a test-code file writer, a reference OTP
// image built straight from the layout, and a scratch folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace objfixture {

using Bytes = std::vector<uint8_t>;

constexpr size_t kHeader = 256, kTrailer = 34;
constexpr uint32_t kTotal = 0x100000, kCodeEnd = 0xFF800;
constexpr size_t kCodeSize = 2192;  // bytes of test code

struct ObjSpec {
  uint32_t chipId = 0x6307120;
  uint32_t imageLength = 0x68000;
  uint32_t maskOption = 0;
  uint32_t clock = 8192000;
  std::string magic = "KF01";
  uint32_t headerLength = 256;
  std::string customerId;  // space-padded to 8
  std::string bodyName = "K630LP120A";
  uint32_t seed = 7;
  int64_t lengthField = -1;  // header 192; -1: image length + 30
  int64_t bodyOffset = -1;   // header 188; -1: 256
  int sizeDelta = 0;         // bytes added (or cut) at the end of the body
};

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
inline void PutText(Bytes& b, size_t at, size_t width, const std::string& text) {
  for (size_t i = 0; i < width; ++i) b[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

// Pseudo-random bytes, so that every position of the image is told apart.
inline Bytes Noise(size_t n, uint32_t seed) {
  Bytes out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

inline uint16_t Sum16(const Bytes& b, size_t n) {
  uint16_t s = 0;
  for (size_t i = 0; i < n; ++i) s = static_cast<uint16_t>(s + b[i]);
  return s;
}

// Header | body | trailer, with a correct checksum in the last two bytes.
inline Bytes MakeObj(const ObjSpec& spec) {
  Bytes body = Noise(spec.imageLength, spec.seed);
  if (spec.sizeDelta > 0) body.resize(body.size() + spec.sizeDelta, 0x5A);
  if (spec.sizeDelta < 0) body.resize(body.size() - static_cast<size_t>(-spec.sizeDelta));
  Bytes obj(kHeader, 0);
  PutText(obj, 0, 4, spec.magic);
  Put32(obj, 4, spec.headerLength);
  PutText(obj, 12, 28, "fixture");
  PutText(obj, 40, 64, "");
  PutText(obj, 104, 16, "");
  PutText(obj, 120, 16, "");
  PutText(obj, 136, 24, "PROJECT");
  PutText(obj, 160, 8, spec.customerId);
  Put32(obj, 172, spec.chipId);
  Put32(obj, 188, spec.bodyOffset < 0 ? 256u : static_cast<uint32_t>(spec.bodyOffset));
  Put32(obj, 192, spec.lengthField < 0 ? spec.imageLength + 30 : static_cast<uint32_t>(spec.lengthField));
  PutText(obj, 196, 16, spec.bodyName);
  PutText(obj, 212, 16, "");
  PutText(obj, 228, 28, "");
  obj.insert(obj.end(), body.begin(), body.end());
  Bytes trailer(kTrailer, 0);
  Put32(trailer, 0, spec.maskOption);
  Put32(trailer, 4, spec.clock);
  obj.insert(obj.end(), trailer.begin(), trailer.end());
  const uint16_t sum = Sum16(obj, obj.size() - 2);
  obj[obj.size() - 2] = static_cast<uint8_t>(sum);
  obj[obj.size() - 1] = static_cast<uint8_t>(sum >> 8);
  return obj;
}

inline uint16_t ChecksumWord(const Bytes& obj) {
  return static_cast<uint16_t>(obj[obj.size() - 2] | obj[obj.size() - 1] << 8);
}

inline Bytes TestCodeBytes(uint32_t seed = 99) { return Noise(kCodeSize, seed); }

// The vendor's layout: an 8-character prefix, then 16 words a line.
inline std::string TestCodeText(const Bytes& code, const char* eol = "\r\n") {
  std::string text;
  char word[32];
  for (size_t i = 0; i < code.size(); i += 16) {
    std::snprintf(word, sizeof word, "%04X:   ", static_cast<unsigned>(i & 0xFFFF));
    text += word;
    for (size_t j = i; j < i + 16 && j < code.size(); ++j) {
      std::snprintf(word, sizeof word, j + 1 < i + 16 ? "%02X " : "%02X", code[j]);
      text += word;
    }
    text += eol;
  }
  return text;
}

// The option word the converter builds from mask option 0 (a command-line
// caller; the IDE's word also has bit 16).
constexpr uint32_t kWordMask0 = 0x3FFCE467;

// The OTP image, built from the layout rather than by the converter's code.
inline Bytes ReferenceImage(const Bytes& obj, const Bytes& code, uint32_t word, uint32_t optionBase,
                            bool ideTail) {
  const size_t body = Get32(obj, 188);
  const size_t length = Get32(obj, 192) - 30;
  Bytes img(kTotal, 0xFF);
  std::memcpy(&img[0], &code[0], 128);
  std::memcpy(&img[128], &obj[body + 128], 41);  // body 128-168
  Put32(img, 169, word);
  std::memcpy(&img[173], &obj[body + 169], 3);  // body 169-171
  std::memcpy(&img[176], &code[128], 16);
  std::memcpy(&img[192], &obj[body + 192], length - 192);
  std::memcpy(&img[kCodeEnd], &code[144], kTotal - 7 - kCodeEnd);
  if (!ideTail) Put32(img, kTotal - 7, optionBase);
  return img;
}

inline uint32_t Sum32(const std::string& bytes) {
  uint32_t s = 0;
  for (unsigned char c : bytes) s += c;
  return s;
}

inline std::string Hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

inline void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
inline void WriteBytes(const std::string& path, const Bytes& b) { WriteBytes(path, b.data(), b.size()); }
inline void WriteBytes(const std::string& path, const std::string& s) { WriteBytes(path, s.data(), s.size()); }

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Makes a device that refuses every write for lack of room (the system's
// full device) at the path: a write to it fails as on a full disk. An
// output that is a device is written in place, so the output it names
// cannot be written. False when devices cannot be made here.
inline bool MakeFullDevice(const std::string& path) {
  struct stat full {};
  return stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode) &&
         mknod(path.c_str(), S_IFCHR | 0666, full.st_rdev) == 0;
}

// The names of every entry of a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder below the temporary folder, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/precode-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) m_path = std::string(buf.data()) + "/";
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The folder, with a trailing '/'.
  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + name; }

 private:
  std::string m_path;
};

// Puts a non-empty folder where an output file would go: no write can
// create that file, and removing it as a file fails (tests run as root).
inline void BlockWithFolder(const std::string& path) {
  std::filesystem::create_directories(path);
  WriteBytes(path + "/keep", std::string("x"));
}

}  // namespace objfixture
