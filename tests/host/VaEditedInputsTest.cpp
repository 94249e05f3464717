// Edits that reach a build only through the CueWeave source, the kernel the
// project keeps, the locate template, the library's templates or the chip:
// after each, `VaCmd build` (or `rebuild`) in the edited copy gives the exit
// code and the products of a build of the same files in a fresh copy, and
// a failed build names the file at fault.
#include "HostTestSupport.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

namespace fs = std::filesystem;

// A copy of an example below a scratch root; two copies' roots have one
// length, so that their products differ only in the root's text.
struct S_EditedCopy {
  ExampleCopy scratch;
  std::string folder;
  std::string project;
  S_EditedCopy(const std::string& example, const std::string& projectName) {
    folder = scratch.Root() + "copy/" + example + "/";
    project = folder + projectName;
    fs::create_directories(folder);
  }
  RunResult Run(const std::string& command, const std::string& vacmd = "") const {
    if (vacmd.empty()) return RunVaCmd(command + " '" + project + "'", scratch.Root());
    const std::string outPath = scratch.Root() + "vacmd.out";
    const std::string errPath = scratch.Root() + "vacmd.err";
    const std::string line = "'" + vacmd + "' " + command + " '" + project + "' >'" + outPath +
                             "' 2>'" + errPath + "' </dev/null";
    const int status = std::system(line.c_str());
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
  }
  void Shell(const std::string& command) const {
    ASSERT_EQ(std::system(("cd '" + folder + "' && " + command).c_str()), 0) << command;
  }
};

std::string WithoutText(std::string text, const std::string& part) {
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
  return text;
}

// The final products, with the copy's own root taken out of their texts.
std::vector<std::string> EditedCopyProducts(const S_EditedCopy& copy, const std::string& name) {
  std::vector<std::string> files;
  for (const char* ext : {".bin", ".map", ".frm", ".Fix"}) {
    files.push_back(WithoutText(ReadFile(copy.folder + "Output/" + name + ext), copy.scratch.Root()));
  }
  return files;
}

// The error lines of a run, without the copy's folder.
std::string ErrorLinesOf(const RunResult& run, const std::string& folder) {
  std::string lines;
  size_t start = 0;
  while (start < run.err.size()) {
    size_t end = run.err.find('\n', start);
    if (end == std::string::npos) end = run.err.size();
    const std::string line = run.err.substr(start, end - start);
    start = end + 1;
    if (line.find("Error") != std::string::npos) lines += WithoutText(line, folder) + "\n";
  }
  return lines;
}

const char kAppendStatement[] = "printf '\\tNOP\\n' >> Demo.cwf";
const char kAppendData[] = "printf '\\tDB\\t$E6\\n' >> Demo.cwf";
const char kAppendBadLine[] = "printf '\\tBOGUS\\t1\\n' >> Demo.cwf";
const char kByteOrderMark[] = "{ printf '\\357\\273\\277'; cat Demo.cwf; } > Demo.new && mv Demo.new Demo.cwf";
const char kKeepKernel[] =
    "sed -i 's/^ReloadCWFKernelFromTemplate = 1$/ReloadCWFKernelFromTemplate = 0/' Demo.prj";

