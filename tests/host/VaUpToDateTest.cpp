// VaCmd between processes: the dependency record (its reader refuses every
// malformed form), `build` that asks the build object first and says when
// nothing is to be done, and `clean`, on copies of the example project.
#include "HostTestSupport.h"

#include "host/VaDependencyRecord.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace hosttest;

namespace {

namespace fs = std::filesystem;

const std::string kGood =
    "VaCmd dependency record 5\n"
    "project\t/p/Demo.prj\n"
    "mark\trelink\n"
    "source\t/p/Main.asm\n"
    "include\t/p/DEFS.INC\n"
    "used\t/p/Sounds/Hello.wav\n"
    "used\t/p/Sounds/Strings.ins\n"
    "searched\t/p/Sounds/Strings.ins\n"
    "statistics\t/p/Main.asm\n"
    "statistics\t/p/DEFS.INC\n"
    "probed\t/p/Src/DEFS.INC\n"
    "source\t/p/Tables.asm\n"
    "input\t1024\t1600000000\t123456789\t1600000001\t5\t42\t/p/Main.asm\n"
    "input\t7\t-5\t0\t-4\t999999999\t18446744073709551615\t/p/Sounds/tab\tin name.wav\n"
    "output\t9\t1600000002\t7\t1600000003\t8\t43\t/p/Output/Main.oc\n"
    "end\n";

TEST(VaDependencyRecordTest, AGoodRecordReadsBackAsWritten) {
  VaDependencyMap records;
  S_VaBuildMarks marks;
  S_VaKeptFiles kept;
  VaInputIdentities& inputs = kept.inputs;
  ASSERT_TRUE(ParseVaDependencyRecord(kGood, records, marks, &kept));
  EXPECT_EQ(kept.project, "/p/Demo.prj");
  EXPECT_EQ(kept.outputs, (VaInputIdentities{{"/p/Output/Main.oc",
                                              S_VaFileIdentity{9, 1600000002, 7, 1600000003, 8, 43}}}));
  // An input's path is the rest of its line; its identity every number.
  EXPECT_EQ(inputs, (VaInputIdentities{
                        {"/p/Main.asm", S_VaFileIdentity{1024, 1600000000, 123456789, 1600000001, 5, 42}},
                        {"/p/Sounds/tab\tin name.wav",
                         S_VaFileIdentity{7, -5, 0, -4, 999999999, 18446744073709551615ull}}}));
  EXPECT_EQ(inputs.count("/p/MAIN.asm"), 1u);  // found without regard to case
  EXPECT_EQ(records.at("/p/main.asm").probedFiles, std::vector<std::string>{"/p/Src/DEFS.INC"});
  EXPECT_FALSE(marks.reassemble);
  EXPECT_TRUE(marks.relink);
  ASSERT_EQ(records.size(), 2u);
  const S_VaSourceDependencies& main = records.at("/p/main.asm");
  EXPECT_EQ(main.source, "/p/Main.asm");
  EXPECT_EQ(main.includedFiles, std::vector<std::string>{"/p/DEFS.INC"});
  ASSERT_EQ(main.usedFiles.size(), 2u);
  EXPECT_EQ(*main.usedFiles[0], "/p/Sounds/Hello.wav");
  EXPECT_EQ(main.searchedFiles, std::vector<std::string>{"/p/Sounds/Strings.ins"});
  EXPECT_EQ(main.statisticsFiles, (std::vector<std::string>{"/p/Main.asm", "/p/DEFS.INC"}));
  EXPECT_TRUE(records.at("/p/tables.asm").statisticsFiles.empty());
  // An input's path with a tab cannot be read back as written: it is left
  // out.
  std::string written = kGood;
  const std::string tabbed = "/p/Sounds/tab\tin name.wav";
  inputs.erase("/p/Sounds/tab\tin name.wav");
  const std::string tabbedInput =
      "input\t7\t-5\t0\t-4\t999999999\t18446744073709551615\t" + tabbed + "\n";
  written.erase(written.find(tabbedInput), tabbedInput.size());
  EXPECT_EQ(FormatVaDependencyRecord(records, marks, &kept), written);
  // CRLF line ends read the same.
  std::string crlf;
  for (char c : kGood) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(ParseVaDependencyRecord(crlf, records, marks, &kept));
  inputs.erase(tabbed);
  EXPECT_EQ(FormatVaDependencyRecord(records, marks, &kept), written);
  // So does a record of an earlier VaCmd with the lines of what it kept of
  // the sounds' binaries, which are no longer used: they are not written
  // back.
  std::string withBinaries = kGood;
  withBinaries.insert(withBinaries.rfind("end\n"),
                      "binary\t2\t/p/Sounds/Hello.wav\nbinary\t-1\t/p/Sounds/tab\tin name.wav\n");
  ASSERT_TRUE(ParseVaDependencyRecord(withBinaries, records, marks, &kept));
  inputs.erase(tabbed);
  EXPECT_EQ(FormatVaDependencyRecord(records, marks, &kept), written);
  // A record of the fourth form has its inputs but says nothing of the
  // project or the outputs.
  std::string fourth = kGood;
  fourth.replace(0, fourth.find("mark"), "VaCmd dependency record 4\n");
  fourth.erase(fourth.find("output\t"), fourth.rfind("end\n") - fourth.find("output\t"));
  fourth.erase(fourth.find("searched\t"), fourth.find("statistics\t") - fourth.find("searched\t"));
  ASSERT_TRUE(ParseVaDependencyRecord(fourth, records, marks, &kept));
  EXPECT_EQ(kept.project, "");
  EXPECT_TRUE(kept.outputs.empty());
  EXPECT_EQ(kept.inputs.size(), 2u);
  EXPECT_EQ(records.size(), 2u);
}

// A record of the first form (written before the statistics lines) is
// read; not saying which sources fed the hub, it notes each source as one
// that did, so the next build translates them again.
TEST(VaDependencyRecordTest, SourcesThatUseOneFileShareItsTextAndWriteItEach) {
  const std::string record =
      "VaCmd dependency record 5\n"
      "source\t/p/A.asm\n"
      "used\t/p/Sounds/Hello.wav\n"
      "used\t/p/Sounds/Kick.wav\n"
      "source\t/p/B.asm\n"
      "used\t/p/Sounds/Hello.wav\n"
      "used\t/p/Sounds/HELLO.wav\n"
      "end\n";
  VaDependencyMap records;
  S_VaBuildMarks marks;
  ASSERT_TRUE(ParseVaDependencyRecord(record, records, marks));
  const auto& a = records.at("/p/A.asm").usedFiles;
  const auto& b = records.at("/p/B.asm").usedFiles;
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0].get(), b[0].get());
  EXPECT_EQ(*a[1], "/p/Sounds/Kick.wav");
  // A path is its text as given: another spelling is a path of its own.
  EXPECT_NE(b[0].get(), b[1].get());
  EXPECT_EQ(*b[1], "/p/Sounds/HELLO.wav");
  EXPECT_EQ(FormatVaDependencyRecord(records, marks), record);
}

TEST(VaDependencyRecordTest, ARecordOfTheFirstFormNotesEverySourceAsFeedingTheHub) {
  const std::string first =
      "VaCmd dependency record 1\n"
      "mark\treassemble\n"
      "source\t/p/Main.asm\n"
      "include\t/p/DEFS.INC\n"
      "source\t/p/Tables.asm\n"
      "end\n";
  VaDependencyMap records;
  S_VaBuildMarks marks;
  ASSERT_TRUE(ParseVaDependencyRecord(first, records, marks));
  EXPECT_TRUE(marks.reassemble);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records.at("/p/main.asm").statisticsFiles, std::vector<std::string>{"/p/Main.asm"});
  EXPECT_EQ(records.at("/p/main.asm").includedFiles, std::vector<std::string>{"/p/DEFS.INC"});
  EXPECT_EQ(records.at("/p/tables.asm").statisticsFiles, std::vector<std::string>{"/p/Tables.asm"});
  // It is written back in the current form.
  EXPECT_EQ(FormatVaDependencyRecord(records, marks),
            "VaCmd dependency record 5\nmark\treassemble\nsource\t/p/Main.asm\ninclude\t/p/DEFS.INC\n"
            "statistics\t/p/Main.asm\nsource\t/p/Tables.asm\nstatistics\t/p/Tables.asm\nend\n");
}

// A record of the second form is read as it stands.
TEST(VaDependencyRecordTest, ARecordOfTheSecondFormIsRead) {
  VaDependencyMap records;
  S_VaBuildMarks marks;
  ASSERT_TRUE(ParseVaDependencyRecord(
      "VaCmd dependency record 2\nsource\t/p/Main.asm\nstatistics\t/p/Main.asm\nend\n", records,
      marks));
  EXPECT_EQ(records.at("/p/main.asm").statisticsFiles, std::vector<std::string>{"/p/Main.asm"});
}

