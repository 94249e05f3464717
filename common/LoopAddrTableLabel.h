// The public label of an instrument's loop-address table. The resource
// converter defines it beside the instrument's converted data, and the
// script translator names it as an external of the wavetable definition
// that plays the instrument; both make it here, so that the link always
// finds the one the other wrote.
#pragma once
#include "common/CUString.h"

// "_<name>_LOOP_ADDR_TABLE" with the file's name without drive, folder and
// extension (either separator; a device prefix such as "ROM:" is no part of
// the name). The name keeps its case; a null path counts as empty.
C_CUString LoopAddrTableLabel(const char* path);
