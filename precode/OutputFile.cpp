#include "precode/OutputFile.h"

#include "platform/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// ".<8 hex digits>-": the start of every temporary name of one target, the
// digits a hash (FNV-1a) of the target's file name.
std::string TempStem(const std::string& target) {
  uint32_t hash = 2166136261u;
  for (size_t i = target.rfind('/') + 1; i < target.size(); ++i) {
    hash ^= static_cast<unsigned char>(target[i]);
    hash *= 16777619u;
  }
  char stem[16];
  std::snprintf(stem, sizeof stem, ".%08x-", unsigned(hash));
  return stem;
}

// Removes the temporaries of this target ("<stem><pid>[-n].tmp") whose
// writer process has gone.
void RemoveStaleTemps(const std::string& folder, const std::string& stem) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, stem.c_str(), stem.size()) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name + stem.size(), &end, 10);
    if (end == name + stem.size() || pid <= 0 || pid == getpid()) continue;
    if (*end == '-') std::strtoul(end + 1, &end, 10);
    if (std::strcmp(end, ".tmp") != 0) continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink((folder + name).c_str());
  }
  closedir(dir);
}

// A new temporary file beside the target, created exclusively; it takes the
// permissions of the file it is to replace (none from a symbolic link, which
// it replaces). -1 on failure.
int CreateTemp(const std::string& target, std::string* temp) {
  const std::string folder = FolderOf(target);
  const std::string stem = TempStem(target);
  RemoveStaleTemps(folder, stem);
  struct stat st {};
  const bool hasTarget = lstat(target.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
  for (int n = 0; n < 100; ++n) {
    *temp = folder + stem + std::to_string(getpid()) + (n ? "-" + std::to_string(n) : "") + ".tmp";
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (hasTarget) fchmod(fd, st.st_mode & 07777);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  temp->clear();
  return -1;
}

}  // namespace

C_OutputFile::~C_OutputFile() { Discard(); }

bool C_OutputFile::Create(const std::string& path) {
  Discard();
  m_path = path;
  // The outputs are made again by every run: a symbolic link in the
  // target's place is replaced, never written through.
  m_target = path;
  m_failed = false;
  struct stat st {};
  const bool exists = lstat(m_target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    // A device or a pipe is no file that a rename could replace.
    m_file = std::fopen(m_target.c_str(), "wb");
  } else {
    const int fd = CreateTemp(m_target, &m_temp);
    if (fd < 0) return false;
    m_file = fdopen(fd, "wb");
    if (!m_file) {
      close(fd);
      Discard();
    }
  }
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

bool C_OutputFile::Finish() {
  if (!m_file) return !m_failed;
  // Not forced to the disk: an output lost to a crash is made again by the
  // next run.
  if (std::fflush(m_file) != 0 || std::ferror(m_file)) m_failed = true;
  if (std::fclose(m_file) != 0) m_failed = true;
  m_file = nullptr;
  return !m_failed;
}

bool C_OutputFile::Commit() {
  if (!Finish()) return false;
  if (m_temp.empty()) return true;
  // An earlier output of exactly these bytes stays, with the time of a new
  // one: renaming over it would force the new data to the disk on some
  // file systems, for nothing.
  if (platform::KeepUnchangedOutput(m_temp, m_target)) {
    m_temp.clear();
    return true;
  }
  if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
    m_failed = true;
    return false;
  }
  m_temp.clear();
  return true;
}

void C_OutputFile::Discard() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  if (!m_temp.empty()) unlink(m_temp.c_str());
  m_temp.clear();
}
