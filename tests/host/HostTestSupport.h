// Shared pieces of the host tests: a scratch copy of the example project,
// whole-file reads, and running VaCmd as a child process.
#pragma once
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace hosttest {

// A fresh folder holding a copy of examples/demo; removed afterwards.
class ExampleCopy {
 public:
  // A copy of examples/<name>, whose project file is "Demo.prj".
  explicit ExampleCopy(const char* name = "demo") {
    std::string pattern = platform::GetTempPath() + "va_host_XXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no scratch folder";
    root_ = pattern + "/";
    const std::string command =
        "cp -r '" + std::string(va::test::SourceDir()) + "examples/" + name + "' '" + root_ + "demo'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The project names its synthesis library as "relative,absolute", and
    // the absolute part is the copy's own: the example at this place.
    projectText_ = ReadWholeText(Project());
    const std::string key = "SynthlibFile = ";
    const size_t at = projectText_.find(key);
    const size_t comma = projectText_.find(",\n", at);
    EXPECT_NE(comma, std::string::npos);
    if (at != std::string::npos && comma != std::string::npos) {
      const std::string library = projectText_.substr(at + key.size(), comma - at - key.size());
      projectText_.insert(comma + 1, Folder() + library);
    }
    EXPECT_TRUE(platform::WriteWholeFile(Project(), projectText_));
  }
  ~ExampleCopy() { std::system(("rm -rf '" + root_ + "'").c_str()); }
  ExampleCopy(const ExampleCopy&) = delete;
  ExampleCopy& operator=(const ExampleCopy&) = delete;

  std::string Root() const { return root_; }
  std::string Folder() const { return root_ + "demo/"; }
  std::string Project() const { return Folder() + "Demo.prj"; }
  // The copy's project file as it was made.
  const std::string& ProjectText() const { return projectText_; }

 private:
  static std::string ReadWholeText(const std::string& path) {
    std::string text;
    return platform::ReadWholeFile(path, &text) ? text : std::string();
  }

  std::string root_;
  std::string projectText_;
};

inline std::string ReadFile(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : std::string("<missing>");
}

inline std::string Original(const char* name) {
  return ReadFile(std::string(va::test::SourceDir()) + "examples/demo/" + name);
}

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs VaCmd of the build's output folder with the arguments (already
// quoted as needed) and collects both streams; from the working folder
// when one is given, and through the launcher (a command line that ends
// with a space, VaCmd's path following it) when one is given.
inline RunResult RunVaCmd(const std::string& arguments, const std::string& scratch,
                          const std::string& workingFolder = "", const std::string& launcher = "") {
  const std::string outPath = scratch + "vacmd.out";
  const std::string errPath = scratch + "vacmd.err";
  const std::string enter = workingFolder.empty() ? "" : "cd '" + workingFolder + "' && ";
  const std::string command = enter + launcher + "'" + std::string(va::test::BinDir()) + "VaCmd' " + arguments +
                              " >'" + outPath + "' 2>'" + errPath + "' </dev/null";
  const int status = std::system(command.c_str());
  RunResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

// What a stream (a temporary file) holds so far; the stream stays at its
// end, so that a writer goes on after the read.
inline std::string StreamText(FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
  std::fseek(stream, 0, SEEK_END);
  return text;
}

}  // namespace hosttest
