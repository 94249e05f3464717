// The common library's numbered texts: one table, registered for the
// library's module when it loads (CUInitModule) and read back with
// C_CUString::LoadString.
#pragma once
#include "platform/Module.h"

#include <cstddef>

// Numbers of the texts that the common library itself loads.
constexpr platform::UINT IDS_CU_ERROR = 40960;           // "Error: "
constexpr platform::UINT IDS_CU_WARNING = 40961;         // "Warning: "
constexpr platform::UINT IDS_CU_FULL_PATH_FAIL = 41216;  // "Fail to get full path of file name [%s]."
constexpr platform::UINT IDS_CU_DIR_MISSING = 41217;     // "Directory [%s] does not exist."
constexpr platform::UINT IDS_CU_FILE_MISSING = 41218;    // "File [%s] does not exist."
constexpr platform::UINT IDS_CU_MAKE_DIR_FAIL = 41220;   // "Fail to make directory [%s]."

// The table, sorted by number.
extern const platform::StringResource kCommonStrings[];
extern const size_t kCommonStringCount;
