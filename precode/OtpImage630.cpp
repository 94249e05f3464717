#include "precode/OtpImage630.h"

#include "precode/ChipTable.h"
#include "precode/LineReader.h"
#include "precode/MaskOption630.h"
#include "precode/ObjImage.h"
#include "precode/OutputFile.h"
#include "precode/PrecodeConsole.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kChunk = 1 << 16;  // a multiple of 16: chunks start on a line
constexpr uint32_t kTailSize = 7;
constexpr size_t kRowTail = 25;  // row bytes 25-31 are the image's last 7

const char kOtpHexDigits[] = "0123456789abcdef";

// The .hex text of bytes that start at image index: "%02x", then a space,
// or a line end after every 16th byte. CRLF, because programmers and the
// checksum files see these bytes.
void FormatHex(const uint8_t* bytes, size_t count, uint32_t index, std::string* text) {
  text->resize(count * 3 + count / 16 + 1);
  char* p = text->data();
  for (size_t i = 0; i < count; ++i) {
    *p++ = kOtpHexDigits[bytes[i] >> 4];
    *p++ = kOtpHexDigits[bytes[i] & 15];
    if ((index + i + 1) % 16 == 0) {
      *p++ = '\r';
      *p++ = '\n';
    } else {
      *p++ = ' ';
    }
  }
  text->resize(static_cast<size_t>(p - text->data()));
}

}  // namespace

C_OtpImage630::C_OtpImage630(C_ObjImage& obj, const C_TestCode& testCode, C_MaskOption630& option,
                             bool ideTail, C_PrecodeConsole& console)
    : m_obj(obj), m_testCode(testCode), m_option(option), m_ideTail(ideTail), m_console(console) {}

void C_OtpImage630::SetNames(const std::string& objName, const std::string& testCodeFile,
                             const std::string& speechIc) {
  m_objName = objName;
  m_testCodeFile = testCodeFile;
  m_speechIc = speechIc;
}

bool C_OtpImage630::SizeMismatch() {
  m_console.Err("\n%s File Cannot Match Speech IC %s Test Code Size !\n", m_testCodeFile.c_str(),
                m_speechIc.c_str());
  m_console.Beep();
  return false;
}

bool C_OtpImage630::WriteFailed() {
  m_console.Err("\n%s Hex File Can't Write to Disk !!\n", m_objName.c_str());
  m_console.Beep();
  return false;
}

// Image bytes 0-191. The OBJ bytes come in sequence from body byte 128:
// 32 for image bytes 128-159, 9 for row bytes 0-8, then 3 for row bytes
// 13-15 (body bytes 169-171, the reading goes on where it stopped).
bool C_OtpImage630::ComposeHead(uint8_t* head) {
  const uint8_t* test = m_testCode.Bytes();
  uint8_t* row = m_option.Row();
  std::memcpy(head, test, 128);
  if (!m_obj.SeekBody(128) || m_obj.Read(head + 128, 32) != 32) return false;
  if (m_obj.Read(row, 9) != 9 || m_obj.Read(row + 13, 3) != 3) return false;
  std::memcpy(head + 160, row, 16);
  std::memcpy(head + 176, test + 128, 16);
  return true;
}

// Image bytes from the code end on: test code, then the 7-byte tail.
uint8_t C_OtpImage630::TailByte(uint32_t index) const {
  if (index < kImageTotal630 - kTailSize) return m_testCode.Bytes()[index - kCodeEnd630 + 144];
  if (m_ideTail) return 0xFF;
  return m_option.Row()[kRowTail + (index - (kImageTotal630 - kTailSize))];
}

bool C_OtpImage630::Emit(const uint8_t* bytes, size_t count, uint32_t index, C_OutputFile& bin,
                         C_OutputFile* hex, C_OutputFile* noLock) {
  if (!bin.Write(bytes, count)) return false;
  if (!hex && !noLock) return true;
  FormatHex(bytes, count, index, &m_text);
  if (hex && !hex->Write(m_text)) return false;
  if (!noLock) return true;
  if (index <= kNoLockByte && kNoLockByte < index + count) {
    // The unlocked variant differs only in that byte's two characters.
    std::string unlocked;
    const uint8_t b = static_cast<uint8_t>(bytes[kNoLockByte - index] | 1);
    FormatHex(&b, 1, kNoLockByte, &unlocked);
    // Three characters a byte, one more for each line end before it.
    const size_t j = kNoLockByte - index;
    const size_t at = 3 * j + (index + j) / 16 - index / 16;
    std::string text = m_text;
    text.replace(at, 2, unlocked, 0, 2);
    return noLock->Write(text);
  }
  return noLock->Write(m_text);
}

