// C_App's PLAY statements: sounds resolved through the resource
// systematizer, and flash play by the external storage's equation index.
#include "translator/App.h"

#include "common/ResInfo.h"
#include "common/ResLookupMemo.h"
#include "common/ResSystematizer.h"
#include "interfaces/hub/ExtStorageInfoMgr.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/PrjStat.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/EquationItem.h"
#include "interfaces/outside/VaResMgr.h"
#include "translator/AppText.h"

#include <cctype>
#include <string>
#include <vector>
#include <strings.h>

namespace {

constexpr size_t kLongPlayName = 201;  // a name this long is left out of the message

// The resource of each sound file of a PLAY (FindResInfo), by the files'
// text: the sources of a build play the same equations again and again.
using C_PlayedFileMemo = C_ResLookupMemo<I_PrjStatResInfo*>;
C_PlayedFileMemo& PlayedFileResources() {
  static C_PlayedFileMemo memo;
  return memo;
}

}  // namespace

I_PrjStatAudioEquInfo* C_App::ResolveResource(const C_CUString& name, std::vector<std::string>* files) {
  if (!m_systematizer) return nullptr;
  C_ResInfo info;
  info.SetName(name.c_str());
  info.SetProperty1(-1);
  info.SetProperty2(1);
  info.SetProperty3(-1);
  info.SetProperty4(-1);
  info.SetProperty5(0);
  I_EquationItemList* items = nullptr;
  I_PrjStatAudioEquInfo* resource =
      m_systematizer->Systematize(name.c_str(), GetMessageFileName().c_str(), GetLineNumber(), &info, m_lookupMode,
                                  &m_searchFolders, &items, nullptr);
  if (items) {
    for (int32_t i = 0; i < items->GetCount(); ++i) {
      I_EquationItem* item = items->GetAt(i);
      const char* path = item ? item->GetFilePath() : nullptr;
      if (path && *path) files->push_back(path);
    }
    items->Release();
  }
  return resource;
}

bool C_App::WritePlay(const C_CUString& operand, bool e, int tailMode) {
  const std::string name = TrimBlanks(operand);
  if (name.empty()) return false;
  const char* macro = e ? "PLAY8E" : "PLAY8";
  if (tailMode == 1) macro = e ? "PLAY8ETAILON" : "PLAY8TAILON";
  if (tailMode == 2) macro = e ? "PLAY8ETAILOFF" : "PLAY8TAILOFF";
  std::vector<std::string> files;
  I_PrjStatAudioEquInfo* resource = ResolveResource(name, &files);
  if (!resource) {
    C_CUString message;
    if (name.size() >= kLongPlayName) {
      message = "parser fail, or sound file not found!";
    } else {
      message.Format("%s parser fail, or sound file not found!", name.c_str());
    }
    ReportMessage(kLevelLibrary, message);
    return false;
  }
  // A project that plays from external SPI storage (GPIO SPI support) plays
  // a resource placed in external memory with its own macro.
  std::string start = "\t" + std::string(macro) + "\t";
  auto* synth = HubObject<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig);
  void* part = nullptr;
  if (synth && synth->GetSupportGPIO_SPI() && resource->QueryInterface(kPrjStatMainPartId, &part) && part &&
      static_cast<I_PrjStatResUIDInfo*>(part)->GetMemory() == 1) {
    start = "\tPLAY8_EXT_SPI\t ";
  }
  const std::string label = UpperCase(resource->GetName());
  if (m_sentenceLabelKeys.insert(label).second) m_sentenceLabels.push_back(label);
  int32_t index = 0;
  if (UsesPlayByIndex() && FindPlayIndex(label, &index)) {
    WriteText("\tPLAY_INDEX\t" + std::to_string(index) + "\n");
  } else {
    WriteText(start + label + "\n");
  }
  for (const std::string& file : files) AddUpperCaseDependency(UpperCase(file));
  RecordPlayedFileIndexes(files);
  return true;
}

