// The body of the script translator's entry `RunAsm`.
//
// A source stored as an enciphered file (the "WENC" layout) is not
// translated: it is copied unchanged to the block's object path. Any other
// source is translated by a C_App (or the given translator) into the
// source path with ".APP" appended. Either way the table lines of the
// block's table-count record start at 0, so that a non-zero line afterwards
// names a table of this source.
#pragma once
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/Module.h"

class C_AppBase;

// Translates with a fresh C_App. `module` is the translator library's own
// module. Returns 1 when the translation completed and every statement was
// handled, else 0; for an enciphered source 1 when it was copied. Every
// failure is reported to the block's window; a null block gives 0.
int RunAsmEntry(AsmParamBlock* block, platform::HMODULE module);
// The same with the given translator object (tests pass their own).
int RunAsmWith(C_AppBase& app, AsmParamBlock* block, platform::HMODULE module);
