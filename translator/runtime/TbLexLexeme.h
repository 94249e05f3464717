// Lexemes: one token of the input with its text and place.
//
// The text ends with two zero bytes. Characters of modes 0 and 2 are kept
// as bytes; 16-bit characters (mode 1) are kept in UTF-8. A pooled lexeme
// (C_LexLexeme) keeps up to 2046 bytes of text inside itself; a longer text,
// and every text of a plain TbLexLexeme, gets an allocation of its own.
#pragma once

#include "translator/runtime/BlockPool.h"
#include "translator/runtime/TbException.h"
#include "translator/runtime/TbRef.h"

#include <cstddef>
#include <cstdint>

class TbLexLexeme : public TbExceptionPresent, public TbRefCount {
 public:
  TbLexLexeme(int32_t token, long line, long offset);

  int32_t Token() const { return m_token; }
  // The grammar's lexer may recast a token (see TbLex::CompleteLexeme).
  void SetToken(int32_t token) { m_token = token; }
  long Line() const { return m_line; }
  long Offset() const { return m_offset; }
  size_t Length() const { return m_length; }
  const char* Text() const { return m_text; }
  bool TextInline() const { return m_textInline; }

  // Stores the characters as the lexeme's text (wide: 16-bit codes, kept in
  // UTF-8). Raises out of storage when a text allocation fails.
  bool SetText(const uint16_t* chars, size_t count, bool wide);

 protected:
  ~TbLexLexeme() override;
  // Room inside the object for a text of up to capacity bytes (plus its two
  // zero bytes); none for a plain lexeme.
  virtual char* InlineText(size_t* capacity);

 private:
  int32_t m_token;
  long m_line;
  long m_offset;
  size_t m_length = 0;
  char* m_text;
  bool m_textInline = true;
  char m_empty[2] = {0, 0};
};

// A lexeme from the lexeme pool (8 blocks per chunk).
class C_LexLexeme : public TbLexLexeme {
 public:
  static constexpr size_t kInlineCapacity = 2046;
  static constexpr size_t kBlocksPerChunk = 8;

  using TbLexLexeme::TbLexLexeme;

  static C_BlockPool& Pool();
  // From the pool; TbExceptionOutOfStorage when it cannot grow.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 protected:
  char* InlineText(size_t* capacity) override;

 private:
  char m_inline[kInlineCapacity + 2];
};