// Each step's edit, made in the project's folder, is followed by the
// command in the edited copy and by a build of a fresh copy of the same
// files (the edited folder copied without its outputs): the exit codes, the
// error lines and the products are the fresh build's, and an edit that
// builds is up to date afterwards.
TEST(VaCmdEditedInputsTest, ABuildAfterEachEditGivesTheProductsAndExitCodeOfAFreshBuild) {
  struct S_Step {
    std::string edit;
    int exitCode;
    const char* command = "build";
    const char* named = nullptr;  // a text the error lines hold
  };
  const struct {
    const char* what;
    const char* example;
    const char* project;
    std::string prepare;  // before the first build
    std::vector<S_Step> steps;
  } cases[] = {
      {"a statement appended to the CueWeave source", "cuedemo", "Demo.prj", "",
       {{kAppendStatement, 0}}},
      {"a data byte appended to the CueWeave source", "cuedemo", "Demo.prj", "", {{kAppendData, 0}}},
      {"a bad line appended to the CueWeave source", "cuedemo", "Demo.prj", "",
       {{kAppendBadLine, 1, "build", "unknown operation 'BOGUS'"}}},
      {"a byte-order mark put before the CueWeave source", "cuedemo", "Demo.prj", "",
       {{kByteOrderMark, 1}}},
      {"a statement, then a bad line, in the kernel the project keeps", "cuedemo", "Demo.prj",
       kKeepKernel,
       {{"printf '\\tNOP\\n' >> CWKernel.asm", 0},
        {"printf '\\tBOGUS\\t1\\n' >> CWKernel.asm", 1, "build", "unknown operation 'BOGUS'"}}},
      {"the chip changed to one without reserved ranges and back", "cuedemo", "Demo.prj", "",
       {{"sed -i 's/= R720D$/= K720L330/' Demo.prj", 0},
        {"sed -i 's/= K720L330$/= R720D/' Demo.prj", 0}}},
      // K640L330 cannot place the instruments that the source defines.
      {"the chip changed to one with reserved ranges and back", "insdemo", "InsDemo.prj", "",
       {{"sed -i 's/= K720L330$/= K640L330/' InsDemo.prj", 1, "build", "not support"},
        {"sed -i 's/= K640L330$/= K720L330/' InsDemo.prj", 0}}},
      {"the chip changed, then clean and rebuild", "cuedemo", "Demo.prj", "",
       {{"sed -i 's/= R720D$/= K720L330/' Demo.prj", 0},
        {"true", 0, "clean"},
        {"true", 0, "rebuild"}}},
      {"the locate template deleted", "demo", "Demo.prj", "",
       {{"rm Demo.loc", 1, "rebuild", "Demo.loc: Error: input Demo.loc"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    S_EditedCopy built(c.example, c.project);
    fs::copy(std::string(va::test::SourceDir()) + "examples/" + c.example, built.folder,
             fs::copy_options::recursive);
    if (!c.prepare.empty()) built.Shell(c.prepare);
    RunResult run = built.Run("build");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string name = fs::path(c.project).stem().string();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const S_Step& step = c.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i + 1 << ": " << step.edit);
      built.Shell(step.edit);
      run = built.Run(step.command);
      EXPECT_EQ(run.exitCode, step.exitCode) << run.out << run.err;
      if (std::string(step.command) == "clean") continue;
      S_EditedCopy fresh(c.example, c.project);
      fs::copy(built.folder, fresh.folder, fs::copy_options::recursive);
      fs::remove_all(fresh.folder + "Output");
      const RunResult freshRun = fresh.Run("build");
      ASSERT_EQ(freshRun.exitCode, step.exitCode) << freshRun.out << freshRun.err;
      if (step.exitCode != 0) {
        const std::string errors = ErrorLinesOf(run, built.folder);
        EXPECT_EQ(errors, ErrorLinesOf(freshRun, fresh.folder));
        if (step.named) {
          EXPECT_NE(errors.find(step.named), std::string::npos) << errors;
        }
        // A failed build leaves the edit an edit for the next one.
        run = built.Run("build");
        EXPECT_EQ(run.exitCode, step.exitCode) << run.out << run.err;
        continue;
      }
      EXPECT_TRUE(EditedCopyProducts(built, name) == EditedCopyProducts(fresh, name)) << run.out;
      run = built.Run("build");
      EXPECT_NE(run.out.find(": up to date."), std::string::npos) << run.out << run.err;
    }
  }
}

// A CueWeave kernel template missing from the install: a fresh build, and
// a build of a project whose earlier build had it, fail naming the file
// instead of linking the program without the kernel, or with the kernel
// object of that earlier build.
TEST(VaCmdEditedInputsTest, AKernelTemplateMissingFromTheInstallFailsTheBuildNamingIt) {
  S_EditedCopy built("cuedemo", "Demo.prj");
  fs::copy(std::string(va::test::SourceDir()) + "examples/cuedemo", built.folder,
           fs::copy_options::recursive);
  RunResult run = built.Run("build");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // The install without the template, beside the copies.
  const std::string install = built.scratch.Root() + "install/";
  fs::copy(va::test::BinDir(), install, fs::copy_options::recursive);
  const std::string kernel = install + "CWFTemplates/R720/CWKernel.asm";
  ASSERT_TRUE(fs::remove(kernel));
  S_EditedCopy fresh("cuedemo", "Demo.prj");
  fs::copy(std::string(va::test::SourceDir()) + "examples/cuedemo", fresh.folder,
           fs::copy_options::recursive);
  for (const S_EditedCopy* copy : {&fresh, &built}) {
    for (const char* command : {"build", "rebuild"}) {
      SCOPED_TRACE(std::string(copy == &fresh ? "fresh copy: " : "built copy: ") + command);
      run = copy->Run(command, install + "VaCmd");
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("The CueWeave kernel template " + kernel + " does not exist."),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.out.find("Linked"), std::string::npos) << run.out;
    }
  }
}

// Clean removes the reserved-range source, its translation and its object,
// which a build makes only for a chip with reserved ranges, and the stamp
// of the instrument table's pass, whose name no source folder gives.
TEST(VaCmdEditedInputsTest, CleanRemovesTheReservedRangeFilesAndTheTablesStamp) {
  S_EditedCopy built("cuedemo", "Demo.prj");
  fs::copy(std::string(va::test::SourceDir()) + "examples/cuedemo", built.folder,
           fs::copy_options::recursive);
  RunResult run = built.Run("build");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> made = {"ReservedAddrRange.asm", "ReservedAddrRange.asm.APP",
                                         "ReservedAddrRange.oc", "Demo.oct"};
  for (const std::string& name : made) {
    ASSERT_TRUE(platform::FileExists(built.folder + "Output/" + name)) << name;
  }
  run = built.Run("clean");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  for (const std::string& name : made) {
    EXPECT_FALSE(platform::FileExists(built.folder + "Output/" + name)) << name;
  }
}

}  // namespace
