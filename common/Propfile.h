// File times and lengths for the whole library, through the file-attribute
// library Propfile when it is present beside this library, else through the
// system's own calls.
//
// The process keeps one Propfile module, loaded on first use. Each of its
// two entries is looked up once: a missing entry shows one box (caption
// "Propfile") and the system's own calls take over, so that a broken
// library never stops the newer-file rules from working.
#pragma once
#include "interfaces/outside/PropfileApi.h"

#include <cstdint>

// Loads "Propfile.dll" from this library's folder when the system version
// allows it (silently; a failure leaves the system's own calls in use).
// Returns 1 when the library is held afterwards.
int PropfileLoad();
// Frees the module when one is held: the result of FreeLibrary, or 0. The
// library's unload hook calls it; a later call loads again.
int PropfileFree();
// The file's creation, last-access and last-write times (each out place may
// be null). Non-zero on success; 0 for a missing file or a folder.
int PropfileGetFileTimes(const char* path, CUFileTime* creation, CUFileTime* lastAccess,
                         CUFileTime* lastWrite);
// The file's length in bytes, or -1 for a missing file or a folder.
int64_t PropfileGetFileLen(const char* path);
