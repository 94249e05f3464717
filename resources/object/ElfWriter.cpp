#include "resources/object/ElfWriter.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kNoAddress = 0xFFFFFFFF;
constexpr uint32_t kFlagsAllocated = 2;
constexpr uint32_t kSymbolNamesIndex = 2;
constexpr uint32_t kSymbolTableIndex = 3;

// ".relxeb", ".relxeb1", ... among the sections actually written.
std::string NumberedName(const char* base, int number) {
  return number == 0 ? std::string(base) : std::string(base) + std::to_string(number);
}

// The object file being written.
class C_ElfFileSink final : public C_ElfSink {
 public:
  explicit C_ElfFileSink(platform::AtomicFile& file) : m_file(file) {}
  bool Write(const void* data, size_t size) override { return m_file.Write(data, size); }

 private:
  platform::AtomicFile& m_file;
};

// The bytes of the object file already there, taken in order: a write
// that differs from them is refused.
class C_ElfCompareSink final : public C_ElfSink {
 public:
  explicit C_ElfCompareSink(const std::string& bytes) : m_bytes(bytes) {}
  bool Write(const void* data, size_t size) override {
    if (size > m_bytes.size() - m_at || std::memcmp(m_bytes.data() + m_at, data, size) != 0) {
      return false;
    }
    m_at += size;
    return true;
  }
  bool AtEnd() const { return m_at == m_bytes.size(); }

 private:
  const std::string& m_bytes;
  size_t m_at = 0;
};

bool IsLater(const platform::FileTime& a, const platform::FileTime& b) {
  return a.seconds != b.seconds ? a.seconds > b.seconds : a.nanoseconds > b.nanoseconds;
}

}  // namespace

C_ElfWriter::C_ElfWriter() = default;
C_ElfWriter::~C_ElfWriter() = default;

int C_ElfWriter::Init(uint32_t headerValue, const char* objectPath, uint32_t localCount,
                      uint32_t globalCount) {
  if (!objectPath) return -1;
  // Every record must be addressable by a 32-bit body size.
  const uint64_t records = uint64_t(localCount) + globalCount + 2;
  if (records * 16 > 0xFFFFFFFFull) return -1;
  m_headerValue = headerValue;
  m_symbolNames.Clear();
  m_symbolNames.AddString(objectPath);
  m_symbols = std::make_unique<C_ElfSym>(&m_symbolNames, static_cast<uint32_t>(records));
  m_symbols->Header().info = localCount + 2;
  return 0;
}

int C_ElfWriter::AddCodeSection(const char* name, uint32_t address, uint32_t type, uint32_t flags) {
  if (!name || m_code.size() >= static_cast<size_t>(kMaxCodeSections)) return -1;
  // Made also before Init: the resource-binary assembler opens its sections
  // first and initialises the writer only when it knows its symbol count.
  // Only Write needs Init.
  CodeParts parts;
  parts.code = std::make_unique<C_ElfCode>(name, address, type, flags);
  parts.code->UseArena(&m_arena);
  parts.relocations = std::make_unique<C_ElfRelxe>();
  parts.lines = std::make_unique<C_ElfSrcLine>();
  m_code.push_back(std::move(parts));
  return static_cast<int>(m_code.size() - 1);
}

C_ElfCode* C_ElfWriter::CodeSection(int n) {
  return n >= 0 && static_cast<size_t>(n) < m_code.size() ? m_code[n].code.get() : nullptr;
}

C_ElfRelxe* C_ElfWriter::Relocations(int n) {
  return n >= 0 && static_cast<size_t>(n) < m_code.size() ? m_code[n].relocations.get() : nullptr;
}

int C_ElfWriter::SetSymbol(uint32_t index, const char* name, uint32_t value, uint8_t type,
                           uint16_t sectionIndex) {
  if (!m_symbols) return -1;
  return m_symbols->SetRecord(index, name, value, type, sectionIndex) ? 0 : -1;
}

