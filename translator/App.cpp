/*
 * Supplies the chip-dependent steps that the base translator calls during a run. Init lets the
 * base set up the block, module and project data, then loads the instrument library, the
 * file-extension lists and, for some chips, the clock table. During Run, the base hands over
 * statements it does not handle itself through DispatchStatement and labels through OnLabel, and
 * asks for the closing section at the end. Close drops what a run gathered and releases the
 * library, and it also runs at the start of each Init.
 */
#include "translator/App.h"

#include "common/CUIniFile.h"
#include "common/CUUtil.h"
#include "common/CULoadDll.h"
#include "common/ResSystematizer.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ExtStorageInfoMgr.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "translator/AppParser.h"

#include <cstring>
#include <strings.h>

namespace {

// The options record the block reaches, or null.
const AsmOptionsRecord* OptionsOf(const AsmParamBlock* block) {
  return block && block->asmContext ? block->asmContext->options : nullptr;
}

bool HasPrefix(const char* chip, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    // Only the prefix's length is compared, without regard to case, so "K720" also matches
    // "k720L". A name shorter than the prefix fails at its terminating NUL.
    if (strncasecmp(chip, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

}  // namespace

C_App::C_App() = default;
// The library has to be released here: the base destructor calls only its own Close, which knows
// nothing of this class's members.
C_App::~C_App() { Close(); }

// The base Init calls this before the rest of C_App::Init has run, so it may use only the block
// passed in, not members set later.
I_ModuleStatInfoMgr* C_App::GetProjectData(AsmParamBlock* block) {
  const AsmOptionsRecord* options = OptionsOf(block);
  return options ? options->projectData : nullptr;
}

void* C_App::GetResourceList(AsmParamBlock* block) {
  const AsmOptionsRecord* options = OptionsOf(block);
  return options ? options->resourceManager : nullptr;
}

const char* C_App::GetPredefinedNames(AsmParamBlock* block) {
  const AsmOptionsRecord* options = OptionsOf(block);
  return options ? options->defineText : nullptr;
}

std::unique_ptr<I_AppParser> C_App::CreateParser() { return C_AppParser::Create(this, m_module); }

bool C_App::InGroup(Group group) const {
  // Without a block the name is empty, which matches no prefix, so every group answers false.
  const char* chip = m_block ? m_block->chipName : "";
  switch (group) {
    case Group::kOlder:
      return HasPrefix(chip, {"R640", "R680", "R6902", "K640", "K720L", "K630"});
    case Group::kClockTable:
      // The R720 chips are listed by suffix here but as a whole under kNumericTempo: "R720A" is in
      // that group yet gets no clock table, while "R720D" is in both.
      return HasPrefix(chip, {"R720D", "R720C", "R720L", "R830C", "R640D", "R640C", "R640J", "K640", "K720",
                              "K630"});
    case Group::kNumericTempo:
      return HasPrefix(chip, {"R720", "R830C", "R640", "K640", "K720", "K630"});
  }
  return false;
}

std::string C_App::LibraryFolder() const {
  return m_libraryFolder.empty() ? platform::GetModuleFolder(m_module) : m_libraryFolder;
}

bool C_App::Init(AsmParamBlock* block, platform::HMODULE module) {
  // This comes first because it calls the virtual Close, which would wipe anything loaded earlier,
  // and because it sets the block, module and project data used below.
  C_AppBase::Init(block, module);
  if (!LoadInstrumentLibrary()) return false;
  const AsmOptionsRecord* options = OptionsOf(block);
  m_systemClock = options ? options->systemClock : 0;
  const uint32_t flags = options ? options->folderFlags : 0;
  m_instrumentsUnsupported = (flags & kAsmFolderExternalSubProject) != 0;
  // Set afresh on each Init, since BeginExtProgram can switch the mode to 4 during a run.
  m_lookupMode = (flags & kAsmFolderExternalSource) ? 4 : 3;
  m_extensions.RemoveAll();
  // The two lists differ only in ".PM8", which the older group does not get.
  SplitToStringList(InGroup(Group::kOlder) ? ".MPM,.PC8,.MID,.WAV,.SRC,.APM" : ".MPM,.PM8,.PC8,.MID,.WAV,.SRC,.APM",
                    &m_extensions);
  m_nestedExtensions.RemoveAll();
  m_nestedExtensions.Add(".INS");
  m_systematizer = std::make_unique<C_ResSystematizer>(block ? block->hwndOwner : nullptr,
                                                       block ? block->chipName : "", m_projectData);
  // The sources of a build play the same equations again and again.
  m_systematizer->SetItemLookupMemo(&SystematizedItemLookups());
  // Close leaves this table alone, so without the clear a chip outside the group would keep the
  // previous chip's clocks.
  m_clockTable.clear();
  if (InGroup(Group::kClockTable)) LoadSystemClockList();
  m_externalSpi = block && HasPrefix(block->chipName, {"K720H", "K720J"});
  return true;
}

// The instrument-information library beside this one; without it (or its
// entry) no file is translated.
bool C_App::LoadInstrumentLibrary() {
  const std::string path = platform::PathAppend(LibraryFolder(), "CIns630x.dll");
  m_insLibrary = CULoadDll(path.c_str(), nullptr, nullptr, 0);
  if (!m_insLibrary) {
    ReportMessage(kLevelLibrary, "Load CIns630x.dll failed!");
    return false;
  }
  m_getInsInfo = CUGetDllProc(m_insLibrary, "GetInsInfo", nullptr, nullptr, 0);
  if (!m_getInsInfo) {
    platform::FreeLibrary(m_insLibrary);
    // The handle is nulled after the release so that a later Close does not free the library a
    // second time.
    m_insLibrary = nullptr;
    ReportMessage(kLevelLibrary, "Get Process GetInsInfo address failed!");
    return false;
  }
  return true;
}

// "SysClkInfo.ini": [SystemClockList] SystemClock1, SystemClock2, ... and
// for the n-th clock [SystemClock<n>] SampleRate1, SampleRate2, ...; each
// list ends at the first missing key. A missing file, one without clocks
// or with a clock that is not a positive number shows its reason once (the
// reader's own error state also reflects sections it looked for while
// parsing, so it is not asked) and leaves the table empty.
void C_App::LoadSystemClockList() {
  const std::string path = platform::PathAppend(LibraryFolder(), "SysClkInfo.ini");
  // Clearing makes the table all or nothing: with SystemClock1 valid and SystemClock2=0, the first
  // entry is already stored when the second is refused, and it is dropped too.
  const auto refuse = [&](const char* reason) {
    m_clockTable.clear();
    platform::MessageBox(m_block ? m_block->hwndOwner : nullptr, reason, "SysClkInfo.ini",
                         platform::MB_OK | platform::MB_ICONERROR);
  };
  C_CUIniFile ini;
  if (!ini.LoadFile(path.c_str())) return refuse(ini.GetErrorText());
  C_CUString key;
  for (int32_t n = 1;; ++n) {
    key.Format("%s%d", "SystemClock", n);
    const int32_t clock = ini.GetInt("SystemClockList", key.c_str(), -1);
    // The default of -1 marks the end of the list and must be tested before the check for positive
    // values, or the end of each list would be refused as a bad clock. A gap also ends it: with
    // SystemClock1 and SystemClock3, only the first is read.
    if (clock == -1) break;
    if (clock <= 0) return refuse("A system clock of SysClkInfo.ini is not a positive number.");
    ClockEntry entry{clock, {}};
    C_CUString section;
    section.Format("%s%d", "SystemClock", n);
    for (int32_t r = 1;; ++r) {
      key.Format("%s%d", "SampleRate", r);
      const int32_t rate = ini.GetInt(section.c_str(), key.c_str(), -1);
      if (rate == -1) break;
      entry.sampleRates.push_back(rate);
    }
    // A clock with no sample rates is still kept, with an empty rate list.
    m_clockTable.push_back(std::move(entry));
  }
  if (m_clockTable.empty()) refuse("SysClkInfo.ini holds no [SystemClockList] with SystemClock1.");
}

// Can be called repeatedly, and before anything was loaded: containers are emptied and the library
// pointers nulled.
void C_App::Close() {
  C_AppBase::Close();
  m_pendingInstrumentIndexes.clear();
  m_allInstrumentIndexes.clear();
  m_sentenceLabelKeys.clear();
  m_audioExternalKeys.clear();
  m_playIndexesRead = false;
  m_playIndexes.clear();
  m_playedIndexesRead = false;
  m_playedIndexKeys.clear();
  m_extensions.RemoveAll();
  m_nestedExtensions.RemoveAll();
  m_systematizer.reset();
  if (m_insLibrary) platform::FreeLibrary(m_insLibrary);
  m_insLibrary = nullptr;
  // The entry point lies inside the library just freed, so it must not outlive the handle.
  m_getInsInfo = nullptr;
}

// Decides which sentence labels the base declares external: when true, only those containing both
// "_$" and "$_" are. Without a hub object the answer is false and all of them are declared.
bool C_App::UsesPlayByIndex() {
  auto* synth = HubObject<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig);
  return synth && synth->GetPlayByIndexEnable() != 0;
}

// ProcessStatement has already stripped the label bit, so kind is the bare statement number. The
// PLAY kinds map to a flag and a tail mode: 17, for example, becomes true and 1.
bool C_App::DispatchStatement(int kind, const C_CUString& operand, const C_CUString& second) {
  switch (kind) {
    case 2: return WritePlay(operand, false, 0);
    case 14: return WritePlay(operand, true, 0);
    case 15: return WritePlay(operand, false, 1);
    case 16: return WritePlay(operand, false, 2);
    case 17: return WritePlay(operand, true, 1);
    case 18: return WritePlay(operand, true, 2);
    case 6: return WriteDataTable(0);
    case 10: return WriteSetTempo(operand);
    case 11: return DefineInstrument(operand);
    case 12: return WriteDataTable(1);
    case 13: return WriteDataTable(2);
    case 19: return WritePlayFlash(operand, 3);
    case 20: return WritePlayFlash(operand, 4);
    case 21: {
      const bool result = WriteNoiseShaping(operand);
      // The hub value is set whether or not the write succeeded; the caller still gets the write's
      // own result.
      if (auto* synth = HubObject<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig)) synth->SetExtraValue3(1);
      return result;
    }
    case 22:
    case 23:
    case 24:
      // Kinds 22, 23 and 24 become timers 0, 1 and 2.
      return WritePwmTimer(kind - 22, operand, second);
    case 42:
      return WriteSpeakerOutputType(operand);
    default:
      // Copying the line also drops a held label, because the source line already contains it and
      // it would otherwise appear twice.
      return CopyLineThrough();
  }
}

// Runs before the statement on the same line is dispatched. ProcessStatement ignores the result,
// so returning false does not by itself fail the line.
bool C_App::OnLabel(const C_CUString& label) { return CheckInstrumentLabel(label); }

// Run calls this after the external declarations and before the main output is committed, so this
// is the last text of the script's output.
void C_App::WriteExtProgramSection() { WriteText("\tEXT_PROGRAM: SECTION\n\tENDS\n"); }
