/*
 * Turns bytes into the 16-bit codes that the scanner matches, either all at once from memory or
 * piece by piece from a file. A string source is at its end of input from the start, since its
 * buffer already holds everything. A file source opens and measures its file in the constructor;
 * each Refill then slides the current lexeme to the front of the buffer and reads into the room
 * behind it. A failure to open or read leaves m_endOfInput set, so later refills return 0 at once.
 */
#include "translator/runtime/TbLexConsumer.h"

#include "platform/File.h"
#include "platform/Path.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

// Decodes a whole text in the consumer's mode; false for an odd length in
// mode 1.
bool DecodeText(const uint8_t* bytes, size_t length, int mode, std::vector<uint16_t>* out) {
  out->clear();
  if (mode != TbLexConsumer::kModeWide) {
    out->reserve(length);
    for (size_t i = 0; i < length; ++i) {
      // The bytes 61 0D 0A give 61 0A: the CR is skipped here and the LF is stored on the next
      // turn. A CR as the last byte stays.
      const bool crBeforeLf = mode == TbLexConsumer::kModeText && bytes[i] == kCarriageReturn &&
                              i + 1 < length && bytes[i + 1] == kLineFeed;
      if (!crBeforeLf) out->push_back(bytes[i]);
    }
    return true;
  }
  if (length % 2) return false;
  size_t i = 0;
  bool bigEndian = false;
  // With FE FF 00 41 the mark is skipped and the one code stored is 0x0041.
  if (length >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE))) {
    bigEndian = bytes[0] == 0xFE;
    i = 2;
  }
  out->reserve((length - i) / 2);
  for (; i < length; i += 2) {
    out->push_back(bigEndian ? static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1])
                             : static_cast<uint16_t>(bytes[i + 1] << 8 | bytes[i]));
  }
  return true;
}

}  // namespace

void TbLexConsumer::MoveTo(size_t position, long line, long offset) {
  m_position = position;
  m_line = line;
  m_offset = offset;
}

size_t TbLexConsumer::Compact() {
  if (m_lexemeStart > 0) {
    const size_t kept = m_limit - m_lexemeStart;
    // The two ranges may overlap, hence memmove. With a lexeme start of 10 and a limit of 100, 90
    // codes move to index 0 and the position drops by 10.
    std::memmove(m_buffer.data(), m_buffer.data() + m_lexemeStart, kept * sizeof(uint16_t));
    m_position -= m_lexemeStart;
    m_limit = kept;
    m_lexemeStart = 0;
  }
  return m_buffer.size() - m_limit;
}

TbLexStringConsumer::TbLexStringConsumer(const char* text, int mode)
    : TbLexStringConsumer(text, text ? std::strlen(text) : 0, mode) {}

TbLexStringConsumer::TbLexStringConsumer(const char* text, size_t length, int mode)
    : TbLexConsumer(mode) {
  m_endOfInput = true;
  if (!DecodeText(reinterpret_cast<const uint8_t*>(text), length, mode, &m_buffer)) {
    m_buffer.clear();
    Raise(102, "TbLex0102e: Invalid file length or read error, %s, %ld", "string",
          static_cast<long>(length));
  }
  m_limit = m_buffer.size();
}

TbLexFileConsumer::TbLexFileConsumer(const char* path, int mode, size_t bufferLength, bool throwing)
    : TbLexConsumer(mode), m_path(path ? path : "") {
  SetThrowing(throwing);
  // Stays set until the file is open and measured, so that Refill on a non-throwing consumer that
  // failed here returns before it touches the null stream.
  m_endOfInput = true;
  m_file = platform::OpenInputStream(platform::ToNativePath(m_path));
  if (!m_file) {
    Raise(101, "TbLex0101e: Error opening file, %s, %ld", m_path.c_str(), static_cast<long>(errno));
    return;
  }
  long length = -1;
  if (std::fseek(m_file, 0, SEEK_END) == 0) length = std::ftell(m_file);
  if (length < 0 || std::fseek(m_file, 0, SEEK_SET) != 0 || (mode == kModeWide && length % 2)) {
    // A throwing consumer leaves its constructor here, and no destructor
    // would close the stream: it is closed before the error is raised.
    std::fclose(m_file);
    m_file = nullptr;
    Raise(102, "TbLex0102e: Invalid file length or read error, %s, %ld", m_path.c_str(), length);
    return;
  }
  m_bytesLeft = length;
  m_endOfInput = false;
  m_buffer.resize(bufferLength ? bufferLength : 1);
  if (mode == kModeWide && m_bytesLeft >= 2) {
    const int first = std::getc(m_file);
    const int second = std::getc(m_file);
    if ((first == 0xFE && second == 0xFF) || (first == 0xFF && second == 0xFE)) {
      m_bigEndian = first == 0xFE;
      m_bytesLeft -= 2;
    } else {
      // No mark: both bytes are text, so they are read again and m_bytesLeft still counts them.
      std::fseek(m_file, 0, SEEK_SET);
    }
  }
}

TbLexFileConsumer::~TbLexFileConsumer() {
  if (m_file) std::fclose(m_file);
}

bool TbLexFileConsumer::ReadChar(uint16_t* code) {
  const int first = std::getc(m_file);
  if (first == EOF) return false;
  --m_bytesLeft;
  if (m_mode == kModeWide) {
    const int second = std::getc(m_file);
    if (second == EOF) return false;
    --m_bytesLeft;
    *code = m_bigEndian ? static_cast<uint16_t>(first << 8 | second)
                        : static_cast<uint16_t>(second << 8 | first);
    return true;
  }
  // m_bytesLeft no longer counts the CR, so a value above 0 means that another byte follows. A
  // byte other than LF is pushed back and counted when it is read again.
  if (m_mode == kModeText && first == kCarriageReturn && m_bytesLeft > 0) {
    const int next = std::getc(m_file);
    if (next == kLineFeed) {
      --m_bytesLeft;
      *code = kLineFeed;
      return true;
    }
    if (next != EOF) std::ungetc(next, m_file);
  }
  *code = static_cast<uint16_t>(first);
  return true;
}

size_t TbLexFileConsumer::Refill() {
  if (m_endOfInput) return 0;
  const size_t room = Compact();
  // After Compact, no room means that the current lexeme alone fills the whole buffer.
  if (room == 0) {
    Raise(103, "TbLex0103e: Lexeme too long, %ld", static_cast<long>(m_buffer.size()));
    return 0;
  }
  size_t added = 0;
  while (added < room && m_bytesLeft > 0) {
    uint16_t code = 0;
    // Bytes were still due by the length measured at opening, so an end of file here is an error
    // and not the normal end.
    if (!ReadChar(&code)) {
      m_endOfInput = true;
      Raise(102, "TbLex0102e: Invalid file length or read error, %s, %ld", m_path.c_str(), m_bytesLeft);
      return 0;
    }
    m_buffer[m_limit++] = code;
    ++added;
  }
  // The refill that delivers the last characters leaves the flag false; only the next one, which
  // adds nothing, sets it.
  if (m_bytesLeft <= 0) m_endOfInput = added == 0;
  return added;
}
