/*
 * Opens an OBJ file, checks its layout and keeps the fields that the conversion needs, then serves
 * the body bytes from the same open handle. Opening reads the header first, because the trailer is
 * located from the file size measured there, and then compares that size with the header's length
 * field. The checksum pass, the body reads and Reopen share one file position, so a body read
 * needs its own SeekBody after either of the others. The hexadecimal parsers here share one digit
 * table.
 */
#include "precode/ObjImage.h"

#include "precode/ChipTable.h"
#include "precode/PrecodeConsole.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Chip IDs (top four bits cleared) of the parts an OBJ may be made for.
constexpr uint32_t kAcceptedChipIds[] = {
    0x6307120, 0x6307160, 0x6307200, 0x6307240, 0x6307280, 0x6307320, 0x6407040, 0x6407080,
    0x6407120, 0x6407160, 0x6407200, 0x6407201, 0x6407240, 0x6407280, 0x6407330,
};

// Code printed with the speech IC message when the OBJ's chip ID is refused.
constexpr unsigned kChipIdRefused = 0x215;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

// Text fields of the header: offset and width.
struct TextField {
  size_t offset, width;
  bool cutAtSpace;
};
constexpr TextField kTextFields[] = {
    {0, 4, true},     {12, 28, false},  {40, 64, false},  {104, 16, false}, {120, 16, false},
    {136, 24, true},  {160, 8, true},   {196, 16, true},  {212, 16, true},  {228, 28, false},
};

// Space-padded texts: a space in the last byte ends the text, and the
// fields that hold one word end at their first space.
void NormaliseHeader(unsigned char* header) {
  // A first field of "KF" and two spaces loses its last space, then is cut at the first one,
  // leaving "KF". The binary numbers between the fields are not touched.
  for (const TextField& f : kTextFields) {
    unsigned char* text = header + f.offset;
    if (text[f.width - 1] == ' ') text[f.width - 1] = '\0';
    if (!f.cutAtSpace) continue;
    for (size_t i = 0; i < f.width; ++i)
      if (text[i] == ' ') {
        text[i] = '\0';
        break;
      }
  }
}

// A text that fills its field has no terminating zero, so the width bounds the length.
std::string FieldText(const unsigned char* header, size_t offset, size_t width) {
  const char* p = reinterpret_cast<const char*>(header + offset);
  return std::string(p, strnlen(p, width));
}

// Only the low 28 bits are compared: 0x56307320 becomes 0x6307320 and is accepted.
bool IsAcceptedChipId(uint32_t chipId) {
  uint32_t id = chipId & kObjChipIdMask;
  return std::find(std::begin(kAcceptedChipIds), std::end(kAcceptedChipIds), id) !=
         std::end(kAcceptedChipIds);
}

// Digit values by character, -1 for a character that is no hex digit
// (a table: the read-back of the .hex looks at three million of them).
struct HexDigitTable {
  signed char value[256];
  constexpr HexDigitTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<signed char>(c - 'A' + 10);
  }
};
constexpr HexDigitTable kHexDigits;

// The cast keeps characters from 0x80 up from becoming negative indexes where char is signed.
int HexDigit(char c) { return kHexDigits.value[static_cast<unsigned char>(c)]; }

}  // namespace

// Higher digits fall off the top: "12345" gives 0x2345. A result of 1 can be the text "1" or a bad
// character; IsHexDigits tells them apart.
uint16_t ParseHex16(std::string_view text) {
  uint16_t value = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return 1;
    value = static_cast<uint16_t>(value * 16 + d);
  }
  return value;
}

bool IsHexDigits(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
}

// On failure *value keeps what it held before.
bool ParseHexByte(std::string_view word, uint8_t* value) {
  if (word.empty()) return false;
  unsigned v = 0;
  for (char c : word) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
    // Checking after each digit keeps v at 4095 or less, so a long word cannot overflow it.
    if (v > 0xFF) return false;
  }
  *value = static_cast<uint8_t>(v);
  return true;
}

bool C_ObjImage::OpenObjFile(const std::string& path, const std::string& name,
                             C_PrecodeConsole& console, bool diagnostic) {
  Close();
  m_path = path;
  // Only a regular file is read: a FIFO or a device is refused, never
  // waited on.
  std::string problem;
  m_file = platform::OpenInputStream(path, &problem);
  if (!m_file && platform::PathFileExists(path)) {
    console.Err("\n%s: cannot be read: %s\n", name.c_str(), problem.c_str());
    console.Beep();
    return false;
  }
  if (!m_file) {
    console.Err("\n%s File Name Not Exists !!\n", name.c_str());
    console.Beep();
    return false;
  }
  // ReadTrailer relies on the m_fileSize that ReadHeader sets.
  bool ok = ReadHeader(console) && ReadTrailer();
  if (ok && diagnostic)
    console.Debug("%s\t\tMaskOption=0x%X.\n", name.c_str(), unsigned(m_maskOption));
  if (ok && diagnostic) console.ErrColor(kAttrDiag, "OBJ is %s.\n", m_bodyName.c_str());
  // The body must lie between header and trailer; the lengths are 64-bit
  // so that no field value can wrap the comparison.
  if (ok) ok = m_fileSize == m_imageLength + kObjHeaderSize + kObjTrailerSize &&
               m_bodyOffset + m_imageLength <= m_fileSize - kObjTrailerSize;
  // For an image length of 524288 the file must be 524578 bytes (256 + 524288 + 34). A refused
  // chip ID also ends here, so its own message is followed by this one.
  if (!ok) {
    Close();
    console.Err("\n%s FILE Format Not Correct !!\n", name.c_str());
    console.Beep();
  }
  return ok;
}

