#include "resources/object/ElfSection.h"

#include <algorithm>
#include <iterator>
#include <cstring>

void ElfSectionHeader::Store(uint8_t* out) const {
  const uint32_t fields[] = {name, type, flags, address, offset, size, link, info, alignment, recordSize};
  for (size_t i = 0; i < std::size(fields); ++i) PutU32(out + 4 * i, fields[i]);
}

// ---- C_ElfBase -------------------------------------------------------------

C_ElfBase::C_ElfBase(size_t chunkBytes, uint32_t recordSize) : m_chunkBytes(chunkBytes) {
  m_header.recordSize = recordSize;
}

C_ElfBase::~C_ElfBase() = default;

uint64_t C_ElfBase::Add(const void* data, size_t size) {
  const uint64_t before = m_size;
  const uint8_t* from = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // The first chunk is made only when something is added, so that the
    // many sections that stay empty cost no body memory.
    if (m_chunks.empty() || m_fill == m_chunkBytes) {
      m_chunks.push_back(std::make_unique<uint8_t[]>(m_chunkBytes));
      m_fill = 0;
    }
    const size_t n = std::min(size, m_chunkBytes - m_fill);
    std::memcpy(m_chunks.back().get() + m_fill, from, n);
    m_fill += n;
    from += n;
    size -= n;
    m_size += n;
  }
  ++m_records;
  return before;
}

void C_ElfBase::ResetBody() {
  m_chunks.clear();
  m_fill = 0;
  m_size = 0;
  m_records = 0;
}

uint8_t* C_ElfBase::At(uint64_t offset) {
  return m_chunks[offset / m_chunkBytes].get() + offset % m_chunkBytes;
}

const uint8_t* C_ElfBase::At(uint64_t offset) const {
  return m_chunks[offset / m_chunkBytes].get() + offset % m_chunkBytes;
}

std::vector<uint8_t> C_ElfBase::BuildImage() const {
  std::vector<uint8_t> image;
  image.reserve(m_size);
  for (size_t i = 0; i < m_chunks.size(); ++i) {
    const size_t used = i + 1 == m_chunks.size() ? m_fill : m_chunkBytes;
    image.insert(image.end(), m_chunks[i].get(), m_chunks[i].get() + used);
  }
  return image;
}

// Small chunks are gathered into larger writes: one write call per chunk
// would cost a system call per kilobyte.
int64_t C_ElfBase::WriteBody(platform::AtomicFile& file) const {
  constexpr size_t kGather = 64 * 1024;
  std::vector<uint8_t> gathered;
  gathered.reserve(std::min<uint64_t>(m_size, kGather));
  for (size_t i = 0; i < m_chunks.size(); ++i) {
    const size_t used = i + 1 == m_chunks.size() ? m_fill : m_chunkBytes;
    if (gathered.size() + used > kGather && !gathered.empty()) {
      if (!file.Write(gathered.data(), gathered.size())) return -1;
      gathered.clear();
    }
    gathered.insert(gathered.end(), m_chunks[i].get(), m_chunks[i].get() + used);
  }
  if (!gathered.empty() && !file.Write(gathered.data(), gathered.size())) return -1;
  return static_cast<int64_t>(m_size);
}

// ---- String tables ---------------------------------------------------------

C_ElfStr::C_ElfStr() : C_ElfBase(1024, 1) { Add("", 1); }

uint32_t C_ElfStr::AddString(const char* text) {
  return static_cast<uint32_t>(Add(text, std::strlen(text) + 1));
}

void C_ElfStr::Clear() {
  ResetBody();
  Add("", 1);
}

// ---- Code sections ---------------------------------------------------------

C_ElfCode::C_ElfCode(const char* name, uint32_t address, uint32_t type, uint32_t flags)
    : C_ElfBase(1024, 1), m_name(name), m_address(address), m_type(type), m_flags(flags) {}

// ---- Record sections -------------------------------------------------------

C_ElfExpr::C_ElfExpr() : C_ElfBase(512 * 8, 8) {}

uint32_t C_ElfExpr::AddRecord(uint32_t operation, uint32_t operand) {
  uint8_t record[8];
  PutU32(record, operation);
  PutU32(record + 4, operand);
  return static_cast<uint32_t>(Add(record, sizeof record) / sizeof record);
}

void C_ElfExpr::SetOperand(uint32_t index, uint32_t operand) {
  PutU32(At(uint64_t(index) * 8 + 4), operand);
}

C_ElfRelxe::C_ElfRelxe() : C_ElfBase(512 * 20, 20) {}

void C_ElfRelxe::AddRecord(uint32_t offset, uint16_t fieldKind, uint32_t first, uint32_t last) {
  uint8_t record[20] = {};
  PutU32(record, offset);
  PutU16(record + 10, fieldKind);
  PutU32(record + 12, first);
  PutU32(record + 16, last);
  Add(record, sizeof record);
}

C_ElfSrcLine::C_ElfSrcLine() : C_ElfBase(512 * 12, 12) {}

void C_ElfSrcLine::AddRecord(uint32_t codeOffset, uint32_t line, uint32_t fileName) {
  uint8_t record[12];
  PutU32(record, codeOffset);
  PutU32(record + 4, line);
  PutU32(record + 8, fileName);
  Add(record, sizeof record);
}

// ---- Symbol table ----------------------------------------------------------

C_ElfSym::C_ElfSym(C_ElfStr* names, uint32_t recordCount)
    : C_ElfBase(16, 16), m_names(names), m_count(recordCount), m_buffer(size_t(recordCount) * 16) {}

std::vector<uint8_t> C_ElfSym::BuildImage() const { return m_buffer; }

int64_t C_ElfSym::WriteBody(platform::AtomicFile& file) const {
  if (!m_buffer.empty() && !file.Write(m_buffer.data(), m_buffer.size())) return -1;
  return static_cast<int64_t>(m_buffer.size());
}

bool C_ElfSym::SetRecord(uint32_t index, const char* name, uint32_t value, uint8_t type,
                         uint16_t sectionIndex) {
  if (index == 0 || index >= m_count || !name) return false;
  uint8_t* record = m_buffer.data() + size_t(index) * 16;
  const uint8_t binding = index >= Header().info ? 1 : 0;
  PutU32(record, m_names->AddString(name));
  PutU32(record + 4, value);
  PutU32(record + 8, 0);
  record[12] = static_cast<uint8_t>((binding << 4) | (type & 0x0F));
  record[13] = 0;
  PutU16(record + 14, sectionIndex);
  return true;
}
