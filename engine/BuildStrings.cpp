#include "engine/BuildStrings.h"

// Keep the rows sorted by number, one group per range, each with a comment.
const platform::StringResource kBuildStrings[] = {
    // Packing.
    {IDS_BUILD_PACKING, "Packing %s ..."},
    {IDS_BUILD_SYNTH_LIB_VERSION, "Synthesis library '%s' version is %s.%s.%s."},

    // Captions and files.
    {IDS_BUILD_CAPTION, "Builder"},
    {IDS_BUILD_ERROR_CAPTION, "Error: "},
    {IDS_BUILD_FILE_MISSING, "File [%s] does not exist."},

    // Assembling and linking.
    {IDS_BUILD_CHIP_NOT_SUPPORTED, "Chip item [%s] is not supported."},
    {IDS_BUILD_NO_LINKED_NAME, "Linked file name is not assigned."},
    {IDS_BUILD_ASSEMBLING, "Assembling %s ..."},
    {IDS_BUILD_LINKING, "Linking %s ..."},
    {IDS_BUILD_FILE_COUNTS, "%s - %d error(s), %d warning(s)"},

    // The outputs of a build.
    {IDS_BUILD_CANT_BE_GENERATED, "%s: can't be generated!"},
    {IDS_BUILD_NO_FILES_IN_FOLDER, "No file(s) in '%s' folder."},
    {IDS_BUILD_USE_CODE_RELEASE,
     "Please use 'Code_Release' target type in project options and build to generate 'request "
     "form'."},

    // The error and warning budgets of a build.
    {IDS_BUILD_TOO_MANY_WARNINGS, "Error: Too Many Warning(s). (Exceed %d Warning(s))"},
    {IDS_BUILD_TOO_MANY_ERRORS, "Error: Too Many Error(s). (Exceed %d Error(s))"},

    // File times ahead of the clock.
    {IDS_BUILD_SOURCE_TIME_AHEAD,
     "File time of source file %s is over system time!\nAdjust source file time for normal "
     "operation?"},
    {IDS_BUILD_OUTPUT_TIME_AHEAD,
     "File time of file %s is over system time. Deleted for normal operation."},
    {IDS_BUILD_REMOVE_OLD_FILE, "Remove old file [%s]."},
};

const size_t kBuildStringCount = sizeof(kBuildStrings) / sizeof(kBuildStrings[0]);

void RegisterBuildStrings(platform::HMODULE module) {
  if (module) platform::RegisterStringTable(module, kBuildStrings, kBuildStringCount);
}
