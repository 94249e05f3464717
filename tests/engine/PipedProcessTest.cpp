#include "engine/PipedProcess.h"
#include "common/CUStringList.h"
#include "interfaces/tools/PackParamBlock.h"
#include "outside/Asm720x/HeadTail.h"
#include "platform/File.h"
#include "platform/Module.h"

#include "common/ScratchFolder.h"
#include "precode/ObjFixture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

using namespace objfixture;

namespace {

// One argument quoted by the Windows rules: backslashes before a quote
// (and before the closing quote) are doubled, a quote is escaped.
std::string QuoteArg(const std::string& arg) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

std::string Sh(const std::string& script) { return "\"/bin/sh\" -c " + QuoteArg(script); }

std::vector<std::string> AllLines(C_PipedProcess& process) {
  std::vector<std::string> lines;
  std::string line;
  while (process.ReadLine(line)) lines.push_back(line);
  return lines;
}

struct Result {
  int ran;
  uint32_t exitCode;
  std::vector<std::string> lines;
};

Result RunCommand(const std::string& commandLine, const std::string& input = "") {
  C_PipedProcess process;
  if (!input.empty()) process.SetInputText(input);
  Result r;
  r.ran = process.Run(commandLine);
  r.exitCode = process.GetExitCode();
  r.lines = AllLines(process);
  return r;
}

// The folder of this test program; the launcher is built beside it.
std::string TestProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

TEST(PipedProcessCommandLine, SplitsByTheWindowsQuotingRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"\"/opt/my tools/K630LP\" \"/d/out.obj\" K630LP120", {"/opt/my tools/K630LP", "/d/out.obj", "K630LP120"}},
      {"p a\\b", {"p", "a\\b"}},
      {"p \"a\\\\\" b", {"p", "a\\", "b"}},
      {"p a\\\"b", {"p", "a\"b"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p \"\" x", {"p", "", "x"}},
      {"  p \t a  b  ", {"p", "a", "b"}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"\"unterminated", {"unterminated"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(C_PipedProcess::SplitCommandLine(c.line), c.args) << c.line;
  // Any text survives quoting and splitting.
  const std::string odd = "a \"b\" c\\ \\\"d\\\\";
  EXPECT_EQ(C_PipedProcess::SplitCommandLine("p " + QuoteArg(odd)), (std::vector<std::string>{"p", odd}));
}

TEST(PipedProcess, HandsOutLinesWithoutTheirBreaksAndNoEmptyLines) {
  const std::string longLine(1000, 'a');
  struct Case {
    const char* what;
    std::string printed;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "one\\r\\ntwo\\r\\n", {"one", "two"}},
      {"runs of breaks", "one\\n\\n\\ntwo\\r\\n\\r\\nthree\\r\\r\\n", {"one", "two", "three"}},
      {"leading breaks", "\\n\\r\\nfirst\\n", {"first"}},
      {"no final break", "one\\nlast part", {"one", "last part"}},
      {"longer than a read", longLine + "\\n" + longLine, {longLine, longLine}},
      {"nothing", "", {}},
      {"only breaks", "\\r\\n\\n", {}},
  };
  for (const Case& c : cases) {
    Result r = RunCommand(Sh("printf '" + c.printed + "'"));
    EXPECT_EQ(r.ran, 1) << c.what;
    EXPECT_EQ(r.exitCode, 0u) << c.what;
    EXPECT_EQ(r.lines, c.lines) << c.what;
  }
}

TEST(PipedProcess, StandardErrorJoinsTheOutputInOrder) {
  Result r = RunCommand(Sh("echo out1; echo err1 >&2; echo out2"));
  EXPECT_EQ(r.lines, (std::vector<std::string>{"out1", "err1", "out2"}));
}

TEST(PipedProcess, ReportsTheExitCodeAndASignalDeath) {
  EXPECT_EQ(RunCommand(Sh("exit 3")).exitCode, 3u);
  Result crashed = RunCommand(Sh("echo before; kill -SEGV $$"));
  EXPECT_EQ(crashed.ran, 1);
  EXPECT_EQ(crashed.exitCode, 128u + SIGSEGV);
  EXPECT_EQ(crashed.lines, std::vector<std::string>{"before"});
}

// A descriptor this process holds open without close-on-exec (a stream a
// loaded library opened) is not handed to the child: it sees its three
// standard streams only.
TEST(PipedProcess, TheChildGetsNoDescriptorButItsStandardStreams) {
  const int held = open("/dev/null", O_RDONLY);
  ASSERT_GT(held, 2);
  const std::string fd = std::to_string(held);
  const Result r =
      RunCommand(Sh("if [ -e /proc/self/fd/" + fd + " ]; then echo open; else echo closed; fi"));
  close(held);
  EXPECT_EQ(r.lines, std::vector<std::string>{"closed"});
}

// A build remembers the information of the files it asked for (see
// FileInfoScope); the pre-code tool runs as a child that writes files the
// build then looks at, so after a child what was remembered is read again.
TEST(PipedProcess, FilesTheChildWroteAreSeenAsTheyAreNow) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string folder = scratch.Path();
  const std::string made = folder + "made.bin", grown = folder + "grown.bin";
  ASSERT_TRUE(platform::WriteWholeFile(grown, "12"));
  platform::FileInfoScope remembered;
  uint64_t size = 0;
  ASSERT_FALSE(platform::FileExists(made));
  ASSERT_TRUE(platform::GetFileSize(grown, &size));
  ASSERT_EQ(size, 2u);
  Result r = RunCommand(Sh("printf abc > '" + made + "'; printf 3456 >> '" + grown + "'"));
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(platform::FileExists(made));
  ASSERT_TRUE(platform::GetFileSize(grown, &size));
  EXPECT_EQ(size, 6u);
}

TEST(PipedProcess, AProgramThatCannotBeStartedGivesNothing) {
  C_PipedProcess process;
  EXPECT_EQ(process.Run("\"/nonexistent/tool\" a b"), 0);
  EXPECT_EQ(process.GetExitCode(), 0u);
  std::string line = "kept";
  EXPECT_EQ(process.ReadLine(line), 0);
  EXPECT_EQ(line, "kept");
  // Started without a shell: no PATH search for a bare name.
  EXPECT_EQ(RunCommand("sh -c \"exit 0\"").ran, 0);
  EXPECT_EQ(RunCommand("").ran, 0);
  // Launch alone has no pipes to give the child: it starts nothing.
  C_PipedProcess bare;
  EXPECT_EQ(bare.Launch(Sh("echo started")), 0);
  EXPECT_EQ(bare.ReadLine(line), 0);
}

TEST(PipedProcess, ASecondRunHandsOutOnlyItsOwnOutput) {
  C_PipedProcess process;
  ASSERT_EQ(process.Run(Sh("echo first; echo unread; exit 4")), 1);
  std::string line;
  ASSERT_EQ(process.ReadLine(line), 1);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(process.GetExitCode(), 4u);
  ASSERT_EQ(process.Run(Sh("echo second; exit 3")), 1);
  EXPECT_EQ(process.GetExitCode(), 3u);
  EXPECT_EQ(AllLines(process), std::vector<std::string>{"second"});
  // A run that cannot start leaves nothing of the one before.
  EXPECT_EQ(process.Run("\"/nonexistent/tool\""), 0);
  EXPECT_EQ(process.GetExitCode(), 0u);
  EXPECT_EQ(process.ReadLine(line), 0);
}

TEST(PipedProcess, AChildThatPrintsMegabytesDoesNotStall) {
  Result r = RunCommand(Sh("yes 0123456789abcdef | head -n 300000; echo end >&2"));
  EXPECT_EQ(r.exitCode, 0u);
  ASSERT_EQ(r.lines.size(), 300001u);
  EXPECT_EQ(r.lines[299999], "0123456789abcdef");
  EXPECT_EQ(r.lines.back(), "end");
}

TEST(PipedProcess, TheChildsInputEndsAtOnceUnlessTextIsGiven) {
  // A child that reads its input would wait forever on an open pipe.
  Result silent = RunCommand("\"/bin/cat\"");
  EXPECT_EQ(silent.ran, 1);
  EXPECT_TRUE(silent.lines.empty());
  Result answered = RunCommand("\"/bin/cat\"", "first\nsecond\n");
  EXPECT_EQ(answered.lines, (std::vector<std::string>{"first", "second"}));
  // Megabytes of input to a child that closes its input at once: the
  // runner neither dies of SIGPIPE nor waits.
  Result refused = RunCommand(Sh("exec 0<&-; echo done"), std::string(4 << 20, 'x'));
  EXPECT_EQ(refused.exitCode, 0u);
  EXPECT_EQ(refused.lines, std::vector<std::string>{"done"});
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

namespace {
volatile sig_atomic_t g_ticks = 0;
void Tick(int) { g_ticks = 1; }
}  // namespace

TEST(PipedProcess, SignalsThatInterruptTheWaitAreRidden) {
  // A timer signal without SA_RESTART every 200 microseconds interrupts
  // poll, read and waitpid while the child runs.
  struct sigaction action {}, saved {};
  action.sa_handler = Tick;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &saved), 0);
  struct itimerval timer {}, off {};
  timer.it_interval.tv_usec = 200;
  timer.it_value.tv_usec = 200;
  setitimer(ITIMER_REAL, &timer, nullptr);
  g_ticks = 0;
  Result r = RunCommand(Sh("yes line | head -n 200000; exit 5"));
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &saved, nullptr);
  EXPECT_GT(g_ticks, 0);
  EXPECT_EQ(r.exitCode, 5u);
  EXPECT_EQ(r.lines.size(), 200000u);
}

