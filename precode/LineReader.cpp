/*
 * Cuts a borrowed file into lines or bounded pieces: Next gathers characters in m_line and has
 * Fill load another 64 KB block whenever the current one is used up.
 */
#include "precode/LineReader.h"

#include <algorithm>
#include <cstring>

C_LineReader::C_LineReader(FILE* file, size_t maxChars) : m_file(file), m_maxChars(maxChars) {
  m_line.reserve(maxChars);
}

bool C_LineReader::Fill() {
  if (m_eof || m_failed) return false;
  m_end = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
  m_pos = 0;
  if (m_end == 0) {
    if (std::ferror(m_file)) m_failed = true;
    m_eof = true;
    return false;
  }
  return true;
}

// The piece points into m_line, so it holds only until the next call.
bool C_LineReader::Next(std::string_view* piece, bool* hitEnd) {
  m_line.clear();
  *hitEnd = false;
  while (m_line.size() < m_maxChars) {
    if (m_pos == m_end && !Fill()) {
      *hitEnd = true;
      break;
    }
    size_t room = std::min(m_end - m_pos, m_maxChars - m_line.size());
    const char* start = m_buffer + m_pos;
    const void* nl = std::memchr(start, '\n', room);
    size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) + 1 : room;
    m_line.append(start, take);
    m_pos += take;
    if (nl) break;
  }
  *piece = m_line;
  // After a read error the result is false even when characters were gathered.
  return !m_line.empty() && !m_failed;
}
