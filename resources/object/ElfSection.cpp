/*
 * Builds section bodies in memory and streams them to a sink. Add copies bytes into the last chunk
 * and opens another when it is full, taking room from the arena if one is set and from the heap
 * otherwise. Code bodies can also interleave spans of an open file, whose bytes are fetched during
 * WriteBody. The symbol table bypasses chunks and fills a preallocated buffer by index.
 * C_ElfWriter compares what WriteBody returns with BodySize, so each override must keep the two
 * equal.
 */
#include "resources/object/ElfSection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

// The array order is the on-disk order, and `out` needs room for all ten fields, 40 bytes.
void ElfSectionHeader::Store(uint8_t* out) const {
  const uint32_t fields[] = {name, type, flags, address, offset, size, link, info, alignment, recordSize};
  for (size_t i = 0; i < std::size(fields); ++i) PutU32(out + 4 * i, fields[i]);
}

// ---- C_ElfArena ------------------------------------------------------------

uint8_t* C_ElfArena::Take(size_t size) {
  // Only the newest block is tried; room left at the end of an older block is not used again.
  if (!m_blocks.empty()) {
    if (void* room = m_blocks.back()->Take(size)) {
      m_taken += size;
      return static_cast<uint8_t*>(room);
    }
  }
  // Blocks grow with what the file holds: a small file stays on the heap,
  // a large one is filled in huge pages.
  const size_t block = std::clamp(m_taken, kFirstBlockBytes, kMostBlockBytes);
  // A request above the clamped size still fits: 1 MB asked for after 300 KB were handed out makes
  // a 1 MB block, not a 300 KB one.
  m_blocks.push_back(std::make_unique<C_SharedBlock>(std::max(size, block)));
  void* room = m_blocks.back()->Take(size);
  if (room) m_taken += size;
  return static_cast<uint8_t*>(room);
}

// ---- C_ElfBase -------------------------------------------------------------

C_ElfBase::C_ElfBase(size_t chunkBytes, uint32_t recordSize, bool growing)
    : m_chunkBytes(chunkBytes), m_growing(growing) {
  m_header.recordSize = recordSize;
}

C_ElfBase::~C_ElfBase() = default;

// A growing body roughly doubles with each new chunk: starting from 1024 the chunks are 1024,
// 1024, 2048, 4096 and so on, until the 1 MB limit. File spans do not count here, since m_size
// covers held bytes only.
size_t C_ElfBase::NextChunkBytes() const {
  if (!m_growing) return m_chunkBytes;
  return static_cast<size_t>(std::clamp<uint64_t>(m_size, m_chunkBytes, kMaxChunkBytes));
}

// One call counts as one record whatever its size, even zero. Data may be split over several
// chunks, so callers that later patch a record through At rely on a chunk size that is a multiple
// of the record size.
uint64_t C_ElfBase::Add(const void* data, size_t size) {
  const uint64_t before = m_size;
  const uint8_t* from = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // The first chunk is made only when something is added, so that the
    // many sections that stay empty cost no body memory. A chunk is not
    // cleared: only the bytes added to it are ever read.
    if (m_chunks.empty() || m_fill == m_chunks.back().capacity) {
      const size_t capacity = NextChunkBytes();
      uint8_t* room = m_arena ? m_arena->Take(capacity) : nullptr;
      if (room) {
        m_chunks.push_back({std::unique_ptr<uint8_t[], ChunkFree>(room, ChunkFree{false}), capacity});
      } else {
        // Heap chunks carry the owning deleter; an arena chunk must not be deleted, as it lies
        // inside a larger block.
        m_chunks.push_back({std::unique_ptr<uint8_t[], ChunkFree>(new uint8_t[capacity], ChunkFree{true}), capacity});
      }
      m_fill = 0;
    }
    const size_t n = std::min(size, m_chunks.back().capacity - m_fill);
    std::memcpy(m_chunks.back().bytes.get() + m_fill, from, n);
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
  return const_cast<uint8_t*>(std::as_const(*this).At(offset));
}

