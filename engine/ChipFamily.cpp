/*
 * Sorts chips into families by name prefix and derives project, MIDI and resource settings from
 * the family. The prefix tests are the base: the version check and the polyphony check choose
 * their rule by them, and the settings record takes its flags from the results. A null chip name
 * matches no family.
 */
#include "engine/ChipFamily.h"

#include "common/ChipPropertyLoader.h"
#include "common/CUUtil.h"
#include "common/ItemProperty.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"
#include "project/SDSVersion.h"

#include <strings.h>

#include <cstring>

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// Small R720L chips that keep the older bank layout.
const char* const kSmallR720Chips[] = {"R720L020", "R720L030", "R720L035", "R720L040",
                                        "R720L050", "R720L060", "R720L070", "R720L080",
                                        "R720L100", "R720L121"};

}  // namespace

bool IsFamilyCodeChip(const char* chipName) {
  return StartsWith(chipName, "K640") || StartsWith(chipName, "K720") ||
         StartsWith(chipName, "K630");
}

bool Is720BankChip(const char* chipName) {
  if (!(StartsWith(chipName, "R720") || StartsWith(chipName, "K720H") ||
        StartsWith(chipName, "K720J"))) {
    return false;
  }
  for (const char* small : kSmallR720Chips) {
    // The whole name must match here, unlike the prefix tests above: "r720l020" is excluded, but
    // "R720L020A" still counts as a 720-bank chip.
    if (strcasecmp(chipName, small) == 0) return false;
  }
  return true;
}

bool Is640FamilyChip(const char* chipName) {
  return StartsWith(chipName, "R640") || StartsWith(chipName, "K640") ||
         StartsWith(chipName, "K630") || StartsWith(chipName, "K720L");
}

bool HasK630Body(const char* chipName) {
  if (!chipName || !*chipName) return false;
  // The property object stays the loader's (kept for later calls).
  I_ItemProperty* chip = LoadChipProperty(chipName);
  return chip && chip->IsA("BODY_K630H001") != 0;
}

bool IsProjectVersionSupported(const char* projectPath, const char* chipName) {
  if (!projectPath || !*projectPath || !FileExists(projectPath)) return true;
  uint32_t needMajor = 0;
  // This tests the bare R720 prefix, so the ten small chips need major 2 as well, while K720H and
  // K720J chips pass without the file being read.
  if (StartsWith(chipName, "R720")) {
    needMajor = 2;
  } else if (Is640FamilyChip(chipName)) {
    needMajor = 1;
  } else {
    return true;
  }
  uint32_t major = 0, minor = 0, build = 0;
  ReadSDSVersion(projectPath, "Project", "SDSVersion", &major, &minor, &build);
  // The minor number counts only when the majors are equal. With needMajor 2, a stamp of 2.7F
  // fails, while 2.80 and 3.00 pass.
  return major > needMajor || (major == needMajor && minor >= 0x80);
}

bool IsMidiPolyphonyAvailable(const char* chipName, I_SynthLibConfigInfoMgr* config) {
  if (!config) return false;
  if (Is720BankChip(chipName)) return config->GetPolyphonyNum() > 0;
  if (Is640FamilyChip(chipName)) {
    return config->GetPolyphonyNum() > 0 && config->GetMultiMidiNums() > 0;
  }
  // The small R720L chips end here too, as they belong to neither family.
  return false;
}

void FillChipSettings(VaChipSettings* settings, const char* chipName,
                      I_SynthLibConfigInfoMgr* config, int32_t externalRom,
                      const char* projectPath) {
  if (!settings) return;
  settings->nscSupported = Is720BankChip(chipName) ? 1 : 0;
  settings->midiPolyphony = IsMidiPolyphonyAvailable(chipName, config) ? 1 : 0;
  settings->externalStorage = externalRom ? 1 : 0;
  settings->constant = 0xFF0101;
  settings->projectPath = projectPath;
  settings->velSupported = 0;
}
