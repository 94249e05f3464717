// Starts a program as its child and passes its output and exit code
// through. Its name holds that of the command-line build tool, so that the
// pre-code converter, started by it, takes the build tool for its parent.
//
//   VaCmdTestLauncher [--fsize BYTES] PROGRAM [ARGUMENTS...]
//
// --fsize limits the size of every file the child writes (SIGXFSZ ignored,
// so that a write past the limit fails instead of killing the child).
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--fsize") == 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = std::strtoull(argv[2], nullptr, 10);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
      std::perror("VaCmdTestLauncher: file-size limit");
      return 125;
    }
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: VaCmdTestLauncher [--fsize BYTES] PROGRAM [ARGUMENTS...]\n");
    return 125;
  }
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[first], nullptr, nullptr, argv + first, environ);
  if (rc != 0) {
    std::fprintf(stderr, "VaCmdTestLauncher: cannot start %s: %s\n", argv[first], std::strerror(rc));
    return 126;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