TEST(VaDependencyRecordTest, EveryMalformedFormIsRefusedWhole) {
  const std::string header = "VaCmd dependency record 5\n";
  const std::string fourth = "VaCmd dependency record 4\n";
  const std::string third = "VaCmd dependency record 3\n";
  static const char kWithNul[] = "source\t/p/a\0.asm\nend\n";
  const std::vector<std::string> bad = {
      "",                                                   // empty
      kGood.substr(0, kGood.size() - 4),                    // cut before "end"
      kGood.substr(0, kGood.size() - 1),                    // no line end after "end"
      "VaCmd dependency record 6\nend\n",                   // another version
      fourth + "project\t/p/Demo.prj\nend\n",             // not in the fourth form
      fourth + "output\t1\t2\t3\t4\t5\t6\t/p/a.oc\nend\n",  // nor this
      header + "project\t/p/A.prj\nproject\t/p/B.prj\nend\n",  // two projects
      header + "output\t1\t2\t3\t4\t5\t/p/a.oc\nend\n",    // an output's number missing
      third + "source\t/p/a.asm\nprobed\t/p/b/x.inc\nend\n",  // not in the third form
      third + "input\t1\t2\t3\t4\t5\t6\t/p/a.asm\nend\n",  // nor this
      header + "probed\t/p/x.inc\nend\n",                  // probed before a source
      header + "searched\t/p/x.ins\nend\n",                // searched before a source
      fourth + "source\t/p/a.asm\nsearched\t/p/x.ins\nend\n",  // not in the fourth form
      header + "input\t1\t2\t3\t4\t5\t6\t\nend\n",         // an input without a path
      header + "input\t1\t2\t3\t4\t5\t/p/a.asm\nend\n",    // a number missing
      header + "input\t-1\t2\t3\t4\t5\t6\t/p/a.asm\nend\n",  // a negative size
      header + "input\t+1\t2\t3\t4\t5\t6\t/p/a.asm\nend\n",  // a plus sign
      header + "input\t1\t2\t1000000000\t4\t5\t6\t/p/a.asm\nend\n",  // nanoseconds past a second
      header + "input\t1\t2\t3\t4\t-1\t6\t/p/a.asm\nend\n",  // negative nanoseconds
      header + "input\t1\t2\t3\t4\t5\t18446744073709551616\t/p/a.asm\nend\n",  // past 64 bits
      header + "input\t1\tnow\t3\t4\t5\t6\t/p/a.asm\nend\n",  // no number
      "VaCmd dependency record 1\nsource\t/p/a.asm\nstatistics\t/p/a.asm\nend\n",  // not in the first form
      header + "statistics\t/p/a.asm\nend\n",               // statistics before a source
      header + "source\t/p/a.asm\nstatistics\t\nend\n",     // an empty statistics path
      "PK\x03\x04 zip\n",                                   // a foreign file
      header + "include\t/p/a.inc\nend\n",                  // dependency before a source
      header + "source\t\nend\n",                           // empty path
      header + "source /p/a.asm\nend\n",                    // no tab
      header + "object\t/p/a.oc\nend\n",                    // unknown tag
      header + "mark\tall\nend\n",                          // unknown mark
      header + "end\nsource\t/p/a.asm\n",                   // text after the end
      "VaCmd dependency record 2\nbinary\t2\t/p/a.wav\nend\n",  // not in the second form
      header + std::string(kWithNul, sizeof kWithNul - 1),    // a NUL byte
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes);
    VaDependencyMap records;
    S_VaBuildMarks marks;
    marks.reassemble = true;
    S_VaKeptFiles kept{"/p/Stale.prj", {{"/p/stale.asm", S_VaFileIdentity{}}},
                       {{"/p/stale.oc", S_VaFileIdentity{}}}};
    EXPECT_FALSE(ParseVaDependencyRecord(bytes, records, marks, &kept));
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(kept, S_VaKeptFiles{});
    EXPECT_FALSE(marks.reassemble || marks.relink);
  }
}

TEST(VaDependencyRecordTest, APathThatCannotBeWrittenLeavesItsSourceOut) {
  VaDependencyMap records;
  records["/p/a.asm"] = {"/p/a.asm", {"/p/tab\there.inc"}, {}, {}, {}};
  records["/p/b.asm"] = {"/p/b.asm", {}, {}, {}, {}};
  const std::string text = FormatVaDependencyRecord(records, S_VaBuildMarks{});
  EXPECT_EQ(text, "VaCmd dependency record 5\nsource\t/p/b.asm\nend\n");
  // A statistics path counts as well.
  records.erase("/p/a.asm");
  records["/p/b.asm"].statisticsFiles = {"/p/line\nbreak.inc"};
  EXPECT_EQ(FormatVaDependencyRecord(records, S_VaBuildMarks{}), "VaCmd dependency record 5\nend\n");
}

// Sources that share the paths of their used files each get the lines of
// exactly their own list: the same paths in another order, a shorter
// list, one other path in its place, or the same texts held apart all
// write what they hold; a shared list that cannot be written leaves out
// each of its sources, and one first met by a source left out for another
// path is still written for the next.
TEST(VaDependencyRecordTest, SourcesThatShareTheirUsedPathsEachWriteTheirOwnList) {
  auto path = [](const char* text) { return std::make_shared<const std::string>(text); };
  const VaSharedPath x = path("/p/x.wav"), y = path("/p/y.wav"), z = path("/p/z.wav");
  const std::vector<VaSharedPath> shared{x, y, z};
  VaDependencyMap records;
  records["/p/a.asm"] = {"/p/a.asm", {"/p/bad\t.inc"}, shared, {}, {}};  // left out: its include
  records["/p/b.asm"] = {"/p/b.asm", {}, shared, {}, {}};
  records["/p/c.asm"] = {"/p/c.asm", {}, shared, {"/p/c.asm"}, {}};
  records["/p/d.asm"] = {"/p/d.asm", {}, {z, y, x}, {}, {}};
  records["/p/e.asm"] = {"/p/e.asm", {}, {x, y}, {}, {}};
  records["/p/f.asm"] = {"/p/f.asm", {}, {x, path("/p/q.wav"), z}, {}, {}};
  records["/p/g.asm"] = {"/p/g.asm", {}, {path("/p/x.wav"), path("/p/y.wav"), path("/p/z.wav")}, {}, {}};
  records["/p/h.asm"] = {"/p/h.asm", {"/p/h.inc"}, {}, {}, {}};
  const std::vector<VaSharedPath> bad{x, path("/p/line\nbreak.wav")};
  records["/p/i.asm"] = {"/p/i.asm", {}, bad, {}, {}};
  records["/p/j.asm"] = {"/p/j.asm", {}, bad, {}, {}};
  records["/p/k.asm"] = {"/p/k.asm", {}, {y}, {}, {}};
  EXPECT_EQ(FormatVaDependencyRecord(records, S_VaBuildMarks{}),
            "VaCmd dependency record 5\n"
            "source\t/p/b.asm\nused\t/p/x.wav\nused\t/p/y.wav\nused\t/p/z.wav\n"
            "source\t/p/c.asm\nused\t/p/x.wav\nused\t/p/y.wav\nused\t/p/z.wav\nstatistics\t/p/c.asm\n"
            "source\t/p/d.asm\nused\t/p/z.wav\nused\t/p/y.wav\nused\t/p/x.wav\n"
            "source\t/p/e.asm\nused\t/p/x.wav\nused\t/p/y.wav\n"
            "source\t/p/f.asm\nused\t/p/x.wav\nused\t/p/q.wav\nused\t/p/z.wav\n"
            "source\t/p/g.asm\nused\t/p/x.wav\nused\t/p/y.wav\nused\t/p/z.wav\n"
            "source\t/p/h.asm\ninclude\t/p/h.inc\n"
            "source\t/p/k.asm\nused\t/p/y.wav\n"
            "end\n");
}

