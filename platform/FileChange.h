// The time of a file's last change of content or status, which the system
// sets at every write, rename and change of times, and which no call sets
// back: a file written again with its size and its last-write time put back
// still differs in it.
#pragma once
#include "platform/Export.h"
#include "platform/File.h"

#include <string>

namespace platform {

// False when nothing is there (or it cannot be read). Links are followed.
PLATFORM_API bool GetStatusChangeTime(const std::string& path, FileTime* changed);

}  // namespace platform