bool C_OtpImage630::WriteImage630(C_OutputFile& bin, C_OutputFile* hex, C_OutputFile* noLock) {
  if (hex && !hex->IsOpen()) hex = nullptr;
  if (noLock && !noLock->IsOpen()) noLock = nullptr;
  uint8_t head[kImageHeadSize];
  if (!ComposeHead(head)) return SizeMismatch();
  if (!Emit(head, sizeof head, 0, bin, hex, noLock)) return WriteFailed();

  // The body, then the 0xFF fill, then the test code and the tail, in
  // chunks that all start on a 16-byte line.
  std::vector<uint8_t> chunk(kChunk);
  uint32_t index = kImageHeadSize;
  const uint64_t length = m_obj.ImageLength();
  if (!m_obj.SeekBody(index)) return SizeMismatch();
  while (index < kImageTotal630) {
    size_t n = std::min<size_t>(kChunk - index % kChunk, kImageTotal630 - index);
    if (index < length) {
      n = static_cast<size_t>(std::min<uint64_t>(n, length - index));
      if (m_obj.Read(chunk.data(), n) != n) return SizeMismatch();
    } else if (index < kCodeEnd630) {
      n = std::min<size_t>(n, kCodeEnd630 - index);
      std::memset(chunk.data(), 0xFF, n);
    } else {
      for (size_t i = 0; i < n; ++i) chunk[i] = TailByte(index + static_cast<uint32_t>(i));
    }
    if (!Emit(chunk.data(), n, index, bin, hex, noLock)) return WriteFailed();
    index += static_cast<uint32_t>(n);
  }
  m_console.Err("\nGenerating Hex file OK.");
  return true;
}

bool C_OtpImage630::ReadHexFile(C_OutputFile& hex) {
  // The finished file is read where it lies: under its temporary name
  // until the job is done.
  const std::string path = hex.Path();
  if (!hex.Finish()) return WriteFailed();
  FILE* file = std::fopen(hex.ReadPath().c_str(), "rb");
  if (!file) {
    m_console.Err("File %s cannot be opened.\n", path.c_str());
    m_console.Err("Cannot Open File.\n  -> %s\n", path.c_str());
    return false;
  }
  m_readBack.assign(kImageTotal630, 0xFF);
  size_t stored = 0;
  int lineNo = 0;
  bool ok = true;
  C_LineReader reader(file, 259);
  std::string_view piece;
  bool hitEnd = false;
  while (ok && stored < kImageTotal630 && reader.Next(&piece, &hitEnd)) {
    ++lineNo;
    // Up to 16 words a line, each ended by a space or the line end; the
    // CR of a CRLF line end is no part of a word.
    const char* p = piece.data();
    const char* const end = p + piece.size();
    size_t words = 0;
    while (p < end && words < 16 && stored < kImageTotal630) {
      if (*p == ' ' || *p == '\r' || *p == '\n') {
        ++p;
        continue;
      }
      const char* word = p;
      while (p < end && *p != ' ' && *p != '\r' && *p != '\n') ++p;
      const std::string_view text(word, static_cast<size_t>(p - word));
      ++words;
      uint8_t byte = 0xFF;
      // A damaged word must not read back as some byte that happens to
      // match the image.
      if (*word != 'x' && *word != 'X' && !ParseHexByte(text, &byte)) {
        m_console.Err("%s(%d): \"%.*s\" is not a hexadecimal byte.\n", path.c_str(), lineNo,
                      static_cast<int>(text.size()), text.data());
        ok = false;
        break;
      }
      m_readBack[stored++] = byte;
    }
  }
  if (reader.Failed()) ok = false;
  std::fclose(file);
  if (ok && stored != kImageTotal630)
    m_console.Err("%s holds %zu bytes, not %u.\n", path.c_str(), stored, unsigned(kImageTotal630));
  if (!ok || stored != kImageTotal630) {
    m_console.Err("\n%s Transfer to HEX verify fail \n", m_objName.c_str());
    m_console.Beep();
    return false;
  }
  return true;
}

bool C_OtpImage630::WriteSi8File(C_OutputFile& si8) {
  // Each bit of the first 8 bytes, bit 7 first, as a 9-bit word: 1ff or
  // 0ff. Two bytes a line, CRLF.
  for (size_t i = 0; i < 8 && i < m_readBack.size(); ++i) {
    for (int bit = 7; bit >= 0; --bit)
      si8.Print("%03x ", unsigned(((m_readBack[i] >> bit) & 1) << 8 | 0xFF));
    if (i % 2 == 1) si8.Write("\r\n");
  }
  m_console.Err("\nGenerating SI8 file OK.");
  return !si8.Failed();
}

bool C_OtpImage630::WriteRowFile(C_OutputFile& row) {
  for (size_t i = 0; i < 16; ++i) row.Print("%02x ", unsigned(m_option.Row()[i]));
  m_console.Err("\nGenerating ROW file OK.");
  return !row.Failed();
}

