// The parameter block of the linker entries `RunLink` and `RunLib`: the one
// declaration that the build library (which fills the block for each link)
// and the family's linker library both include.
//
// Field order and integer widths are those of the record's definition; the
// window and the pointers are native (64-bit), so the offsets differ from a
// 32-bit build and are pinned below, so that any change is a deliberate one.
//
// Texts are NUL-terminated 8-bit strings. A multi-string is a sequence of
// texts ended by one more NUL; a comma list is one text whose items are
// separated by commas.
//
// Ownership: the link step owns the block. The three texts behind
// objectFiles, outputNames and libraryFolders are allocated with new[] by
// the filling and freed with delete[] by the link step after the call; the
// options record belongs to the build options. The linker keeps no pointer
// after it returns.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

struct LinkOptionsRecord;  // interfaces/tools/LinkOptionsRecord.h

// Longest chip name the block holds (the field keeps its NUL).
constexpr size_t kLinkChipNameMax = 19;

// projectType: the value of a CueWeave project.
constexpr uint32_t kLinkProjectCueWeave = 2;

struct LinkParamBlock {
  platform::HWND hwndOwner;     // receives the linker's output lines
  char chipName[20];            // at most kLinkChipNameMax characters and the NUL
  char* objectFiles;            // multi-string of the files to link; null when none
  uint32_t objectFileCount;     // entries of objectFiles
  char* outputNames;            // multi-string: the linked output, then its derived name
  char* libraryFolders;         // comma list of the folders to search, in order
  int32_t errorBudget;          // errors still allowed (may be 0 or negative)
  int32_t warningBudget;        // warnings still allowed (may be 0 or negative)
  uint32_t mapOrListFlag;       // mode code 1: map file wanted; else list file wanted
  uint32_t activeSubProject;    // mode code 1: the project's active sub-project
  uint32_t libraryVersion;      // other mode codes: the library version to record
  uint8_t reserved[256];        // zero
  LinkOptionsRecord* options;   // the build options' linker-options record
  uint32_t projectType;         // set by the link step: kLinkProjectCueWeave or 0
};
static_assert(offsetof(LinkParamBlock, hwndOwner) == 0);
static_assert(offsetof(LinkParamBlock, chipName) == 8);
static_assert(offsetof(LinkParamBlock, objectFiles) == 32);
static_assert(offsetof(LinkParamBlock, objectFileCount) == 40);
static_assert(offsetof(LinkParamBlock, outputNames) == 48);
static_assert(offsetof(LinkParamBlock, libraryFolders) == 56);
static_assert(offsetof(LinkParamBlock, errorBudget) == 64);
static_assert(offsetof(LinkParamBlock, warningBudget) == 68);
static_assert(offsetof(LinkParamBlock, mapOrListFlag) == 72);
static_assert(offsetof(LinkParamBlock, activeSubProject) == 76);
static_assert(offsetof(LinkParamBlock, libraryVersion) == 80);
static_assert(offsetof(LinkParamBlock, reserved) == 84);
static_assert(offsetof(LinkParamBlock, options) == 344);
static_assert(offsetof(LinkParamBlock, projectType) == 352);
static_assert(sizeof(LinkParamBlock) == 360);