// Chunks of one size allow a direct division; growing ones must be walked. With chunks of 1024,
// 1024 and 2048, offset 2500 ends in the third at 452. The offset is not checked, and the pointer
// is good only up to the end of its chunk.
const uint8_t* C_ElfBase::At(uint64_t offset) const {
  if (!m_growing) return m_chunks[offset / m_chunkBytes].bytes.get() + offset % m_chunkBytes;
  size_t i = 0;
  for (; offset >= m_chunks[i].capacity; ++i) offset -= m_chunks[i].capacity;
  return m_chunks[i].bytes.get() + offset;
}

// Small chunks are gathered into larger writes: one write call per chunk
// would cost a system call per kilobyte. A large chunk goes out as it is.
bool C_ElfBase::WriteBytes(C_ElfSink& file, uint64_t from, uint64_t to) const {
  constexpr size_t kGather = 64 * 1024;
  std::vector<uint8_t> gathered;
  uint64_t start = 0;  // the body offset of chunk i
  for (size_t i = 0; i < m_chunks.size() && start < to; start += m_chunks[i++].capacity) {
    // Only the last chunk can be partly filled; the bytes after m_fill are uninitialised and must
    // not go out.
    const size_t held = i + 1 == m_chunks.size() ? m_fill : m_chunks[i].capacity;
    const uint64_t first = std::max(from, start), end = std::min(to, start + held);
    if (first >= end) continue;
    const uint8_t* bytes = m_chunks[i].bytes.get() + (first - start);
    const size_t used = static_cast<size_t>(end - first);
    // Flushing comes before the large-chunk test to keep body order: a chunk of 64 KB or more
    // always overflows a non-empty buffer, so the gathered bytes leave ahead of it.
    if (gathered.size() + used > kGather && !gathered.empty()) {
      if (!file.Write(gathered.data(), gathered.size())) return false;
      gathered.clear();
    }
    if (used >= kGather) {
      if (!file.Write(bytes, used)) return false;
      continue;
    }
    if (gathered.empty()) gathered.reserve(std::min<uint64_t>(to - first, kGather));
    gathered.insert(gathered.end(), bytes, bytes + used);
  }
  return gathered.empty() || file.Write(gathered.data(), gathered.size());
}

int64_t C_ElfBase::WriteBody(C_ElfSink& file) const {
  return WriteBytes(file, 0, m_size) ? static_cast<int64_t>(m_size) : -1;
}

// ---- String tables ---------------------------------------------------------

C_ElfStr::C_ElfStr() : C_ElfBase(1024, 1) { Add("", 1); }

uint32_t C_ElfStr::AddString(const char* text) {
  return static_cast<uint32_t>(Add(text, std::strlen(text) + 1));
}

// The leading NUL must be put back, or the next string added would get offset 0, which stands for
// the empty string.
void C_ElfStr::Clear() {
  ResetBody();
  Add("", 1);
}

// ---- Code sections ---------------------------------------------------------

C_ElfCode::C_ElfCode(const char* name, uint32_t address, uint32_t type, uint32_t flags)
    : C_ElfBase(1024, 1, true), m_name(name), m_address(address), m_type(type), m_flags(flags) {}

void C_ElfCode::AddFileBytes(std::shared_ptr<const C_ElfFileBytes> file, uint64_t offset,
                             uint64_t size) {
  if (size == 0) return;
  m_fileBytes += size;
  const uint64_t held = C_ElfBase::BodySize();
  // Joining needs the same C_ElfFileBytes object, no held bytes added in between, and adjoining
  // ranges: 100 bytes at 0 and then 50 at 100 become one span of 150.
  if (!m_spans.empty()) {
    FileSpan& last = m_spans.back();
    if (last.heldBefore == held && last.file == file && last.offset + last.size == offset) {
      last.size += size;
      return;
    }
  }
  m_spans.push_back({held, std::move(file), offset, size});
}