bool C_OtpImage630::VerifyImage630() {
  if (!m_obj.Reopen()) {
    m_console.Err("File %s cannot be opened.\n", m_objName.c_str());
    m_console.Err("Cannot Open File.\n  -> %s\n", m_objName.c_str());
    return false;
  }
  bool same = m_readBack.size() == kImageTotal630;
  // Bytes 0-191: the OBJ's bytes 128-159 read again, the row as written.
  uint8_t head[kImageHeadSize];
  const uint8_t* test = m_testCode.Bytes();
  std::memcpy(head, test, 128);
  if (!m_obj.SeekBody(128) || m_obj.Read(head + 128, 32) != 32) same = false;
  std::memcpy(head + 160, m_option.Row(), 16);
  std::memcpy(head + 176, test + 128, 16);
  if (same) same = std::memcmp(head, m_readBack.data(), sizeof head) == 0;

  // The body, then the fill, the test code and the tail.
  const uint64_t length = m_obj.ImageLength();
  std::vector<uint8_t> chunk(kChunk);
  uint32_t index = kImageHeadSize;
  if (same && !m_obj.SeekBody(index)) same = false;
  while (same && index < length) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, length - index));
    same = m_obj.Read(chunk.data(), n) == n &&
           std::memcmp(chunk.data(), m_readBack.data() + index, n) == 0;
    index += static_cast<uint32_t>(n);
  }
  for (; same && index < kCodeEnd630; ++index) same = m_readBack[index] == 0xFF;
  for (; same && index < kImageTotal630; ++index) same = m_readBack[index] == TailByte(index);

  if (!same) {
    m_console.Err("\n%s Transfer to HEX verify fail \n", m_objName.c_str());
    m_console.Beep();
    return false;
  }
  m_console.ErrColor(kAttrGreen, "\nVerify Hex file OK.\n");
  return true;
}

std::string ChecksumFileName(const std::string& path, int mode) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  std::string ext;
  std::string stem = path;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    ext = path.substr(dot + 1);
    stem = path.substr(0, dot);
  }
  if (mode == 2 && !ext.empty()) return stem + "_" + ext + ".chk";
  return stem + ".chk";
}

namespace {

// The 32-bit sum of every byte of the file at readPath; path names it.
bool SumOfFile(const std::string& readPath, const std::string& path, const std::string& workFolder,
               C_PrecodeConsole& console, uint32_t* sum) {
  FILE* file = std::fopen(readPath.c_str(), "rb");
  bool ok = file != nullptr;
  *sum = 0;
  if (file) {
    unsigned char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
      for (size_t i = 0; i < got; ++i) *sum += buffer[i];
    ok = !std::ferror(file);
    std::fclose(file);
  }
  if (!ok)
    console.Err("Failed to open file \"%s\" for reading (%s).\n", path.c_str(), workFolder.c_str());
  return ok;
}

// Writes the text into out, created for path and left finished.
bool WriteSmallFile(C_OutputFile& out, const std::string& path, const std::string& text,
                    const char* cannotOpen, C_PrecodeConsole& console) {
  if (!out.Create(path)) {
    console.Err(cannotOpen, path.c_str());
    return false;
  }
  if (!out.Write(text) || !out.Finish()) {
    console.Err("\n%s File Can't Write to Disk !!\n", path.c_str());
    console.Beep();
    return false;
  }
  return true;
}

}  // namespace

bool WriteChecksumFile(const std::string& path, const std::string& readPath, int mode,
                       const std::string& workFolder, C_PrecodeConsole& console, C_OutputFile& sumFile) {
  uint32_t sum = 0;
  if (!SumOfFile(readPath, path, workFolder, console, &sum)) return false;
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", unsigned(sum));
  if (mode == 0) {
    console.Out("%s", text);
    return true;
  }
  return WriteSmallFile(sumFile, ChecksumFileName(path, mode), text,
                        "Failed to open file \"%s\" for writing.\n", console);
}

bool WriteChecksumFile(const std::string& path, int mode, const std::string& workFolder,
                       C_PrecodeConsole& console) {
  C_OutputFile sumFile;
  return WriteChecksumFile(path, path, mode, workFolder, console, sumFile) && sumFile.Commit();
}

bool WriteCpTestFlag(int choice, const std::string& path, C_PrecodeConsole& console, C_OutputFile& out) {
  if (path.empty() || (choice != 0 && choice != 1)) return true;
  char line[64];
  std::snprintf(line, sizeof line, "%d      %s\r\n", choice, choice == 0 ? "default CP program" : "short CP program");
  return WriteSmallFile(out, path, line, "File %s can't be opened.\n", console);
}
