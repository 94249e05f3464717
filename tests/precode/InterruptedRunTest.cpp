// Runs that end part-way: a converter killed while it writes (in a child
// process, stopped by the kernel at a file-size limit or by the fake
// environment at a known message) leaves the earlier outputs whole, never a
// cut-short file under an output's name; the next run clears what the
// killed one left behind.
#include "precode/ConverterFixture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

using namespace objfixture;

namespace {

bool AnyTemporary(const std::string& folder) {
  for (const std::string& name : FolderEntries(folder))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
  return false;
}

}  // namespace

class InterruptedRunTest : public ConverterTest {
 protected:
  // Runs the converter in a child process with a limit on the size of any
  // file it writes (0: none) and the fake's kill colour; the signal that
  // ended the child, or -1 when it ended by itself.
  int RunKilled(const std::vector<std::string>& args, const char* parent, rlim_t fileSizeLimit,
                int killOnColor) {
    const pid_t pid = fork();
    if (pid == 0) {
      const struct rlimit noCore {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (fileSizeLimit) {
        const struct rlimit limit {fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      FakePrecodeEnv local;
      local.programPath = env.programPath;
      local.parent = parent;
      local.killOnColor = killOnColor;
      std::vector<std::string> argv = {"K630LP"};
      argv.insert(argv.end(), args.begin(), args.end());
      C_PrecodeConverter converter(local);
      _exit(converter.Run(argv));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -2;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }

  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const std::string& name : Present()) files[name] = ReadBytes(work / name);
    return files;
  }

  // A new OBJ under the same name, with a body of other bytes.
  void ReplaceObj() {
    spec.seed = 99;
    obj = MakeObj(spec);
    WriteBytes(work / "out.obj", obj);
  }
};

TEST_F(InterruptedRunTest, AKilledDialogueLeavesTheEarlierOutputsWhole) {
  struct Case {
    const char* what;
    rlim_t fileSizeLimit;
    int killOnColor;
    int signal;
  } cases[] = {
      // The .hex reaches the limit while the .bin is a third written.
      {"killed while the image is written", 300000, -1, SIGXFSZ},
      // Every output is written and verified; the job-done files are next.
      {"killed after the verification", 0, kAttrGreen, SIGKILL},
  };
  for (const Case& c : cases) {
    spec.seed = 7;
    obj = MakeObj(spec);
    WriteBytes(work / "out.obj", obj);
    ASSERT_EQ(Run(Answers("1")), 0) << err;
    const auto before = Snapshot();
    ASSERT_EQ(before.size(), AllOutputs().size());

    ReplaceObj();
    ASSERT_EQ(RunKilled(Answers("1"), "bash", c.fileSizeLimit, c.killOnColor), c.signal) << c.what;
    EXPECT_TRUE(Snapshot() == before) << c.what;
    EXPECT_TRUE(AnyTemporary(work.Path())) << c.what;

    // The next run replaces every output and takes the killed run's
    // temporary files away.
    ASSERT_EQ(Run(Answers("1")), 0) << c.what << err;
    const Bytes bin = ExpectedBin();
    EXPECT_TRUE(Bin() == std::string(bin.begin(), bin.end())) << c.what;
    std::vector<std::string> expected = AllOutputs();
    expected.insert(expected.end(), {"K630LP320.TST", "out.obj"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(work.Path()), expected) << c.what;
  }
}

TEST_F(InterruptedRunTest, AKilledBatchRunLeavesNoCutBin) {
  ASSERT_EQ(Run(Answers()), 0) << err;
  ReplaceObj();
  // Batch mode clears the earlier .bin before it starts; the killed run
  // leaves none, not a cut one.
  ASSERT_EQ(RunKilled({work / "out.obj", "K630LP120"}, "VaCmd", 300000, -1), SIGXFSZ);
  EXPECT_FALSE(Has("out.bin"));
  env.parent = "VaCmd";
  ASSERT_EQ(Run({work / "out.obj", "K630LP120"}), 0);
  EXPECT_FALSE(AnyTemporary(work.Path()));
}
