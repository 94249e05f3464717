// The build engine's numbered texts: one table, registered for the build
// library's module when it loads (and by tests for their own executable),
// read back with OutputById and C_CUString::LoadString.
#pragma once
#include "platform/Module.h"

#include <cstddef>

constexpr platform::UINT IDS_BUILD_PACKING = 4115;              // "Packing %s ..."
// "Synthesis library '%s' version is %s.%s.%s."
constexpr platform::UINT IDS_BUILD_SYNTH_LIB_VERSION = 4116;
constexpr platform::UINT IDS_BUILD_CAPTION = 10001;             // "Builder"
constexpr platform::UINT IDS_BUILD_ERROR_CAPTION = 10003;       // "Error: "
constexpr platform::UINT IDS_BUILD_FILE_MISSING = 10008;        // "File [%s] does not exist."
constexpr platform::UINT IDS_BUILD_CHIP_NOT_SUPPORTED = 10010;  // "Chip item [%s] is not supported."
constexpr platform::UINT IDS_BUILD_NO_LINKED_NAME = 10013;      // "Linked file name is not assigned."
constexpr platform::UINT IDS_BUILD_ASSEMBLING = 10018;          // "Assembling %s ..."
constexpr platform::UINT IDS_BUILD_LINKING = 10019;             // "Linking %s ..."
constexpr platform::UINT IDS_BUILD_FILE_COUNTS = 10021;         // "%s - %d error(s), %d warning(s)"
constexpr platform::UINT IDS_BUILD_CANT_BE_GENERATED = 10041;   // "%s: can't be generated!"
constexpr platform::UINT IDS_BUILD_NO_FILES_IN_FOLDER = 10042;  // "No file(s) in '%s' folder."
// "Please use 'Code_Release' target type in project options and build to generate 'request form'."
constexpr platform::UINT IDS_BUILD_USE_CODE_RELEASE = 10043;
constexpr platform::UINT IDS_BUILD_TOO_MANY_WARNINGS = 10044;
constexpr platform::UINT IDS_BUILD_TOO_MANY_ERRORS = 10045;
// "File time of source file %s is over system time!\nAdjust source file time for normal operation?"
constexpr platform::UINT IDS_BUILD_SOURCE_TIME_AHEAD = 10046;
// "File time of file %s is over system time. Deleted for normal operation."
constexpr platform::UINT IDS_BUILD_OUTPUT_TIME_AHEAD = 10047;
constexpr platform::UINT IDS_BUILD_REMOVE_OLD_FILE = 42245;     // "Remove old file [%s]."

// The table, sorted by number.
extern const platform::StringResource kBuildStrings[];
extern const size_t kBuildStringCount;

// Registers the table for the module (the build library, or a test).
void RegisterBuildStrings(platform::HMODULE module);
