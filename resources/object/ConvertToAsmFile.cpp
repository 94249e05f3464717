/*
 * Turns labels, section names and data bytes into assembler source lines and passes each finished
 * line to one atomic output file. The text writers all end in PutText, which answers 0 once the
 * file is gone. A null file pointer is the closed state, reached by a failed open, Finish or
 * Abandon, and nothing reopens it.
 */
#include "resources/object/ConvertToAsmFile.h"

#include <cstring>
#include <string>

namespace {

const char* OrEmpty(const char* text) { return text ? text : ""; }

// The operator that picks one byte of an address in the assembler's syntax.
const char* AddressPartOperator(uint32_t part) {
  switch (part) {
    case 0: return ".LOW.";
    case 1: return ".HIGH.";
    case 2: return ".HIGH8.";
    default: return "";
  }
}

constexpr char kDataPrefix[] = "    DB      ";
constexpr size_t kItemsPerLine = 8;

}  // namespace

C_ConvertToAsmFile::C_ConvertToAsmFile(const char* path) : m_file(std::make_unique<platform::AtomicFile>()) {
  // A null or empty path counts as a failed open.
  if (!path || !*path || !m_file->Open(path)) m_file.reset();
}

C_ConvertToAsmFile::~C_ConvertToAsmFile() {
  // Destroying a writer that is still open commits what was written; after Finish or Abandon there
  // is nothing left to commit.
  if (m_file) m_file->Commit();
}

int C_ConvertToAsmFile::PutText(const char* text, size_t size) {
  return m_file && m_file->Write(text, size) ? 1 : 0;
}

// One line: the format's single "%s" replaced by the text.
int C_ConvertToAsmFile::Put(const char* format, const char* text) {
  // The format must contain "%s". The text is copied as it stands, so percent signs in it have no
  // effect.
  const char* at = std::strstr(format, "%s");
  std::string line(format, at - format);
  line += OrEmpty(text);
  line += at + 2;
  return PutText(line.data(), line.size());
}

int C_ConvertToAsmFile::WriteHeader(const char* chip) {
  if (!Put("    CHIP %s\n", chip)) return 0;
  for (const char* line : {"    LONGA OFF\n", "    LONGI OFF\n", "    LINEAR ON\n", "    SYMBOLS\n",
                           "    DEBUG ASM\n"}) {
    if (!PutText(line, std::strlen(line))) return 0;
  }
  return 1;
}

int C_ConvertToAsmFile::WritePublic(const char* label) { return Put("    PUBLIC  %s\n", label); }
int C_ConvertToAsmFile::WriteExtern(const char* label) { return Put("    EXTERN  %s\n", label); }
int C_ConvertToAsmFile::WriteSection(const char* name) { return Put("    %s:      SECTION\n", name); }
int C_ConvertToAsmFile::WriteLabel(const char* label) { return Put("%s:\n", label); }
int C_ConvertToAsmFile::WriteLine(const char* text) { return Put("%s\n", text); }

int C_ConvertToAsmFile::WriteAddrByte(const char* /*baseLabel*/, const char* label, uint32_t part,
                                      uint32_t /*offset*/) {
  std::string line = kDataPrefix;
  // A part above 2 adds no operator, leaving the plain label.
  line += AddressPartOperator(part);
  line += '\t';
  line += OrEmpty(label);
  line += '\n';
  return PutText(line.data(), line.size());
}

// Lines of up to eight "%02XH" items joined by ", ": the data bytes while
// the count lasts, then FFH up to the field's size.
int C_ConvertToAsmFile::WriteData(const uint8_t* bytes, uint32_t count, uint32_t size) {
  static const char kHex[] = "0123456789ABCDEF";
  if (!m_file || count > size || (count && !bytes)) return 0;
  // A full line takes 12 prefix characters, 24 for the items, 14 for separators and a newline: 51
  // of the 53 bytes.
  char line[sizeof kDataPrefix + kItemsPerLine * 5];
  std::memcpy(line, kDataPrefix, sizeof kDataPrefix - 1);
  uint32_t at = 0;
  while (at < size) {
    char* p = line + sizeof kDataPrefix - 1;
    const uint32_t n = size - at < kItemsPerLine ? size - at : static_cast<uint32_t>(kItemsPerLine);
    for (uint32_t i = 0; i < n; ++i, ++at) {
      // With count 3 and size 10, the first line holds three data bytes and five FFH, the second
      // two FFH.
      const uint8_t b = at < count ? bytes[at] : 0xFF;
      *p++ = kHex[b >> 4];
      *p++ = kHex[b & 0x0F];
      *p++ = 'H';
      if (i + 1 < n) {
        *p++ = ',';
        *p++ = ' ';
      }
    }
    *p++ = '\n';
    if (!PutText(line, static_cast<size_t>(p - line))) return 0;
  }
  return 1;
}

int C_ConvertToAsmFile::Finish() {
  if (!m_file) return 0;
  const bool ok = m_file->Commit();
  // Dropping the file even after a failed commit keeps the destructor from committing again; a
  // second Finish answers 0.
  m_file.reset();
  return ok ? 1 : 0;
}

void C_ConvertToAsmFile::Abandon() {
  if (m_file) m_file->Discard();
  m_file.reset();
}
