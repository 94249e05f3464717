/*
 * Copies an object's bytes into m_bytes, then checks and decodes them in the order that Parse
 * sets. Each step relies on what earlier steps proved: the header gives the table offset, the
 * table gives the bodies, and the layout check puts those bodies inside the file, so that strings
 * and records can then be read from them. Symbols come before expressions and expressions before
 * relocations, because each indexes the one before. A failed step stores its text through Fail and
 * returns false up to ReadBuffer, which drops the partial tables.
 */
#include "outside/ObjReader/ObjReader.h"

#include "platform/File.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 56;
constexpr size_t kSectionHeaderSize = 40;

std::string Num(uint64_t v) { return std::to_string(v); }

// The fixed header words: offset, width, value, what the field is.
struct FixedField {
  size_t offset;
  int width;
  uint32_t value;
  const char* what;
};
// Offsets 20, 36 and 52 are absent because their values vary from file to file: ReadHeader keeps
// the first two, and ReadSectionHeaders takes the section count from the third.
constexpr FixedField kFixedFields[] = {
    {16, 4, 1, "file type"},          {24, 4, 2, "fixed word"},
    {28, 4, 0, "fixed word"},         {32, 4, 0, "fixed word"},
    {40, 4, 1, "fixed word"},         {44, 2, 56, "header size"},
    {46, 2, 0, "fixed word"},         {48, 2, 0, "fixed word"},
    {50, 2, 40, "section header size"}, {54, 2, 1, "section-name table index"},
};

// The record size each record section must have.
uint32_t RecordSizeOf(uint32_t type) {
  switch (type) {
    case C_ObjReader::kTypeSymbols: return 16;
    case C_ObjReader::kTypeExpressions: return 8;
    case C_ObjReader::kTypeRelocations: return 20;
    case C_ObjReader::kTypeLines: return 12;
    default: return 0;
  }
}

}  // namespace

bool C_ObjReader::ReadFile(const std::string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) {
    m_name = path;
    m_bytes.clear();
    return Fail("cannot be read");
  }
  return ReadBuffer(bytes.data(), bytes.size(), path);
}

bool C_ObjReader::ReadBuffer(const void* data, size_t size, const std::string& name) {
  m_name = name;
  m_bytes.assign(static_cast<const char*>(data), size);
  m_error.clear();
  // The section and symbol records of the object before stay, so that their
  // names' room serves this object's names: every record is written again
  // or dropped by the read.
  m_expressions.clear();
  m_relocations.clear();
  m_lines.clear();
  m_symbolSection = m_expressionSection = -1;
  if (Parse()) return true;
  m_sections.clear();
  m_symbols.clear();
  m_expressions.clear();
  m_relocations.clear();
  m_lines.clear();
  m_symbolSection = m_expressionSection = -1;
  return false;
}

