// The option steps of the build object: the chip body flag of an open, the
// option pages (slot 12) and applying what they edited (slot 14).
#include "engine/BuildObjectSteps.h"
#include "engine/ChipFamily.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/pages/AsmOptionR720Dlg.h"
#include "engine/pages/BuildOptionR720Dlg.h"
#include "engine/pages/GeneralOptionDlg.h"
#include "engine/pages/LinkerOptionR720Dlg.h"
#include "engine/pages/ShiftByteDlg.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"

#include <strings.h>

#include <cstring>
#include <vector>

// Only ever raises the flag: for a chip without a K630 body the stored value stays as it was.
// Missing options or a missing project skip the step, and the result is 1 either way.
int32_t C_BuildObjectLifecycleSteps::ApplyChipBodyFlag() {
  C_IDEBuildOptionsK640* options = GetCurrentOptions();
  I_BuildProject* project = GetProject();
  if (options && project && HasK630Body(project->GetChipName())) {
    options->m_extProgramBeforeRes = 1;
  }
  return 1;
}

// ---- Slot 12: the option pages ----------------------------------------------

namespace {

// The values index m_optionPages, and their order is also the tab order. CreateOptionPages must
// add the tab names in this same order, because the window handles are collected by index and
// matched to the names by position.
enum PageKind { kPageAssembler, kPageLinker, kPageClock, kPageBuilder, kPageGeneral, kPageKinds };

// The length test comes first so that the pointer never lands before the start of a short text.
// For "a.LIC" and ".lic" the comparison starts at 5 - 4 = 1 and matches.
bool EndsWithNoCase(const C_CUString& text, const char* suffix) {
  const size_t length = strlen(suffix);
  return text.size() >= length && strcasecmp(text.GetText() + text.size() - length, suffix) == 0;
}

// The cast from void* is unchecked, so id must be the one that belongs to T. A null hub, or a
// query that leaves the pointer alone, gives null.
template <class T>
T* OptionHubObject(I_ModuleStatInfoMgr* hub, int32_t id) {
  void* object = nullptr;
  if (hub) hub->QueryInterface(id, &object);
  return static_cast<T*>(object);
}

}  // namespace

// The loop variable is a reference, so each slot itself becomes null. That makes a repeated call
// harmless and lets CreateOptionPages treat a null slot as a page that does not exist.
void C_IDEBuildK640::ReleaseOptionPages() {
  for (C_IDEBaseTabDlg*& page : m_optionPages) {
    delete page;
    page = nullptr;
  }
}

int32_t C_IDEBuildK640::CreateOptionPages(platform::HWND parent, platform::HWND* pages,
                                          char* tabNames, int32_t tabNamesSize) {
  if (!m_currentOptions || !m_editedOptions) return 0;
  // The old pages were given m_editedOptions, so they go before its contents are replaced.
  ReleaseOptionPages();
  // The pages edit a copy: a cancelled dialog leaves no trace.
  *m_editedOptions = *m_currentOptions;
  const char* chip = ProjectChipName();
  C_CUStringList names;

  auto* assembler = new C_AsmOptionR720Dlg(parent, m_editedOptions);
  m_optionPages[kPageAssembler] = assembler;
  assembler->Create();
  names.Add("Assembler");

  auto* linker = new C_LinkerOptionR720Dlg(parent, m_editedOptions);
  m_optionPages[kPageLinker] = linker;
  linker->Create();
  if (EndsWithNoCase(m_currentOptions->m_synthLibFile, ".lic")) linker->LockLibraryChoiceByType();
  names.Add("Linker");

  C_GeneralOptionDlg* clock = nullptr;
  // The first match wins, so R720L has to be tested before the general R720D page that takes every
  // remaining chip.
  if (StartsWithNoCase(chip, "R640")) {
    auto* page = new C_GeneralOptionR640DDlg(parent, m_project, m_editedOptions);
    auto* config = OptionHubObject<I_SynthLibConfigInfoMgr>(m_projectData, kHubSynthLibConfig);
    page->SetPolyphony(config ? config->GetPolyphonyNum() : 0);
    clock = page;
  } else if (IsFamilyCodeChip(chip)) {
    clock = nullptr;  // the clock of these chips is not set on a page
  } else if (StartsWithNoCase(chip, "R720L")) {
    clock = new C_GeneralOptionR720LDlg(parent, m_project, m_editedOptions);
  } else {
    clock = new C_GeneralOptionR720DDlg(parent, m_project, m_editedOptions);
  }
  // Without a clock page the slot stays null and no name is added, which keeps handles and tab
  // names in step.
  if (clock) {
    m_optionPages[kPageClock] = clock;
    clock->Create();
    if (m_locked) clock->MakeReadOnly();
    names.Add("SysClk");
  }

  auto* builder = new C_BuildOptionR720Dlg(parent, m_editedOptions);
  m_optionPages[kPageBuilder] = builder;
  builder->Create();
  names.Add("Builder");

  auto* general = new C_ShiftByteDlg(parent, m_project, m_editedOptions);
  m_optionPages[kPageGeneral] = general;
  general->SetCheckBoxShown(m_projectMode == 2 && m_externalRom);
  general->SetCheckBoxEnabled(!HasK630Body(chip));
  general->Create();
  names.Add("General");

  if (m_locked) {
    linker->LockLibraryChoice();
    linker->LockModules();
    linker->LockLibraryChoiceByType();
    general->LockAll();
  }

  if (pages) {
    // Handles are packed without gaps: with no clock page, the builder page moves from index 3 to
    // 2. The host's array needs room for up to five handles.
    int handle = 0;
    for (C_IDEBaseTabDlg* page : m_optionPages) {
      if (page) pages[handle++] = page;
    }
  }
  // The call without a buffer only measures. A negative size must be refused before the cast,
  // since -1 would become a huge size_t and pass the comparison.
  const size_t needed = StringListToCommaText(&names, nullptr, 0);
  if (!tabNames || tabNamesSize < 0 || needed > static_cast<size_t>(tabNamesSize)) {
    SendLineF(OUTPUT_ERROR, "The tab names need %zu bytes; the host gave %d.", needed,
              tabNamesSize);
    return 0;
  }
  StringListToCommaText(&names, tabNames, static_cast<size_t>(tabNamesSize));
  return 1;
}

