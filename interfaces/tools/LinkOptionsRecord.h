// The linker-options record: built by the build options and handed to the
// family's linker library through the linker parameter block. It crosses
// into that library, so this is its one declaration for both sides.
//
// Field order and integer widths are those of the record's definition; the
// project-data pointer is native (64-bit), so the offsets are pinned below.
//
// Ownership: the options object that built the record owns it; the linker
// only reads it during the call.
#pragma once
#include <cstddef>
#include <cstdint>

class I_ModuleStatInfoMgr;

struct LinkOptionsRecord {
  uint32_t mapWithRefTable;          // 1: the map file carries the reference table
  uint32_t useSynthLib;              // 1: link the synthesis library
  uint8_t unused[8];                 // not written
  I_ModuleStatInfoMgr* projectData;  // the host's project data (the linker step fills it)
};
static_assert(offsetof(LinkOptionsRecord, mapWithRefTable) == 0);
static_assert(offsetof(LinkOptionsRecord, useSynthLib) == 4);
static_assert(offsetof(LinkOptionsRecord, unused) == 8);
static_assert(offsetof(LinkOptionsRecord, projectData) == 16);
static_assert(sizeof(LinkOptionsRecord) == 24);