bool C_ObjReader::Fail(const std::string& text) {
  m_error = m_name + ": " + text;
  return false;
}

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. There is no bounds check, so the
// caller must have shown that at + 4 does not pass the end of m_bytes. The top byte is made
// unsigned before its shift, since a value of 0x80 or more would otherwise reach the sign bit of
// an int.
uint32_t C_ObjReader::U32(size_t at) const {
  const auto* p = reinterpret_cast<const uint8_t*>(m_bytes.data()) + at;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

uint16_t C_ObjReader::U16(size_t at) const {
  const auto* p = reinterpret_cast<const uint8_t*>(m_bytes.data()) + at;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Adds the name when there is one, as in section 3 ("code"). Names are filled in midway through
// Parse; until then a record may still hold a name from the object read before, which is why the
// earlier checks write the bare number instead.
std::string C_ObjReader::Describe(uint32_t index) const {
  std::string text = "section " + Num(index);
  if (index < m_sections.size() && !m_sections[index].name.empty()) {
    text += " (\"" + m_sections[index].name + "\")";
  }
  return text;
}

bool C_ObjReader::Parse() {
  if (!ReadHeader() || !ReadSectionHeaders() || !CheckLayout()) return false;
  // String tables are checked before any name is taken, because TextAt looks for a closing NUL and
  // this check guarantees that there is one.
  for (uint32_t i = 1; i < m_sections.size(); ++i) {
    if (m_sections[i].type == kTypeStrings && !CheckStringTable(i)) return false;
  }
  if (m_sections[1].type != kTypeStrings) return Fail("section 1 (section-name table) is not a string table");
  for (uint32_t i = 1; i < m_sections.size(); ++i) {
    Section& s = m_sections[i];
    if (s.nameOffset >= m_sections[1].size) {
      return Fail("section " + Num(i) + ": name offset " + Num(s.nameOffset) +
                  " lies outside the section-name table (" + Num(m_sections[1].size) + " bytes)");
    }
    s.name.assign(TextAt(1, s.nameOffset));
  }
  if (!CheckRecordSizes() || !ReadSymbols() || !ReadExpressions()) return false;
  // A separate pass lets relocation and line sections stand before the symbol or expression table
  // in the file, since both tables are complete by now. Their records are appended in section
  // order.
  for (uint32_t i = 1; i < m_sections.size(); ++i) {
    if (m_sections[i].type == kTypeRelocations && !ReadRelocations(i)) return false;
    if (m_sections[i].type == kTypeLines && !ReadLines(i)) return false;
  }
  return true;
}

bool C_ObjReader::ReadHeader() {
  if (m_bytes.size() < kHeaderSize) {
    return Fail("file of " + Num(m_bytes.size()) + " bytes is too short for the 56-byte header");
  }
  // The initializer gives seven bytes and the language fills the other nine with zero, so bytes 7
  // to 15 of the file must be zero as well.
  static const uint8_t kIdent[16] = {0x7F, 'E', 'L', 'F', 0, 1, 2};
  if (std::memcmp(m_bytes.data(), kIdent, sizeof kIdent) != 0) {
    return Fail("header bytes 0-15 (identification) are not 7F 45 4C 46 00 01 02 00 ...");
  }
  for (const FixedField& f : kFixedFields) {
    const uint32_t v = f.width == 4 ? U32(f.offset) : U16(f.offset);
    if (v != f.value) {
      return Fail("header field " + Num(f.offset) + " (" + f.what + ") is " + Num(v) + ", not " +
                  Num(f.value));
    }
  }
  m_headerValue = U32(20);
  m_tableOffset = U32(36);
  return true;
}

bool C_ObjReader::ReadSectionHeaders() {
  const uint32_t count = U16(52);
  if (count < 2) {
    return Fail("header field 52 (section count) is " + Num(count) +
                ", too few for section 0 and the section-name table");
  }
  // The sum is made in 64 bits so that a large table offset cannot wrap round and pass the test.
  // With offset 100 and 3 headers the table ends at 100 + 120 = 220, so the file needs at least
  // 220 bytes.
  const uint64_t end = uint64_t(m_tableOffset) + kSectionHeaderSize * count;
  if (end > m_bytes.size()) {
    return Fail("header field 36 (section header table offset) " + Num(m_tableOffset) + " with " +
                Num(count) + " headers ends at " + Num(end) + ", past the end of the file (" +
                Num(m_bytes.size()) + " bytes)");
  }
  m_sections.resize(count);
  // The name pass in Parse starts at section 1, so a name left in record 0 by the previous object
  // would otherwise remain.
  m_sections[0].name.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = m_tableOffset + kSectionHeaderSize * i;
    Section& s = m_sections[i];
    uint32_t* fields[] = {&s.nameOffset, &s.type, &s.flags, &s.address, &s.offset,
                          &s.size, &s.link, &s.info, &s.alignment, &s.recordSize};
    for (size_t f = 0; f < 10; ++f) *fields[f] = U32(at + 4 * f);
  }
  const std::string_view first(m_bytes.data() + m_tableOffset, kSectionHeaderSize);
  if (first.find_first_not_of('\0') != std::string_view::npos) {
    return Fail("section 0: header is not all zero");
  }
  return true;
}

// The bodies lie end to end from the end of the header up to the table.
bool C_ObjReader::CheckLayout() {
  // With bodies of 20 and 12 bytes, section 1 must start at 56, section 2 at 76 and the table at
  // 88. As the table already lies inside the file, this chain proves that the bodies do too, and
  // later code indexes them on that basis. The 64-bit sum keeps huge sizes from wrapping.
  uint64_t expected = kHeaderSize;
  for (uint32_t i = 1; i < m_sections.size(); ++i) {
    if (m_sections[i].offset != expected) {
      return Fail("section " + Num(i) + ": body offset " + Num(m_sections[i].offset) +
                  " is not the end of the previous body, " + Num(expected));
    }
    expected += m_sections[i].size;
  }
  if (expected != m_tableOffset) {
    return Fail("the section bodies end at " + Num(expected) +
                ", not at the section header table offset " + Num(m_tableOffset));
  }
  return true;
}

bool C_ObjReader::CheckStringTable(uint32_t index) {
  const Section& s = m_sections[index];
  // The size test comes first because an empty table has no byte to look at. The leading NUL makes
  // offset 0 the empty string, and a table of a single NUL passes both tests.
  if (s.size == 0 || m_bytes[s.offset] != '\0') {
    return Fail("section " + Num(index) + ": string table does not begin with a NUL");
  }
  if (m_bytes[s.offset + s.size - 1] != '\0') {
    return Fail("section " + Num(index) + ": string table does not end with a NUL");
  }
  return true;
}

bool C_ObjReader::CheckRecordSizes() {
  for (uint32_t i = 1; i < m_sections.size(); ++i) {
    const Section& s = m_sections[i];
    const uint32_t want = RecordSizeOf(s.type);
    if (want == 0) continue;
    if (s.recordSize != want) {
      return Fail(Describe(i) + ": record size " + Num(s.recordSize) + ", expected " + Num(want));
    }
    // The readers divide the size by the record size, so a remainder would be a cut-off record
    // that they skip unnoticed. A symbol table of 40 bytes is refused, as 40 % 16 is 8; an empty
    // section passes here.
    if (s.size % want != 0) {
      return Fail(Describe(i) + ": size " + Num(s.size) + " is not a multiple of its record size " +
                  Num(want));
    }
  }
  return true;
}

// On entry found must hold -1, as ReadBuffer sets it; a value of 0 or more means that the type was
// already seen. It stays -1 when there is no such section, which is not an error here.
bool C_ObjReader::FindSingleSection(uint32_t type, const char* what, int& found) {
  for (uint32_t i = 1; i < m_sections.size(); ++i) {
    if (m_sections[i].type != type) continue;
    if (found >= 0) return Fail(Describe(i) + ": a second " + what);
    found = static_cast<int>(i);
  }
  return true;
}

bool C_ObjReader::ReadSymbols() {
  if (!FindSingleSection(kTypeSymbols, "symbol table", m_symbolSection)) return false;
  if (m_symbolSection < 0) {
    m_symbols.clear();
    return true;
  }
  const uint32_t index = static_cast<uint32_t>(m_symbolSection);
  const Section& s = m_sections[index];
  const uint32_t count = s.size / 16;
  if (s.link == 0 || s.link >= m_sections.size() || m_sections[s.link].type != kTypeStrings) {
    return Fail(Describe(index) + ": link " + Num(s.link) + " is not a string table");
  }
  // Record 0 must exist and cannot be the first global one. A table of 4 records accepts 1 to 4,
  // where 4 lies past the last record and so leaves no global ones.
  if (count == 0 || s.info == 0 || s.info > count) {
    return Fail(Describe(index) + ": info (first global) " + Num(s.info) + " outside 1.." + Num(count));
  }
  const std::string_view first(m_bytes.data() + s.offset, count ? 16 : 0);
  if (first.find_first_not_of('\0') != std::string_view::npos) {
    return Fail(Describe(index) + ": symbol 0 is not all zero");
  }
  const Section& names = m_sections[s.link];
  m_symbols.resize(count);
  for (uint32_t n = 0; n < count; ++n) {
    const size_t at = s.offset + size_t(16) * n;
    Symbol& sym = m_symbols[n];
    sym.nameOffset = U32(at);
    sym.value = U32(at + 4);
    sym.size = U32(at + 8);
    sym.info = static_cast<uint8_t>(m_bytes[at + 12]);
    sym.other = static_cast<uint8_t>(m_bytes[at + 13]);
    sym.sectionIndex = U16(at + 14);
    const auto where = [&] { return Describe(index) + ": symbol " + Num(n); };
    if (sym.nameOffset >= names.size) {
      return Fail(where() + ": name offset " + Num(sym.nameOffset) + " lies outside its string table (" +
                  Num(names.size) + " bytes)");
    }
    if (sym.sectionIndex != 0 && sym.sectionIndex != kAbsoluteIndex &&
        sym.sectionIndex >= m_sections.size()) {
      return Fail(where() + ": section index " + Num(sym.sectionIndex) + " names no section");
    }
    sym.name.assign(TextAt(s.link, sym.nameOffset));
  }
  return true;
}

bool C_ObjReader::ReadExpressions() {
  if (!FindSingleSection(kTypeExpressions, "expression table", m_expressionSection)) return false;
  if (m_expressionSection < 0) return true;
  const uint32_t index = static_cast<uint32_t>(m_expressionSection);
  const Section& s = m_sections[index];
  if (m_symbolSection < 0 || s.link != static_cast<uint32_t>(m_symbolSection)) {
    return Fail(Describe(index) + ": link " + Num(s.link) + " is not the symbol table");
  }
  const uint32_t count = s.size / 8;
  m_expressions.resize(count);
  for (uint32_t n = 0; n < count; ++n) {
    Expression& e = m_expressions[n];
    e.operation = U32(s.offset + size_t(8) * n);
    e.operand = U32(s.offset + size_t(8) * n + 4);
    const auto where = [&] { return Describe(index) + ": record " + Num(n); };
    // Operation 13 uses its operand as a symbol index, so that operand gets a range check; the
    // operands of 1, 12 and 14 are kept as they are.
    if (e.operation == 13 && e.operand >= m_symbols.size()) {
      return Fail(where() + ": symbol index " + Num(e.operand) + " outside the symbol table (" +
                  Num(m_symbols.size()) + " records)");
    }
    if (e.operation != 1 && e.operation != 12 && e.operation != 13 && e.operation != 14) {
      return Fail(where() + ": unknown operation " + Num(e.operation));
    }
  }
  return true;
}

// Relocation and line sections name the code section they belong to in
// their info field.
bool C_ObjReader::CheckPatchedSection(uint32_t index) {
  const uint32_t info = m_sections[index].info;
  if (info == 0 || info >= m_sections.size() || m_sections[info].type != kTypeCode) {
    return Fail(Describe(index) + ": info " + Num(info) + " is not a code section");
  }
  return true;
}

bool C_ObjReader::ReadRelocations(uint32_t index) {
  const Section& s = m_sections[index];
  if (!CheckPatchedSection(index)) return false;
  const uint32_t count = s.size / 20;
  // The link matters only for looking up expressions, so a relocation section without records may
  // carry any link.
  if (count && (m_expressionSection < 0 || s.link != static_cast<uint32_t>(m_expressionSection))) {
    return Fail(Describe(index) + ": link " + Num(s.link) + " is not the expression table");
  }
  const uint32_t codeSize = m_sections[s.info].size;
  for (uint32_t n = 0; n < count; ++n) {
    const size_t at = s.offset + size_t(20) * n;
    Relocation r{index, s.info, U32(at), U16(at + 10), U32(at + 12), U32(at + 16)};
    const auto where = [&] { return Describe(index) + ": record " + Num(n); };
    if (r.fieldKind != 7 && r.fieldKind != 15 && r.fieldKind != 23) {
      return Fail(where() + ": field kind " + Num(r.fieldKind) + " is not 7, 15 or 23");
    }
    // FieldBytes turns kinds 7, 15 and 23 into 1, 2 and 3 bytes. In 12 bytes of code, kind 23 fits
    // at offset 9, since 9 + 3 is 12, and is refused at offset 10. The 64-bit sum stops an offset
    // near the 32-bit limit from wrapping.
    if (uint64_t(r.offset) + r.FieldBytes() > codeSize) {
      return Fail(where() + ": patched field at " + Num(r.offset) + " lies outside " + Describe(s.info) +
                  " (" + Num(codeSize) + " bytes)");
    }
    if (r.first > r.last || r.last >= m_expressions.size()) {
      return Fail(where() + ": expression records " + Num(r.first) + ".." + Num(r.last) +
                  " outside the expression table (" + Num(m_expressions.size()) + " records)");
    }
    m_relocations.push_back(r);
  }
  return true;
}

bool C_ObjReader::ReadLines(uint32_t index) {
  const Section& s = m_sections[index];
  if (!CheckPatchedSection(index)) return false;
  if (s.link == 0 || s.link >= m_sections.size() || m_sections[s.link].type != kTypeStrings) {
    return Fail(Describe(index) + ": link " + Num(s.link) + " is not a string table");
  }
  const uint32_t count = s.size / 12;
  for (uint32_t n = 0; n < count; ++n) {
    const size_t at = s.offset + size_t(12) * n;
    Line l{index, s.info, U32(at), U32(at + 4), U32(at + 8), std::string()};
    const auto where = [&] { return Describe(index) + ": record " + Num(n); };
    // An offset equal to the code size is accepted, so a line record may mark the end of the code.
    if (l.codeOffset > m_sections[s.info].size) {
      return Fail(where() + ": code offset " + Num(l.codeOffset) + " lies outside " + Describe(s.info));
    }
    if (l.fileName >= m_sections[s.link].size) {
      return Fail(where() + ": file name offset " + Num(l.fileName) + " lies outside " + Describe(s.link));
    }
    l.file.assign(TextAt(s.link, l.fileName));
    m_lines.push_back(std::move(l));
  }
  return true;
}

int C_ObjReader::FindSection(std::string_view name) const {
  for (size_t i = 1; i < m_sections.size(); ++i) {
    if (m_sections[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The view points into m_bytes and holds only until the next read. Section 0 and indexes past the
// table give an empty view.
std::string_view C_ObjReader::Body(uint32_t index) const {
  if (index == 0 || index >= m_sections.size()) return {};
  return std::string_view(m_bytes.data() + m_sections[index].offset, m_sections[index].size);
}

// A checked string table ends with a NUL, so the string found at any offset
// inside it ends inside it too.
std::string C_ObjReader::StringAt(uint32_t index, uint32_t offset) const {
  return std::string(TextAt(index, offset));
}

std::string_view C_ObjReader::TextAt(uint32_t index, uint32_t offset) const {
  const std::string_view body = Body(index);
  if (offset >= body.size()) return {};
  const std::string_view rest = body.substr(offset);
  return rest.substr(0, rest.find('\0'));
}

uint32_t C_ObjReader::FirstGlobal() const {
  // 0 means that there is no symbol table, because an accepted table has an info of at least 1.
  return m_symbolSection < 0 ? 0 : m_sections[static_cast<size_t>(m_symbolSection)].info;
}