// ---- Slot 14: applying the edited options -------------------------------------

namespace {

// Two lists joined with ",", compared without regard to case.
bool ListsDifferNoCase(C_CUStringList& a, C_CUStringList& b) {
  // The two extra zeroed bytes keep the buffer non-empty and terminated even for an empty list.
  // The joined texts are compared as a whole, so the same entries in another order count as a
  // change.
  std::vector<char> textA(StringListToCommaText(&a, nullptr, 0) + 2);
  std::vector<char> textB(StringListToCommaText(&b, nullptr, 0) + 2);
  StringListToCommaText(&a, textA.data(), textA.size());
  StringListToCommaText(&b, textB.data(), textB.size());
  return strcasecmp(textA.data(), textB.data()) != 0;
}

}  // namespace

// Must run while the two option sets still differ, that is, before ApplyOptions copies one over
// the other. It only raises the build flags and never clears them, so a request already pending
// survives. The caller has checked both pointers.
void C_IDEBuildK640::CompareEditedOptions() {
  C_IDEBuildOptionsK640& edited = *m_editedOptions;
  C_IDEBuildOptionsK640& current = *m_currentOptions;
  bool reassemble = false;
  bool relink = false;
  if (edited.m_upListFile != current.m_upListFile ||
      edited.m_listWithRefTable != current.m_listWithRefTable) {
    reassemble = true;
  }
  if (ListsDifferNoCase(edited.m_defineVariables, current.m_defineVariables)) reassemble = true;
  if (edited.m_upLinkedFileName.CompareNoCase(current.m_upLinkedFileName.GetText()) != 0) {
    relink = true;
  }
  if (edited.m_upMapFile != current.m_upMapFile) relink = true;
  if (ListsDifferNoCase(edited.m_upLibraryNames, current.m_upLibraryNames)) relink = true;
  if (edited.m_useSynthLib != current.m_useSynthLib ||
      edited.m_synthLibFile.CompareNoCase(current.m_synthLibFile.GetText()) != 0) {
    relink = true;
  }
  // What else the link reads of the options: without these the next build
  // would call a changed layout up to date.
  if (edited.m_intShiftByteSize != current.m_intShiftByteSize ||
      edited.m_extShiftByteSize != current.m_extShiftByteSize ||
      edited.m_extProgramBeforeRes != current.m_extProgramBeforeRes ||
      edited.m_mapWithRefTable != current.m_mapWithRefTable) {
    relink = true;
  }
  if (edited.m_pitchLowerBound != current.m_pitchLowerBound ||
      edited.m_pitchUpperBound != current.m_pitchUpperBound) {
    reassemble = true;
  }
  // The object file named for the system clock is deleted as well, so that one made for the old
  // clock is not left for the next build.
  if (edited.m_systemClock != current.m_systemClock) {
    C_BuildObjectOutputFolders folders(m_host);
    C_CUString clockObject;
    MakeOutputNames(*this, folders).GetSysClkName(clockObject, 0);
    if (!clockObject.empty()) DeleteFileIfExists(clockObject.GetText());
    reassemble = true;
  }
  // Counts only while the edited reload option is 1. Going from 0 to 1, or changing the disclosure
  // option with reload at 1, reassembles; going from 1 to 0 does not.
  if (edited.m_reloadCWFKernelFromTemplate == 1 &&
      (edited.m_buildWithCWFKernelDisclosure != current.m_buildWithCWFKernelDisclosure ||
       edited.m_reloadCWFKernelFromTemplate != current.m_reloadCWFKernelFromTemplate)) {
    reassemble = true;
  }
  if (!m_buildState) return;
  if (reassemble) m_buildState->SetRebuildNeeded(1);
  if (relink) m_buildState->SetRelinkNeeded(1);
}

