// The linker stand-in on bad input: every failure sends an error line that
// names what failed, and no output is written (an old one stays).
#include "LinkerTestSupport.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace linktest;

// Stores v least significant byte first: 99 becomes 63 00 00 00. It overwrites in place and never
// grows the string, so bytes must already hold at + 4 characters.
void PutU32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Inverse of PutU32. It reads through uint8_t so that bytes from 80H up are not sign-extended, and
// the top byte is widened to uint32_t before the shift because shifting it by 24 as an int could
// overflow.
uint32_t GetU32(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

class L720xBadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(lib.module, nullptr) << platform::GetLoadError();
    // A good object: CODE with the global START and a reference to it.
    MakeObject(dir / "good.oc", [](C_ConvertToObjFile& w) {
      w.WriteLabel("START");
      Bytes(w, {0x4C});
      w.WriteAddrByte("", "START", 0, 0);
    });
    good = ScratchFolder::Read(dir / "good.oc");
  }
  // Joins the recorded error lines as "file(line): text", leaving warnings out. It serves as the
  // failure message of the checks and is also searched for the expected text.
  std::string Errors() const {
    std::string text;
    for (const auto& l : window.lines) {
      if (l.kind == OUTPUT_ERROR) text += l.file + "(" + std::to_string(l.line) + "): " + l.text + "\n";
    }
    return text;
  }
  int ErrorCount() const {
    int n = 0;
    for (const auto& l : window.lines) n += l.kind == OUTPUT_ERROR;
    return n;
  }
  // The good object with the section header table's word `field` of
  // section `index` replaced.
  std::string WithHeaderField(uint32_t index, uint32_t field, uint32_t value) const {
    std::string bytes = good;
    PutU32(bytes, GetU32(bytes, 36) + 40 * index + field, value);
    return bytes;
  }

  Library lib;
  ScratchFolder dir;
  // Lines pile up over successive links, so a test that links in a loop clears them before each
  // one.
  RecordingWindow window;
  std::string good;
};

using AddInputs = std::function<void(const ScratchFolder&, std::vector<std::string>&)>;
using ChangeBlock = std::function<void(const ScratchFolder&, Block&)>;

// One row of the table below. An empty inputs or change is skipped by the loop, and only the first
// error line is compared, so later ones are free to vary.
struct BadCase {
  const char* what;
  AddInputs inputs;    // may add input files
  ChangeBlock change;  // may change the block
  const char* phrase;  // in the first error line
  // Compared as a suffix because the reported name may carry a folder; "" accepts whatever file is
  // reported.
  const char* file;    // ends the first error line's file
  // 2 for the two rows whose fault is on the second line of a locate file, 0 for the others.
  int line;
};

