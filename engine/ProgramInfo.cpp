/*
 * Turns a handful of build figures into a fixed grid of display cells. FillProgramInfo clears the
 * record, works out the percentages once, and then places the cells by number through a small
 * writer that sets the kind, position and group common to them. The headline text is formed once
 * and shown both in the headline cell and on the usage bar. The cell and row counts are set last
 * and depend on whether the external row is shown.
 */
#include "engine/ProgramInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Clamps instead of wrapping round. A small total can push a percentage past the 32-bit range:
// 2000000000 used of 1 byte would be 200000000000 percent and is held at the largest int32_t.
int32_t Saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The share of the total in tenths of a percent, rounded, as a percentage.
double Share(int32_t part, int32_t total) {
  // The total must not be 0. Multiplying by 1000.0 also moves the sum to double, so a large part
  // cannot overflow. Example: 1 of 3 gives 333.33, rounded to 333, so 33.3.
  return RoundHalfAway(part * 1000.0 / total) / 10.0;
}

// Holds a reference to the record, which must outlive it. The methods return the cell they filled,
// so that a caller can change it afterwards, as is done with the usage bar.
class C_CellWriter {
 public:
  explicit C_CellWriter(tagProgramInfo& record) : m_record(record) {}

  tagProgramInfoCell& Text(int n, int32_t column, int32_t row, const char* text, int32_t colour) {
    tagProgramInfoCell& cell = At(n, kInfoCellText, column, row);
    SetText(cell, text);
    cell.textColour = colour;
    return cell;
  }
  tagProgramInfoCell& Swatch(int n, int32_t column, int32_t row, int32_t fill) {
    tagProgramInfoCell& cell = At(n, kInfoCellSwatch, column, row);
    cell.width = 8;
    cell.height = 8;
    cell.fillColour = fill;
    return cell;
  }
  // A usage bar shows its percentage; the colour it is given turns red
  // above 100%.
  tagProgramInfoCell& Bar(int n, int32_t column, int32_t row, int32_t percentage, int32_t colour) {
    tagProgramInfoCell& cell = At(n, kInfoCellBar, column, row);
    cell.width = 300;
    cell.height = 17;
    cell.fillColour = kInfoColourUsed;
    cell.backColour = kInfoColourFree;
    cell.percentage = percentage;
    char text[kProgramInfoTextSize];
    std::snprintf(text, sizeof text, "%d%%", percentage);
    SetText(cell, text);
    cell.textColour = percentage > 100 ? kInfoColourAlarm : colour;
    return cell;
  }
  static void SetText(tagProgramInfoCell& cell, const char* text) {
    // The text is passed as an argument, not as the format, so a '%' in it is kept; a text too
    // long for the cell is cut.
    std::snprintf(cell.text, sizeof cell.text, "%s", text);
  }

 private:
  tagProgramInfoCell& At(int n, int32_t kind, int32_t column, int32_t row) {
    tagProgramInfoCell& cell = m_record.cells[n];
    cell.kind = kind;
    cell.column = column;
    cell.row = row;
    // Cells 1 and 2 are the RAM line; every other filled cell but the
    // headline belongs to the ROM lines.
    if (n != 0) cell.group = n <= 2 ? kInfoGroupRam : kInfoGroupRom;
    return cell;
  }

  tagProgramInfo& m_record;
};

}  // namespace

// Examples: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
double RoundHalfAway(double x) { return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5); }

