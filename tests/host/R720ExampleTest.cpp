// The 720 example (examples/r720demo) built by VaCmd as a child process:
// its two internal voices hold more than one bank, so the resources run
// from the top of the last bank down into the bank before it, and the
// voice that reaches over the bank boundary is split into one piece per
// bank; the external sound starts just past external ROM's first byte.
#include "HostTestSupport.h"
#include "resources/Ld65CrossCheck.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

using namespace hosttest;

namespace {

namespace fs = std::filesystem;

// "[0xBB:0xAAAA]" as the allocation headings and the report write them.
std::string At(uint32_t bank, uint32_t offset) {
  char text[32];
  std::snprintf(text, sizeof text, "[0x%02X:0x%04X]", bank, offset);
  return text;
}

// A piece's line of the report: "0x00BB:AAAA  0x00BB:AAAA  [nnnnnn]".
std::string ReportPiece(uint32_t bank, uint32_t first, uint32_t last) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%04X:%04X  0x%04X:%04X  [%06u]", bank, first, bank, last,
                last - first + 1);
  return text;
}

// The pieces of the report's resource allocation, in the order listed.
std::vector<Piece> ReportPieces(const std::string& report) {
  static const std::regex line("0x([0-9A-F]{4}):([0-9A-F]{4})  0x([0-9A-F]{4}):([0-9A-F]{4})  \\[");
  std::vector<Piece> pieces;
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it) {
    const auto hex = [&](int i) { return static_cast<uint32_t>(std::stoul((*it)[i].str(), nullptr, 16)); };
    pieces.push_back({"piece " + std::to_string(pieces.size() + 1), hex(1), hex(2), hex(3), hex(4)});
  }
  return pieces;
}

}  // namespace

TEST(R720ExampleTest, TheVoicesRunOverABankBoundaryAndTheExtraSoundLiesOutside) {
  ExampleCopy scratch;  // a scratch folder (with the demo, which is not used)
  fs::copy(fs::path(va::test::SourceDir("examples/r720demo")), fs::path(scratch.Root()) / "r720demo",
           fs::copy_options::recursive);
  const std::string folder = scratch.Root() + "r720demo/";
  const RunResult run = RunVaCmd("build '" + folder + "R720Demo.prj'", scratch.Root());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  for (const char* converted : {"Voice.wav", "Answer.wav", "Extra.wav"}) {
    EXPECT_NE(run.out.find("Process " + folder + "Sounds/" + converted + " ....."), std::string::npos)
        << converted << run.out;
  }
  EXPECT_NE(run.out.find("Packing... OK."), std::string::npos) << run.out;

  // The converted sizes: the placement follows from them.
  const uint32_t voice = static_cast<uint32_t>(fs::file_size(folder + "Output/Voice.wav.rbf"));
  const uint32_t answer = static_cast<uint32_t>(fs::file_size(folder + "Output/Answer.wav.rbf"));
  const uint32_t extra = static_cast<uint32_t>(fs::file_size(folder + "Output/Extra.wav.rbf"));
  // The last internal bank of the chip (16 banks) is filled from 0xFFFE
  // down; what it cannot hold goes to the top of the bank before it.
  const uint32_t lastBank = 0x0F, top = 0xFFFE;
  const uint32_t bankRoom = top - 0x8000 + 1;
  ASSERT_GT(voice + answer, bankRoom) << "the voices must not fit one bank";
  ASSERT_LT(answer, bankRoom - 0x100) << "the answer lies whole in the last bank";
  const uint32_t spill = voice + answer - bankRoom;  // bytes in the bank before
  const uint32_t lowest = 0x10000 - spill;
  EXPECT_NE(run.out.find("[Audio resource ROM allocation]\nInternal ROM resource location: " +
                         At(lastBank - 1, lowest) + "-" + At(lastBank, top) +
                         "\nExternal ROM resource location: " + At(0x80, 0x8001) + "-" +
                         At(0x80, 0x8001 + extra - 1) + "\n"),
            std::string::npos)
      << run.out;

  // The report lists the voice over the boundary as two pieces, one per
  // bank, which add up to its size; the answer and the extra sound whole.
  const std::string report = ReadFile(folder + "Output/R720Demo.rpt");
  const uint32_t answerFirst = top - answer + 1;
  const std::string voiceLines = ReportPiece(lastBank - 1, lowest, 0xFFFF) + "  (_VOICE.WAV)\n" +
                                 std::string(24, ' ') + ReportPiece(lastBank, 0x8000, answerFirst - 1);
  EXPECT_NE(report.find(voiceLines), std::string::npos) << report;
  EXPECT_EQ((0xFFFF - lowest + 1) + (answerFirst - 0x8000), voice);
  EXPECT_NE(report.find(ReportPiece(lastBank, answerFirst, top)), std::string::npos) << report;
  EXPECT_NE(report.find(ReportPiece(0x80, 0x8001, 0x8001 + extra - 1)), std::string::npos) << report;
  // The program information counts the two internal voices as the
  // program ROM's resources; the external sound is not among them.
  EXPECT_NE(run.out.find("# Resources Used: " + std::to_string(voice + answer) + "("),
            std::string::npos)
      << run.out;

  // ld65, laying the report's pieces out as segments in their banks, finds
  // no overlap and nothing past a bank's end, and puts each where the
  // report says.
  const std::vector<Piece> pieces = ReportPieces(report);
  EXPECT_EQ(pieces.size(), 4u) << report;
  CrossCheckWithLd65(pieces);
}

