#include "precode/OutputFile.h"

#include <cstdarg>

C_OutputFile::~C_OutputFile() {
  if (m_file) std::fclose(m_file);
}

bool C_OutputFile::Create(const std::string& path) {
  if (m_file) std::fclose(m_file);
  m_path = path;
  m_failed = false;
  m_file = std::fopen(path.c_str(), "wb");
  if (!m_file) return false;
  // The image outputs are megabytes written in small pieces.
  std::setvbuf(m_file, nullptr, _IOFBF, 1 << 16);
  return true;
}

bool C_OutputFile::Write(const void* data, size_t size) {
  if (!m_file || m_failed) return false;
  if (size && std::fwrite(data, 1, size, m_file) != size) m_failed = true;
  return !m_failed;
}

bool C_OutputFile::Print(const char* format, ...) {
  if (!m_file || m_failed) return false;
  va_list args;
  va_start(args, format);
  int n = std::vfprintf(m_file, format, args);
  va_end(args);
  if (n < 0) m_failed = true;
  return !m_failed;
}

bool C_OutputFile::Close() {
  if (!m_file) return !m_failed;
  if (std::fflush(m_file) != 0 || std::ferror(m_file)) m_failed = true;
  if (std::fclose(m_file) != 0) m_failed = true;
  m_file = nullptr;
  return !m_failed;
}