bool C_ObjImage::ReadHeader(C_PrecodeConsole& console) {
  // The size is the position at the end of the file; the second seek returns to the start for the
  // header read.
  if (std::fseek(m_file, 0, SEEK_END) != 0) return false;
  long end = std::ftell(m_file);
  if (end < 0 || std::fseek(m_file, 0, SEEK_SET) != 0) return false;
  m_fileSize = static_cast<uint64_t>(end);

  unsigned char header[kObjHeaderSize];
  if (std::fread(header, 1, sizeof header, m_file) != sizeof header) return false;
  NormaliseHeader(header);
  if (Le32(header + 4) != kObjHeaderSize || strncasecmp(reinterpret_cast<char*>(header), "KF", 2) != 0)
    return false;

  // Stored before the check because the refusal message takes its name from m_chipId.
  m_chipId = Le32(header + 172);
  if (!IsAcceptedChipId(m_chipId)) {
    console.Err("\nSpeech IC %s is not accepted or doesn't match the obj file. (0x%X) \n",
                SpeechIcName().c_str(), kChipIdRefused);
    console.Beep();
    return false;
  }
  uint32_t lengthField = Le32(header + 192);
  // A smaller field would wrap the unsigned subtraction below: 29 - 30 would give 4294967295. A
  // field of exactly 30 means an empty body.
  if (lengthField < kObjLengthBias) return false;
  m_customerId = FieldText(header, 160, 8);
  m_bodyOffset = Le32(header + 188);
  m_imageLength = lengthField - kObjLengthBias;
  m_bodyName = FieldText(header, 196, 16);
  m_customCode = CustomCodeOfBodyName(m_bodyName);
  return true;
}

bool C_ObjImage::ReadTrailer() {
  // Without this the unsigned subtraction below could wrap for a file under 34 bytes.
  if (m_fileSize < kObjHeaderSize + kObjTrailerSize) return false;
  unsigned char trailer[kObjTrailerSize];
  if (std::fseek(m_file, static_cast<long>(m_fileSize - kObjTrailerSize), SEEK_SET) != 0 ||
      std::fread(trailer, 1, sizeof trailer, m_file) != sizeof trailer)
    return false;
  m_maskOption = Le32(trailer);
  m_clockValue = Le32(trailer + 4);
  // Trailer bytes 32-33 are the last two of the file, the ones VerifyObjChecksum leaves out of its
  // sum.
  m_checksumWord = Le16(trailer + 32);
  return true;
}

bool C_ObjImage::VerifyObjChecksum() {
  if (!m_file || m_fileSize < 2 || std::fseek(m_file, 0, SEEK_SET) != 0) return false;
  uint64_t left = m_fileSize - 2;
  // The sum wraps at 16 bits, so 0xFFFF plus 2 becomes 1.
  uint16_t sum = 0;
  unsigned char buffer[1 << 16];
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof buffer));
    size_t got = std::fread(buffer, 1, want, m_file);
    for (size_t i = 0; i < got; ++i) sum = static_cast<uint16_t>(sum + buffer[i]);
    // A short read fails the check and also ends a loop that could otherwise never bring left to
    // 0.
    if (got != want) return false;
    left -= got;
  }
  return sum == m_checksumWord;
}

// The header and trailer are not parsed again: the earlier values stay in use. If opening fails,
// the object is left closed.
bool C_ObjImage::Reopen() {
  if (m_file) std::fclose(m_file);
  m_file = platform::OpenInputStream(m_path);
  return m_file != nullptr;
}

// Only the handle is dropped; m_path stays for Reopen. Clearing the pointer makes a second Close
// harmless.
void C_ObjImage::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

// n counts from the body offset and is not compared with the image length, so the caller has to
// keep within it.
bool C_ObjImage::SeekBody(uint64_t n) {
  return m_file && std::fseek(m_file, static_cast<long>(m_bodyOffset + n), SEEK_SET) == 0;
}

// A count below size means the end of the file, a read error or a closed file; callers compare it
// with what they asked for.
size_t C_ObjImage::Read(void* buffer, size_t size) {
  return m_file ? std::fread(buffer, 1, size, m_file) : 0;
}

// Prints all 32 bits, including the top four that the acceptance check ignores. The longest
// result, K and eight digits, fits the buffer.
std::string C_ObjImage::SpeechIcName() const {
  char text[16];
  std::snprintf(text, sizeof text, "K%X", unsigned(m_chipId));
  return text;
}