// ---- The pre-code converter as the build runs it ----------------------------

class PrecodeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    obj = MakeObj(ObjSpec());
    WriteBytes(dir / "out.obj", obj);
    WriteBytes(dir / "K630LP320.TST", TestCodeText(code));
  }

  // The converter's own lines: those after the banner's last row of stars.
  static std::vector<std::string> AfterBanner(const std::vector<std::string>& lines) {
    const std::string stars(78, '*');
    for (size_t i = lines.size(); i-- > 0;)
      if (lines[i] == stars) return std::vector<std::string>(lines.begin() + i + 1, lines.end());
    return lines;
  }
  static bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l == text) return true;
    return false;
  }
  // A run that failed the job: it ran, exited with 1, gave the reason and
  // ended with the job-failed line.
  static void ExpectJobFailed(const Result& r, const std::string& reason, const std::string& what) {
    ASSERT_EQ(r.ran, 1) << what;
    EXPECT_EQ(r.exitCode, 1u) << what;
    const std::vector<std::string> own = AfterBanner(r.lines);
    EXPECT_TRUE(HasLine(own, reason)) << what;
    ASSERT_FALSE(own.empty()) << what;
    EXPECT_EQ(own.back(), "Job failed. ") << what;
  }
  std::string Password() const {
    char text[8];
    std::snprintf(text, sizeof text, "%X", ChecksumWord(obj));
    return text;
  }
  // A shell command line through the runner; its exit code.
  uint32_t Shell(const std::string& script) {
    Result r = RunCommand(Sh(script));
    for (const std::string& l : r.lines) std::printf("  sh: %s\n", l.c_str());
    return r.ran ? r.exitCode : 999;
  }

  const std::string converter = std::string(va::test::BinDir()) + "K630LP";
  const std::string launcher = TestProgramFolder() + "VaCmdTestLauncher";
  ScratchDir dir;
  objfixture::Bytes obj, code = TestCodeBytes();
};

