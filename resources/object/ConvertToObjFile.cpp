#include "resources/object/ConvertToObjFile.h"

#include "common/CUUtil.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr int kGlobal = 1;

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Where "EQU" stands as a word of its own, after a name of at least one
// character and one separator, with a separator after it; -1 when nowhere.
int FindEquateKeyword(const C_CUString& upper) {
  for (size_t p = upper.find("EQU"); p != std::string::npos; p = upper.find("EQU", p + 1)) {
    if (p >= 2 && IsSeparator(upper[p - 1]) && p + 3 < upper.size() && IsSeparator(upper[p + 3])) {
      return static_cast<int>(p);
    }
  }
  return -1;
}

}  // namespace

C_ConvertToObjFile::C_ConvertToObjFile(const char* path, uint32_t headerFlag)
    : m_path(path), m_headerFlag(headerFlag) {
  m_assembler.Reset();
}

// A writer that was neither finished nor abandoned still writes its object,
// even one holding only the assembler's reset state.
C_ConvertToObjFile::~C_ConvertToObjFile() {
  if (!m_ended) Finish();
}

int C_ConvertToObjFile::WriteHeader(const char* /*chip*/) { return 1; }

// The labels this writer defines are global already.
int C_ConvertToObjFile::WritePublic(const char* /*label*/) { return 1; }

int C_ConvertToObjFile::WriteSection(const char* name) { return m_assembler.SelectSection(name); }

int C_ConvertToObjFile::WriteLabel(const char* label) { return m_assembler.DefineLabel(label, kGlobal); }

// "NAME EQU VALUE": the name is everything before the one separator in front
// of the keyword (a second separator stays part of it), the value everything
// after the one separator behind it, without trailing blanks.
int C_ConvertToObjFile::WriteLine(const char* text) {
  C_CUString line(text);
  line.TrimLeft();
  C_CUString upper(line);
  upper.MakeUpper();
  const int p = FindEquateKeyword(upper);
  if (p < 0) return 0;
  const C_CUString name = line.Left(p - 1);
  C_CUString valueText = line.Mid(p + 4);
  valueText.TrimRight();
  uint32_t value = 0;
  if (valueText.empty() || !ParseNumber(valueText.c_str(), &value)) return 0;
  return m_assembler.DefineSymbol(name.c_str(), value, kGlobal);
}

int C_ConvertToObjFile::WriteData(const uint8_t* bytes, uint32_t count, uint32_t size) {
  if (count > size) return 0;
  return m_assembler.EmitBytes(bytes, count) && WriteFill(size - count);
}

int C_ConvertToObjFile::WriteFileData(int fd, uint64_t offset, uint32_t count, uint32_t size) {
  if (count > size) return 0;
  if (count && (!m_file || !m_file->IsFileOf(fd))) {
    m_file = C_ElfFileBytes::Open(fd);
    if (!m_file) return 0;
  }
  return m_assembler.EmitFileBytes(m_file, offset, count) && WriteFill(size - count);
}

int C_ConvertToObjFile::WriteFill(uint32_t size) {
  static const auto kFill = [] {
    std::array<uint8_t, 4096> fill;
    fill.fill(0xFF);
    return fill;
  }();
  int result = 1;
  for (uint32_t left = size; result && left > 0;) {
    const uint32_t n = std::min<uint32_t>(left, kFill.size());
    result = m_assembler.EmitBytes(kFill.data(), n);
    left -= n;
  }
  return result;
}

int C_ConvertToObjFile::WriteExtern(const char* label) { return m_assembler.DeclareExternal(label); }

// A placeholder byte, patched by the linker through the reference.
int C_ConvertToObjFile::WriteAddrByte(const char* baseLabel, const char* label, uint32_t part,
                                      uint32_t offset) {
  if (!m_assembler.IsKnown(label)) return 0;
  const uint8_t placeholder = 0;
  if (!m_assembler.EmitBytes(&placeholder, 1)) return 0;
  const uint32_t shift = part == 1 ? 8 : part == 2 ? 16 : 0;
  return m_assembler.EmitSymbolRef(label, baseLabel, offset, 1, shift);
}

int C_ConvertToObjFile::DefineSymbol(const char* name, uint32_t value) {
  return m_assembler.DefineLabelAt(name, value, kGlobal);
}

int C_ConvertToObjFile::Finish() {
  if (m_ended) return 0;
  m_ended = true;
  C_CUFilePath path(m_path.c_str());
  const C_CUString source = path.GetPathWithoutExt() + ".app";
  return m_assembler.WriteObjectFile(m_path.c_str(), source.c_str(), m_headerFlag, m_keepNewerThan);
}

void C_ConvertToObjFile::Abandon() { m_ended = true; }
