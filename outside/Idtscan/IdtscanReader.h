// The instrument-table reader of the Idtscan stand-in, a static library of
// its own so that the tests and the fuzz harness read IDT files without
// loading the library.
#pragma once
#include "interfaces/tools/IdtscanApi.h"

// A new reader whose error lines go to `owner` (standard error without
// one); released through its slot 0. Null when memory runs out.
I_Idtscan* NewIdtscanReader(platform::HWND owner);
