// The parameter block of the family's tool library entries (the tool that
// adds the head and tail of the linked image): the one declaration that the
// build library, which fills it, and the tool libraries share.
//
// Field order and integer widths are those of the record's definition;
// pointers and handles are native (64-bit), so the offsets are pinned below.
//
// Ownership: the caller owns the block for the whole call. The two path
// pointers point into the build object's own buffers, which stay valid
// until the next fill.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

// Longest path that fits a tool block's path buffers (259 characters and
// the NUL).
constexpr size_t kToolPathMax = 259;
constexpr size_t kToolPathBufferSize = kToolPathMax + 1;

struct ToolParamBlock {
  platform::HWND hwndOwner;  // receives the tool's output lines
  char chipName[20];         // at most 19 characters
  char projectPath[256];     // at most 255 characters
  const char* pathA;         // first path (the build's buffer)
  const void* reserved;      // not written
  const char* pathB;         // second path (the build's buffer)
  uint32_t valueA;
  uint32_t valueB;
  uint32_t zero;             // always 0
};
static_assert(offsetof(ToolParamBlock, hwndOwner) == 0);
static_assert(offsetof(ToolParamBlock, chipName) == 8);
static_assert(offsetof(ToolParamBlock, projectPath) == 28);
static_assert(offsetof(ToolParamBlock, pathA) == 288);
static_assert(offsetof(ToolParamBlock, reserved) == 296);
static_assert(offsetof(ToolParamBlock, pathB) == 304);
static_assert(offsetof(ToolParamBlock, valueA) == 312);
static_assert(offsetof(ToolParamBlock, valueB) == 316);
static_assert(offsetof(ToolParamBlock, zero) == 320);
static_assert(sizeof(ToolParamBlock) == 328);
