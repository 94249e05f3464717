// The LED flash check of the project's audio equations: each equation's
// sounds are replayed against the project's trigger breakpoints, and the
// first equation that flashes an output too often stops the build. An
// equation of a definition file is named as the sound preview tool shows
// it, through the alias table of "Auditionkit.ini".
#include "engine/IDEBuildK640.h"

#include "common/CUIniFile.h"
#include "common/EquationMgr.h"
#include "common/OutputLine.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "resources/melody/FlashFrequencyCheck.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr char kAliasFile[] = "Auditionkit.ini";
constexpr char kAliasSection[] = "Alias Name Mapping";
// The keys take three digits: no index past the last one that fits.
constexpr int kAliasIndexEnd = 1000;

// Copies at most the field's size less one and terminates.
void LedCopyField(char* field, size_t size, const char* text) {
  snprintf(field, size, "%s", text ? text : "");
}

}  // namespace

std::map<std::string, std::string> C_IDEBuildK640::LoadAliasNames(const std::string& outputFolder) {
  std::map<std::string, std::string> aliases;
  std::string path = outputFolder + kAliasFile;
  if (!platform::FileExists(path)) {
    // The file in the parent of the output folder.
    std::string parent = outputFolder;
    while (!parent.empty() && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
    const size_t cut = parent.find_last_of("/\\");
    parent = cut == std::string::npos ? std::string() : parent.substr(0, cut + 1);
    path = parent + kAliasFile;
  }
  C_CUIniFile file(path.c_str());
  if (!platform::FileExists(path) || !file.Load()) return aliases;
  for (int index = 0; index < kAliasIndexEnd; ++index) {
    char sourceKey[32], destinationKey[32];
    snprintf(sourceKey, sizeof sourceKey, "File%03dSrcName", index);
    snprintf(destinationKey, sizeof destinationKey, "File%03dDstName", index);
    const char* source = file.GetString(kAliasSection, sourceKey, 0, 0);
    if (!source) break;
    const std::string kept = source;
    const char* destination = file.GetString(kAliasSection, destinationKey, 0, 0);
    if (!destination) break;
    aliases[destination] = kept;
  }
  return aliases;
}

int32_t C_IDEBuildK640::MapAliasNames() {
  if (!m_projectData) return 1;
  I_PrjStatAudioEquInfoList* equations = m_projectData->GetAudioEquInfoList();
  if (!equations || equations->GetCount() == 0) return 1;

  C_CUStringList searchFolders;
  if (m_resourceManager) {
    // The count is worked out afresh at each ask.
    const int32_t folderCount = m_resourceManager->GetSoundFolderCount();
    for (int32_t i = 0; i < folderCount; ++i) {
      const char* folder = m_resourceManager->GetSoundFolder(i);
      if (!folder) continue;
      std::string entry = folder;
      if (entry.empty() || (entry.back() != '/' && entry.back() != '\\')) entry += '/';
      searchFolders.InsertAt(0, entry.c_str());
    }
  }
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString outputFolder;
  MakeOutputNames(*this, hostFolders).GetInternalOutputFolder(outputFolder);
  C_EquationMgr parser;
  // The resource checks of this build parsed these equations already.
  parser.SetParseMemo(&SharedEquationParseMemo());

  for (int32_t i = 0; i < equations->GetCount(); ++i) {
    I_PrjStatAudioEquInfo* equation = equations->GetAt(i);
    auto check = std::make_unique<C_FlashFrequencyCheck>();
    check->CollectTriggers(m_projectData, outputFolder.GetText(), nullptr);
    I_EquationItemList* items =
        parser.ParseForChip(m_hwndOwner, ProjectChipName(), equation->GetKey(), &searchFolders);
    // An equation that does not parse feeds nothing to the check.
    for (int32_t n = 0; items && n < items->GetCount(); ++n) {
      I_EquationItem* item = items->GetAt(n);
      if (!item) continue;
      if (item->GetKind() != 0) {
        check->AddTimeOffset(static_cast<int32_t>(item->GetSilenceLength()));
        continue;
      }
      I_PrjStatResInfo* resource = m_projectData->FindResInfo(item->GetFilePath());
      if (!resource) resource = m_projectData->FindResInfoByFile(item->GetResourceName());
      if (!resource) continue;
      const int32_t repeat = item->GetRepeatCount();
      const int32_t times = repeat == 0 ? 2 : (repeat > 0 ? repeat : 0);
      for (int32_t t = 0; t < times; ++t) {
        check->ReadResourceTriggers(resource->GetFlashFrequencyCheck(), item->GetResourceName());
      }
      if (repeat == 0) break;  // nothing after an endless sound plays
    }
    if (items) items->Release();
    if (check->Check()) continue;
    ReportFlashCheckFailure(equation, check->GetMessage(), outputFolder.GetText());
    return 0;
  }
  return 1;
}

void C_IDEBuildK640::ReportFlashCheckFailure(I_PrjStatAudioEquInfo* equation, const char* message,
                                             const char* outputFolder) {
  const char* name = equation->GetName() ? equation->GetName() : "";
  C_SrcFileLineList* refs = equation->GetSourceRefs();
  for (int32_t r = 0; refs && r < refs->GetCount(); ++r) {
    const I_SrcFileLine* ref = refs->GetAt(r);
    const char* file = ref->GetFileName();
    const C_CUString extension = C_CUFilePath(file).GetExt();
    if (extension.CompareNoCase(".uid") != 0 && extension.CompareNoCase(".nres") != 0) continue;
    const std::map<std::string, std::string> aliases = LoadAliasNames(outputFolder);
    const auto found = aliases.find(name);
    const std::string shown = found == aliases.end() ? name : found->second;
    // The record goes as it is, without the error prefix.
    tagOutputLine record;
    std::memset(&record, 0, sizeof record);
    record.kind = OUTPUT_ERROR;
    LedCopyField(record.file, sizeof record.file, file);
    record.line = static_cast<int32_t>(ref->GetLineNo());
    char text[sizeof record.text];
    snprintf(text, sizeof text, "(%d) LED flash frequency check fail in equation \"%s\"",
             static_cast<int32_t>(ref->GetLineNo()), shown.c_str());
    LedCopyField(record.text, sizeof record.text, text);
    platform::SendMessage(m_hwndOwner, WM_OUTPUT_LINE, 0, reinterpret_cast<platform::LPARAM>(&record));
    break;
  }
  SendLineF(OUTPUT_ERROR, "%s(%s)", message ? message : "", name);
}