TEST_F(PrecodeRunTest, UnderTheCommandLineBuildToolOnlyTheBinAndItsChecksumAreWritten) {
  // The build's command line, started through a parent named like the
  // build tool: batch mode with the test-code file.
  Result r = RunCommand(QuoteArg(launcher) + " " + QuoteArg(converter) + " " + QuoteArg(dir / "out.obj") +
                        " K630LP120");
  ASSERT_EQ(r.ran, 1);
  EXPECT_EQ(r.exitCode, 0u);
  std::vector<std::string> own = AfterBanner(r.lines);
  EXPECT_EQ(own, (std::vector<std::string>{"Pass ! Pass ! ", "SPEECH IC BODY: K6307120\t OBJ SIZE=3330K",
                                           "Generating Hex file OK.", "Job done. "}));
  EXPECT_FALSE(Exists(dir / "out.hex"));
  const std::string bin = ReadBytes(dir / "out.bin");
  EXPECT_EQ(ReadBytes(dir / "out_bin.chk"), Hex32(Sum32(bin)));

  // srecord composes the same image from the OBJ, the raw test code, the
  // option word and the option base.
  WriteBytes(dir / "test.raw", code);
  const std::string T = QuoteArg(dir / "test.raw"), O = QuoteArg(dir / "out.obj");
  const std::string script =
      "srec_cat " + T + " -binary -crop 0 128 " + O + " -binary -crop 384 425 -offset -256 -generate 169 173 "
      "-constant-l-e 0x3FFCE467 4 " + O + " -binary -crop 425 428 -offset -252 " + T +
      " -binary -crop 128 144 -offset 48 " + O + " -binary -crop 448 0x68100 -offset -256 -generate 0x68000 "
      "0xFF800 -constant 0xFF " + T + " -binary -crop 144 2185 -offset 0xFF770 -generate 0xFFFF9 0xFFFFD "
      "-constant-l-e 0xFF304120 4 -generate 0xFFFFD 0x100000 -constant 0xFF -o " + QuoteArg(dir / "expected.bin") +
      " -binary && cmp " + QuoteArg(dir / "expected.bin") + " " + QuoteArg(dir / "out.bin");
  EXPECT_EQ(Shell(script), 0u);
  // The fixture's own checksum word, summed by od: every byte of the OBJ
  // but the last two, modulo 65536.
  EXPECT_EQ(Shell("test \"$(head -c -2 " + O + " | od -An -v -tu1 | awk '{for(i=1;i<=NF;i++)s+=$i} "
                  "END{print s % 65536}')\" = " + std::to_string(ChecksumWord(obj))), 0u);
}

