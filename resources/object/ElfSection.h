// The sections of an object file: each holds its 40-byte header fields and
// its body. A body grows in chunks (bytes or records), so that nothing is
// copied while it grows, and is written chunk by chunk. Record tables grow
// in chunks of one size; a code section's chunks grow with its body, so
// that a large body is held in a few large pieces, each written in one go.
// A code section may also refer to bytes of a file instead of holding them
// (C_ElfFileBytes): they are read only as the object is written.
//
// The symbol table is the exception: its record count is known before the
// first record is set, so it is one buffer from the start.
#pragma once

#include "common/LargeBlock.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where section bodies go in order: the object file being written, or a
// comparison with the object file already there.
class C_ElfSink {
 public:
  // False when the bytes could not be taken (a failed write, or bytes that
  // differ from the file compared with).
  virtual bool Write(const void* data, size_t size) = 0;

 protected:
  ~C_ElfSink() = default;
};

// Section types of the format.
constexpr uint32_t kElfTypeCode = 1;
constexpr uint32_t kElfTypeSymbols = 2;
constexpr uint32_t kElfTypeStrings = 3;
constexpr uint32_t kElfTypeExpressions = 18;
constexpr uint32_t kElfTypeRelocations = 22;
constexpr uint32_t kElfTypeLines = 25;

constexpr size_t kElfHeaderSize = 56;
constexpr size_t kElfSectionHeaderSize = 40;

// Stores v little-endian at p, byte by byte.
inline void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 40-byte section header fields, in file order.
struct ElfSectionHeader {
  uint32_t name = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  uint32_t address = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t link = 0;
  uint32_t info = 0;
  uint32_t alignment = 0;
  uint32_t recordSize = 0;

  void Store(uint8_t* out) const;
};

// Room for the bodies of one object file's sections: large blocks (in huge
// pages, common/LargeBlock.h) that the sections take their chunks from one
// after the other, so that filling a large body costs a fault per huge page
// instead of one per small page. Room goes back with the arena only: it
// outlives the sections that take from it.
class C_ElfArena {
 public:
  // `size` bytes; null when there is no memory.
  uint8_t* Take(size_t size);

 private:
  static constexpr size_t kFirstBlockBytes = size_t{64} << 10;
  static constexpr size_t kMostBlockBytes = size_t{4} << 20;
  std::vector<std::unique_ptr<C_SharedBlock>> m_blocks;
  size_t m_taken = 0;  // bytes handed out
};

class C_ElfBase {
 public:
  // chunkBytes: the size of one body chunk, or of the first one of a
  // growing body, whose later chunks are as large as the body before them
  // (up to kMaxChunkBytes); recordSize: the header's record size field.
  C_ElfBase(size_t chunkBytes, uint32_t recordSize, bool growing = false);
  virtual ~C_ElfBase();
  C_ElfBase(const C_ElfBase&) = delete;
  C_ElfBase& operator=(const C_ElfBase&) = delete;

  // Writes the body to the sink; its size, or -1 when a write failed.
  virtual int64_t WriteBody(C_ElfSink& file) const;

  // Appends the bytes (one record); returns the body size before the add,
  // which is the offset of the added bytes.
  uint64_t Add(const void* data, size_t size);
  // Takes the chunks made from now on from the arena (not owned; it must
  // outlive the section), or from the heap when it has no room.
  void UseArena(C_ElfArena* arena) { m_arena = arena; }
  virtual uint64_t BodySize() const { return m_size; }
  virtual uint32_t RecordCount() const { return m_records; }

  ElfSectionHeader& Header() { return m_header; }
  const ElfSectionHeader& Header() const { return m_header; }

 protected:
  // Drops the body (header fields stay).
  void ResetBody();
  // Writes the held bytes from offset `from` up to `to`; false when a
  // write failed.
  bool WriteBytes(C_ElfSink& file, uint64_t from, uint64_t to) const;
  // The byte at body offset `offset` (which must lie inside the body).
  uint8_t* At(uint64_t offset);
  const uint8_t* At(uint64_t offset) const;

 private:
  static constexpr size_t kMaxChunkBytes = 1024 * 1024;
  // A chunk from the heap is freed with the section; one from an arena
  // goes back with the arena.
  struct ChunkFree {
    bool owned = true;
    void operator()(uint8_t* bytes) const {
      if (owned) delete[] bytes;
    }
  };
  struct Chunk {
    std::unique_ptr<uint8_t[], ChunkFree> bytes;
    size_t capacity;
  };
  // The size of the next chunk to make.
  size_t NextChunkBytes() const;

  ElfSectionHeader m_header;
  size_t m_chunkBytes;
  bool m_growing;
  C_ElfArena* m_arena = nullptr;
  // Full chunks in order, then the current one (the last), filled to m_fill.
  std::vector<Chunk> m_chunks;
  size_t m_fill = 0;
  uint64_t m_size = 0;
  uint32_t m_records = 0;
};