// Every list of a source, with a tab, a CR or an LF anywhere in a path, or
// an empty path: that source is left out, the others are written.
TEST(VaDependencyRecordTest, EachCharacterThatCannotBeWrittenLeavesItsSourceOutFromEveryList) {
  const std::string kept =
      "VaCmd dependency record 5\nsource\t/p/b.asm\nused\t/p/one.wav\nend\n";
  const std::string bads[] = {"\t/p/x.wav", "/p/x\r.wav", "/p/x.wav\n", "/p/x\t\r\n.wav", ""};
  for (int list = 0; list < 4; ++list) {
    for (const std::string& bad : bads) {
      SCOPED_TRACE(testing::Message() << "list " << list << ": " << testing::PrintToString(bad));
      VaDependencyMap records;
      records["/p/b.asm"] = {"/p/b.asm", {}, {std::make_shared<const std::string>("/p/one.wav")}, {}, {}};
      S_VaSourceDependencies& a = records["/p/a.asm"];
      a = {"/p/a.asm", {"/p/a.inc"}, {std::make_shared<const std::string>("/p/two.wav")}, {"/p/a.asm"}, {}};
      switch (list) {
        case 0: a.source = bad; break;
        case 1: a.includedFiles.push_back(bad); break;
        case 2: a.usedFiles.push_back(std::make_shared<const std::string>(bad)); break;
        default: a.statisticsFiles.push_back(bad); break;
      }
      const std::string text = FormatVaDependencyRecord(records, S_VaBuildMarks{});
      // An empty source text stands for the key, which can be written.
      if (list == 0 && bad.empty()) {
        EXPECT_NE(text.find("source\t/p/a.asm\n"), std::string::npos);
      } else {
        EXPECT_EQ(text, kept);
      }
    }
  }
}

// ---- VaCmd on a copy of the example ----------------------------------------------

// The record's text without its lines of the given tags (and, with
// `header`, that first line in place of its own).
std::string RecordWithout(const std::string& record, std::initializer_list<std::string_view> tags,
                          const char* header = nullptr) {
  std::istringstream lines(record);
  std::string kept;
  bool first = true;
  for (std::string line; std::getline(lines, line); first = false) {
    if (first && header) {
      kept += std::string(header) + "\n";
      continue;
    }
    const bool dropped = std::any_of(tags.begin(), tags.end(), [&line](std::string_view tag) {
      return line.compare(0, tag.size(), tag) == 0;
    });
    if (!dropped) kept += line + "\n";
  }
  return kept;
}


void SetTime(const std::string& path, int64_t seconds) {
  platform::FileTime time;
  time.seconds = seconds;
  ASSERT_TRUE(platform::SetFileTime(path, time));
}

// Both sources and the instrument table compiled, then every project file
// older than the outputs and the final products newest: what a finished
// build leaves.
void MakeBuilt(const ExampleCopy& copy) {
  for (const char* source : {"Main.asm", "Tables.asm", "Demo.idt"}) {
    const RunResult run =
        RunVaCmd("compile '" + copy.Project() + "' '" + copy.Folder() + source + "'", copy.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  for (const auto& entry : fs::recursive_directory_iterator(copy.Folder())) {
    if (entry.is_regular_file()) SetTime(entry.path().string(), 1600000000);
  }
  for (const char* object : {"Output/Main.oc", "Output/Tables.oc"}) {
    SetTime(copy.Folder() + object, 1600000100);
  }
  // The packed program, its map, the frozen copy of its code, its report
  // and its request form; and the definition's stamp of a finished build.
  for (const char* output : {"Output/Demo.bin", "Output/Demo.map", "Output/Demo.Fix",
                             "Output/Demo.rpt", "Output/Demo.frm", "Demo.nres.stamp"}) {
    ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + output, "image"));
    SetTime(copy.Folder() + output, 1600000200);
  }
  // The record keeps the outputs as the compiles left them; the times and
  // products set by hand above stand for a build's, so it forgets them.
  const std::string record = copy.Folder() + "Output/Demo.dep";
  ASSERT_TRUE(platform::WriteWholeFile(record, RecordWithout(ReadFile(record), {"output\t"})));
}

TEST(VaCmdUpToDateTest, AFinishedBuildIsUpToDateUntilAFileChanges) {
  ExampleCopy copy;
  MakeBuilt(copy);
  RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Assembling"), std::string::npos);

  // A final output removed by hand.
  for (const char* output : {"Output/Demo.map", "Output/Demo.Fix", "Output/Demo.bin"}) {
    const std::string path = copy.Folder() + output;
    const std::string saved = ReadFile(path);
    fs::remove(path);
    run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.out.find("up to date"), std::string::npos) << output << run.out;
    ASSERT_TRUE(platform::WriteWholeFile(path, saved));
    SetTime(path, 1600000200);
  }

  // A data file that a source used, newer than the source's object.
  SetTime(copy.Folder() + "Sounds/Hello.wav", 1600000150);
  run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.out.find("up to date"), std::string::npos) << run.out;
}

// The example's include belongs to the one source that includes it: the
// record lists it under Tables.asm alone, and made newer than that
// source's object it needs a build.
TEST(VaCmdUpToDateTest, AnIncludeNewerThanItsIncludersObjectNeedsABuild) {
  ExampleCopy copy;
  MakeBuilt(copy);
  const std::string record = ReadFile(copy.Folder() + "Output/Demo.dep");
  const std::string include = "include\t" + copy.Folder() + "Steps.inc\n";
  const size_t at = record.find(include);
  ASSERT_NE(at, std::string::npos) << record;
  EXPECT_EQ(record.find(include, at + 1), std::string::npos) << record;
  EXPECT_EQ(record.rfind("source\t", at), record.find("source\t" + copy.Folder() + "Tables.asm\n"))
      << record;

  SetTime(copy.Folder() + "Steps.inc", 1600000150);
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.out.find("up to date"), std::string::npos) << run.out;
}

TEST(VaCmdUpToDateTest, AHandEditedProjectFileMarksReassemblyButVaCmdsOwnSaveDoesNot) {
  ExampleCopy copy;
  MakeBuilt(copy);
  // VaCmd's own save leaves the project up to date.
  RunResult run = RunVaCmd("--save build '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;
  run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;
  // A later write by another hand marks every source, and the mark stays
  // while builds fail: here a source that does not assemble.
  SetTime(copy.Project(), 1600000300);
  SetTime(copy.Folder() + "Output/Demo.dep", 1600000250);
  const std::string main = ReadFile(copy.Folder() + "Main.asm");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "Main.asm", main + "\tNOSUCHOP\t1\n"));
  for (int i = 0; i < 2; ++i) {
    run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << i << run.err;
    EXPECT_EQ(run.out.find("up to date"), std::string::npos) << i;
    EXPECT_NE(ReadFile(copy.Folder() + "Output/Demo.dep").find("mark\treassemble\n"),
              std::string::npos);
  }
  // The build that succeeds clears the mark, and the next one has nothing
  // to do.
  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "Main.asm", main));
  run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(copy.Folder() + "Output/Demo.dep").find("mark\treassemble\n"),
            std::string::npos);
  run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;
}

// Every file of a finished build at its place in time: the project's
// files at `sources`, the intermediate folder's at `outputs`. The record
// then keeps no identities of the inputs and outputs (each of which the
// new times change): the inputs are judged by their times alone.
void SetBuiltTimes(const ExampleCopy& copy, int64_t sources, int64_t outputs) {
  const std::string intermediate = copy.Folder() + "Output/";
  const std::string recordPath = intermediate + "Demo.dep";
  ASSERT_TRUE(platform::WriteWholeFile(
      recordPath, RecordWithout(ReadFile(recordPath), {"input\t", "output\t"})));
  for (const auto& entry : fs::recursive_directory_iterator(copy.Folder())) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    SetTime(path, path.compare(0, intermediate.size(), intermediate) == 0 ? outputs : sources);
  }
}

// A later process builds after a change to one source or include: the
// main source, which recorded its equation in the project information hub
// of the first process, is translated again for this process's hub, so
// that the link finds the equation's symbol and the image is the first
// build's. Also when the record is of its first form, which never noted
// the hub.
TEST(VaCmdUpToDateTest, AChangeBuildsAndLinksInALaterProcess) {
  const struct {
    const char* changed;
    bool firstForm;
  } cases[] = {{"Tables.asm", false}, {"Steps.inc", false}, {"Tables.asm", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.changed) + (c.firstForm ? " (first form)" : ""));
    ExampleCopy copy;
    RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string image = ReadFile(copy.Folder() + "Output/Demo.bin");
    const std::string recordPath = copy.Folder() + "Output/Demo.dep";
    std::string record = ReadFile(recordPath);
    EXPECT_NE(record.find("statistics\t" + copy.Folder() + "Main.asm\n"), std::string::npos)
        << record;
    if (c.firstForm) {
      // The record as VaCmd wrote it before it noted the hub.
      ASSERT_TRUE(platform::WriteWholeFile(
          recordPath, RecordWithout(record, {"statistics\t", "project\t"}, "VaCmd dependency record 1")));
    }
    SetBuiltTimes(copy, 1600000000, 1600000100);
    run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;

    SetTime(copy.Folder() + c.changed, 1600000200);
    run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("unresolved external"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Main.asm - 0 error(s)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Tables.asm - 0 error(s)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Demo.bin: Linked"), std::string::npos) << run.out;
    EXPECT_TRUE(ReadFile(copy.Folder() + "Output/Demo.bin") == image);
    // And the next process has nothing to do.
    run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;
  }
}