TEST_F(PrecodeRunTest, BadInputFailsTheBuildsRunAndLeavesNoOutputs) {
  struct Case {
    const char* what;
    objfixture::Bytes obj;
    std::string testCode;
    const char* line;  // a line of the converter's output
  };
  objfixture::Bytes truncated = obj;
  truncated.resize(obj.size() - 1000);
  objfixture::Bytes badSum = obj;
  badSum[300] ^= 0x40;
  std::string badWord = TestCodeText(code);
  badWord.replace(badWord.find("\r\n") + 2 + 8, 2, "G1");
  std::string shortLines = TestCodeText(code);
  shortLines.replace(0, shortLines.find("\r\n"), "0000:");
  const Case cases[] = {
      {"truncated OBJ", truncated, TestCodeText(code), "out.obj FILE Format Not Correct !!"},
      {"wrong checksum", badSum, TestCodeText(code), "out.obj Data Format Has Problem CheckSum Error !"},
      {"test code with a bad digit", obj, badWord,
       "K630LP320.TST File Cannot Match Speech IC K6307120 Test Code Size !"},
      {"test code with a short line", obj, shortLines,
       "K630LP320.TST File Cannot Match Speech IC K6307120 Test Code Size !"},
  };
  for (const Case& c : cases) {
    ScratchDir fresh;
    WriteBytes(fresh / "out.obj", c.obj);
    WriteBytes(fresh / "K630LP320.TST", c.testCode);
    // Outputs of an earlier run: the failed run must not leave them to pass
    // for its own.
    WriteBytes(fresh / "out.bin", std::string("stale"));
    WriteBytes(fresh / "out_bin.chk", std::string("0x1"));
    Result r = RunCommand(QuoteArg(launcher) + " " + QuoteArg(converter) + " " + QuoteArg(fresh / "out.obj") +
                          " K630LP120");
    ExpectJobFailed(r, c.line, c.what);
    EXPECT_FALSE(Exists(fresh / "out.bin")) << c.what;
    EXPECT_FALSE(Exists(fresh / "out_bin.chk")) << c.what;
  }
}

TEST_F(PrecodeRunTest, TheMarkerFileBesideACopyMeansTheIde) {
  std::filesystem::create_directories(dir / "tool");
  std::filesystem::copy_file(converter, dir / "tool/K630LP");
  std::filesystem::copy_file(std::string(va::test::BinDir()) + "libplatform.so", dir / "tool/libplatform.so");
  WriteBytes(dir / "tool/K630LP.VaIDE", std::string());
  Result r = RunCommand(QuoteArg(dir / "tool/K630LP") + " " + QuoteArg(dir / "out.obj") + " K630LP120");
  ASSERT_EQ(r.ran, 1);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_TRUE(HasLine(r.lines, "Run as being called by VaIDE. "));
  EXPECT_EQ(AfterBanner(r.lines).back(), "Job done. ");
  const std::string bin = ReadBytes(dir / "out.bin");
  ASSERT_EQ(bin.size(), 0x100000u);
  EXPECT_EQ(bin.substr(0, 128), std::string(128, '\xFF'));  // inner test code
  EXPECT_EQ(bin.substr(0x100000 - 7), std::string(7, '\xFF'));
  EXPECT_FALSE(Exists(dir / "out_bin.chk"));
}