// A string table: offset 0 is the empty string; each string is stored with
// its NUL and named by its offset.
class C_ElfStr : public C_ElfBase {
 public:
  C_ElfStr();
  // Appends the string (no search); its offset.
  uint32_t AddString(const char* text);
  // Empties the table back to its leading NUL.
  void Clear();
};

// An open file whose bytes a code section refers to. It keeps its own
// descriptor, so that it stays readable whatever becomes of the one it was
// made from.
class C_ElfFileBytes {
 public:
  // A copy of the descriptor `fd`; null when it cannot be made.
  static std::shared_ptr<const C_ElfFileBytes> Open(int fd);
  ~C_ElfFileBytes();
  C_ElfFileBytes(const C_ElfFileBytes&) = delete;
  C_ElfFileBytes& operator=(const C_ElfFileBytes&) = delete;

  // Exactly `size` bytes from `offset` on; false on an error or a file
  // that ends before them.
  bool ReadAt(uint64_t offset, size_t size, uint8_t* out) const;
  // Whether this is the file that `fd` has open (the same device and
  // file number).
  bool IsFileOf(int fd) const;

 private:
  C_ElfFileBytes(int fd, uint64_t device, uint64_t file)
      : m_fd(fd), m_device(device), m_file(file) {}
  int m_fd;
  uint64_t m_device, m_file;
};

// A code section: its bytes, and the name, address, type and flags it was
// made with.
class C_ElfCode : public C_ElfBase {
 public:
  C_ElfCode(const char* name, uint32_t address, uint32_t type, uint32_t flags);
  const std::string& Name() const { return m_name; }
  uint32_t Address() const { return m_address; }
  uint32_t Type() const { return m_type; }
  uint32_t Flags() const { return m_flags; }
  void AddFlags(uint32_t flags) { m_flags |= flags; }

  // Appends `size` bytes of the file from `offset` on, read when the body
  // is written; a file that no longer holds them then fails the write.
  // Bytes that follow the previous ones in the same file join their span.
  void AddFileBytes(std::shared_ptr<const C_ElfFileBytes> file, uint64_t offset, uint64_t size);
  uint64_t BodySize() const override { return C_ElfBase::BodySize() + m_fileBytes; }
  int64_t WriteBody(C_ElfSink& file) const override;

 private:
  // Bytes of a file, standing after `heldBefore` of the held bytes.
  struct FileSpan {
    uint64_t heldBefore;
    std::shared_ptr<const C_ElfFileBytes> file;
    uint64_t offset;
    uint64_t size;
  };

  std::string m_name;
  uint32_t m_address;
  uint32_t m_type;
  uint32_t m_flags;
  std::vector<FileSpan> m_spans;  // in body order
  uint64_t m_fileBytes = 0;
};

// Expression records: {u32 operation, u32 operand}.
class C_ElfExpr : public C_ElfBase {
 public:
  enum : uint32_t { kAdd = 1, kNumber = 12, kSymbol = 13, kShiftRight = 14 };
  C_ElfExpr();
  // Appends a record; its index.
  uint32_t AddRecord(uint32_t operation, uint32_t operand);
  // Replaces the operand of an existing record.
  void SetOperand(uint32_t index, uint32_t operand);
};

// Relocation records: {u32 offset, u32 0, u16 0, u16 field kind, u32 first
// expression record, u32 last expression record}.
class C_ElfRelxe : public C_ElfBase {
 public:
  C_ElfRelxe();
  void AddRecord(uint32_t offset, uint16_t fieldKind, uint32_t first, uint32_t last);
};

// Line records: {u32 code offset, u32 line, u32 offset of the file name in
// ".filestrtab"}.
class C_ElfSrcLine : public C_ElfBase {
 public:
  C_ElfSrcLine();
  void AddRecord(uint32_t codeOffset, uint32_t line, uint32_t fileName);
};

// The symbol table: one buffer of a fixed record count, entry 0 all zero.
// The names go to the string table it refers to (not owned).
class C_ElfSym : public C_ElfBase {
 public:
  C_ElfSym(C_ElfStr* names, uint32_t recordCount);
  int64_t WriteBody(C_ElfSink& file) const override;
  uint64_t BodySize() const override { return m_buffer.size(); }
  uint32_t RecordCount() const override { return m_count; }
  uint32_t Capacity() const { return m_count; }
  // Fills record `index` (1 .. capacity-1); the binding is global from the
  // header's info value on. False outside the buffer.
  bool SetRecord(uint32_t index, const char* name, uint32_t value, uint8_t type,
                 uint16_t sectionIndex);

 private:
  C_ElfStr* m_names;
  uint32_t m_count;
  std::vector<uint8_t> m_buffer;
};
