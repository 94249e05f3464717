// The linker library's section-size entry, looked up by name in the
// family's linker library ("L720x.dll" beside the build library): the one
// declaration that the build library and the linker library both include.
#pragma once
#include <cstdint>

constexpr const char kLinkerLibraryName[] = "L720x.dll";
constexpr const char kSetSectionInfoEntry[] = "SetSectionInfo";

// SetSectionInfo(objectPath, sectionName): the size in bytes of the named
// section of the object file, or, with a null name, the object's code total;
// -1 (0xFFFFFFFF) for a file that cannot be read or a section it lacks.
using SetSectionInfoFn = int32_t (*)(const char* objectPath, const char* sectionName);
constexpr int32_t kSectionInfoNone = -1;