uint32_t C_ElfWriter::AddSourceFile(const char* name) {
  return m_sourceFiles.AddString(name ? name : "");
}

int C_ElfWriter::AddLine(int n, uint32_t codeOffset, uint32_t line, uint32_t fileName) {
  C_ElfCode* code = CodeSection(n);
  if (!code || codeOffset > code->BodySize() || fileName >= m_sourceFiles.BodySize()) return -1;
  m_code[n].lines->AddRecord(codeOffset, line, fileName);
  return 0;
}

// Section names are looked up before they are added, so that sections of
// one name share one string.
uint32_t C_ElfWriter::SectionName(const std::string& name) {
  auto found = m_nameOffsets.find(name);
  if (found != m_nameOffsets.end()) return found->second;
  const uint32_t offset = m_sectionNames.AddString(name.c_str());
  m_nameOffsets.emplace(name, offset);
  return offset;
}

void C_ElfWriter::AddSection(std::vector<C_ElfBase*>& sections, C_ElfBase* section,
                             const std::string& name, uint32_t type, uint32_t link, uint32_t info) {
  ElfSectionHeader& h = section->Header();
  h.name = SectionName(name);
  h.type = type;
  h.flags = kFlagsAllocated;
  h.address = kNoAddress;
  h.link = link;
  h.info = info;
  h.alignment = 1;
  sections.push_back(section);
}

// Every section of the file in index order (index 0 is null), with its
// header fields filled except offset and size.
std::vector<C_ElfBase*> C_ElfWriter::LayOutSections() {
  m_sectionNames.Clear();
  m_nameOffsets.clear();
  std::vector<C_ElfBase*> sections{nullptr};
  AddSection(sections, &m_sectionNames, ".shstrndx", kElfTypeStrings, 0, 0);
  AddSection(sections, &m_symbolNames, ".strtab", kElfTypeStrings, 0, 0);
  const uint32_t firstGlobal = m_symbols->Header().info;
  AddSection(sections, m_symbols.get(), ".symtab", kElfTypeSymbols, kSymbolNamesIndex, firstGlobal);
  for (CodeParts& parts : m_code) {
    C_ElfCode& code = *parts.code;
    AddSection(sections, &code, code.Name(), code.Type(), 0, 0);
    code.Header().flags = code.Flags();
    if (code.Address() != 0) {
      code.Header().address = code.Address();
      code.Header().link = kSymbolNamesIndex;
    }
  }
  uint32_t expressionIndex = 0;
  if (m_expressions && m_expressions->RecordCount() > 0) {
    expressionIndex = static_cast<uint32_t>(sections.size());
    AddSection(sections, m_expressions, ".exprtab", kElfTypeExpressions, kSymbolTableIndex, 0);
  }
  int written = 0;
  for (size_t i = 0; i < m_code.size(); ++i) {
    if (m_code[i].relocations->RecordCount() == 0) continue;
    AddSection(sections, m_code[i].relocations.get(), NumberedName(".relxeb", written++),
               kElfTypeRelocations, expressionIndex, static_cast<uint32_t>(kFirstCodeIndex + i));
  }
  if (m_code.empty()) return sections;
  const uint32_t sourceFilesIndex = static_cast<uint32_t>(sections.size());
  AddSection(sections, &m_sourceFiles, ".filestrtab", kElfTypeStrings, 0, 0);
  written = 0;
  for (size_t i = 0; i < m_code.size(); ++i) {
    if (m_code[i].lines->RecordCount() == 0) continue;
    AddSection(sections, m_code[i].lines.get(), NumberedName(".linetab", written++), kElfTypeLines,
               sourceFilesIndex, static_cast<uint32_t>(kFirstCodeIndex + i));
  }
  return sections;
}

