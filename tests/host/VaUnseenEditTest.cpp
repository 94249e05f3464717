// VaCmd after edits that a file's size and last-write time do not show:
// a source written again in place, an output changed in place, a damaged
// output that a failed compile leaves, an edit after an up-to-date answer
// to a record of an older form. After each sequence the products are those
// of a fresh build of the same files, and the next build has nothing to do.
#include "HostTestSupport.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

namespace fs = std::filesystem;

// A copy of the demo below a scratch root; two copies' roots are of one
// length, so that their products differ only in the root's text.
struct S_UnseenEditCopy {
  ExampleCopy scratch;
  std::string folder = scratch.Root() + "copy/demo/";
  std::string project = folder + "Demo.prj";
  S_UnseenEditCopy() {
    fs::create_directories(scratch.Root() + "copy");
    fs::copy(std::string(va::test::SourceDir()) + "examples/demo", folder,
             fs::copy_options::recursive);
  }
  RunResult Build() const { return RunVaCmd("build '" + project + "'", scratch.Root()); }
  RunResult CompileMain() const {
    return RunVaCmd("compile '" + project + "' '" + folder + "Main.asm'", scratch.Root());
  }
};

// The final products, with the copy's own root taken out of their texts.
std::vector<std::string> UnseenEditProducts(const S_UnseenEditCopy& copy) {
  std::vector<std::string> files;
  for (const char* name : {"Demo.bin", "Demo.map", "Demo.frm", "Demo.Fix"}) {
    std::string text = ReadFile(copy.folder + "Output/" + name);
    const std::string root = copy.scratch.Root();
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
      text.replace(at, root.size(), "<root>/");
    }
    files.push_back(text);
  }
  return files;
}

// The file's bytes changed by `change`, written again as the user's editor
// writes it (in place when `inPlace`, else as a new file renamed over it),
// with its last-write time put back to the nanosecond.
void ChangeKeepingTime(const std::string& path, const std::function<void(std::string&)>& change,
                       bool inPlace) {
  platform::FileTime before;
  ASSERT_TRUE(platform::GetFileTime(path, &before)) << path;
  std::string bytes = ReadFile(path);
  const size_t size = bytes.size();
  change(bytes);
  if (inPlace) {
    ASSERT_EQ(bytes.size(), size) << path;
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
  } else {
    ASSERT_TRUE(platform::WriteWholeFile(path, bytes)) << path;
  }
  ASSERT_TRUE(platform::SetFileTime(path, before)) << path;
}

// One text of the file replaced by another.
std::function<void(std::string&)> Replacing(const std::string& from, const std::string& to) {
  return [from, to](std::string& bytes) {
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
  };
}

void FlippingTheMiddleByte(std::string& bytes) {
  ASSERT_FALSE(bytes.empty());
  char& middle = bytes[bytes.size() / 2];
  middle = static_cast<char>(middle ^ 0x40);
}

const char* const kFailingLine = "\tNOSUCHOP\t1\n";

// Main.asm with a line that does not assemble.
void BreakMain(const std::string& folder) {
  const std::string path = folder + "Main.asm";
  ASSERT_TRUE(platform::WriteWholeFile(path, ReadFile(path) + kFailingLine));
}

void MendMain(const std::string& folder) {
  const std::string path = folder + "Main.asm";
  std::string text = ReadFile(path);
  const size_t at = text.rfind(kFailingLine);
  ASSERT_NE(at, std::string::npos);
  text.erase(at);
  ASSERT_TRUE(platform::WriteWholeFile(path, text));
}

// The dependency record as a VaCmd that kept no identities of the inputs
// and outputs wrote it (its third form).
void RecordOfTheThirdForm(const std::string& folder) {
  const std::string path = folder + "Output/Demo.dep";
  std::istringstream lines(ReadFile(path));
  std::string record = "VaCmd dependency record 3\n";
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));  // the header
  while (std::getline(lines, line)) {
    bool dropped = false;
    for (const char* tag : {"project\t", "input\t", "output\t", "probed\t"}) {
      dropped = dropped || line.rfind(tag, 0) == 0;
    }
    if (!dropped) record += line + "\n";
  }
  ASSERT_TRUE(platform::WriteWholeFile(path, record));
}

// A build (or, with `compileMain`, a compile of Main.asm) follows each
// step; its exit code is `exitCode`, and with `upToDate` it finds nothing
// to do.
struct S_UnseenEditStep {
  std::function<void(const std::string& folder)> edit;
  int exitCode = 0;
  bool upToDate = false;
  bool compileMain = false;
};

TEST(VaCmdUnseenEditTest, EachSequenceEndsWithTheProductsOfAFreshBuild) {
  const auto inTables = [](const char* from, const char* to, bool inPlace) {
    return [from, to, inPlace](const std::string& folder) {
      ChangeKeepingTime(folder + "Tables.asm", Replacing(from, to), inPlace);
    };
  };
  const struct {
    const char* what;
    std::vector<S_UnseenEditStep> steps;
  } cases[] = {
      // Only the time of the last change of content or status differs.
      {"a source written again in place with its size and time",
       {{inTables("DB\t1, 2", "DB\t3, 2", true)}}},
      {"an image with one byte flipped in place, its size and time kept",
       {{[](const std::string& folder) {
         ChangeKeepingTime(folder + "Output/Demo.bin", FlippingTheMiddleByte, true);
       }}}},
      // The failed compile never reaches the damaged object: the next
      // build, once the fault is mended, must remake it. (A build
      // that finds a damaged output builds everything again and assembles
      // each source, failed or not: here a compile of the one source.)
      {"an object damaged, then a compile that fails elsewhere, then the mend",
       {{[](const std::string& folder) {
           ChangeKeepingTime(
               folder + "Output/Tables.oc",
               [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, false);
           BreakMain(folder);
         },
         1, false, true},
        {MendMain}}},
      // The up-to-date answer keeps what the record of the older form
      // lacked, so that the edit after it shows.
      {"an up-to-date answer after a record of the third form, then a source edited with its "
       "time kept",
       {{RecordOfTheThirdForm, 0, true}, {inTables("DB\t1, 2", "DB\t3, 5, 2", false)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    S_UnseenEditCopy built;
    RunResult run = built.Build();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (size_t step = 0; step < c.steps.size(); ++step) {
      SCOPED_TRACE(testing::Message() << "after step " << step + 1);
      c.steps[step].edit(built.folder);
      run = c.steps[step].compileMain ? built.CompileMain() : built.Build();
      EXPECT_EQ(run.exitCode, c.steps[step].exitCode) << run.out << run.err;
      EXPECT_EQ(run.out.find(": up to date.") != std::string::npos, c.steps[step].upToDate)
          << run.out;
    }
    // The same files, built in a fresh copy.
    S_UnseenEditCopy fresh;
    ASSERT_EQ(fresh.scratch.Root().size(), built.scratch.Root().size());
    fs::remove_all(fresh.folder);
    fs::copy(built.folder, fresh.folder, fs::copy_options::recursive);
    fs::remove_all(fresh.folder + "Output");
    const RunResult scratch = fresh.Build();
    ASSERT_EQ(scratch.exitCode, 0) << scratch.out << scratch.err;
    EXPECT_TRUE(UnseenEditProducts(built) == UnseenEditProducts(fresh)) << run.out;
    run = built.Build();
    EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;
  }
}

}  // namespace
