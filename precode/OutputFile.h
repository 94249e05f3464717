// One output file of the converter. Every write and the close are checked:
// a failure sticks, so that a short file can never end a job as done.
//
// The bytes go to a temporary file beside the target and reach the
// target's name only when the file is committed, so that a run that fails
// or is killed part-way never leaves a cut-short file under an output's
// name: the earlier output stays until a whole new one replaces it. The
// temporary name is short (a hash of the target's file name and the
// writer's process id), so that a target near the longest file name can
// still be written; a temporary left behind by a writer that is gone is
// removed the next time its target is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class C_OutputFile {
 public:
  C_OutputFile() = default;
  ~C_OutputFile();  // discards an uncommitted file without reporting
  C_OutputFile(const C_OutputFile&) = delete;
  C_OutputFile& operator=(const C_OutputFile&) = delete;

  // Starts the file for binary writing. A symbolic link in the target's
  // place is replaced by the new file on the commit, never written through.
  // A target that exists and is
  // not a plain file (a device) is written in place. False when the file
  // cannot be started; a folder in the target's place is refused (errno
  // EISDIR). The path is kept for the messages.
  bool Create(const std::string& path);
  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Flushes the file and closes it; its bytes stay where
  // ReadPath says until Commit. False when any write, the flush or the
  // close failed. Finishing a file that is not open answers the earlier
  // state (true when none failed).
  bool Finish();
  // Finishes the file and gives it its name, replacing an earlier file of
  // that name; an earlier file of the same bytes is kept instead, with the
  // last-write time now (platform::KeepUnchangedOutput). False on any
  // failure; the earlier file then stays.
  bool Commit();
  // Finish and Commit, for a file written on its own.
  bool Close() { return Commit(); }
  // Closes the file and removes it unless it was committed.
  void Discard();

  bool IsOpen() const { return m_file != nullptr; }
  bool Failed() const { return m_failed; }
  // The name as given to Create.
  const std::string& Path() const { return m_path; }
  // Where the written bytes are: the temporary file until the commit.
  const std::string& ReadPath() const { return m_temp.empty() ? m_target : m_temp; }

 private:
  FILE* m_file = nullptr;
  std::string m_path, m_target, m_temp;
  bool m_failed = false;
};