void C_ElfWriter::StoreHeader(uint8_t* out, uint32_t tableOffset, uint16_t sectionCount) const {
  static const uint8_t kIdent[16] = {0x7F, 'E', 'L', 'F', 0, 1, 2};
  for (int i = 0; i < 16; ++i) out[i] = kIdent[i];
  PutU32(out + 16, 1);  // relocatable
  PutU32(out + 20, m_headerValue);
  PutU32(out + 24, 2);
  PutU32(out + 28, 0);
  PutU32(out + 32, 0);
  PutU32(out + 36, tableOffset);
  PutU32(out + 40, 1);
  PutU16(out + 44, kElfHeaderSize);
  PutU16(out + 46, 0);
  PutU16(out + 48, 0);
  PutU16(out + 50, kElfSectionHeaderSize);
  PutU16(out + 52, sectionCount);
  PutU16(out + 54, 1);  // ".shstrndx"
}

int C_ElfWriter::Write(const char* path) {
  // A writer that was never initialised holds no object: it writes nothing
  // and leaves any file at the path alone. Its one caller in the pipeline
  // does not get here when Init failed.
  if (!m_symbols) return 0;
  if (!path || !*path) return -1;
  const std::vector<C_ElfBase*> sections = LayOutSections();
  if (sections.size() > kMaxSections) return -1;

  // Bodies follow the header end to end; the header table comes last, and
  // every offset must fit its 32-bit field.
  uint64_t offset = kElfHeaderSize;
  for (size_t i = 1; i < sections.size(); ++i) {
    ElfSectionHeader& h = sections[i]->Header();
    const uint64_t size = sections[i]->BodySize();
    if (offset + size > 0xFFFFFFFFull) return -1;
    h.offset = static_cast<uint32_t>(offset);
    h.size = static_cast<uint32_t>(size);
    offset += size;
  }
  if (offset + kElfSectionHeaderSize * sections.size() > 0xFFFFFFFFull) return -1;

  const uint64_t fileSize = offset + kElfSectionHeaderSize * sections.size();
  if (!m_keepNewerThan.empty() && HoldsSameObject(path, sections, offset, fileSize)) return 0;

  platform::AtomicFile file;
  if (!file.Open(path)) return -1;
  C_ElfFileSink sink(file);
  if (!Emit(sink, sections, offset)) return -1;
  // The build records the stamp of the object it has just written: the
  // commit keeps it from the open file, so that the object need not be
  // looked up in its (large) folder again.
  return file.CommitKeepingInfo() ? 0 : -1;
}

bool C_ElfWriter::Emit(C_ElfSink& sink, const std::vector<C_ElfBase*>& sections,
                       uint64_t tableOffset) const {
  uint8_t header[kElfHeaderSize];
  StoreHeader(header, static_cast<uint32_t>(tableOffset), static_cast<uint16_t>(sections.size()));
  if (!sink.Write(header, sizeof header)) return false;
  for (size_t i = 1; i < sections.size(); ++i) {
    if (sections[i]->WriteBody(sink) != static_cast<int64_t>(sections[i]->BodySize())) return false;
  }
  std::vector<uint8_t> table(kElfSectionHeaderSize * sections.size(), 0);
  for (size_t i = 1; i < sections.size(); ++i) {
    sections[i]->Header().Store(table.data() + kElfSectionHeaderSize * i);
  }
  return sink.Write(table.data(), table.size());
}

bool C_ElfWriter::HoldsSameObject(const char* path, const std::vector<C_ElfBase*>& sections,
                                  uint64_t tableOffset, uint64_t fileSize) const {
  // The cheap tests first: the file's size, then its time against the
  // input's; the bytes are read only when both pass.
  platform::FileInfo object, input;
  if (!platform::GetFileInfo(path, &object) || object.size != fileSize ||
      !platform::GetFileInfo(m_keepNewerThan, &input) || !IsLater(object.lastWrite, input.lastWrite)) {
    return false;
  }
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes) || bytes.size() != fileSize) return false;
  C_ElfCompareSink compare(bytes);
  return Emit(compare, sections, tableOffset) && compare.AtEnd();
}
