// The program-information record: how much of the chip's ROM and RAM the
// program uses, as a fixed grid of display cells (labels, values, a usage
// bar, colour swatches) that the host draws. The build object sends it to
// the host window with SendMessage (WM_OUTPUT_LINE, wParam
// kProgramInfoNotice, lParam the record's address); the host reads it
// during the call and keeps nothing of it.
//
// Layout (little-endian, 7,112 bytes): a header of the cell and row counts,
// 64 zero bytes, then 32 cells of 220 bytes. Only cells 0 .. count - 1
// mean anything; the rest are zero.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

// wParam of the record's WM_OUTPUT_LINE.
constexpr platform::WPARAM kProgramInfoNotice = 22;

// Cell kinds.
constexpr int32_t kInfoCellEmpty = 0;
constexpr int32_t kInfoCellSwatch = 1;
constexpr int32_t kInfoCellText = 2;
constexpr int32_t kInfoCellBar = 3;
constexpr int32_t kInfoCellHeadline = 4;

// Cell groups: what the host shows or hides together.
constexpr int32_t kInfoGroupHeadline = 0;
constexpr int32_t kInfoGroupRom = 1;
constexpr int32_t kInfoGroupRam = 2;

// Colours are 0x00BBGGRR values (red in the lowest byte).
constexpr int32_t kInfoColourLabel = 0x000000;
constexpr int32_t kInfoColourValue = 0xFF0000;   // blue
constexpr int32_t kInfoColourAlarm = 0x0000FF;   // red: negative or overflowing
constexpr int32_t kInfoColourUsed = 0xD2AAFF;
constexpr int32_t kInfoColourFree = 0xB4FF64;

constexpr int32_t kProgramInfoCellCount = 32;
constexpr int32_t kProgramInfoTextSize = 64;

struct tagProgramInfoCell {
  int32_t kind;
  char text[kProgramInfoTextSize];  // NUL-terminated
  int32_t column;                   // on a character grid
  int32_t row;
  int32_t width;
  int32_t height;
  int32_t percentage;               // bars
  int32_t textColour;
  int32_t fillColour;               // a swatch; the used part of a bar
  int32_t backColour;               // the free part of a bar
  int32_t group;                    // kInfoGroup...
  uint8_t reserved[116];            // zero
};
static_assert(offsetof(tagProgramInfoCell, kind) == 0);
static_assert(offsetof(tagProgramInfoCell, text) == 4);
static_assert(offsetof(tagProgramInfoCell, column) == 68);
static_assert(offsetof(tagProgramInfoCell, row) == 72);
static_assert(offsetof(tagProgramInfoCell, width) == 76);
static_assert(offsetof(tagProgramInfoCell, height) == 80);
static_assert(offsetof(tagProgramInfoCell, percentage) == 84);
static_assert(offsetof(tagProgramInfoCell, textColour) == 88);
static_assert(offsetof(tagProgramInfoCell, fillColour) == 92);
static_assert(offsetof(tagProgramInfoCell, backColour) == 96);
static_assert(offsetof(tagProgramInfoCell, group) == 100);
static_assert(offsetof(tagProgramInfoCell, reserved) == 104);
static_assert(sizeof(tagProgramInfoCell) == 220);

struct tagProgramInfo {
  int32_t cellCount;  // 27, or 30 with the external-ROM row
  int32_t rowCount;   // 7, or 8 with the external-ROM row
  uint8_t reserved[64];
  tagProgramInfoCell cells[kProgramInfoCellCount];
};
static_assert(offsetof(tagProgramInfo, cellCount) == 0);
static_assert(offsetof(tagProgramInfo, rowCount) == 4);
static_assert(offsetof(tagProgramInfo, reserved) == 8);
static_assert(offsetof(tagProgramInfo, cells) == 72);
static_assert(sizeof(tagProgramInfo) == 7112);
