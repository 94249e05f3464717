// Reads a text file in lines of a bounded length, the way the converter's
// readers take them: a line longer than the bound comes in pieces, and a
// piece says whether the end of the file cut it off.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class C_LineReader {
 public:
  // The file is borrowed. maxChars: the longest piece handed out.
  C_LineReader(FILE* file, size_t maxChars);

  // The next piece: up to and including its '\n', or maxChars characters,
  // or what is left before the end of the file (then *hitEnd is true).
  // False when nothing is left or the file cannot be read (Failed()).
  bool Next(std::string_view* piece, bool* hitEnd);
  bool Failed() const { return m_failed; }

 private:
  bool Fill();

  FILE* m_file;
  size_t m_maxChars;
  std::string m_line;
  char m_buffer[1 << 16];
  size_t m_pos = 0, m_end = 0;
  bool m_eof = false, m_failed = false;
};
