// Private-profile (ini) access with the Windows semantics: sections and keys
// matched without regard to case, the first match wins, the default when
// absent. Values are trimmed of surrounding blanks, and one pair of
// matching surrounding quotes (' or ") is removed. LF and CRLF files alike.
#pragma once
#include "platform/Export.h"

#include <string>

namespace platform {

// Copies the value into buf (at most size-1 characters, NUL terminated) and
// returns the number of characters copied. A null section lists the
// section names, a null key the section's key names, each NUL-terminated
// with a final extra NUL (double-NUL list), cut to fit as Windows does
// (return size-2 when cut).
PLATFORM_API DWORD GetPrivateProfileString(const char* section, const char* key,
                                           const char* defaultValue, char* buf, DWORD size,
                                           const char* file);
// Reads a decimal integer (leading sign allowed, stops at the first
// non-digit); the default when absent.
PLATFORM_API UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                                       const char* file);
// Writes a value, creating the file and section when needed. A null value
// deletes the key; a null key deletes the section. Rewrites the file
// through a temporary file beside it.
PLATFORM_API bool WritePrivateProfileString(const char* section, const char* key,
                                            const char* value, const char* file);

// Convenience: the value as a string, or the default.
PLATFORM_API std::string GetProfileText(const std::string& section, const std::string& key,
                                        const std::string& defaultValue, const std::string& file);

}  // namespace platform
