// VaCmd's printing of the program-information record: the window keeps
// the last record a build sends (not as an output line), and the record
// prints row by row with each cell's text at its column.
#include "host/VaHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills cell n in place. snprintf cuts a text that is too long and always ends it with a null; n
// is not checked against the array.
tagProgramInfoCell& Cell(tagProgramInfo& r, int n, int32_t kind, int32_t column, int32_t row, const char* text) {
  tagProgramInfoCell& c = r.cells[n];
  c.kind = kind;
  c.column = column;
  c.row = row;
  std::snprintf(c.text, sizeof c.text, "%s", text);
  return c;
}

// A record of three rows in the layout the build sends.
tagProgramInfo ThreeRows() {
  tagProgramInfo r = {};
  // Ten cells are filled but only 0 to 8 count, so cell 9 must not show up in row 2.
  r.cellCount = 9;
  r.rowCount = 3;
  Cell(r, 0, kInfoCellHeadline, 0, 0, "*37.7%");
  Cell(r, 1, kInfoCellText, 0, 0, "Available RAMs:");
  Cell(r, 2, kInfoCellText, 16, 0, "R0 ~ R47");
  Cell(r, 3, kInfoCellText, 0, 1, "Program ROM:");
  Cell(r, 4, kInfoCellBar, 16, 1, "*37.7%");
  Cell(r, 5, kInfoCellText, 27, 2, "Bytes");  // out of column order
  Cell(r, 6, kInfoCellText, 2, 2, "Used:");
  Cell(r, 7, kInfoCellSwatch, 0, 2, "");
  // Fourteen characters from column 16 end at column 30, past column 27 where "Bytes" belongs; the
  // expected row then has one space between them.
  Cell(r, 8, kInfoCellText, 16, 2, "12345678901234");  // longer than its column's room
  Cell(r, 9, kInfoCellText, 0, 2, "beyond the count");
  return r;
}

TEST(VaProgramInfo, RowsPrintTheirCellsAtTheirColumns) {
  // The headline cell becomes the first line, though its row is 0. Rows are indented by two
  // spaces, and columns count from there: "Program ROM:" takes 12 columns, so four spaces lead to
  // the bar at 16.
  EXPECT_EQ(VaFormatProgramInfo(ThreeRows()), (std::vector<std::string>{
                                                  "Program information: *37.7%",
                                                  "  Available RAMs: R0 ~ R47",
                                                  "  Program ROM:    [*37.7%]",
                                                  "  # Used:         12345678901234 Bytes",
                                              }));
}

TEST(VaProgramInfo, CountsAndTextsAreBounded) {
  tagProgramInfo r = ThreeRows();
  r.cellCount = 1000;
  // With a negative row count only the headline line is left.
  r.rowCount = -4;
  // Reading must stop at the end of the array, so exactly kProgramInfoTextSize characters are
  // expected.
  std::memset(r.cells[0].text, 'x', sizeof r.cells[0].text);  // no terminator
  const std::vector<std::string> lines = VaFormatProgramInfo(r);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Program information: " + std::string(kProgramInfoTextSize, 'x'));
}

TEST(VaProgramInfo, TheWindowKeepsTheLastRecordAndPrintsNoLineForIt) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out && err);
  C_VaOutputWindow window(out, err, false);
  EXPECT_EQ(window.TakeProgramInfo(), nullptr);
  tagProgramInfo first = ThreeRows();
  tagProgramInfo second = ThreeRows();
  std::snprintf(second.cells[0].text, kProgramInfoTextSize, "%s", "1.0%");
  window.WindowProc(WM_OUTPUT_LINE, kProgramInfoNotice, reinterpret_cast<platform::LPARAM>(&first));
  window.WindowProc(WM_OUTPUT_LINE, kProgramInfoNotice, reinterpret_cast<platform::LPARAM>(&second));
  // The caller's record changes after the send; the kept one must still say "1.0%", so the window
  // needs its own copy.
  std::snprintf(second.cells[0].text, kProgramInfoTextSize, "%s", "changed after the call");
  const auto kept = window.TakeProgramInfo();
  ASSERT_NE(kept, nullptr);
  EXPECT_STREQ(kept->cells[0].text, "1.0%");
  // Taking the record also removes it from the window.
  EXPECT_EQ(window.TakeProgramInfo(), nullptr);
  // A position of 0 in a fresh temporary file shows that nothing was written to it.
  EXPECT_EQ(std::ftell(out), 0);
  EXPECT_EQ(std::ftell(err), 0);
  EXPECT_EQ(window.GetErrorLines(), 0);
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
