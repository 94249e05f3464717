// How VaCmd writes into a project: one command at a time (a second one
// waits for the project's lock and says so; a command that only reads takes
// none), never over a user's file that its permissions keep from writing,
// and never a file that a save does not change (its bytes, line ends and
// time stay); a locked project builds as any other.
#include "HostTestSupport.h"

#include "host/VaProjectLock.h"
#include "host/VaSession.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hosttest;

namespace {

// The project file's path as VaCmd names it: resolved.
std::string ResolvedProject(const ExampleCopy& copy) {
  char real[PATH_MAX];
  return realpath(copy.Project().c_str(), real) ? std::string(real) : copy.Project();
}

struct S_WritesFileState {
  ino_t inode = 0;
  struct timespec written {};
  std::string bytes;
  bool operator==(const S_WritesFileState& other) const {
    return inode == other.inode && written.tv_sec == other.written.tv_sec &&
           written.tv_nsec == other.written.tv_nsec && bytes == other.bytes;
  }
};

S_WritesFileState WritesStateOf(const std::string& path) {
  S_WritesFileState state;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    state.inode = st.st_ino;
    state.written = st.st_mtim;
  }
  state.bytes = ReadFile(path);
  return state;
}

// VaCmd started as a child with the words, standard error on a pipe that
// the test reads line by line, standard output to a file.
class C_WritesChild {
 public:
  C_WritesChild(const std::vector<std::string>& words, const std::string& outPath) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    // Everything the child needs is made before the fork: it only calls
    // the system until it runs VaCmd.
    const std::string program = std::string(va::test::BinDir()) + "VaCmd";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      dup2(pipeEnds[1], 2);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) dup2(out, 1);
      const int in = open("/dev/null", O_RDONLY);
      if (in >= 0) dup2(in, 0);
      close(pipeEnds[0]);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    m_err = pipeEnds[0];
  }
  ~C_WritesChild() {
    if (m_err >= 0) close(m_err);
    if (m_pid > 0) Wait();
  }
  // The next line of its standard error (without the newline); false at
  // the end of the stream.
  bool ReadLine(std::string& line) {
    line.clear();
    char c;
    for (;;) {
      const ssize_t n = read(m_err, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return !line.empty();
      if (c == '\n') return true;
      line += c;
    }
  }
  // The rest of its standard error, then its exit code.
  int Finish(std::string* rest = nullptr) {
    std::string line;
    while (ReadLine(line)) {
      if (rest) *rest += line + "\n";
    }
    return Wait();
  }

 private:
  int Wait() {
    int status = 0;
    const pid_t pid = m_pid;
    m_pid = -1;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t m_pid = -1;
  int m_err = -1;
};

// The project's lock, held as another VaCmd would hold it: flock on the
// lock file, the holder's process id written in it.
class C_HeldProjectLock {
 public:
  explicit C_HeldProjectLock(const std::string& project) {
    m_fd = open(VaProjectLockPath(project).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(m_fd, 0);
    EXPECT_EQ(flock(m_fd, LOCK_EX | LOCK_NB), 0);
    const std::string pid = std::to_string(getpid()) + "\n";
    EXPECT_EQ(ftruncate(m_fd, 0), 0);
    EXPECT_EQ(write(m_fd, pid.data(), pid.size()), static_cast<ssize_t>(pid.size()));
  }
  ~C_HeldProjectLock() { Release(); }
  void Release() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

// Every command that writes into the project waits while another holds
// its lock: it says so once, naming the project and the holder, does
// nothing meanwhile, and goes on when the lock is released. A command that
// only reads runs at once.
TEST(VaCmdProjectWritesTest, ACommandThatWritesWaitsForTheProjectsLock) {
  ExampleCopy copy;
  const std::string project = ResolvedProject(copy);
  const std::string waiting =
      "Waiting for another VaCmd on " + project + " (pid " + std::to_string(getpid()) + ") to finish.";
  const struct {
    const char* what;
    std::vector<std::string> words;
    bool writes;
    std::string madeAfter;  // a file the command makes, not there while it waits
  } cases[] = {
      {"build", {"build", project}, true, copy.Folder() + "Output/Demo.bin"},
      {"clean", {"clean", project}, true, ""},
      {"compile", {"compile", project, copy.Folder() + "Tables.asm"}, true, copy.Folder() + "Output/Tables.oc"},
      {"rebuild", {"rebuild", project}, true, ""},
      {"options --set", {"--set", "Assembler:1074=LOCKED", "options", project}, true, ""},
      {"mask-option HEX", {"mask-option", project, "3001000200000001"}, true, ""},
      {"options", {"options", project}, false, ""},
      {"mask-option", {"mask-option", project}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.madeAfter.empty()) std::remove(c.madeAfter.c_str());
    const std::string before = ReadFile(project);
    C_HeldProjectLock held(project);
    C_WritesChild child(c.words, copy.Root() + "child.out");
    std::string line, rest;
    if (c.writes) {
      ASSERT_TRUE(child.ReadLine(line));
      EXPECT_EQ(line, waiting);
      // While it waits it has made nothing.
      if (!c.madeAfter.empty()) {
        EXPECT_FALSE(platform::FileExists(c.madeAfter));
      }
      EXPECT_EQ(ReadFile(project), before);
      held.Release();
    } else {
      // It ends while the lock is held (one that waited is let go).
      while (child.ReadLine(line)) {
        if (line.rfind("Waiting for another VaCmd", 0) == 0) {
          ADD_FAILURE() << "a command that only reads waits: " << line;
          held.Release();
        }
      }
    }
    EXPECT_EQ(child.Finish(&rest), 0) << rest;
    // Said once.
    EXPECT_EQ(rest.find("Waiting for another VaCmd"), std::string::npos) << rest;
    if (!c.madeAfter.empty()) {
      EXPECT_TRUE(platform::FileExists(c.madeAfter));
    }
  }
  EXPECT_NE(ReadFile(project).find("DefineVariables1 = LOCKED\n"), std::string::npos);
}

// The lock goes with its holder: a holder that is killed leaves none, and
// the waiting build goes on. The lock file stays for the next command.
TEST(VaCmdProjectWritesTest, AKilledHolderLeavesTheProjectUnlocked) {
  ExampleCopy copy;
  const std::string project = ResolvedProject(copy);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string lockPath = VaProjectLockPath(project);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Only system calls in the child: it holds the lock as VaCmd does, with
    // its id in the file, tells the test, and waits to be killed.
    close(ready[0]);
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || ftruncate(fd, 0) != 0) _exit(1);
    char id[24];
    int length = 0;
    for (long pid = getpid(); pid > 0; pid /= 10) id[length++] = static_cast<char>('0' + pid % 10);
    for (int i = 0; i < length / 2; ++i) std::swap(id[i], id[length - 1 - i]);
    id[length++] = '\n';
    const char told = 1;
    if (write(fd, id, static_cast<size_t>(length)) != length || write(ready[1], &told, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char told = 0;
  ASSERT_EQ(read(ready[0], &told, 1), 1);
  close(ready[0]);
  C_WritesChild build({"build", project}, copy.Root() + "build.out");
  std::string line;
  ASSERT_TRUE(build.ReadLine(line));
  EXPECT_EQ(line, "Waiting for another VaCmd on " + project + " (pid " + std::to_string(holder) +
                      ") to finish.");
  ASSERT_EQ(kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  std::string rest;
  EXPECT_EQ(build.Finish(&rest), 0) << rest;
  EXPECT_TRUE(platform::FileExists(copy.Folder() + "Output/Demo.bin"));
  EXPECT_TRUE(platform::FileExists(VaProjectLockPath(project)));
  // The next command finds the project free at once.
  const RunResult again = RunVaCmd("build '" + project + "'", copy.Root());
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err.find("Waiting"), std::string::npos) << again.err;
}

// A user's file that its permissions keep from writing is not replaced by
// a save: the command fails with a line that names it, and the file stays
// as it was. The permission bits decide, for the super-user too; with them
// set again the same command replaces the file.
TEST(VaCmdProjectWritesTest, AReadOnlyUsersFileIsNotReplacedBySave) {
  const struct {
    const char* what;
    const char* file;
    std::string arguments;  // PROJECT stands for the project file
    const char* refusal;    // FILE stands for the file
  } cases[] = {
      {"options --set, the project file", "Demo.prj", "--set Linker:1073=1 options PROJECT",
       "Error: Cannot save FILE: the file is read-only; it stays as it is."},
      {"--save build, the resource definition (the build adjusts a VEL)", "Demo.nres",
       "--save build PROJECT", "Error: Cannot write resource definition FILE: the file is read-only"},
  };
  auto filled = [](std::string text, const std::string& word, const std::string& value) {
    return text.replace(text.find(word), word.size(), value);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleCopy copy;
    const std::string file = copy.Folder() + c.file;
    const std::string arguments = filled(c.arguments, "PROJECT", "'" + copy.Project() + "'");
    for (const mode_t mode : {0444, 0400, 0555}) {
      ASSERT_EQ(chmod(file.c_str(), mode), 0);
      const S_WritesFileState before = WritesStateOf(file);
      const RunResult run = RunVaCmd(arguments, copy.Root());
      EXPECT_EQ(run.exitCode, 1) << mode;
      EXPECT_NE(run.err.find(filled(c.refusal, "FILE", file)), std::string::npos) << run.err;
      EXPECT_TRUE(WritesStateOf(file) == before) << mode;
    }
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const S_WritesFileState before = WritesStateOf(file);
    const RunResult run = RunVaCmd(arguments, copy.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(WritesStateOf(file).inode, before.inode);
  }
}

// The same as a user who is not the super-user (whose access the system
// decides): a project file of the super-user's that it may only read.
TEST(VaCmdProjectWritesTest, AReadOnlyProjectFileIsNotReplacedForAnotherUser) {
  if (geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs the super-user and setpriv to run VaCmd as another user";
  }
  ExampleCopy copy;
  ASSERT_EQ(std::system(("chmod -R a+rwX '" + copy.Root() + "'").c_str()), 0);
  ASSERT_EQ(chmod(copy.Project().c_str(), 0644), 0);
  const S_WritesFileState before = WritesStateOf(copy.Project());
  const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  // The other user must reach VaCmd and the copy (a build tree or a
  // temporary folder under a private home is out of its reach).
  const std::string reach = asNobody + "sh -c \"'" + va::test::BinDir() + "VaCmd' --version >/dev/null && test -w '" +
                            copy.Folder() + "'\" 2>/dev/null";
  if (std::system(reach.c_str()) != 0) {
    GTEST_SKIP() << "another user cannot reach VaCmd or the scratch folder here";
  }
  const RunResult run =
      RunVaCmd("--set Linker:1073=1 options '" + copy.Project() + "'", copy.Root(), "", asNobody);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("Error: Cannot save " + copy.Project() + ": the file is read-only"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(WritesStateOf(copy.Project()) == before);
}

// A locked project (its files made read-only by the build's lock) builds,
// is built again and rebuilt as before, and its read-only files stay.
TEST(VaCmdProjectWritesTest, ALockedProjectBuildsAsAnyOther) {
  ExampleCopy copy;
  const std::string project = "'" + copy.Project() + "'";
  RunResult run = RunVaCmd("build " + project, copy.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  {
    S_VaCmdLine options;
    options.command = E_VaCommand::kOptions;
    options.project = copy.Project();
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    C_VaSession session(options, va::test::BinDir(), out, err);
    ASSERT_EQ(session.Open(), kVaExitOk) << StreamText(err);
    EXPECT_EQ(session.GetBuild()->LockProject(), 1) << StreamText(err);
    EXPECT_EQ(session.Save(), kVaExitOk) << StreamText(err);
    session.Close();
    std::fclose(out);
    std::fclose(err);
  }
  std::string text = ReadFile(copy.Project());
  const size_t at = text.find("Locked = 0");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "Locked = 1");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  const std::vector<std::string> locked = {"Main.asm", "Tables.asm", "Steps.inc", "Demo.nres", "Demo.loc"};
  std::vector<S_WritesFileState> before;
  for (const std::string& name : locked) {
    EXPECT_TRUE(platform::IsKeptFromWriting(copy.Folder() + name)) << name;
    before.push_back(WritesStateOf(copy.Folder() + name));
  }
  for (const char* command : {"build", "rebuild", "build"}) {
    SCOPED_TRACE(command);
    run = RunVaCmd(std::string(command) + " " + project, copy.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  }
  EXPECT_NE(run.out.find("up to date"), std::string::npos) << run.out;
  for (size_t i = 0; i < locked.size(); ++i) {
    EXPECT_TRUE(WritesStateOf(copy.Folder() + locked[i]) == before[i]) << locked[i];
  }
}

// A save keeps what it does not change: a definition with CR LF ends, and
// one whose comment line alone ends in CR LF, keeps its bytes and time
// through an options --set; the project file it changes keeps its CR LF
// ends; a --set that changes nothing leaves the project file as it is.
TEST(VaCmdProjectWritesTest, ASaveKeepsTheBytesAndLineEndsOfWhatItDoesNotChange) {
  auto crlf = [](const std::string& text) {
    std::string ended;
    for (char c : text) ended += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return ended;
  };
  const std::string demo = Original("Demo.nres");
  const size_t comment = demo.find("\n", demo.find(';'));
  ASSERT_NE(comment, std::string::npos);
  const struct {
    const char* what;
    std::string definition;
  } cases[] = {
      {"CR LF line ends", crlf(demo)},
      {"a CR LF comment in an LF file", std::string(demo).insert(comment, "\r")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExampleCopy copy;
    const std::string nres = copy.Folder() + "Demo.nres";
    ASSERT_TRUE(platform::WriteWholeFile(nres, c.definition));
    ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), crlf(copy.ProjectText())));
    const S_WritesFileState definition = WritesStateOf(nres);
    const std::string project = "'" + copy.Project() + "'";
    RunResult run = RunVaCmd("--set Assembler:1074=OTHER options " + project, copy.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(WritesStateOf(nres) == definition);
    const std::string saved = ReadFile(copy.Project());
    EXPECT_NE(saved.find("DefineVariables1 = OTHER\r\n"), std::string::npos) << saved;
    // Every line of it ends in CR LF.
    size_t lone = 0;
    for (size_t i = 0; i < saved.size(); ++i) lone += saved[i] == '\n' && (i == 0 || saved[i - 1] != '\r');
    EXPECT_EQ(lone, 0u) << saved;
    const S_WritesFileState projectFile = WritesStateOf(copy.Project());
    run = RunVaCmd("--set Assembler:1074=OTHER options " + project, copy.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(WritesStateOf(copy.Project()) == projectFile);
    EXPECT_TRUE(WritesStateOf(nres) == definition);
  }
}

}  // namespace