TEST_F(PrecodeRunTest, BatchModeWithoutItsArgumentsExitsWithTwo) {
  Result r = RunCommand(QuoteArg(launcher) + " " + QuoteArg(converter) + " " + QuoteArg(dir / "out.obj"));
  EXPECT_EQ(r.exitCode, 2u);
  EXPECT_EQ(AfterBanner(r.lines), std::vector<std::string>{"K630LP needs 3 parameters when being called by VaCmd.exe."});
}

TEST_F(PrecodeRunTest, ABinCutShortByAFullDiskFailsTheJob) {
  // Every write is checked: with a file-size limit the .bin cannot be
  // written whole, and the job fails instead of ending as done.
  Result r = RunCommand(QuoteArg(launcher) + " --fsize 100000 " + QuoteArg(converter) + " " +
                        QuoteArg(dir / "out.obj") + " K630LP120");
  EXPECT_EQ(r.exitCode, 1u);
  std::vector<std::string> own = AfterBanner(r.lines);
  EXPECT_TRUE(HasLine(own, "out.obj Hex File Can't Write to Disk !!"));
  EXPECT_EQ(own.back(), "Job failed. ");
  EXPECT_FALSE(Exists(dir / "out.bin"));
}

TEST_F(PrecodeRunTest, InteractiveRunWithAllAnswersAgreesWithTheDumpTools) {
  // The test program is the parent: no caller name, so the dialogue runs
  // with its answers on the command line.
  Result r = RunCommand(QuoteArg(converter) + " " + QuoteArg(dir / "out.obj") + " K630LP120 K630LP120 - " +
                        Password() + " 0");
  ASSERT_EQ(r.ran, 1);
  ASSERT_EQ(r.exitCode, 0u);
  EXPECT_EQ(AfterBanner(r.lines).back(), "Job done. ");
  auto f = [&](const char* ext) { return QuoteArg(dir / (std::string("out") + ext)); };
  // The .hex read back by the hex-dump tool is the .bin, byte for byte;
  // so is the hexdump of the .bin written as the .hex's lines.
  EXPECT_EQ(Shell("xxd -r -p " + f(".hex") + " | cmp - " + f(".bin")), 0u);
  EXPECT_EQ(Shell("hexdump -v -e '16/1 \"%02x \" \"\\r\\n\"' " + f(".bin") + " | cmp - " + f(".hex")), 0u);
  // The .NoLock differs in image byte 171 only (cmp counts from 1).
  EXPECT_EQ(Shell("test \"$(xxd -r -p " + f(".NoLock") + " | cmp -l - " + f(".bin") +
                  " | awk '{print $1}')\" = 172"), 0u);
  EXPECT_EQ(Shell("hexdump -v -s 160 -n 16 -e '1/1 \"%02x \"' " + f(".bin") + " | cmp - " + f(".row")), 0u);
  // The checksum files: the sum of every byte, as od and awk count it.
  const std::string sum = " | awk '{for(i=1;i<=NF;i++)s+=$i} END{printf \"0x%X\", s}'";
  EXPECT_EQ(Shell("s=$(od -An -v -tu1 " + f(".hex") + sum + ") && test \"$s\" = \"$(cat " + f(".chk") +
                  ")\" && test \"$s\" = \"$(cat " + f("_hex.chk") + ")\""), 0u);
  EXPECT_EQ(Shell("test \"$(od -An -v -tu1 " + f(".bin") + sum + ")\" = \"$(cat " + f("_bin.chk") + ")\""), 0u);
}

TEST_F(PrecodeRunTest, InteractiveRunAnsweredOnItsInput) {
  Result r = RunCommand(QuoteArg(converter), dir / "out.obj" + "\nK630LP120\nK630LP120\n" + Password() + "\n1\n");
  ASSERT_EQ(r.ran, 1);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(ReadBytes(dir / "out.t"), "1      short CP program\r\n");
  EXPECT_EQ(Shell("xxd -r -p " + QuoteArg(dir / "out.hex") + " | cmp - " + QuoteArg(dir / "out.bin")), 0u);
}