// The held bytes and the file spans in body order; a span's bytes go from
// the file to the object through one buffer.
int64_t C_ElfCode::WriteBody(C_ElfSink& file) const {
  constexpr size_t kPiece = 256 * 1024;
  std::unique_ptr<uint8_t[]> buffer;
  uint64_t held = 0;
  // With 10 held bytes, a 100-byte span and 5 more held bytes, heldBefore is 10: held 0 to 10 go
  // out, then the span, then held 10 to 15 after the loop, and the result is 115.
  for (const FileSpan& span : m_spans) {
    if (!WriteBytes(file, held, span.heldBefore)) return -1;
    held = span.heldBefore;
    if (!buffer) buffer = std::make_unique_for_overwrite<uint8_t[]>(kPiece);
    for (uint64_t done = 0; done < span.size;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(span.size - done, kPiece));
      if (!span.file->ReadAt(span.offset + done, n, buffer.get()) || !file.Write(buffer.get(), n))
        return -1;
      done += n;
    }
  }
  if (!WriteBytes(file, held, C_ElfBase::BodySize())) return -1;
  return static_cast<int64_t>(BodySize());
}

// ---- Files referred to -----------------------------------------------------

std::shared_ptr<const C_ElfFileBytes> C_ElfFileBytes::Open(int fd) {
  // The copy shares its file position with the original descriptor, which does no harm because
  // ReadAt uses pread and passes its own offset.
  const int copy = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
  struct stat st;
  if (copy < 0 || fstat(copy, &st) != 0) {
    if (copy >= 0) close(copy);
    return nullptr;
  }
  return std::shared_ptr<const C_ElfFileBytes>(new C_ElfFileBytes(copy, st.st_dev, st.st_ino));
}

C_ElfFileBytes::~C_ElfFileBytes() { close(m_fd); }

bool C_ElfFileBytes::ReadAt(uint64_t offset, size_t size, uint8_t* out) const {
  while (size > 0) {
    const ssize_t n = pread(m_fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended before the requested bytes, which counts as failure just like an
    // error; a short read merely continues the loop.
    if (n <= 0) return false;
    out += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool C_ElfFileBytes::IsFileOf(int fd) const {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_dev == m_device && st.st_ino == m_file;
}

// ---- Record sections -------------------------------------------------------

C_ElfExpr::C_ElfExpr() : C_ElfBase(512 * 8, 8) {}

// The byte offset from Add divided by the record size gives the index: the fourth record starts at
// 24 and is number 3.
uint32_t C_ElfExpr::AddRecord(uint32_t operation, uint32_t operand) {
  uint8_t record[8];
  PutU32(record, operation);
  PutU32(record + 4, operand);
  return static_cast<uint32_t>(Add(record, sizeof record) / sizeof record);
}

// Skips the 4-byte operation to reach the operand. The record must already exist, because At does
// no range check.
void C_ElfExpr::SetOperand(uint32_t index, uint32_t operand) {
  PutU32(At(uint64_t(index) * 8 + 4), operand);
}

C_ElfRelxe::C_ElfRelxe() : C_ElfBase(512 * 20, 20) {}

// Bytes 4 to 9 keep the zeros of the initialiser.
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

int64_t C_ElfSym::WriteBody(C_ElfSink& file) const {
  if (!m_buffer.empty() && !file.Write(m_buffer.data(), m_buffer.size())) return -1;
  return static_cast<int64_t>(m_buffer.size());
}

// The header's info must be set before the first call, since it decides the binding: with info 5,
// record 4 is local and record 5 global. Each successful call appends the name again, even when an
// index is set twice.
bool C_ElfSym::SetRecord(uint32_t index, const char* name, uint32_t value, uint8_t type,
                         uint16_t sectionIndex) {
  if (index == 0 || index >= m_count || !name) return false;
  uint8_t* record = m_buffer.data() + size_t(index) * 16;
  const uint8_t binding = index >= Header().info ? 1 : 0;
  PutU32(record, m_names->AddString(name));
  PutU32(record + 4, value);
  PutU32(record + 8, 0);
  // Binding takes the high four bits and type the low four, so a global symbol of type 1 gives
  // 0x11.
  record[12] = static_cast<uint8_t>((binding << 4) | (type & 0x0F));
  record[13] = 0;
  PutU16(record + 14, sectionIndex);
  return true;
}
