// The build options of the family: the linker and library options of
// C_IDEBuildOptions plus the section "BuildOption" of the project file
// (reference tables, the synthesis library, defines, clocks, melody and
// pitch settings, shift byte sizes, the user command source, the CueWeave
// kernel switches), and the two records that carry options into the
// family's assembler and linker libraries.
//
// The build object holds two of these: the current options, which every
// build step reads, and the edited options, which the option pages change
// and which are then copied into the current ones.
//
// Ownership: the object owns both records and the define text of the
// assembler-options record; they live as long as the object and are reused
// by every later call that hands them out.
#pragma once
#include "engine/IDEBuildOptions.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "interfaces/tools/LinkOptionsRecord.h"

#include <cstdint>

class C_IDEBuildOptionsK640 final : public C_IDEBuildOptions {
 public:
  C_IDEBuildOptionsK640() = default;
  C_IDEBuildOptionsK640(const C_IDEBuildOptionsK640&) = delete;

  // Copies every stored field of both classes except the user command
  // fields; the default system clock, the extra defines, the table
  // addresses and the two records stay the target's own.
  C_IDEBuildOptionsK640& operator=(const C_IDEBuildOptionsK640& other);

  // The base sections, then "BuildOption"; missing keys take their
  // defaults (the clocks the default system clock). 1, or 0 without store.
  int32_t Load(I_BuildSettingsStore* store) override;
  // The base sections, then "BuildOption"; 0 at the first refused write
  // (a refused "ExtProgramBeforeRes" is not a failure). Melody and pitch
  // keys are read but never written.
  int32_t Save(I_BuildSettingsStore* store) override;

  // Builds (first call) or refreshes the assembler-options record for the
  // system clock: the define text is made anew from the define variables
  // and the extra defines, and the extra defines are emptied. The caller
  // fills the project data, resource manager, folder flags and CueWeave
  // flag. Null only when the record cannot be allocated.
  AsmOptionsRecord* GetAsmOptionsRecord(uint32_t systemClock);
  // Builds (first call) or refreshes the linker-options record.
  LinkOptionsRecord* GetLinkOptionsRecord();
  // Internal table start bank and offset, end bank and offset, then the
  // same four of the external table.
  void SetTableAddresses(const uint32_t addresses[8]);
  const uint32_t* GetTableAddresses() const { return m_tableAddresses; }

  int32_t m_defaultSystemClock = 0;         // set before Load; not stored
  int32_t m_mapWithRefTable = 0;
  int32_t m_listWithRefTable = 0;
  int32_t m_useSynthLib = 1;
  C_CUString m_synthLibFile;                // a path
  C_CUStringList m_defineVariables;
  int32_t m_secondSystemClock = 0;
  int32_t m_playBackFreq = 12544;
  int32_t m_toneMelody = 1;
  int32_t m_hqMelody = 0;
  int32_t m_voiceMelody = 0;
  int32_t m_pitchUpperBound = 91;
  int32_t m_pitchLowerBound = 36;
  int32_t m_intShiftByteSize = 1;
  int32_t m_extShiftByteSize = 1;
  C_CUStringList m_extraDefines;            // one assembly's own defines; not stored
  // The user command source: a path kept whole, however long, so that a
  // save writes back exactly what was read.
  C_CUString m_userCmdSrcFile;
  int32_t m_userCmdSrcLineNo = 0;
  int32_t m_userCmdMaxIndexNo = -1;
  int32_t m_extProgramBeforeRes = 0;
  int32_t m_systemClock = 0;
  int32_t m_buildWithCWFKernelDisclosure = 0;
  int32_t m_reloadCWFKernelFromTemplate = 1;

 private:
  ~C_IDEBuildOptionsK640() override;
  void FreeDefineText();

  AsmOptionsRecord* m_asmRecord = nullptr;
  LinkOptionsRecord* m_linkRecord = nullptr;
  uint32_t m_tableAddresses[8] = {};
};