bool FillProgramInfo(const ProgramInfoFigures& f, tagProgramInfo* record) {
  if (!record) return false;
  // Comes before the test of the total, so that a refused record is blank too. The cells that are
  // not filled below, and the headline's group, rely on these zeros.
  std::memset(record, 0, sizeof *record);
  if (f.total <= 0) return false;

  // Widened to 64 bits before the multiplication, as used ROM above 21474836 bytes times 100 no
  // longer fits 32 bits. The division drops the fraction: 999 of 1000 gives 99 here, while the
  // share in the headline is 99.9.
  const int32_t percent = Saturate(int64_t{f.usedRom} * 100 / f.total);
  const double share = Share(f.usedRom, f.total);
  const double programShare = Share(f.programUsed, f.total);
  // A ROM that is exactly full is not an overflow.
  const bool overflow = f.total < f.usedRom;
  const char* mark = f.stale ? "*" : "";
  char headline[kProgramInfoTextSize];
  if (overflow) {
    std::snprintf(headline, sizeof headline, "%sOverflow! (%.1lf%%)", mark, share);
  } else {
    std::snprintf(headline, sizeof headline, "%s%.1lf%%", mark, share);
  }

  tagProgramInfoCell& head = record->cells[0];
  head.kind = kInfoCellHeadline;
  head.width = -1;
  head.height = -1;
  head.percentage = percent;
  head.fillColour = kInfoColourUsed;
  head.backColour = kInfoColourFree;
  C_CellWriter::SetText(head, headline);
  head.textColour = overflow ? kInfoColourLabel : kInfoColourValue;

  C_CellWriter cells(*record);
  char text[kProgramInfoTextSize];
  const int32_t ramColour = f.freeRam < 0 ? kInfoColourAlarm : kInfoColourValue;
  cells.Text(1, 0, 0, "Available RAMs:", kInfoColourLabel);
  // The count becomes a range of registers: 32 free gives "R0 ~ R31". At 0 or below there is no
  // last register to name, so the plain number is shown.
  if (f.freeRam > 0) {
    std::snprintf(text, sizeof text, "R0 ~ R%d", f.freeRam - 1);
  } else {
    std::snprintf(text, sizeof text, "%d", f.freeRam);
  }
  cells.Text(2, 16, 0, text, ramColour);

  cells.Text(3, 0, 1, "Program ROM:", kInfoColourLabel);
  tagProgramInfoCell& bar = cells.Bar(4, 16, 1, percent, kInfoColourValue);
  // Replaces the whole percentage that Bar wrote, so that the bar shows the same tenths and marks
  // as the headline.
  C_CellWriter::SetText(bar, headline);
  if (!overflow) bar.textColour = kInfoColourValue;

  cells.Text(5, 2, 2, "Total:", kInfoColourLabel);
  std::snprintf(text, sizeof text, "%d", f.total);
  cells.Text(6, 16, 2, text, kInfoColourValue);
  cells.Text(7, 27, 2, "Bytes", kInfoColourLabel);

  cells.Text(8, 2, 3, "Used:", kInfoColourLabel);
  std::snprintf(text, sizeof text, "%d", f.usedRom);
  cells.Text(9, 16, 3, text, kInfoColourValue);
  cells.Text(10, 27, 3, "Bytes", kInfoColourLabel);
  cells.Swatch(11, 0, 3, kInfoColourUsed);

  // The program's and the resources' shares are the two rounded figures'
  // difference, so that they add up to the headline.
  cells.Text(13, 2, 4, "Program Used:", kInfoColourLabel);
  std::snprintf(text, sizeof text, "%d(%.1lf%%)", f.programUsed, programShare);
  cells.Text(14, 16, 4, text, ramColour);
  cells.Text(16, 27, 4, "Bytes", kInfoColourLabel);
  cells.Swatch(17, 0, 4, kInfoColourUsed);

  cells.Text(19, 2, 5, "Resources Used:", kInfoColourLabel);
  // Example: of 3000 bytes 2000 are used, 1000 of them by the program. The shares are 66.7 and
  // 33.3, so the resources show 33.4, where rounding their own 1000 bytes would show 33.3 and miss
  // the sum.
  std::snprintf(text, sizeof text, "%d(%.1lf%%)", f.resourcesUsed, share - programShare);
  cells.Text(20, 16, 5, text, ramColour);
  cells.Text(21, 27, 5, "Bytes", kInfoColourLabel);
  cells.Swatch(22, 0, 5, kInfoColourUsed);

  // Negative on an overflow: a total of 1000 with 1200 used gives -200, shown in the alarm colour.
  const int32_t available = Saturate(int64_t{f.total} - f.usedRom);
  cells.Text(23, 2, 6, "Available:", kInfoColourLabel);
  std::snprintf(text, sizeof text, "%d", available);
  cells.Text(24, 16, 6, text, available < 0 ? kInfoColourAlarm : kInfoColourValue);
  cells.Text(25, 27, 6, "Bytes", kInfoColourLabel);
  cells.Swatch(26, 0, 6, kInfoColourFree);

  // One more than the highest cell number used so far, not the number of cells filled.
  record->cellCount = 27;
  record->rowCount = 7;
  if (f.externalRow) {
    cells.Text(27, 0, 7, "External ROM Used:", kInfoColourLabel);
    // Whole kilobytes, rounded down: 2047 bytes are shown as 1.
    std::snprintf(text, sizeof text, "%d", f.extUsedRom / 1024);
    cells.Text(28, 17, 7, text, kInfoColourValue);
    cells.Text(29, 22, 7, "KBytes", kInfoColourLabel);
    record->cellCount = 30;
    record->rowCount = 8;
  }
  return true;
}
