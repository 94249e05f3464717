#include "common/CommonStrings.h"

// Keep the rows sorted by number, one group per range, each with a comment.
const platform::StringResource kCommonStrings[] = {
    // Prefixes of error and warning lines and captions of error boxes.
    {IDS_CU_ERROR, "Error: "},
    {IDS_CU_WARNING, "Warning: "},

    // Path checks of the utility functions and the ini getters.
    {IDS_CU_FULL_PATH_FAIL, "Fail to get full path of file name [%s]."},
    {IDS_CU_DIR_MISSING, "Directory [%s] does not exist."},
    {IDS_CU_FILE_MISSING, "File [%s] does not exist."},
    {IDS_CU_MAKE_DIR_FAIL, "Fail to make directory [%s]."},
};

const size_t kCommonStringCount = sizeof(kCommonStrings) / sizeof(kCommonStrings[0]);
