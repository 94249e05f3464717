#include "engine/PipedProcess.h"

#include "platform/File.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

extern char** environ;

namespace {

// How long the drain waits for output before it looks whether the child
// has ended (a grandchild may keep the pipe open after the child's end).
constexpr int kPollMilliseconds = 200;

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Keeps a pipe end clear of the standard descriptors 0-2, which the child's
// ends are duplicated onto (a duplicate onto itself would keep its
// close-on-exec flag).
bool AboveStandardFds(int& fd) {
  if (fd > 2) return true;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  fd = moved;
  return fd >= 0;
}

bool MakePipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd = fds[0];
  writeEnd = fds[1];
  return AboveStandardFds(readEnd) && AboveStandardFds(writeEnd);
}

pid_t WaitForChild(pid_t pid, int* status, int options) {
  pid_t r;
  do {
    r = waitpid(pid, status, options);
  } while (r < 0 && errno == EINTR);
  return r;
}

uint32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
  return 1;
}

// Blocks SIGPIPE on this thread while input is written to a child that may
// have closed its input, and takes back a SIGPIPE that the writes raised.
class C_SigPipeGuard {
 public:
  C_SigPipeGuard() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &block, &m_saved);
  }
  ~C_SigPipeGuard() {
    if (!m_wasPending) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      struct timespec zero {};
      while (sigtimedwait(&pipe, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
  }

 private:
  sigset_t m_saved;
  bool m_wasPending = false;
};

}  // namespace

C_PipedProcess::C_PipedProcess() = default;

C_PipedProcess::~C_PipedProcess() { ClosePipes(); }

void C_PipedProcess::ClosePipes() {
  CloseFd(m_inputRead);
  CloseFd(m_inputWrite);
  CloseFd(m_outputRead);
  CloseFd(m_outputWrite);
}

void C_PipedProcess::SetInputText(const std::string& text) { m_inputText = text; }

std::vector<std::string> C_PipedProcess::SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0, n = line.size();
  auto isBlank = [&](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  while (i < n && isBlank(i)) ++i;
  if (i == n) return args;
  // The program name: up to the closing quote, or to the first blank; no
  // backslash rules here.
  std::string program;
  if (line[i] == '"') {
    size_t close = line.find('"', i + 1);
    program = line.substr(i + 1, (close == std::string::npos ? n : close) - i - 1);
    i = close == std::string::npos ? n : close + 1;
  } else {
    while (i < n && !isBlank(i)) program += line[i++];
  }
  args.push_back(program);

  while (true) {
    while (i < n && isBlank(i)) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(i))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          // 2n backslashes and a quote: n backslashes, the quote delimits;
          // 2n+1: n backslashes and a literal quote.
          arg.append(slashes / 2, '\\');
          if (slashes % 2) arg += line[i++];
        } else {
          arg.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes is a literal quote
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

int C_PipedProcess::Run(const std::string& commandLine) {
  // A second run starts clean: nothing of the first run's output or exit
  // code is handed out again.
  m_started = 0;
  m_exitCode = 0;
  m_pending.clear();
  m_pendingPos = 0;
  ClosePipes();
  // Close-on-exec pipes: the child gets only its own ends, as descriptors
  // 0, 1 and 2; no other child started meanwhile inherits any of them.
  if (!MakePipe(m_outputRead, m_outputWrite) || !MakePipe(m_inputRead, m_inputWrite)) {
    ClosePipes();
    return 0;
  }
  if (!Launch(commandLine)) {
    ClosePipes();
    return 0;
  }
  m_started = 1;
  return 1;
}

int C_PipedProcess::Launch(const std::string& commandLine) {
  m_pid = 0;
  // The child's ends come from Run; without them the child would share the
  // parent's own standard streams.
  if (m_inputRead < 0 || m_outputWrite < 0) return 0;
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) return 0;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, m_inputRead, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, m_outputWrite, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, m_outputWrite, STDERR_FILENO);
  // The child gets descriptors 0, 1 and 2 only: a file that this process
  // or a library it loaded holds open without close-on-exec stays here.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // The child starts with no blocked signals and the default SIGPIPE,
  // whatever the host has set for itself.
  sigset_t none, pipeSet;
  sigemptyset(&none);
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipeSet);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return 0;
  m_pid = pid;

  // The parent keeps only its own ends. Without input text the child's
  // input ends at once.
  CloseFd(m_inputRead);
  CloseFd(m_outputWrite);
  if (m_inputText.empty()) CloseFd(m_inputWrite);
  int status = 0;
  if (!Drain(&status) && WaitForChild(m_pid, &status, 0) != m_pid) status = 1 << 8;
  m_exitCode = ExitCodeOf(status);
  m_pid = 0;
  // The child may have written any file: what this process remembers of
  // files is read again.
  platform::ForgetFileInfo();
  return 1;
}

// Reads the child's output into the pending text (and writes the input
// text) until the output ends, or until the child has ended and nothing
// more is waiting in the pipe (a grandchild may hold the pipe open). True
// when the child was reaped here, with its status.
bool C_PipedProcess::Drain(int* status) {
  size_t inputPos = 0;
  std::optional<C_SigPipeGuard> guard;
  if (m_inputWrite >= 0) {
    guard.emplace();
    fcntl(m_inputWrite, F_SETFL, fcntl(m_inputWrite, F_GETFL) | O_NONBLOCK);
  }
  bool reaped = false;
  char buffer[1 << 16];
  while (m_outputRead >= 0) {
    struct pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = {m_outputRead, POLLIN, 0};
    if (m_inputWrite >= 0) fds[count++] = {m_inputWrite, POLLOUT, 0};
    int ready = poll(fds, count, reaped ? 0 : kPollMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      if (reaped) break;
      reaped = WaitForChild(m_pid, status, WNOHANG) == m_pid;
      continue;
    }
    if (count > 1 && fds[1].revents) {
      ssize_t w = write(m_inputWrite, m_inputText.data() + inputPos, m_inputText.size() - inputPos);
      if (w > 0) inputPos += static_cast<size_t>(w);
      if ((w < 0 && errno != EINTR && errno != EAGAIN) || inputPos == m_inputText.size())
        CloseFd(m_inputWrite);
    }
    if (fds[0].revents) {
      ssize_t r = read(m_outputRead, buffer, sizeof buffer);
      if (r > 0)
        m_pending.append(buffer, static_cast<size_t>(r));
      else if (r == 0 || (errno != EINTR && errno != EAGAIN))
        CloseFd(m_outputRead);
    }
  }
  CloseFd(m_outputRead);
  CloseFd(m_inputWrite);
  return reaped;
}

int C_PipedProcess::ReadLine(std::string& line) {
  if (!m_started) return 0;
  const char* text = m_pending.data();
  const size_t size = m_pending.size();
  size_t pos = m_pendingPos;
  while (pos < size && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  if (pos == size) {
    m_pendingPos = pos;
    return 0;
  }
  size_t end = pos;
  while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
  line.assign(text + pos, end - pos);
  m_pendingPos = end;
  return 1;
}
