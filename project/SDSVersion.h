// The "SDSVersion" stamp of the IDE configuration "Loom.cfg" (section
// "IDESystem") and of every project file (section "Project"): four
// hexadecimal fields separated by ',' or ';', the first three the version
// numbers and the fourth a check field, valid when the low 8 bits of the
// sum of the four field values are 0.
//
// A field's digits are read onto a 32-bit value that starts with all bits
// set, so that every nibble above the digits stays 0xF ("12" reads as
// 0xFFFFFF12); a valid stamp's version numbers are the complements of the
// first three field values ("12" gives 0xED).
#pragma once
#include "common/CUString.h"

#include <cstdint>

// Reads and checks the stamp under section/key of the ini file. True when
// the file exists and the stamp is valid; only then are the three outputs
// written (null outputs are skipped). On any failure (missing file or key,
// an empty field, a character other than a hexadecimal digit, fewer than
// four fields, a bad check sum) the outputs keep what the caller put there.
bool ReadSDSVersion(const char* iniPath, const char* section, const char* key, uint32_t* first,
                    uint32_t* second, uint32_t* third);

// The raw stamp text under section/key of the ini file, read as the
// stamp is read (at most 127 characters); empty when the file or the key is
// missing.
C_CUString ReadSDSVersionText(const char* iniPath, const char* section, const char* key);
