#include "host/VaProjectLock.h"

#include "host/VaHost.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string VaProjectLockPath(const std::string& projectPath) { return projectPath + ".lock"; }

namespace {

// The process id that the lock file names, or 0 when it names none (a
// holder that has not written it yet).
long LockHolderNamedIn(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return pid > 0 && (*end == '\n' || *end == '\0') ? pid : 0;
}

std::string SystemReason(int error) { return std::strerror(error); }

}  // namespace

bool C_VaProjectLock::Acquire(const std::string& projectPath, FILE* err, std::string& error) {
  Release();
  char real[PATH_MAX];
  const std::string project = realpath(projectPath.c_str(), real) ? std::string(real) : projectPath;
  const std::string path = VaProjectLockPath(project);
  // Never through a link (the file is written), and never a FIFO's wait.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  bool writable = true;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // A lock file there that this user may only read still locks.
    writable = false;
    fd = open(path.c_str(), O_RDONLY | kFlags);
  }
  if (fd < 0) {
    error = "Cannot lock the project: cannot open " + path + ": " + SystemReason(errno) + ".";
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = "Cannot lock the project: " + path + " is not a regular file.";
    return false;
  }
  bool told = false;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR && !g_vaStopRequested) continue;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = "Cannot lock the project with " + path + ": " + SystemReason(errno) + ".";
      close(fd);
      return false;
    }
    if (!told && err) {
      const long holder = LockHolderNamedIn(fd);
      const std::string pid = holder > 0 ? " (pid " + std::to_string(holder) + ")" : "";
      std::fprintf(err, "Waiting for another VaCmd on %s%s to finish.\n", project.c_str(), pid.c_str());
      std::fflush(err);
      told = true;
    }
    // Ctrl-C interrupts the wait (the handler does not restart calls).
    if (!g_vaStopRequested && flock(fd, LOCK_EX) == 0) break;
    if (g_vaStopRequested || errno != EINTR) {
      error = g_vaStopRequested ? "Stopped while waiting for another VaCmd on " + project + "."
                                : "Cannot lock the project with " + path + ": " + SystemReason(errno) + ".";
      close(fd);
      return false;
    }
  }
  // The holder's id, for another command's waiting line (which does
  // without it when this write fails): written over the last one, then the
  // rest cut, so that a reader never finds the file empty.
  if (writable) {
    const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    if (pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size())) {
      const int cut = ftruncate(fd, static_cast<off_t>(pid.size()));
      static_cast<void>(cut);
    }
  }
  m_fd = fd;
  return true;
}

void C_VaProjectLock::Release() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}