// Reads m_currentOptions, so the edited options must have been copied there already. In project
// mode 2 the work goes to RefreshCueWeaveBuilder instead.
void C_IDEBuildK640::ApplySynthesisLibraryChange() {
  if (m_projectMode == 2) {
    RefreshCueWeaveBuilder();
    return;
  }
  auto* settings = OptionHubObject<I_CueWeaveInfoMgr2>(m_projectData, kHubCueWeaveInfo);
  if (!settings) return;
  // Only the file name is compared, so the same library chosen from another folder is no change.
  const C_CUString name = C_CUFilePath(m_currentOptions->m_synthLibFile.GetText()).GetFileName();
  const char* held = settings->GetSynthesisLibrary();
  if (name.CompareNoCase(held ? held : "") != 0) {
    // An empty name means no library is chosen and gives no warning. The rebuild is requested
    // whether or not the entry could be applied.
    if (!C_BuildObjectLifecycleSteps(*this).ApplySynthesisLibraryEntry() && !name.empty()) {
      SendLineF(OUTPUT_WARNING, "The chip %s has no synthesis library %s.", ProjectChipName(),
                name.GetText());
    }
    if (m_buildState) m_buildState->SetRebuildNeeded(1);
  }
  // Stored even after a failed entry, so the next call sees no difference and does not warn again.
  settings->SetSynthesisLibrary(name.GetText());
}

void C_IDEBuildK640::SetInternalResourceShare() {
  if (!m_resourceManager) return;
  I_VaResList* list = m_resourceManager->GetResourceList();
  if (!list) return;
  // 64-bit: a few large resources times 100 would wrap in 32 bits.
  uint64_t internalSum = 0;
  // The list keeps its own read position, so the walk has to start by rewinding it.
  list->ResetToHead();
  while (I_VaResEntry* entry = list->GetNext()) {
    // Only entries at location 0 count towards the internal sum, and kind 4 is left out wherever
    // it lies.
    if (entry->GetKind() == 4 || entry->GetLocation() != 0) continue;
    if (!entry->IsUsed() && !entry->IsUsedBy(1)) continue;
    internalSum += static_cast<uint32_t>(entry->GetSize());
  }
  uint32_t capacity = 0;
  uint32_t externalSize = 0;
  if (!GetRomCapacities(&capacity, &externalSize) || capacity == 0) return;  // no share of nothing
  // The percentage is rounded down: 3,000,000 of 4,194,304 gives 71. It is not capped, so
  // resources larger than the ROM give more than 100.
  m_resourceManager->SetInternalRomShare(static_cast<int32_t>(internalSum * 100 / capacity));
}

// The order matters: compare, copy, then run the steps that read the current options. The project
// passed in supplies only the output name and the chip name.
void C_IDEBuildK640::ApplyOptions(I_BuildProject* project) {
  if (!m_currentOptions || !m_editedOptions) return;
  I_BuildProject* selected = project ? project : m_project;
  CompareEditedOptions();
  *m_currentOptions = *m_editedOptions;
  const char* outputName = selected ? selected->GetOutputName() : nullptr;
  // The project's output name replaces the edited one, after the comparison has already used the
  // edited name to decide on a relink.
  m_currentOptions->m_upLinkedFileName = outputName ? outputName : "";
  SetDefaultTableAddresses();
  ApplySynthesisLibraryChange();
  C_BuildObjectLifecycleSteps steps(*this);
  steps.SetupProjectFolders();
  const char* chip = selected && selected->GetChipName() ? selected->GetChipName() : "";
  // Compared before SetChipNameCopy below, which would otherwise hide the change. An unchanged
  // chip clears m_changeFlag but not m_programInfoStale, so a report marked stale earlier is still
  // made again.
  if (m_chipNameCopy.CompareNoCase(chip) != 0) {
    m_changeFlag = 1;
    m_programInfoStale = 1;
  } else {
    m_changeFlag = 0;
  }
  SetChipNameCopy(chip);
  // The copy from the edited options may have cleared this flag, so it is forced again for a K630
  // body before the chip settings are handed on.
  if (HasK630Body(m_chipNameCopy.GetText())) m_currentOptions->m_extProgramBeforeRes = 1;
  steps.HandChipSettings();
  NotifyResourceFolders();
  // A stale report (a new chip) is made again, and the resource manager
  // learns the internal ROM share of the resources anew.
  if (m_programInfoStale == 1) {
    RefreshProgramInfo();
    SetInternalResourceShare();
  }
}