TEST_F(PrecodeRunTest, AnInteractiveRunWithoutAnswersEndsInsteadOfWaiting) {
  Result r = RunCommand(QuoteArg(converter) + " " + QuoteArg(dir / "out.obj"));
  ASSERT_EQ(r.ran, 1);
  EXPECT_EQ(r.exitCode, 1u);
  std::vector<std::string> own = AfterBanner(r.lines);
  EXPECT_TRUE(HasLine(own, "No answer: the input has ended."));
  EXPECT_EQ(own.back(), "Job failed. ");
}

TEST_F(PrecodeRunTest, AFailedInteractiveRunExitsWithOneAndLeavesNoOutputs) {
  struct Case {
    const char* what;
    const char* speechIc;
    const char* blocked;  // an output whose place a non-empty folder takes
    const char* line;     // a line of the converter's output
  } cases[] = {
      {"unknown speech IC", "K630LP999", nullptr,
       "Speech IC K630LP999 is not accepted or doesn't match the obj file. (0x1) "},
      // The listing is the last output created: the five before it are
      // written by then and must go again.
      {"listing cannot be created", "K630LP120", "out.p", "Cannot Open File."},
  };
  const std::vector<std::string> outputs = {"out.bin", "out.hex", "out.NoLock", "out.si8", "out.row",
                                            "out.p", "out.t", "out.chk", "out_hex.chk", "out_bin.chk"};
  for (const Case& c : cases) {
    ScratchDir fresh;
    WriteBytes(fresh / "out.obj", obj);
    WriteBytes(fresh / "K630LP320.TST", TestCodeText(code));
    if (c.blocked) BlockWithFolder(fresh / c.blocked);
    Result r = RunCommand(QuoteArg(converter) + " " + QuoteArg(fresh / "out.obj") + " " + c.speechIc +
                          " K630LP120 - " + Password() + " 0");
    ExpectJobFailed(r, c.line, c.what);
    for (const std::string& name : outputs) {
      if (!c.blocked || name != c.blocked) {
        EXPECT_FALSE(Exists(fresh / name)) << c.what << ": " << name;
      }
    }
    if (c.blocked) {
      EXPECT_TRUE(Exists(fresh / c.blocked + "/keep")) << c.what;
    }
  }
}

// The pack stand-in's chip object image for the OTP part is one that the
// converter accepts as the build hands it over; a test-code file one byte
// short fails the job.
TEST_F(PrecodeRunTest, ThePackStandInsImageIsAccepted) {
  platform::HMODULE pack = platform::LoadLibrary(va::test::BinDir("Pack720x.so"));
  ASSERT_NE(pack, nullptr) << platform::GetLoadError();
  auto entry = platform::GetProc<PackFn>(pack, "Pack");
  ASSERT_NE(entry, nullptr);
  const std::string linked = dir / "Demo.img";
  WriteBytes(linked, std::string("\xA9\x00\x60", 3));
  std::string error;
  ASSERT_TRUE(WrapImageFile(linked, 0x008000, &error)) << error;
  C_CUStringList internals, none;
  internals.Add(linked.c_str());
  PackOptionRecord options = {};
  options.systemClock = 8000000;
  const std::string names = dir / "Demo.obj" + std::string(2, '\0');
  PackParamBlock block = {};
  std::snprintf(block.chipVariant, sizeof block.chipVariant, "K630LP320");
  block.outputNames = names.c_str();
  block.options = &options;
  block.internalOutputs = &internals;
  block.codeImages = &none;
  ASSERT_EQ(entry(&block), 1u);
  platform::FreeLibrary(pack);

  const std::string command = QuoteArg(launcher) + " " + QuoteArg(converter) + " " + QuoteArg(dir / "Demo.obj") + " K630LP320";
  Result r = RunCommand(command);
  ASSERT_EQ(r.ran, 1);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(AfterBanner(r.lines).back(), "Job done. ");
  EXPECT_EQ(ReadBytes(dir / "Demo.bin").size(), 0x100000u);

  std::vector<uint8_t> shortCode = code;
  shortCode.pop_back();
  WriteBytes(dir / "K630LP320.TST", TestCodeText(shortCode));
  r = RunCommand(command);
  ASSERT_EQ(r.ran, 1);
  EXPECT_EQ(r.exitCode, 1u);
  EXPECT_FALSE(Exists(dir / "Demo.bin"));
}