TEST(VaCmdUpToDateTest, ADamagedRecordWarnsAndCountsAsOutOfDate) {
  ExampleCopy copy;
  MakeBuilt(copy);
  const std::string record = copy.Folder() + "Output/Demo.dep";
  ASSERT_TRUE(platform::WriteWholeFile(record, "VaCmd dependency record 1\nsource\t"));
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.err.find("Warning: The dependency record " + record +
                         " is damaged; every source counts as out of date."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("up to date"), std::string::npos);
}

TEST(VaCmdUpToDateTest, AMissingSourceIsAnErrorNeverUpToDate) {
  ExampleCopy copy;
  MakeBuilt(copy);
  fs::remove(copy.Folder() + "Tables.asm");
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("File [" + copy.Folder() + "Tables.asm] does not exist."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("up to date"), std::string::npos);
}

// A run killed half-way leaves the temporaries of its atomic writes; the
// next build removes them from the folders it writes also when it finds
// the project up to date and writes nothing, sparing those of a writer
// that still runs and every file whose name only looks like one.
TEST(VaCmdUpToDateTest, AnUpToDateBuildRemovesTheTemporariesOfAKilledRun) {
  ExampleCopy copy;
  MakeBuilt(copy);
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(getpid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {"Output/.66366185-" + dead + "-33.tmp", true},
      {"Output/.0a1b2c3d-" + dead + "-0.tmp", true},
      {".66366185-" + dead + "-2.tmp", true},  // the project folder: translations, templates
      {"Output/.66366185-" + alive + "-34.tmp", false},
      {"Output/.66366185-" + dead + "-33.tmp.orig", false},
      {"Output/.66366185-" + dead + "-33.TMP", false},
      {"Output/66366185-" + dead + "-33.tmp", false},
      {"Output/.6636618-" + dead + "-33.tmp", false},
      // A folder's output sub-folder, here spelled in another case.
      {"Output/INTERNAL asm FOLDER/.66366185-" + dead + "-40.tmp", true},
      {"Output/INTERNAL asm FOLDER/.66366185-" + alive + "-41.tmp", false},
  };
  ASSERT_TRUE(fs::create_directory(copy.Folder() + "Output/INTERNAL asm FOLDER"));
  // Made by their exact names (the platform's calls would take a name in
  // another case for one already there).
  for (const auto& c : cases) {
    std::ofstream(copy.Folder() + c.name) << "partial";
    ASSERT_TRUE(fs::exists(copy.Folder() + c.name)) << c.name;
  }
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out;
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(copy.Folder() + c.name), !c.removed) << c.name;
  }
}

TEST(VaCmdUpToDateTest, CleanRemovesTheOutputsAndKeepsEverySource) {
  ExampleCopy copy;
  // A whole build, so that the resources' outputs are there too.
  const RunResult built = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  ASSERT_EQ(built.exitCode, 0) << built.err;
  std::vector<std::pair<std::string, std::string>> kept;
  for (const char* name : {"Demo.prj", "Main.asm", "Tables.asm", "Steps.inc", "Demo.loc", "Demo.idt",
                           "Demo.nres", "Instruments.idt", "Sounds/Hello.wav", "Sounds/Kick.wav",
                           "Sounds/PianoLow.wav", "Sounds/PianoHigh.wav"}) {
    kept.emplace_back(name, ReadFile(copy.Folder() + name));
  }
  // The instrument table's samples are built as resources are.
  const char* const samples[] = {"Output/PianoLow.wav.oc", "Output/PianoLow.wav.rbf",
                                 "Output/PianoHigh.wav.oc", "Output/PianoHigh.wav.rbf"};
  for (const char* made : samples) ASSERT_TRUE(platform::FileExists(copy.Folder() + made)) << made;
  for (const char* made : {"Output/Hello.wav.oc", "Output/Kick.wav.rbf", "Output/_%IDT%_xxx.asm"}) {
    ASSERT_TRUE(platform::FileExists(copy.Folder() + made)) << made;
  }
  const RunResult run = RunVaCmd("clean '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Remove old file [" + copy.Folder() + "Output/_%IDT%_xxx.asm]."),
            std::string::npos)
      << run.out;
  // The include's translation goes too; the include stays.
  // So do the resources' objects and binaries, which a clean in a new
  // session knows from the definition, and the generated instrument table.
  for (const char* gone : {"Output/Main.oc", "Output/Tables.oc", "Main.asm.APP", "Tables.asm.APP",
                           "Steps.inc.APP", "Output/Demo.bin", "Output/Hello.wav.oc",
                           "Output/Hello.wav.rbf", "Output/Kick.wav.oc", "Output/Kick.wav.rbf",
                           "Output/_%IDT%_xxx.asm"}) {
    EXPECT_FALSE(platform::FileExists(copy.Folder() + gone)) << gone;
  }
  // The table's samples are known from the record of the table's pass.
  for (const char* gone : samples) EXPECT_FALSE(platform::FileExists(copy.Folder() + gone)) << gone;
  for (const auto& [name, text] : kept) EXPECT_EQ(ReadFile(copy.Folder() + name), text) << name;
}

}  // namespace

