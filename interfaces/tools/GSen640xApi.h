// The sentence-list generator GSen640x ("GSen640x.dll" beside the build
// library), which the build loads for one call to write the sentence-table
// sources of the project's audio equations. Both sides include this one
// header.
//
// GenerateSentenceList(equations, block, projectMode, files, setting):
//   equations    the project's audio-equation list (may be null or empty)
//   block        a private copy of the RunAsm parameter block; its
//                hwndOwner receives the error lines
//   projectMode  the project mode (2: CueWeave)
//   files        the two sentence sources, internal then external; an
//                empty entry is not written
//   setting      one byte of the build (0-255)
// Each named source gets a table of the equations of its side (main part
// memory 1: external, otherwise internal): a count byte and, for each
// equation, its label and its text as a comment. Nonzero when every named
// source was written; 0 with an error line on bad input. A failed write
// leaves the previous source in place.
#pragma once
#include <cstdint>

#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/tools/AsmParamBlock.h"

class I_CUStringList;

constexpr const char kGSen640xLibrary[] = "GSen640x.dll";
constexpr const char kGSen640xEntry[] = "GenerateSentenceList";

using GenerateSentenceListFn = int32_t (*)(I_PrjStatAudioEquInfoList* equations,
                                           const AsmParamBlock* block, int32_t projectMode,
                                           I_CUStringList* files, int32_t setting);
