// The build object's resource steps at project opening: the resource
// companion, the project's definition files and the chip settings that the
// resource manager works with.
#include "build/IDEBuildK640.h"

#include "common/CUIniFile.h"
#include "common/OutputLine.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "project/SDSVersion.h"

#include <strings.h>

#include <cstring>

namespace {

// Null text gives false, so the family tests below can pass on a project's chip name without
// checking it first; the prefix itself must not be null.
bool StartsNoCase(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// The chips that keep resources in the 720 banks (and, for the resource
// manager, support NSC).
bool Is720BankFamily(const char* chip) {
  // These names also begin with "R720", so they have to be ruled out before the prefix test at the
  // end. They are compared whole: "r720l030" is excluded, while a longer name that merely starts
  // with one of them is not.
  static const char* const kExcluded[] = {"R720L020", "R720L030", "R720L035", "R720L040",
                                          "R720L050", "R720L060", "R720L070", "R720L080",
                                          "R720L100", "R720L121"};
  for (const char* name : kExcluded) {
    if (chip && strcasecmp(chip, name) == 0) return false;
  }
  return StartsNoCase(chip, "R720") || StartsNoCase(chip, "K720H") || StartsNoCase(chip, "K720J");
}

// "K720L" counts here despite its number; the 720 test takes only "K720H" and "K720J" of the K720
// names, so no chip falls into both families.
bool Is640Family(const char* chip) {
  return StartsNoCase(chip, "R640") || StartsNoCase(chip, "K640") || StartsNoCase(chip, "K630") ||
         StartsNoCase(chip, "K720L");
}

// The first field of a list value ("a, b, ..."), trimmed.
C_CUString FirstField(const char* value) {
  std::string text = value ? value : "";
  const size_t comma = text.find(',');
  if (comma != std::string::npos) text.resize(comma);
  // For " ab ,c" the cut at the comma leaves " ab ", begin is 1 and end is 2, so two characters
  // are kept. Null, empty or blank input gives an empty string.
  const size_t begin = text.find_first_not_of(" \t");
  const size_t end = text.find_last_not_of(" \t");
  return begin == std::string::npos ? C_CUString("")
                                    : C_CUString(text.substr(begin, end - begin + 1).c_str());
}

}  // namespace

void C_IDEBuildK640::RemakeResourceCompanion() {
  // The old companion is destroyed before the factory runs and the new one is built, so the two
  // never exist together. Without a factory the new companion gets a null converter set.
  m_resourceCompanion.reset();
  std::unique_ptr<I_ResourceFileConverters> converters;
  if (m_converterFactory) converters = m_converterFactory();
  m_resourceCompanion = std::make_unique<C_BuildResourceMgr>(
      m_projectData, m_project, m_hwndOwner, m_chipInfoLoader.get(), m_currentOptions,
      std::move(converters));
}

// A project file that does not exist yet, or a chip outside both families, counts as current; a
// file whose version stamp cannot be read counts as older.
bool C_IDEBuildK640::HasCurrentProjectLayout() {
  if (!platform::FileExists(m_projectPath.GetText())) return true;
  const char* chip = ProjectChipName();
  const bool r720 = StartsNoCase(chip, "R720");
  if (!r720 && !Is640Family(chip)) return true;
  uint32_t major = 0, minor = 0, build = 0;
  if (!ReadSDSVersion(m_projectPath.GetText(), "Project", "SDSVersion", &major, &minor, &build)) {
    return false;
  }
  // The stamp's digits are the version's: 2.80 is major 2, minor 0x80.
  const uint32_t first = r720 ? 2 : 1;
  // Hex digits keep the decimal order: for an R720 chip 2.79 gives minor 0x79 and is older, while
  // 2.80 and 3.00 are current. The 640 family starts at 1.80.
  return major > first || (major == first && minor >= 0x80);
}

void C_IDEBuildK640::OpenProjectDefinitionFiles() {
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  if (!folder) return;
  if (!HasCurrentProjectLayout()) {
    if (m_resourceManager) {
      SendLine(OUTPUT_WARNING,
               "Converting the definition files of the older project layout is not available in "
               "this build.");
    }
  } else {
    C_CUIniFile projectFile(m_projectPath.GetText());
    projectFile.Load();
    const char* section = folder->GetName();
    // Only the file name of the stored entry is kept, so it still matches when the folder part of
    // the path differs.
    const C_CUString active =
        C_CUFilePath(FirstField(section ? projectFile.GetString(section, "Active_File", 0, 0)
                                        : nullptr)
                         .GetText())
            .GetFileName();
    C_CUStringList files;
    folder->GetFiles(&files);
    // With no stored name the folder's first file is taken; if the folder is empty too, the member
    // keeps its earlier value.
    if (active.empty()) {
      if (files.GetCount() > 0) m_activeDefinitionFile = files.GetAt(0);
    } else if (files.GetCount() == 0) {
      m_activeDefinitionFile = "";
    } else {
      // The first file stands as the fallback when no name in the folder matches the stored one.
      m_activeDefinitionFile = files.GetAt(0);
      for (int32_t i = 0; i < files.GetCount(); ++i) {
        if (C_CUFilePath(files.GetAt(i)).GetFileName().CompareNoCase(active.GetText()) == 0) {
          m_activeDefinitionFile = files.GetAt(i);
          break;
        }
      }
    }
  }
  // This is reached for the older layout as well, with whatever active file was set before.
  if (!m_activeDefinitionFile.empty() && m_resourceManager) {
    m_resourceManager->Open(m_activeDefinitionFile.GetText());
  }
}

void C_IDEBuildK640::HandChipSettingsToResourceManager() {
  if (!m_resourceManager) return;
  const char* chip = ProjectChipName();
  // The chip is set before its settings are fetched and filled in; a project without a chip name
  // passes an empty string and gets no NSC support.
  m_resourceManager->SetChip(chip ? chip : "");
  VaChipSettings* settings = m_resourceManager->GetChipSettings();
  if (!settings) return;
  settings->nscSupported = Is720BankFamily(chip) ? 1 : 0;
  settings->midiPolyphony = 0;
  settings->externalStorage = m_externalRom ? 1 : 0;
  settings->constant = 0xFF0101;
  settings->projectPath = m_projectPath.GetText();
  settings->velSupported = 0;
}

// ---- The lifecycle's side ------------------------------------------------------------

int32_t C_BuildObjectLifecycleSteps::RemakeResourceLocateProcessor() {
  m_build.RemakeResourceCompanion();
  return 1;
}

// Reports 1 even when there is no folder or nothing was opened, as the result of Open is not
// passed on.
int32_t C_BuildObjectLifecycleSteps::SetupDefinitionFiles() {
  m_build.OpenProjectDefinitionFiles();
  return 1;
}

int32_t C_BuildObjectLifecycleSteps::HandChipSettings() {
  m_build.HandChipSettingsToResourceManager();
  return 1;
}