// The first build copies the chip's instrument table and locate file into
// the project and adds them to their folders, and the project file keeps
// them there: a later build, with any answer, asks nothing and leaves the
// user's edits as they are. Only a project whose folders do not list such
// a file (a project file put back from before) is asked whether the
// template replaces it; VaCmd answers No (the edit stays, the file is
// listed again), --answer yes puts the template back.
TEST(R720ExampleTest, TheUsersTemplateFilesKeepTheirEditsThroughEveryBuild) {
  const char* files[] = {"R720Demo.idt", "R720Demo.loc"};
  const std::string question = "' exists. Replace it with template file?";
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "--answer yes" : "no answer");
    ExampleCopy scratch;
    fs::copy(fs::path(va::test::SourceDir("examples/r720demo")), fs::path(scratch.Root()) / "r720demo",
             fs::copy_options::recursive);
    const std::string folder = scratch.Root() + "r720demo/";
    const std::string project = "'" + folder + "R720Demo.prj'";
    const std::string original = ReadFile(folder + "R720Demo.prj");
    RunResult run = RunVaCmd("build " + project, scratch.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find(question), std::string::npos) << run.err;
    const std::string listed = ReadFile(folder + "R720Demo.prj");
    for (const char* file : files) {
      EXPECT_NE(listed.find(std::string("File1 = ") + file + ","), std::string::npos) << listed;
    }
    std::string templates[2], edited[2];
    for (int i = 0; i < 2; ++i) templates[i] = ReadFile(folder + files[i]);
    const std::string options = yes ? "--answer yes " : "";
    for (int edit = 1; edit <= 2; ++edit) {
      for (int i = 0; i < 2; ++i) {
        edited[i] = ReadFile(folder + files[i]) + "; my edit " + std::to_string(edit) + "\n";
        ASSERT_TRUE(platform::WriteWholeFile(folder + files[i], edited[i]));
      }
      run = RunVaCmd(options + "build " + project, scratch.Root());
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err.find(question), std::string::npos) << run.err;
      for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadFile(folder + files[i]), edited[i]) << files[i];
      // Nothing more to keep: the project file stays as the first build left it.
      EXPECT_EQ(ReadFile(folder + "R720Demo.prj"), listed);
    }
    // The project file from before the first build lists neither file.
    ASSERT_TRUE(platform::WriteWholeFile(folder + "R720Demo.prj", original));
    run = RunVaCmd(options + "build " + project, scratch.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NE(run.err.find("[BK640x.dll] File '" + folder + files[i] + question +
                             "\n  buttons: Yes, No; answered: " + (yes ? "Yes" : "No") + "\n"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(ReadFile(folder + files[i]), yes ? templates[i] : edited[i]) << files[i];
    }
    EXPECT_EQ(ReadFile(folder + "R720Demo.prj"), listed);
    run = RunVaCmd(options + "build " + project, scratch.Root());
    EXPECT_EQ(run.err.find(question), std::string::npos) << run.err;
  }
}
