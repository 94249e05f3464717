// One output file of the converter. Every write and the close are checked:
// a failure sticks, so that a short file can never end a job as done.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class C_OutputFile {
 public:
  C_OutputFile() = default;
  ~C_OutputFile();  // closes without reporting
  C_OutputFile(const C_OutputFile&) = delete;
  C_OutputFile& operator=(const C_OutputFile&) = delete;

  // Creates (or truncates) the file for binary writing; false when it
  // cannot be created. The path is kept for the messages.
  bool Create(const std::string& path);
  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Flushes and closes; false when any write or the close failed. Closing
  // a file that is not open answers the earlier state (true when none
  // failed).
  bool Close();
  bool IsOpen() const { return m_file != nullptr; }
  bool Failed() const { return m_failed; }
  const std::string& Path() const { return m_path; }

 private:
  FILE* m_file = nullptr;
  std::string m_path;
  bool m_failed = false;
};