TEST_F(L720xBadInput, EachFailureNamesItsCauseAndWritesNothing) {
  const auto object = [](const char* name, const std::function<void(C_ConvertToObjFile&)>& fill) -> AddInputs {
    // Captures by value: fill is a reference parameter that may be gone by the time the loop calls
    // this. The object is therefore made only when its row runs.
    return [name, fill](const ScratchFolder& d, std::vector<std::string>& inputs) {
      MakeObject(d / name, fill);
      inputs.push_back(name);
    };
  };
  const auto file = [](const char* name, std::string bytes) -> AddInputs {
    return [name, bytes](const ScratchFolder& d, std::vector<std::string>& inputs) {
      d.Write(name, bytes);
      inputs.push_back(name);
    };
  };
  const std::string table = [&] {
    std::string b = good;
    // Moves the header table's offset to the very end of the file, so that even the first header
    // lies outside it.
    PutU32(b, 36, static_cast<uint32_t>(b.size()));
    return b;
  }();
  // The explicit lengths, 16 and 8, keep the embedded zero bytes; without them each string would
  // end at its first zero.
  const std::string badLibrary = std::string("L720xLIB\x05\0\0\0\xFF\xFF\0\0", 16) + std::string("WLI\0\0\0\0\0", 8);
  // The addresses rely on good.oc holding 2 bytes of CODE and table.oc 4 bytes of TABLE. CODE at
  // 18000H covers 18000H-18001H, so TABLE at 18001H collides on its first byte; TABLE at 1FFFEH
  // would run to 20001H, past the bank's last address 1FFFFH.
  const BadCase cases[] = {
      {"unresolved external", object("u.oc", [](C_ConvertToObjFile& w) {
         w.WriteExtern("NOWHERE");
         Bytes(w, {0x20, 0, 0});
         w.WriteAddrByte("", "NOWHERE", 0, 1);
       }), nullptr, "unresolved external NOWHERE", "u.oc", 0},
      {"duplicate global", object("d.oc", [](C_ConvertToObjFile& w) {
         // Clashes with START in good.oc although the case and the section differ; the error names
         // the later input and its spelling.
         w.WriteSection("DATA");
         w.WriteLabel("start");
       }), nullptr, "global start is defined twice", "d.oc", 0},
      {"overlap", file("o.loc", "LOCATE : CODE AT 18000H\nLOCATE : TABLE AT 18001H\n"), nullptr, "overlap at 18001H",
       "int.bin", 0},
      {"past its bank", file("p.loc", "LOCATE : TABLE AT 1FFFEH\n"), nullptr, "passes the end of bank 1", "int.bin", 0},
      {"no such bank", file("n.loc", "LOCATE : TABLE AT 2008000H\n"), nullptr, "lies in no ROM bank", "int.bin", 0},
      {"after nothing", file("a.loc", "\nLOCATE : TABLE AFTER NOTHING\n"), nullptr, "which no input holds", "a.loc", 2},
      {"malformed locate", file("m.loc", "LOCATE : CODE AT 8100H\nLOCATE : TABLE AT 81 00H\n"), nullptr,
       "AT takes one address", "m.loc", 2},
      {"input in no folder", [](const ScratchFolder&, std::vector<std::string>& inputs) { inputs.push_back("missing.oc"); },
       nullptr, "missing.oc is in none of the library folders", "missing.oc", 0},
      {"input path to nothing", [](const ScratchFolder& d, std::vector<std::string>& inputs) {
         inputs.push_back(d / "gone.oc");
       }, nullptr, "gone.oc is in none of the library folders", "gone.oc", 0},
      {"truncated object", file("t.oc", good.substr(0, good.size() / 2)), nullptr, "past the end of the file", "t.oc", 0},
      {"short object", file("s.oc", good.substr(0, 40)), nullptr, "too short", "s.oc", 0},
      {"table past the end", file("e.oc", table), nullptr, "past the end of the file", "e.oc", 0},
      {"index out of range", file("i.oc", WithHeaderField(3, 24, 99)), nullptr, "link 99 is not a string table", "i.oc", 0},
      {"bad library", file("l.lic", badLibrary), nullptr, "index offset", "l.lic", 0},
      {"chip name without end", nullptr, [](const ScratchFolder&, Block& b) {
         // Fills the whole array, terminator included, so the name has no end inside its field.
         std::memset(b.block.chipName, 'K', sizeof b.block.chipName);
       }, "no end within its 20 bytes", "", 0},
      {"unknown chip", nullptr, [](const ScratchFolder&, Block& b) { std::strcpy(b.block.chipName, "NOCHIP"); },
       "chip NOCHIP is unknown", "int.bin", 0},
      {"count too high", nullptr, [](const ScratchFolder&, Block& b) { b.block.objectFileCount += 1; },
       "does not hold the 3 names", "", 0},
      {"count too low", nullptr, [](const ScratchFolder&, Block& b) { b.block.objectFileCount = 1; },
       "does not hold the 1 names", "", 0},
      {"folder with ';'", nullptr, [](const ScratchFolder& d, Block& b) {
         // The block holds a raw pointer, so the text is kept in b, which outlives the link. The
         // pointer is taken after the assignment because assigning can move the characters.
         b.folderText = d.Path() + ",a;b";
         b.block.libraryFolders = b.folderText.data();
       }, "holds a ';'", "", 0},
      {"reserved bytes", nullptr, [](const ScratchFolder&, Block& b) { b.block.reserved[7] = 1; }, "reserved bytes", "", 0},
      {"project type", nullptr, [](const ScratchFolder&, Block& b) { b.block.projectType = 5; }, "project type 5", "", 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    window.lines.clear();
    // Each row must start without an image, or one left by an earlier row would fail the existence
    // check below.
    platform::DeleteFile(dir / "int.bin");
    std::vector<std::string> inputs = {"good.oc"};
    MakeObject(dir / "table.oc", [](C_ConvertToObjFile& w) {
      w.WriteSection("TABLE");
      Bytes(w, {1, 2, 3, 4});
    });
    // Two inputs are now listed, which is why the row that adds 1 to the count expects "3 names"
    // in its error.
    inputs.push_back("table.oc");
    if (c.inputs) c.inputs(dir, inputs);
    Block b(&window, inputs, {dir / "int.bin", dir / "ext.bin"}, dir.Path());
    // Runs on the finished block, just before the link, so that nothing overwrites the damage.
    if (c.change) c.change(dir, b);
    EXPECT_EQ(lib.runLink(&b.block), 0);
    // Must stop the test here: with no error line, find_if below would return end() and be
    // dereferenced.
    ASSERT_GE(ErrorCount(), 1);
    const auto& first = *std::find_if(window.lines.begin(), window.lines.end(),
                                      [](const RecordingWindow::Line& l) { return l.kind == OUTPUT_ERROR; });
    EXPECT_NE(first.text.find(c.phrase), std::string::npos) << Errors();
    EXPECT_EQ(first.text.rfind("Error: ", 0), 0u) << first.text;
    const std::string wantFile = c.file;
    // The size test comes first because the unsigned subtraction would wrap for a shorter name and
    // make compare throw.
    EXPECT_TRUE(first.file.size() >= wantFile.size() &&
                first.file.compare(first.file.size() - wantFile.size(), wantFile.size(), wantFile) == 0)
        << first.file;
    EXPECT_EQ(first.line, c.line);
    EXPECT_FALSE(platform::PathFileExists(dir / "int.bin"));
    EXPECT_FALSE(platform::PathFileExists(dir / "int.map"));
  }
}

TEST_F(L720xBadInput, SectionInfoRefusesBadFilesAndAbsentSections) {
  dir.Write("half.oc", good.substr(0, good.size() / 2));
  dir.Write("link.oc", WithHeaderField(3, 24, 99));
  EXPECT_EQ(lib.sectionInfo((dir / "half.oc").c_str(), nullptr), -1);
  // CODE itself is untouched here; a bad link in another header is enough to refuse the whole
  // object.
  EXPECT_EQ(lib.sectionInfo((dir / "link.oc").c_str(), "CODE"), -1);
  EXPECT_EQ(lib.sectionInfo((dir / "none.oc").c_str(), nullptr), -1);
  EXPECT_EQ(lib.sectionInfo((dir / "good.oc").c_str(), "ABSENT"), -1);
  EXPECT_EQ(lib.sectionInfo(nullptr, nullptr), -1);
  // The byte 4CH plus the one address byte that SetUp adds.
  EXPECT_EQ(lib.sectionInfo((dir / "good.oc").c_str(), "CODE"), 2);
}

// A failed write keeps the old image and map; the line names the file.
TEST_F(L720xBadInput, UnwritableOutputKeepsTheOldImage) {
  dir.Write("int.bin", "OLD");
  platform::FileFaults faults;
  faults.failRename = true;
  // The map's path does not contain this text, so its absence below is the linker's own doing and
  // not a fault injected on it.
  faults.pathContains = "int.bin";
  platform::SetFileFaults(&faults);
  Block b(&window, {"good.oc"}, {dir / "int.bin"}, dir.Path());
  const int result = lib.runLink(&b.block);
  // Cleared before the checks: faults is a local, and a failing ASSERT returns at once, which
  // would leave a pointer to it behind for later tests.
  platform::SetFileFaults(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ScratchFolder::Read(dir / "int.bin"), "OLD");
  EXPECT_FALSE(platform::PathFileExists(dir / "int.map"));
  ASSERT_EQ(ErrorCount(), 1) << Errors();
  EXPECT_NE(Errors().find("cannot write " + dir / "int.bin"), std::string::npos) << Errors();
}

// Error lines stop at the budget, but a failing link always sends one;
// warnings stop at theirs.
TEST_F(L720xBadInput, LinesKeepWithinTheBudgets) {
  // Three malformed lines, then three rules for CODE; two.loc holds only the rules, so it links
  // but has repeats to warn about.
  dir.Write("bad.loc", "X\nY\nZ\nLOCATE : CODE AT 8100H\nLOCATE : CODE AT 8200H\nLOCATE : CODE AT 8300H\n");
  dir.Write("two.loc", "LOCATE : CODE AT 8100H\nLOCATE : CODE AT 8200H\nLOCATE : CODE AT 8300H\n");
  struct Case {
    const char* input;
    int32_t errors, warnings;
    int wantErrors, wantWarnings;
  };
  // bad.loc has 3 errors: a budget of 100 shows 3, 2 shows 2, and 0 or -4 still shows 1. It gives
  // no warnings, even with room for 100. For two.loc the warning budget is exact, and 0 silences
  // them.
  const Case cases[] = {{"bad.loc", 100, 100, 3, 0}, {"bad.loc", 2, 100, 2, 0}, {"bad.loc", 0, 100, 1, 0},
                        {"bad.loc", -4, 100, 1, 0},  {"two.loc", 100, 1, 0, 1}, {"two.loc", 100, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.errors) + " " + std::to_string(c.warnings));
    window.lines.clear();
    Block b(&window, {"good.oc", c.input}, {dir / "int.bin"}, dir.Path());
    b.block.errorBudget = c.errors;
    b.block.warningBudget = c.warnings;
    // The result is not checked, because the rows mix failing and succeeding links; only the line
    // counts matter.
    lib.runLink(&b.block);
    int warnings = 0;
    for (const auto& l : window.lines) warnings += l.kind == OUTPUT_WARNING;
    EXPECT_EQ(ErrorCount(), c.wantErrors) << Errors();
    EXPECT_EQ(warnings, c.wantWarnings);
  }
}

}  // namespace
