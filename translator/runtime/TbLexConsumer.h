// Input sources of the scanner.
//
// A consumer holds the characters of its input in a buffer of 16-bit codes
// and tells the scanner where the current lexeme starts. Modes: 0 bytes
// as they are, 1 16-bit characters (little-endian unless the input starts
// with the byte-order mark 0xFE 0xFF; either mark is skipped), 2 text (a CR
// before an LF is dropped, as a text-mode read drops it; a CR alone stays).
// Every byte, NUL and those of 0x80 and above included, is a character.
#pragma once

#include "translator/runtime/TbException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TbLexConsumer : public TbExceptionPresent {
 public:
  static constexpr uint32_t kEndOfInput = 0xFFFFFFFF;
  enum : int { kModeBinary = 0, kModeWide = 1, kModeText = 2 };

  // Adds characters after the limit, first moving the current lexeme to the
  // front of the buffer; returns the number added, 0 at the end of input
  // (and on a failure kept as the pending error).
  virtual size_t Refill() = 0;
  virtual ~TbLexConsumer() = default;

  int Mode() const { return m_mode; }
  const uint16_t* Buffer() const { return m_buffer.data(); }
  size_t Limit() const { return m_limit; }
  size_t Position() const { return m_position; }
  size_t LexemeStart() const { return m_lexemeStart; }
  bool EndOfInput() const { return m_endOfInput; }
  // Line (from 1) and offset in the line (from 0) of the current position.
  long Line() const { return m_line; }
  long Offset() const { return m_offset; }

  // The scanner starts a lexeme at the current position ...
  void BeginLexeme() { m_lexemeStart = m_position; }
  // ... and moves the position to the end of the match it took.
  void MoveTo(size_t position, long line, long offset);

 protected:
  explicit TbLexConsumer(int mode) : m_mode(mode) {}
  // Moves the current lexeme to the front of the buffer; returns the room
  // left after the limit.
  size_t Compact();

  int m_mode;
  std::vector<uint16_t> m_buffer;
  size_t m_limit = 0;
  size_t m_position = 0;
  size_t m_lexemeStart = 0;
  long m_line = 1;
  long m_offset = 0;
  bool m_endOfInput = false;
};

// The whole text, decoded at once; its end is the end of input.
class TbLexStringConsumer : public TbLexConsumer {
 public:
  TbLexStringConsumer(const char* text, int mode);
  TbLexStringConsumer(const char* text, size_t length, int mode);
  size_t Refill() override { return 0; }
};

// A file read through a buffer of bufferLength characters. A lexeme must
// fit the buffer ("TbLex0103e: Lexeme too long").
class TbLexFileConsumer : public TbLexConsumer {
 public:
  static constexpr size_t kDefaultBufferLength = 4096;

  TbLexFileConsumer(const char* path, int mode, size_t bufferLength = kDefaultBufferLength,
                    bool throwing = true);
  ~TbLexFileConsumer() override;
  size_t Refill() override;

 private:
  bool ReadChar(uint16_t* code);

  std::string m_path;
  std::FILE* m_file = nullptr;
  long m_bytesLeft = 0;  // bytes of the file not read yet
  bool m_bigEndian = false;
};
