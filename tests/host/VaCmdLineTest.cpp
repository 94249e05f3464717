// The command line of VaCmd: what it accepts, and every usage error.
#include "host/VaCmdLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command line the parser must refuse, with its full message. The arguments leave out the
// program's name, so an empty list is a line without a command.
struct BadLine {
  std::vector<std::string> args;
  const char* error;
};

TEST(VaCmdLineTest, UsageErrorsNameTheProblem) {
  const BadLine cases[] = {
      {{}, "no command given"},
      {{"make", "p.prj"}, "unknown command 'make'"},
      {{"build"}, "build needs exactly one PROJECT"},
      {{"build", "a.prj", "b.prj"}, "build needs exactly one PROJECT"},
      {{"compile", "p.prj"}, "compile needs PROJECT and FILE"},
      {{"--fast", "build", "p.prj"}, "unknown option '--fast'"},
      {{"--answer", "maybe", "build", "p.prj"},
       "--answer takes one of ok, cancel, abort, retry, ignore, yes, no; not 'maybe'"},
      {{"build", "p.prj", "--answer"}, "--answer needs a value"},
      {{"--max-errors", "0", "build", "p.prj"},
       "--max-errors needs a whole number from 1 to 1000000, not '0'"},
      {{"--max-warnings=-3", "build", "p.prj"},
       "--max-warnings needs a whole number from 1 to 1000000, not '-3'"},
      {{"--max-errors", "12x", "build", "p.prj"},
       "--max-errors needs a whole number from 1 to 1000000, not '12x'"},
      // After "--" an option is a word like any other.
      {{"--", "--quiet", "build", "p.prj"}, "unknown command '--quiet'"},
      {{"build", "--", "p.prj", "-q"}, "build needs exactly one PROJECT"},
  };
  for (const BadLine& line : cases) {
    // Both are fresh for each case, so text left by an earlier failure cannot satisfy the
    // comparison.
    S_VaCmdLine parsed;
    std::string error;
    EXPECT_FALSE(ParseVaCmdLine(line.args, parsed, error)) << line.error;
    // The whole text is compared, so rewording a message in the parser means changing it here too.
    EXPECT_EQ(error, line.error);
  }
}

TEST(VaCmdLineTest, CommandsProjectsAndFlags) {
  S_VaCmdLine parsed;
  std::string error;
  // Values come in both spellings, after "=" and as the next word: "--max-errors", "5" takes two
  // arguments, "--max-warnings=7" one.
  ASSERT_TRUE(ParseVaCmdLine({"--save", "--answer=No", "--max-errors", "5", "--max-warnings=7",
                              "-q", "compile", "d/P.prj", "src/Main.asm"},
                             parsed, error))
      << error;
  EXPECT_EQ(parsed.command, E_VaCommand::kCompile);
  EXPECT_EQ(parsed.project, "d/P.prj");
  EXPECT_EQ(parsed.source, "src/Main.asm");
  // The answer keeps the case it was typed in, although the accepted words are listed in lower
  // case.
  EXPECT_EQ(parsed.answer, "No");
  EXPECT_EQ(parsed.maxErrors, 5);
  EXPECT_EQ(parsed.maxWarnings, 7);
  EXPECT_TRUE(parsed.save);
  EXPECT_TRUE(parsed.quiet);

  const std::pair<const char*, E_VaCommand> commands[] = {
      {"build", E_VaCommand::kBuild}, {"rebuild", E_VaCommand::kRebuild},
      {"clean", E_VaCommand::kClean}};
  for (const auto& [word, command] : commands) {
    // The result of the compile line above is reused on purpose: it still holds save = true and
    // maxErrors = 5, so the checks below pass only if parsing resets them.
    ASSERT_TRUE(ParseVaCmdLine({word, "x.prj"}, parsed, error)) << word;
    EXPECT_EQ(parsed.command, command);
    EXPECT_FALSE(parsed.save);
    // Zero can mean "not given" because the option itself refuses 0.
    EXPECT_EQ(parsed.maxErrors, 0);  // the project's limit holds
  }
  // Help and version win over everything else on the line.
  ASSERT_TRUE(ParseVaCmdLine({"build", "--help"}, parsed, error));
  // Without --help this line would fail, since build has no PROJECT.
  EXPECT_EQ(parsed.command, E_VaCommand::kHelp);
  ASSERT_TRUE(ParseVaCmdLine({"--version"}, parsed, error));
  EXPECT_EQ(parsed.command, E_VaCommand::kVersion);
}

TEST(VaCmdLineTest, DoubleDashEndsTheOptions) {
  S_VaCmdLine parsed;
  std::string error;
  // The -q before "--" still counts as an option, while "--help" after it becomes the FILE of
  // compile and asks for no help.
  ASSERT_TRUE(ParseVaCmdLine({"-q", "--", "compile", "-p.prj", "--help"}, parsed, error)) << error;
  EXPECT_EQ(parsed.command, E_VaCommand::kCompile);
  EXPECT_EQ(parsed.project, "-p.prj");
  EXPECT_EQ(parsed.source, "--help");
  EXPECT_TRUE(parsed.quiet);
}

}  // namespace
