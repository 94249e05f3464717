/*
 * Implements the converter's environment with Linux system calls, environment variables and the
 * platform layer. Everything meant for the user goes to stderr, and the prompts and pauses run
 * only when Interactive() finds a terminal on both stdin and stderr. ConsoleCommand hands its
 * pauses to WaitForKey, which changes the terminal mode for the length of the wait and then puts
 * it back. The diagnostic flag is read once in the constructor and gates DebugOutput.
 */
#include "precode/PrecodeSystemEnv.h"

#include "platform/System.h"

#include <poll.h>
#include <sys/statfs.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// statfs magic numbers of the network file systems.
constexpr unsigned long kNfsMagic = 0x6969;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;

// Several attributes share a colour, so job done and version text both come out green. kAttrNormal
// falls to the default case, which is how a caller restores the stream.
platform::ConsoleColor ColorOf(int attribute) {
  switch (attribute) {
    case kAttrGreen:
    case kAttrJobDone:
    case kAttrDiag:
    case kAttrVersion: return platform::ConsoleColor::Green;
    case kAttrError:
    case kAttrVaIde: return platform::ConsoleColor::Red;
    case kAttrNote: return platform::ConsoleColor::Magenta;
    case kAttrBanner: return platform::ConsoleColor::Yellow;
    default: return platform::ConsoleColor::Default;
  }
}

}  // namespace

bool IsNetworkFileSystem(const std::string& folder) {
  struct statfs fs {};
  // A folder that cannot be queried, such as one that does not exist, counts as local.
  if (statfs(folder.empty() ? "." : folder.c_str(), &fs) != 0) return false;
  // f_type is a signed type whose width depends on the platform. Cutting it to 32 bits keeps a
  // value with its top bit set, such as the CIFS number, from failing the comparison through sign
  // extension.
  const unsigned long type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  return type == kNfsMagic || type == kSmbMagic || type == kCifsMagic || type == kSmb2Magic;
}

C_PrecodeSystemEnv::C_PrecodeSystemEnv(std::string buildDate, std::string buildTime)
    : m_buildDate(std::move(buildDate)), m_buildTime(std::move(buildTime)) {
  const char* diag = std::getenv("K630LP_DIAG");
  // Only the exact text "1" turns the mode on; "10" or "true" leaves it off.
  m_diagnostic = diag && std::strcmp(diag, "1") == 0;
}

std::string C_PrecodeSystemEnv::ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink does not terminate the buffer, so the string is built from the returned length.
  return std::string(buf, static_cast<size_t>(n));
}

std::string C_PrecodeSystemEnv::ParentImageName() { return platform::GetParentProcessImageName(); }

bool C_PrecodeSystemEnv::IsNetworkPath(const std::string& folder) {
  return IsNetworkFileSystem(folder);
}

std::string C_PrecodeSystemEnv::UserName() {
  const char* name = std::getenv("USERNAME");
  // An empty USERNAME counts as unset and falls through to USER.
  if (!name || !*name) name = std::getenv("USER");
  return name ? name : "";
}

void C_PrecodeSystemEnv::SetColor(FILE* stream, int attribute) {
  platform::SetConsoleColor(stream, ColorOf(attribute));
}

bool C_PrecodeSystemEnv::Interactive() const {
  return platform::IsTerminal(stdin) && platform::IsTerminal(stderr);
}

// Waits for one key, at most the given seconds (forever when negative).
void C_PrecodeSystemEnv::WaitForKey(int seconds) {
  struct termios saved {};
  const bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    struct termios t = saved;
    // Without ICANON a single key arrives at once, with no Enter; without ECHO it is not shown.
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  struct pollfd p {STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, seconds < 0 ? -1 : seconds * 1000) > 0) {
    char c;
    // Takes the key out of the input so that the next prompt does not receive it.
    if (read(STDIN_FILENO, &c, 1) < 0) c = 0;
  }
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::fputc('\n', stderr);
}

void C_PrecodeSystemEnv::ConsoleCommand(const std::string& command) {
  if (!platform::IsTerminal(stderr)) return;
  if (command.rfind("TITLE ", 0) == 0) {
    std::fprintf(stderr, "\x1b]0;%s\x07", command.c_str() + 6);
  } else if (command == "CLS") {
    std::fputs("\x1b[2J\x1b[H", stderr);
  } else if (command == "PAUSE") {
    if (!Interactive()) return;
    std::fputs("Press any key to continue . . . ", stderr);
    WaitForKey(-1);
  } else if (command.rfind("TIMEOUT ", 0) == 0 || command.rfind("timeout ", 0) == 0) {
    // The number starts after the eight characters of "TIMEOUT ", so "TIMEOUT 30" waits 30
    // seconds. Text that is no number gives 0 and no wait.
    const int seconds = std::atoi(command.c_str() + 8);
    if (seconds <= 0 || !Interactive()) return;
    std::fprintf(stderr, "Waiting for %d seconds, press a key to continue ...", seconds);
    WaitForKey(seconds);
  }
  std::fflush(stderr);
}

void C_PrecodeSystemEnv::Beep(unsigned) {
  if (platform::IsTerminal(stderr)) std::fputc('\a', stderr);
}

void C_PrecodeSystemEnv::DebugOutput(const std::string& text) {
  if (m_diagnostic) std::fputs(text.c_str(), stderr);
}

bool C_PrecodeSystemEnv::AskYesNo(const std::string& text, const std::string& caption) {
  if (!Interactive()) return false;
  std::fprintf(stderr, "[%s] %s (Yes/No) ", caption.c_str(), text.c_str());
  char line[64] = {};
  if (!std::fgets(line, sizeof line, stdin)) return false;
  // Only the first character decides, and end of input or a missing terminal counts as No.
  return line[0] == 'y' || line[0] == 'Y';
}

bool C_PrecodeSystemEnv::DownloadToCache(const std::string& url, std::string* cachedPath,
                                         std::string* reason) {
  const char* tmp = std::getenv("TMPDIR");
  *cachedPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/VER_K630LP." + std::to_string(getpid());
  return platform::DownloadUrlToFile(url.c_str(), cachedPath->c_str(), reason);
}

void C_PrecodeSystemEnv::SetErrorLevel(const char* value) { setenv("ERRORLEVEL", value, 1); }
