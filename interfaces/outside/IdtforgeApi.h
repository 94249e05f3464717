// The instrument-table generator Idtforge ("Idtforge.dll" beside the build
// library), which the build's resource-locate processor loads for one call
// to write the assembler source of the instrument table (IDT table) of a
// program in external ROM. Both sides include this one header.
#pragma once
#include <cstdint>

class I_ModuleStatInfoMgr;
class I_AssetvaultInstrumentSet;  // interfaces/tools/AssetvaultApi.h

constexpr const char kIdtforgeLibrary[] = "Idtforge.dll";
constexpr const char kIdtforgeEntry[] = "GenerateIDTableAsmFile";

// Writes the table source at outputPath for the chip and the system clock
// (Hz). projectData: the host's project data (may be null); instrumentSet:
// the resource service's instrument set (null: an empty table). divisorIndex and dividerCode are the playback divisor index and
// the clock divider code, each passed as 0 to 255; userConfiguration is the
// user-configuration file path (empty when there is none). Non-zero when
// the source was written; 0, nothing written, on bad input.
using GenerateIDTableAsmFileFn = int32_t (*)(const char* chipName, int32_t systemClock,
                                             const char* outputPath,
                                             I_ModuleStatInfoMgr* projectData,
                                             I_AssetvaultInstrumentSet* instrumentSet,
                                             int32_t divisorIndex, int32_t dividerCode,
                                             const char* userConfiguration);