namespace {

// A build that fails after it has written some of its outputs leaves them
// newer than every source: the next build, once the fault is gone, builds
// again and makes every final output, and only then is up to date.
TEST(VaCmdUpToDateTest, AFailedBuildIsNeverTakenForUpToDate) {
  const struct {
    const char* name;
    bool otp;
    const char* fault;  // an Output file moved away, or an Output folder made
    bool folder;
    std::vector<const char*> made;
  } cases[] = {
      {"pre-code converter", true, "K630LP320.TST", false,
       {"OtpDemo.bin", "OtpDemo.map", "OtpDemo.Fix"}},
      {"frozen copy", false, "Demo.Fix", true, {"Demo.Fix", "Demo.map", "Demo.bin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExampleCopy demo;
    std::string folder = demo.Folder();
    std::string project = demo.Project();
    if (c.otp) {
      fs::copy(fs::path(va::test::SourceDir("examples/otpdemo")), fs::path(demo.Root()) / "otpdemo",
               fs::copy_options::recursive);
      folder = demo.Root() + "otpdemo/";
      project = folder + "OtpDemo.prj";
    }
    const std::string fault = folder + "Output/" + c.fault;
    if (c.folder) {
      fs::create_directories(fault);
    } else {
      fs::rename(fault, demo.Root() + c.fault);
    }
    RunResult run = RunVaCmd("build '" + project + "'", demo.Root());
    ASSERT_EQ(run.exitCode, 1) << run.out << run.err;
    if (c.folder) {
      fs::remove(fault);
    } else {
      fs::rename(demo.Root() + c.fault, fault);
    }
    run = RunVaCmd("build '" + project + "'", demo.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("up to date"), std::string::npos) << run.out;
    for (const char* made : c.made) {
      EXPECT_TRUE(platform::FileExists(folder + "Output/" + made)) << made;
    }
    // The OTP example names no active definition file, and each opening
    // activates one, which asks for a build of its own: only the demo's
    // next build has nothing to do.
    if (c.otp) continue;
    run = RunVaCmd("build '" + project + "'", demo.Root());
    EXPECT_NE(run.out.find(": up to date."), std::string::npos) << run.out << run.err;
  }
}

}  // namespace

namespace {

// One edit a user makes between two builds.
struct S_UserEdit {
  // kDamage: the file cut to half its size, its time kept.
  enum E_Kind { kReplace, kAppend, kDelete, kCopyTo, kDamage } kind;
  const char* file;  // in the example's folder
  std::string text = {};  // kReplace: what is replaced; kAppend: what is added; kCopyTo: the copy's name
  std::string with = {};  // kReplace: what takes its place
  bool keepTime = false;  // kReplace: the file keeps its last-write time
  bool ofBuild = false;   // a file the build made: a fresh copy has none to edit
};

void ApplyUserEdits(const std::string& folder, const std::vector<S_UserEdit>& edits,
                    bool fresh = false) {
  for (const S_UserEdit& edit : edits) {
    if (fresh && edit.ofBuild) continue;
    const std::string path = folder + edit.file;
    std::string text = ReadFile(path);
    platform::FileTime time;
    ASSERT_TRUE(edit.kind == S_UserEdit::kAppend || platform::GetFileTime(path, &time)) << edit.file;
    switch (edit.kind) {
      case S_UserEdit::kReplace: {
        const size_t at = text.find(edit.text);
        ASSERT_NE(at, std::string::npos) << edit.file << ": " << edit.text;
        text.replace(at, edit.text.size(), edit.with);
        ASSERT_TRUE(platform::WriteWholeFile(path, text));
        if (edit.keepTime) {
          ASSERT_TRUE(platform::SetFileTime(path, time));
        }
        break;
      }
      case S_UserEdit::kDamage:
        ASSERT_TRUE(platform::WriteWholeFile(path, text.substr(0, text.size() / 2)));
        ASSERT_TRUE(platform::SetFileTime(path, time));
        break;
      case S_UserEdit::kAppend:
        if (!platform::FileExists(path)) text.clear();
        ASSERT_TRUE(platform::WriteWholeFile(path, text + edit.text));
        break;
      case S_UserEdit::kDelete:
        ASSERT_TRUE(platform::DeleteFile(path)) << edit.file;
        break;
      case S_UserEdit::kCopyTo:
        ASSERT_TRUE(platform::WriteWholeFile(folder + edit.text, text));
        break;
    }
  }
}

// The final products of a build in the example's intermediate folder, by
// their path below it: the images, maps, request forms, frozen code, check
// files and reports. A report's build time is left out, and the copy's
// folder is written as `root` so that copies at paths of one length
// compare.
std::vector<std::pair<std::string, std::string>> FinalProducts(const std::string& folder,
                                                               const std::string& ownRoot,
                                                               const std::string& root) {
  std::vector<std::pair<std::string, std::string>> products;
  const fs::path output = fs::path(folder) / "Output";
  if (!fs::exists(output)) return products;
  for (const auto& entry : fs::recursive_directory_iterator(output)) {
    const std::string name = entry.path().filename().string();
    const std::string extension = entry.path().extension().string();
    const bool product = extension == ".bin" || extension == ".map" || extension == ".frm" ||
                         extension == ".Fix" || extension == ".rpt" ||
                         (name.size() > 8 && name.compare(name.size() - 8, 8, "_bin.chk") == 0);
    if (!entry.is_regular_file() || !product) continue;
    std::string text = ReadFile(entry.path().string());
    for (size_t at = text.find(ownRoot); at != std::string::npos; at = text.find(ownRoot, at)) {
      text.replace(at, ownRoot.size(), root);
      at += root.size();
    }
    if (extension == ".rpt") {
      const size_t at = text.find("Built time :");
      if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    }
    products.emplace_back(fs::relative(entry.path(), output).string(), text);
  }
  std::sort(products.begin(), products.end());
  return products;
}

const std::string kTuneLine = "RES\tSounds/Tune.mid\t3\t0\t0\t0\t0\t0\n";
const std::string kExtraLine = "RES\tSounds/Extra.wav\t2\t1\t0\t0\t0\t0\n";
const std::string kSecondSource = "\tCHIP\tR720\n\tINCLUDE\tPlay.inc\nSecondCode:\n\tPLAY Extra\n\tRTS\n";

std::string EightEquations() {
  std::string lines;
  for (int i = 1; i <= 8; ++i) lines += "EQU\tEq" + std::to_string(i) + "\t1\t0\t1\tVoice + Answer\n";
  return lines;
}

// After each edit a build in the same folder gives the products and exit
// code of a build of the same files in a fresh copy at a path of the same
// length: what the build of the edit before knew of the sources, sounds,
// equations and definition files never reaches the image, map or report.
// (A product of a definition file that is no longer active stays as its
// last build left it: a fresh copy never made it.)
TEST(VaCmdUpToDateTest, EachBuildAfterAnEditMakesWhatAFreshBuildOfTheSameFilesMakes) {
  using E = S_UserEdit;
  const struct {
    const char* name;
    const char* example;
    const char* project;
    std::vector<E> before;               // made to the example before its first build
    std::vector<std::vector<E>> steps;   // each followed by a build
  } cases[] = {
      {"a tune taken out of the definition and put back", "demo", "Demo.prj", {},
       {{{E::kReplace, "Demo.nres", kTuneLine, ""}},
        {{E::kReplace, "Demo.nres", "RES\tSounds/Kick.wav", kTuneLine + "RES\tSounds/Kick.wav"}}}},
      {"a voice moved to external ROM", "r720demo", "R720Demo.prj", {},
       {{{E::kReplace, "R720Demo.nres", "Sounds/Answer.wav\t2\t0", "Sounds/Answer.wav\t2\t1"}}}},
      {"the external sound taken out and put back", "r720demo", "R720Demo.prj", {},
       {{{E::kReplace, "R720Demo.nres", kExtraLine, ""}}, {{E::kAppend, "R720Demo.nres", kExtraLine}}}},
      {"a second source that plays the external sound added and removed", "r720demo",
       "R720Demo.prj", {{E::kReplace, "Main.asm", "\tPLAY Extra ; from external ROM\n", ""}},
       {{{E::kAppend, "Second.asm", kSecondSource},
         {E::kReplace, "R720Demo.prj", "File1 = Main.asm\n", "File1 = Main.asm\nFile2 = Second.asm\n"}},
        {{E::kDelete, "Second.asm"}, {E::kReplace, "R720Demo.prj", "File2 = Second.asm\n", ""}},
        {}}},
      {"a second source added and removed", "r720demo", "R720Demo.prj", {},
       {{{E::kAppend, "Second.asm", kSecondSource},
         {E::kReplace, "R720Demo.prj", "File1 = Main.asm\n", "File1 = Main.asm\nFile2 = Second.asm\n"}},
        {{E::kDelete, "Second.asm"}, {E::kReplace, "R720Demo.prj", "File2 = Second.asm\n", ""}}}},
      {"products and an object damaged, their times kept", "demo", "Demo.prj", {},
       {{{E::kDamage, "Output/Demo.bin", {}, {}, false, true}},
        {{E::kDamage, "Output/Tables.oc", {}, {}, false, true}},
        {{E::kDamage, "Output/Demo.frm", {}, {}, false, true},
         {E::kDamage, "Output/Demo.map", {}, {}, false, true}}}},
      {"a define changed, then put back with its time kept", "demo", "Demo.prj", {},
       {{{E::kReplace, "Demo.prj", "DefineVariables1 = DEMO_BOARD\n", "DefineVariables1 = \n"}},
        {{E::kReplace, "Demo.prj", "DefineVariables1 = \n", "DefineVariables1 = DEMO_BOARD\n", true}}}},
      {"the definition's stamp deleted and the tune taken out", "demo", "Demo.prj", {},
       {{{E::kDelete, "Demo.nres.stamp", {}, {}, false, true},
         {E::kReplace, "Demo.nres", kTuneLine, ""}}}},
      {"a copy of the definition made active", "r720demo", "R720Demo.prj",
       {{E::kAppend, "R720Demo.nres", EightEquations()}},
       {{{E::kCopyTo, "R720Demo.nres", "Alt.nres"},
         {E::kReplace, "R720Demo.prj", "Active_File = R720Demo.nres\nFile1 = R720Demo.nres\n",
          "Active_File = Alt.nres\nFile1 = R720Demo.nres\nFile2 = Alt.nres\n"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExampleCopy built;
    const std::string folder = built.Root() + c.example + "/";
    if (std::string(c.example) != "demo") {
      fs::copy(fs::path(va::test::SourceDir("examples")) / c.example, folder,
               fs::copy_options::recursive);
    }
    ApplyUserEdits(folder, c.before);
    RunResult run = RunVaCmd("build '" + folder + c.project + "'", built.Root());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (size_t step = 0; step < c.steps.size(); ++step) {
      SCOPED_TRACE(testing::Message() << "after edit " << step + 1);
      ApplyUserEdits(folder, c.steps[step]);
      run = RunVaCmd("build '" + folder + c.project + "'", built.Root());
      // The same files, built in a fresh copy.
      ExampleCopy fresh;
      ASSERT_EQ(fresh.Root().size(), built.Root().size());
      const std::string freshFolder = fresh.Root() + c.example + "/";
      if (std::string(c.example) != "demo") {
        fs::copy(fs::path(va::test::SourceDir("examples")) / c.example, freshFolder,
                 fs::copy_options::recursive);
      }
      ApplyUserEdits(freshFolder, c.before);
      for (size_t made = 0; made <= step; ++made) ApplyUserEdits(freshFolder, c.steps[made], true);
      const RunResult freshRun = RunVaCmd("build '" + freshFolder + c.project + "'", fresh.Root());
      EXPECT_EQ(run.exitCode, freshRun.exitCode) << run.err << freshRun.err;
      const auto products = FinalProducts(folder, built.Root(), fresh.Root());
      const auto freshProducts = FinalProducts(freshFolder, fresh.Root(), fresh.Root());
      ASSERT_FALSE(freshProducts.empty());
      for (const auto& [name, text] : freshProducts) {
        const auto found = std::find_if(products.begin(), products.end(),
                                        [&name = name](const auto& p) { return p.first == name; });
        ASSERT_NE(found, products.end()) << name;
        EXPECT_TRUE(found->second == text) << name;
      }
    }
  }
}

// A project moved to another folder after its build, built there, and
// moved back: each build builds everything again, and its map and report
// name the place it ran at, as a build of a fresh copy there does.
TEST(VaCmdUpToDateTest, AMovedProjectBuildsAsAFreshCopyAtItsNewPlace) {
  ExampleCopy first, second, fresh;
  RunResult run = RunVaCmd("build '" + first.Project() + "'", first.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  run = RunVaCmd("build '" + fresh.Project() + "'", fresh.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const auto freshProducts = FinalProducts(fresh.Folder(), fresh.Root(), fresh.Root());
  ASSERT_FALSE(freshProducts.empty());
  fs::remove_all(second.Folder());
  for (const ExampleCopy* to : {&second, &first}) {
    const ExampleCopy* from = to == &second ? &first : &second;
    SCOPED_TRACE("moved to " + to->Folder());
    fs::rename(from->Folder(), to->Folder());
    run = RunVaCmd("build '" + to->Project() + "'", to->Root());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("The outputs were made for the project at another place: everything is "
                           "built again."),
              std::string::npos)
        << run.out;
    const auto products = FinalProducts(to->Folder(), to->Root(), fresh.Root());
    EXPECT_EQ(products.size(), freshProducts.size());
    for (size_t i = 0; i < std::min(products.size(), freshProducts.size()); ++i) {
      EXPECT_EQ(products[i].first, freshProducts[i].first);
      EXPECT_TRUE(products[i].second == freshProducts[i].second) << products[i].first;
    }
    // Built there once, the project is up to date.
    run = RunVaCmd("build '" + to->Project() + "'", to->Root());
    EXPECT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out;
  }
}

}  // namespace

namespace {

// A copy of an example under a scratch root of the same length each time,
// so that two copies' products differ only in the root's text.
struct S_ProjectCopy {
  ExampleCopy scratch;
  std::string folder;
  std::string project;
  S_ProjectCopy(const std::string& example, const std::string& projectName) {
    fs::create_directories(scratch.Root() + "copy");
    folder = scratch.Root() + "copy/" + example + "/";
    project = folder + projectName;
  }
};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

void WriteText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(platform::WriteWholeFile(path, text));
}

void Edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ReadFile(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << path << ": " << from;
  text.replace(at, from.size(), to);
  WriteText(path, text);
}

// Another file put in place of `path` with `path`'s old time (or the one
// given), as a copy that keeps its time or an archive would leave it.
void ReplaceKeepingTime(const std::string& path, const std::string& bytes,
                        int64_t seconds = -1) {
  platform::FileTime before;
  ASSERT_TRUE(platform::GetFileTime(path, &before));
  const std::string other = path + ".new";
  WriteText(other, bytes);
  ASSERT_TRUE(platform::MoveFile(other, path));
  if (seconds >= 0) before = platform::FileTime{seconds, 0};
  ASSERT_TRUE(platform::SetFileTime(path, before));
}

// The final products, with the copy's own root taken out of their texts.
std::vector<std::string> Products(const S_ProjectCopy& copy, const std::string& name) {
  std::vector<std::string> files;
  for (const char* ext : {".bin", ".map", ".frm", ".Fix"}) {
    std::string text = ReadFile(copy.folder + "Output/" + name + ext);
    ReplaceAll(text, copy.scratch.Root(), "<root>/");
    files.push_back(text);
  }
  return files;
}

// After a build, one edit as a user makes it, then a build: the products and
// the exit code are those of a build of the same files in a fresh copy.
// The edits here are those whose time says nothing, or that leave the
// dependency record naming files that are gone.
TEST(VaCmdUpToDateTest, ABuildAfterAnEditGivesTheProductsOfAFreshBuild) {
  const int64_t kOld = 946684800;  // 2000-01-01
  const struct {
    const char* what;
    const char* example;
    const char* project;
    std::function<void(const std::string&)> before;  // ahead of the first build
    std::function<void(const std::string&)> edit;
    int exitCode;
  } cases[] = {
      {"a sound renamed with its lines", "demo", "Demo.prj", nullptr,
       [](const std::string& f) {
         ASSERT_TRUE(platform::MoveFile(f + "Sounds/Kick.wav", f + "Sounds/Kick2.wav"));
         Edit(f + "Demo.nres", "Sounds/Kick.wav", "Sounds/Kick2.wav");
         Edit(f + "Demo.nres", "Hello + Kick", "Hello + Kick2");
       },
       0},
      {"a character of a recorded path changed", "demo", "Demo.prj", nullptr,
       [](const std::string& f) { Edit(f + "Output/Demo.dep", "Kick.wav\n", "Kick.waw\n"); }, 0},
      {"a sound replaced by an older one", "demo", "Demo.prj", nullptr,
       [kOld](const std::string& f) {
         ReplaceKeepingTime(f + "Sounds/Hello.wav", ReadFile(f + "Sounds/Kick.wav"), kOld);
       },
       0},
      {"a sound written again in place with its size and time", "demo", "Demo.prj", nullptr,
       [](const std::string& f) {
         const std::string path = f + "Sounds/Kick.wav";
         platform::FileTime before;
         ASSERT_TRUE(platform::GetFileTime(path, &before));
         std::string wave = ReadFile(path);
         wave[wave.size() / 2] = static_cast<char>(wave[wave.size() / 2] ^ 0x40);
         std::ofstream(path, std::ios::binary | std::ios::trunc) << wave;
         ASSERT_TRUE(platform::SetFileTime(path, before));
       },
       0},
      {"a sound replaced by one of the same time", "demo", "Demo.prj", nullptr,
       [](const std::string& f) {
         ReplaceKeepingTime(f + "Sounds/Hello.wav", ReadFile(f + "Sounds/Kick.wav"));
       },
       0},
      {"a source edited and dated back", "demo", "Demo.prj", nullptr,
       [kOld](const std::string& f) {
         Edit(f + "Tables.asm", "DB\t1, 2", "DB\t3, 2");
         ASSERT_TRUE(platform::SetFileTime(f + "Tables.asm", platform::FileTime{kOld, 0}));
       },
       0},
      {"an include edited and dated back", "demo", "Demo.prj", nullptr,
       [kOld](const std::string& f) {
         Edit(f + "Steps.inc", "EQU\t8", "EQU\t7");
         ASSERT_TRUE(platform::SetFileTime(f + "Steps.inc", platform::FileTime{kOld, 0}));
       },
       0},
      {"a MIDI tune replaced by an older one", "demo", "Demo.prj", nullptr,
       [](const std::string& f) {
         std::string tune = ReadFile(f + "Sounds/Tune.mid");
         const size_t on = tune.rfind('\x90');
         ASSERT_NE(on, std::string::npos);
         tune[on + 1] = static_cast<char>((tune[on + 1] + 2) & 0x7f);
         ReplaceKeepingTime(f + "Sounds/Tune.mid", tune);
       },
       0},
      {"an include shadowed by a file of an earlier folder", "demo", "Demo.prj",
       [](const std::string& f) {
         WriteText(f + "Sounds/Steps2.inc", "StepCount\tEQU\t8\n");
         Edit(f + "Tables.asm", "INCLUDE\tSteps.inc", "INCLUDE\tSteps2.inc");
       },
       [kOld](const std::string& f) {
         WriteText(f + "Steps2.inc", "StepCount\tEQU\t5\n");
         ASSERT_TRUE(platform::SetFileTime(f + "Steps2.inc", platform::FileTime{kOld, 0}));
       },
       0},
      {"an instrument with a bad line, dated back", "insdemo", "InsDemo.prj", nullptr,
       [](const std::string& f) {
         const std::string path = f + "Sounds/Strings.ins";
         std::string text = ReadFile(path);
         ReplaceAll(text, "kind = 3", "kind = 99");
         ReplaceKeepingTime(path, text);
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = std::string(va::test::SourceDir()) + "examples/" + c.example;
    S_ProjectCopy built(c.example, c.project);
    fs::copy(source, built.folder, fs::copy_options::recursive);
    if (c.before) c.before(built.folder);
    RunResult run = RunVaCmd("build '" + built.project + "'", built.scratch.Root());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    c.edit(built.folder);
    const RunResult incremental = RunVaCmd("build '" + built.project + "'", built.scratch.Root());

    S_ProjectCopy fresh(c.example, c.project);
    fs::copy(built.folder, fresh.folder, fs::copy_options::recursive);
    fs::remove_all(fresh.folder + "Output");
    const RunResult scratch = RunVaCmd("build '" + fresh.project + "'", fresh.scratch.Root());
    ASSERT_EQ(scratch.exitCode, c.exitCode) << scratch.out << scratch.err;
    EXPECT_EQ(incremental.exitCode, c.exitCode) << incremental.out << incremental.err;
    if (c.exitCode != 0) {
      // A failed build leaves the change a change for the next one.
      run = RunVaCmd("build '" + built.project + "'", built.scratch.Root());
      EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
      continue;
    }
    const std::string name = fs::path(c.project).stem().string();
    EXPECT_TRUE(Products(built, name) == Products(fresh, name)) << incremental.out;
    // And what the build made is current: the next build has nothing to do.
    run = RunVaCmd("build '" + built.project + "'", built.scratch.Root());
    EXPECT_NE(run.out.find(": up to date."), std::string::npos) << run.out << run.err;
  }
}

// What a build gave: its exit code, its error lines and, when it succeeded,
// its products (the RAM plan that the firmware library writes beside the
// project as well), with the copy's own root taken out of their texts.
struct S_BuildOutcome {
  int exitCode = -1;
  std::vector<std::string> errors;
  std::vector<std::string> products;
  bool operator==(const S_BuildOutcome&) const = default;
};

S_BuildOutcome OutcomeOf(const S_ProjectCopy& copy, const std::string& name, const RunResult& run) {
  S_BuildOutcome outcome;
  outcome.exitCode = run.exitCode;
  std::istringstream lines(run.out + run.err);
  for (std::string line; std::getline(lines, line);) {
    ReplaceAll(line, copy.scratch.Root(), "<root>/");
    if (line.find("Error") != std::string::npos) outcome.errors.push_back(line);
  }
  std::sort(outcome.errors.begin(), outcome.errors.end());
  // A failed build says nothing of what it left behind.
  if (run.exitCode != 0) return outcome;
  outcome.products = Products(copy, name);
  std::string ramPlan = ReadFile(copy.folder + "RamVar.ini");
  ReplaceAll(ramPlan, copy.scratch.Root(), "<root>/");
  outcome.products.push_back(ramPlan);
  return outcome;
}

// VaCmd run from the tool folder given (a copy of the build's output
// folder), with both streams collected.
RunResult RunVaCmdOf(const std::string& toolFolder, const std::string& arguments,
                     const std::string& scratch) {
  const std::string out = scratch + "tool.out", err = scratch + "tool.err";
  const std::string command = "'" + toolFolder + "VaCmd' " + arguments + " >'" + out + "' 2>'" +
                              err + "' </dev/null";
  const int status = std::system(command.c_str());
  RunResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

// After a build, a change to a file the build reads besides the sources and
// their includes, then a build: its exit code, errors and products (and the
// RAM plan) are those of a build of the same files in a fresh copy. Each of
// these files used to be left out of what a build looks at, so that the
// second build answered "up to date" with the first build's products.
TEST(VaCmdUpToDateTest, AChangeToAFileTheBuildReadsBesideTheSourcesBuildsAsAFreshCopyDoes) {
  const struct {
    const char* what;
    const char* example;
    const char* project;
    std::function<void(const std::string&)> before;  // ahead of the first build
    std::function<void(const std::string&)> edit;
  } cases[] = {
      {"the instrument table deleted", "demo", "Demo.prj", nullptr,
       [](const std::string& f) { ASSERT_TRUE(fs::remove(f + "Demo.idt")); }},
      {"the definition file deleted", "demo", "Demo.prj", nullptr,
       [](const std::string& f) { ASSERT_TRUE(fs::remove(f + "Demo.nres")); }},
      {"the definition file deleted", "insdemo", "InsDemo.prj", nullptr,
       [](const std::string& f) { ASSERT_TRUE(fs::remove(f + "InsDemo.nres")); }},
      {"the definition file deleted", "otpdemo", "OtpDemo.prj", nullptr,
       [](const std::string& f) { ASSERT_TRUE(fs::remove(f + "OtpDemo.nres")); }},
      {"the test-code file deleted", "otpdemo", "OtpDemo.prj", nullptr,
       [](const std::string& f) { ASSERT_TRUE(fs::remove(f + "Output/K630LP320.TST")); }},
      {"a section located in the locate template, then the template deleted", "demo",
       "Demo.prj",
       [](const std::string& f) {
         WriteText(f + "Demo.loc", ReadFile(f + "Demo.loc") + "LOCATE: DATA AT 09000H\n");
       },
       [](const std::string& f) { ASSERT_TRUE(fs::remove(f + "Demo.loc")); }},
      {"a sound that only an equation names made longer", "demo", "Demo.prj",
       [](const std::string& f) {
         WriteText(f + "Sounds/Ding.wav", ReadFile(f + "Sounds/Kick.wav"));
         WriteText(f + "Demo.nres", ReadFile(f + "Demo.nres") + "EQU\tChime2\t1\t0\t1\tDing\n");
       },
       [](const std::string& f) {
         WriteText(f + "Sounds/Ding.wav", ReadFile(f + "Sounds/PianoHigh.wav"));
       }},
      {"an instrument file shadowed by an edited copy in the project folder", "insdemo",
       "InsDemo.prj", nullptr,
       [](const std::string& f) {
         std::string text = ReadFile(f + "Sounds/Strings.ins");
         ReplaceAll(text, "further = 0x21", "further = 0x2a");
         WriteText(f + "Strings.ins", text);
       }},
      {"an include found in another case, then a spelling of its name added", "r720demo",
       "R720Demo.prj",
       // (The platform's file calls would find the file of the other case:
       // the names are made exactly as given.)
       [](const std::string& f) { fs::rename(f + "Play.inc", f + "play.inc"); },
       [](const std::string& f) {
         std::string text = ReadFile(f + "play.inc");
         ReplaceAll(text, "EQU\t$F0", "EQU\t$E0");
         std::ofstream(f + "PLAY.INC", std::ios::binary) << text;
         ASSERT_TRUE(fs::exists(f + "play.inc"));
       }},
      {"the user configuration edited", "demo", "Demo.prj", nullptr,
       [](const std::string& f) {
         Edit(f + "User_Configuration.ini", "PAGE0_USER_RAM = 1", "PAGE0_USER_RAM = 0");
       }},
      // (The build writes the plan: a fresh copy has none to change.)
      {"the RAM plan changed by hand", "demo", "Demo.prj", nullptr,
       [](const std::string& f) {
         if (fs::exists(f + "RamVar.ini")) Edit(f + "RamVar.ini", "SynthChannel", "SynthChan;el");
       }},
  };
  const std::string examples = std::string(va::test::SourceDir()) + "examples/";
  auto copyOf = [&examples](const char* example, const char* project) {
    auto copy = std::make_unique<S_ProjectCopy>(example, project);
    // The OTP example builds the demo's sources beside it.
    fs::copy(examples + "demo", copy->scratch.Root() + "copy/demo", fs::copy_options::recursive |
                                                                      fs::copy_options::skip_existing);
    if (std::string(example) != "demo") {
      fs::copy(examples + example, copy->folder, fs::copy_options::recursive);
    }
    return copy;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.example) + ": " + c.what);
    const std::string name = fs::path(c.project).stem().string();
    const auto built = copyOf(c.example, c.project);
    const auto fresh = copyOf(c.example, c.project);
    for (const S_ProjectCopy* copy : {built.get(), fresh.get()}) {
      if (c.before) c.before(copy->folder);
    }
    RunResult run = RunVaCmd("build '" + built->project + "'", built->scratch.Root());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    c.edit(built->folder);
    c.edit(fresh->folder);
    const RunResult incremental = RunVaCmd("build '" + built->project + "'", built->scratch.Root());
    const RunResult scratch = RunVaCmd("build '" + fresh->project + "'", fresh->scratch.Root());
    EXPECT_EQ(incremental.out.find(": up to date."), std::string::npos) << incremental.out;
    EXPECT_TRUE(OutcomeOf(*built, name, incremental) == OutcomeOf(*fresh, name, scratch))
        << incremental.out << incremental.err << "\nfresh:\n" << scratch.out << scratch.err;
  }
}

// A file added to the tools' include folder conflicts with the project's
// include of that name: a fresh build asks whether to go on and stops with
// the user's No; so does a build of a project that was built before.
TEST(VaCmdUpToDateTest, ASystemIncludeAddedToTheToolsStopsABuiltProjectAsAFreshOne) {
  S_ProjectCopy built("demo", "Demo.prj");
  const std::string examples = std::string(va::test::SourceDir()) + "examples/";
  fs::copy(examples + "demo", built.folder, fs::copy_options::recursive);
  // The tools: links to the build's output folder, but a VaCmd of their
  // own, which takes the folder it lies in for the tool folder.
  const std::string tools = built.scratch.Root() + "tools/";
  const std::string bin = va::test::BinDir();
  ASSERT_EQ(std::system(("cp -rs '" + bin + ".' '" + tools + "'").c_str()), 0);
  fs::remove(tools + "VaCmd");
  fs::copy_file(std::string(va::test::BinDir()) + "VaCmd", tools + "VaCmd");
  const std::string build = "build '" + built.project + "'";
  RunResult run = RunVaCmdOf(tools, build, built.scratch.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  run = RunVaCmdOf(tools, build, built.scratch.Root());
  ASSERT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;

  fs::create_directory(tools + "include");
  WriteText(tools + "include/Steps.inc", "StepCount\tEQU\t3\n");
  run = RunVaCmdOf(tools, build, built.scratch.Root());
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("System Include Files Conflict"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Error: Build process canceled by user."), std::string::npos) << run.err;
}

// A record kept by an earlier VaCmd names none of the files every build
// reads besides the sources (the configuration files, the tools): a check
// that finds the project up to date takes them, so that an edit of the
// user configuration afterwards still builds as a fresh copy would.
TEST(VaCmdUpToDateTest, AnUpToDateCheckUnderAnEarlierRecordTakesTheConfigurationFiles) {
  ExampleCopy copy;
  const std::string build = "build '" + copy.Project() + "'";
  RunResult run = RunVaCmd(build, copy.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string recordPath = copy.Folder() + "Output/Demo.dep";
  std::istringstream lines(ReadFile(recordPath));
  std::string earlier;
  for (std::string line; std::getline(lines, line);) {
    // (Every input outside the copy is one of the tools'.)
    const bool configuration = line.find("Configuration.ini") != std::string::npos ||
                               line.find("RamVar.ini") != std::string::npos ||
                               (line.compare(0, 6, "input\t") == 0 &&
                                line.find(copy.Root()) == std::string::npos);
    if (!configuration) earlier += line + "\n";
  }
  ASSERT_NE(earlier, ReadFile(recordPath));
  ASSERT_TRUE(platform::WriteWholeFile(recordPath, earlier));
  run = RunVaCmd(build, copy.Root());
  ASSERT_NE(run.out.find("Demo: up to date."), std::string::npos) << run.out << run.err;

  Edit(copy.Folder() + "User_Configuration.ini", "PAGE0_USER_RAM = 1", "PAGE0_USER_RAM = 0");
  run = RunVaCmd(build, copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("Demo: up to date."), std::string::npos) << run.out;
  // Where a fresh build of the edited copy places it.
  EXPECT_NE(ReadFile(copy.Folder() + "RamVar.ini").find("SynthState=0x0200"), std::string::npos);
}

// The demo (or another example beside it, for its project file) built once
// in a fresh copy: what a user has before an edit.
struct BuiltExample {
  explicit BuiltExample(const char* example = "demo", const char* projectFile = "Demo.prj",
                        const std::string& prepare = "") {
    folder = copy.Folder();
    if (std::string(example) != "demo") {
      fs::copy(fs::path(std::string(va::test::SourceDir()) + "examples/" + example),
               fs::path(copy.Root()) / example, fs::copy_options::recursive);
      folder = copy.Root() + example + "/";
    }
    project = folder + projectFile;
    if (!prepare.empty()) {
      EXPECT_EQ(std::system(("cd '" + folder + "' && " + prepare).c_str()), 0) << prepare;
    }
    const RunResult run = Build();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  }
  RunResult Build(const char* command = "build") const {
    return RunVaCmd(std::string(command) + " '" + project + "'", copy.Root());
  }
  // Runs a shell command in the project's folder.
  void Edit(const std::string& command) const {
    ASSERT_EQ(std::system(("cd '" + folder + "' && " + command).c_str()), 0) << command;
  }

  ExampleCopy copy;
  std::string folder;
  std::string project;
};

// The error lines of a run, each with the copy's folder taken out.
std::string ErrorLines(const RunResult& run, const std::string& folder) {
  std::string lines;
  size_t start = 0;
  while (start < run.err.size()) {
    size_t end = run.err.find('\n', start);
    if (end == std::string::npos) end = run.err.size();
    std::string line = run.err.substr(start, end - start);
    start = end + 1;
    if (line.find("Error") == std::string::npos) continue;
    for (size_t at; (at = line.find(folder)) != std::string::npos;) line.erase(at, folder.size());
    lines += line + "\n";
  }
  return lines;
}

// The instrument table and the sounds it names are inputs of the program:
// an edit to either builds again, giving the image and the exit code (and
// error lines) of a build of the same files in a fresh copy.
TEST(VaCmdUpToDateTest, AnEditedInstrumentTableOrSampleBuildsAsAFreshCopyDoes) {
  const struct {
    const char* name;
    const char* edit;
    int exitCode;
  } cases[] = {
      {"sample replaced", "cp Sounds/Kick.wav Sounds/PianoLow.wav", 0},
      {"table rewritten as it was", "cp Demo.idt Demo.idt.new && mv Demo.idt.new Demo.idt", 0},
      {"envelope", "sed -i 's/^Envelope 0.01 /Envelope 0.05 /' Demo.idt", 0},
      {"HQ refused", "sed -i 's/^\\(Sample Sounds\\/PianoHigh.wav .*\\) 0$/\\1 1/' Demo.idt", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltExample built;
    built.Edit(c.edit);
    const RunResult again = built.Build();
    EXPECT_EQ(again.out.find("up to date"), std::string::npos) << again.out;

    ExampleCopy fresh;
    ASSERT_EQ(std::system(("cd '" + fresh.Folder() + "' && " + c.edit).c_str()), 0);
    const RunResult freshRun = RunVaCmd("build '" + fresh.Project() + "'", fresh.Root());
    EXPECT_EQ(again.exitCode, c.exitCode) << again.out << again.err;
    EXPECT_EQ(freshRun.exitCode, c.exitCode) << freshRun.out << freshRun.err;
    EXPECT_EQ(ErrorLines(again, built.folder), ErrorLines(freshRun, fresh.Folder()));
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadFile(built.folder + "Output/Demo.bin"), ReadFile(fresh.Folder() + "Output/Demo.bin"));
    }
  }
}

// Every final product of a build is an output of the check: one deleted
// by hand is made again by the next build, which says nothing is up to
// date, and the build after that is.
TEST(VaCmdUpToDateTest, AProductDeletedByHandIsMadeAgain) {
  const std::string alternative =
      "cp Demo.nres Demo_Alt.nres && sed -i 's/^Active_File = Demo.nres$/Active_File = "
      "Demo_Alt.nres\\nFile2 = Demo_Alt.nres/' Demo.prj";
  const struct {
    const char* example;
    const char* projectFile;
    std::string prepare;
    std::vector<const char*> products;
  } cases[] = {
      {"demo", "Demo.prj", "", {"Demo.frm", "Demo.rpt"}},
      {"otpdemo", "OtpDemo.prj", "", {"OtpDemo.bin", "OtpDemo_bin.chk", "OtpDemo.frm", "OtpDemo.rpt"}},
      {"demo", "Demo.prj", alternative,
       {"Demo_Demo_Alt.frm", "Demo_Demo_Alt.rpt", "Demo_Demo_Alt.bin", "External/DemoExternal.bin"}},
  };
  for (const auto& c : cases) {
    BuiltExample built(c.example, c.projectFile, c.prepare);
    for (const char* product : c.products) {
      SCOPED_TRACE(std::string(c.example) + " " + c.prepare + ": " + product);
      const std::string path = built.folder + "Output/" + product;
      ASSERT_TRUE(platform::FileExists(path));
      ASSERT_TRUE(platform::DeleteFile(path));
      const RunResult run = built.Build();
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out.find("up to date"), std::string::npos) << run.out;
      EXPECT_TRUE(platform::FileExists(path));
    }
  }
}

}  // namespace

namespace {

// A sound replaced by an older-dated copy (an unpacked archive, an old
// revision checked out) is taken by a rebuild, which converts every
// resource whatever the times say: the image is a fresh copy's.
TEST(VaCmdUpToDateTest, ARebuildTakesSoundsReplacedByOlderCopies) {
  const std::string replace =
      "for s in Kick PianoLow; do cp Sounds/Hello.wav Sounds/$s.wav && "
      "touch -d 2000-01-01 Sounds/$s.wav; done";
  BuiltExample built;
  built.Edit(replace);
  const RunResult run = built.Build("rebuild");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExampleCopy fresh;
  ASSERT_EQ(std::system(("cd '" + fresh.Folder() + "' && " + replace).c_str()), 0);
  const RunResult freshRun = RunVaCmd("build '" + fresh.Project() + "'", fresh.Root());
  ASSERT_EQ(freshRun.exitCode, 0) << freshRun.err;
  EXPECT_EQ(ReadFile(built.folder + "Output/Demo.bin"), ReadFile(fresh.Folder() + "Output/Demo.bin"));
}

}  // namespace