// A label's number is the one the build's play-by-index tables and their
// index file give its equation: the resource list's equations in list
// order, those in internal memory first and then those in external memory
// (location 1), counted from 0. Only an equation marked as playable is
// played by its number; the first of a name (any case) keeps it. The list
// is read once a run, so that a long script of PLAY lines stays linear.
bool C_App::FindPlayIndex(const std::string& label, int32_t* index) {
  if (!m_playIndexesRead) {
    m_playIndexesRead = true;
    auto* manager = static_cast<I_VaResMgr*>(m_resourceList);
    I_VaEquList* list = manager ? manager->GetEquationList() : nullptr;
    if (list) {
      struct Equation {
        std::string name;
        bool playable;
      };
      std::vector<Equation> internal;
      std::vector<Equation> external;
      list->ResetToHead();
      while (I_VaEquEntry* entry = list->GetNext()) {
        const char* name = entry->GetName();
        (entry->GetLocation() == 1 ? external : internal)
            .push_back({UpperCase(name ? name : ""), entry->IsEnabled() != 0});
      }
      int32_t number = 0;
      for (const std::vector<Equation>* part : {&internal, &external}) {
        for (const Equation& equation : *part) {
          if (equation.playable) m_playIndexes.emplace(equation.name, number);  // the first keeps its number
          ++number;
        }
      }
    }
  }
  const auto found = m_playIndexes.find(label);
  if (found == m_playIndexes.end()) return false;
  *index = found->second;
  return true;
}

// The external storage index of every sound file a PLAY uses (above 0:
// the file lies in external storage) goes once, as decimal text, to the
// synthesis configuration's list of played file indexes, which the build
// empties before each build.
void C_App::RecordPlayedFileIndexes(const std::vector<std::string>& files) {
  auto* synth = HubObject<I_SynthLibConfigInfoMgr>(kHubSynthLibConfig);
  I_CUStringList* list = synth ? synth->GetExtraList1() : nullptr;
  if (!list || !m_projectData) return;
  if (!m_playedIndexesRead) {
    // Earlier runs of the same build filled the list already.
    m_playedIndexesRead = true;
    list->ResetToHead();
    while (const char* text = list->GetNext()) m_playedIndexKeys.insert(text);
  }
  // The files' resources as an earlier PLAY of the same files found them,
  // while the hub's answers hold; else found here, and kept when they hold.
  // The storage index is read each time: it is no part of the answers.
  const auto* changes = dynamic_cast<const I_ResLookupChanges*>(m_projectData);
  const uint64_t count = changes ? changes->GetResLookupChangeCount() : 0;
  std::string names;
  std::shared_ptr<const C_PlayedFileMemo::Answers> kept;
  C_PlayedFileMemo::Answers found;
  if (count != 0) {
    for (const std::string& file : files) names.append(file).push_back('\0');
    kept = PlayedFileResources().Recall(m_projectData, count, names, files.size());
    if (!kept) found.reserve(files.size());
  }
  for (size_t i = 0; i < files.size(); ++i) {
    I_PrjStatResInfo* resource = kept ? (*kept)[i] : m_projectData->FindResInfo(files[i].c_str());
    if (count != 0 && !kept) found.push_back(resource);
    const int32_t index = resource ? resource->GetStorageIndex() : 0;
    if (index <= 0) continue;
    const std::string text = std::to_string(index);
    if (m_playedIndexKeys.insert(text).second) list->Add(text.c_str());
  }
  if (count != 0 && !kept && changes->GetResLookupChangeCount() == count) {
    PlayedFileResources().Keep(m_projectData, count, names, std::move(found));
  }
}

bool C_App::WritePlayFlash(const C_CUString& operand, int type) {
  if (operand.empty()) return false;
  const char* macro = nullptr;
  if (type == 4) {
    if (!IsDefined("NAND_TYPE_FLASH")) {
      ReportMessage(kLevelLibrary, "Instruction PLAY_NAND not support.");
      return false;
    }
    macro = "PLAYNAND";
  } else if (type == 3) {
    macro = "PLAYSPI";
    if (!IsDefined("SPI_FLASH")) {
      if (!m_externalSpi) {
        ReportMessage(kLevelLibrary, "Instruction PLAY_SPI not support.");
        return false;
      }
      macro = "Play8_EXT_SPI";
    }
  } else {
    ReportMessage(kLevelLibrary, "System error!");
    return false;
  }
  const std::string name = TrimBlanks(operand);
  auto* storage = HubObject<I_ExtStorageInfoMgr>(kHubExtStorage);
  I_PrjStatAudioEquInfoList* equations = storage ? storage->GetAudioEquInfoList() : nullptr;
  if (!equations) {
    ReportMessage(kLevelLibrary, "System error!");
    return false;
  }
  for (int32_t i = 0; i < equations->GetCount(); ++i) {
    I_PrjStatAudioEquInfo* equation = equations->GetAt(i);
    if (equation && strcasecmp(equation->GetName(), name.c_str()) == 0) {
      WriteText("\t" + std::string(macro) + "\t" + std::to_string(i) + "\n");
      return true;
    }
  }
  ReportMessage(kLevelLibrary, "Equation definition not found!.");
  return false;
}
