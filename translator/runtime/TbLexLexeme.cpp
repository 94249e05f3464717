/*
 * Stores the text of lexemes and draws the pooled kind from one shared block pool. SetText
 * measures the encoded text first, then asks the virtual InlineText for room and allocates only if
 * there is none or too little. m_textInline tells SetText and the destructor whether m_text is an
 * allocation to free.
 */
#include "translator/runtime/TbLexLexeme.h"

#include <new>

// Blocks are sizeof the lexeme (its text room included) in slots of the
// heap's alignment, so every pooled lexeme is aligned as a new one would be.
static_assert(alignof(C_LexLexeme) <= C_BlockPool::kSlotAlign);
static_assert(sizeof(C_LexLexeme) > C_LexLexeme::kInlineCapacity + 2);

namespace {

size_t Utf8Length(uint16_t code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : 3; }

// Writes as many bytes as Utf8Length counts, which SetText relies on for its room. The code 0x20AC
// becomes E2 82 AC.
char* PutUtf8(char* out, uint16_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | code >> 6);
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | code >> 12);
    *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

TbLexLexeme::TbLexLexeme(int32_t token, long line, long offset)
    : m_token(token), m_line(line), m_offset(offset), m_text(m_empty) {}

TbLexLexeme::~TbLexLexeme() {
  if (!m_textInline) delete[] m_text;
}

char* TbLexLexeme::InlineText(size_t* capacity) {
  *capacity = 0;
  return nullptr;
}

bool TbLexLexeme::SetText(const uint16_t* chars, size_t count, bool wide) {
  size_t length = count;
  if (wide) {
    length = 0;
    for (size_t i = 0; i < count; ++i) length += Utf8Length(chars[i]);
  }
  // The old text goes first and m_text falls back to m_empty, so a failed allocation leaves a
  // valid empty text and nothing to free twice.
  if (!m_textInline) delete[] m_text;
  m_text = m_empty;
  m_textInline = true;
  m_length = 0;

  size_t capacity = 0;
  char* text = InlineText(&capacity);
  // In a pooled lexeme 2046 bytes still fit inside; 2047 get a block of 2049, the two zero bytes
  // included.
  if (!text || length > capacity) {
    text = new (std::nothrow) char[length + 2];
    if (!text) {
      RaiseOutOfStorage();
      return false;
    }
    m_textInline = false;
  }
  char* out = text;
  for (size_t i = 0; i < count; ++i) {
    if (wide) {
      out = PutUtf8(out, chars[i]);
    } else {
      *out++ = static_cast<char>(chars[i]);
    }
  }
  out[0] = out[1] = '\0';
  m_text = text;
  m_length = length;
  return true;
}

C_BlockPool& C_LexLexeme::Pool() {
  static C_BlockPool pool(sizeof(C_LexLexeme), kBlocksPerChunk);
  return pool;
}

void* C_LexLexeme::operator new(size_t size) { return AllocatePooled(Pool(), size, sizeof(C_LexLexeme)); }

void C_LexLexeme::operator delete(void* block, size_t size) {
  FreePooled(Pool(), block, size, sizeof(C_LexLexeme));
}

char* C_LexLexeme::InlineText(size_t* capacity) {
  *capacity = kInlineCapacity;
  return m_inline;
}
