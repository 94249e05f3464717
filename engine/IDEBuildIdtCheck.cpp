// The instrument and drum index check: the indexes that the project's
// resources play against the indexes that its instrument table defines,
// with the default tables of the chip family as fallback, and the defined
// indexes that nothing plays reported (or, at the highest level, dropped
// with the samples that only they need).
#include "engine/IDEBuildK640.h"

#include "common/CUIniFile.h"
#include "common/OutputLine.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "platform/File.h"

#include <strings.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Instruments and drums share one index space: 0 to 127 are instruments, 128 to 255 drums.
constexpr uint32_t kIndexCount = 256;
constexpr uint32_t kFirstDrum = 128;

// The values work as bits: kDefinedUsed (3) contains kFromDefault (2), so one mask finds
// everything that is played. kLinked is added on top, so a linked but unplayed index becomes 1 | 4
// = 5 and no longer equals kDefinedUnused.
enum : uint8_t {
  kUndefined = 0,
  kDefinedUnused = 1,
  kFromDefault = 2,
  kDefinedUsed = 3,
  kLinked = 4,
};

}  // namespace

// Compares prefixes without regard to case. K720 needs its L, so k720l2 matches and K720A does
// not; a null chip name gives 0.
int32_t C_IDEBuildK640::IsDefaultIdtChip() {
  const char* chip = ProjectChipName();
  // The K720L chips go with the K640 and K630 families, as in every other
  // family choice of the build.
  return chip && (strncasecmp(chip, "R640", 4) == 0 || strncasecmp(chip, "K640", 4) == 0 ||
                  strncasecmp(chip, "K630", 4) == 0 || strncasecmp(chip, "K720L", 5) == 0)
             ? 1
             : 0;
}

// Runs in two passes. The first marks each index that the resources play and settles the undefined
// ones through the default table or an error. The second, reached only without errors, looks for
// defined indexes that nothing plays. Only an undefined index or missing index information makes
// the result 0; unused ones never do.
int32_t C_IDEBuildK640::CheckIDT() {
  // Level 2 holds when the file is absent, cannot be loaded or lacks the key. A negative level
  // turns the unused check off, 0 reports every unused entry, 1 spares linked ones, 2 also spares
  // those without a sample of their own, and 3 disables instead of reporting unless the synthesis
  // option is set.
  int32_t level = 2;
  if (platform::FileExists(m_userConfigurationPath.GetText())) {
    C_CUIniFile configuration(m_userConfigurationPath.GetText());
    if (configuration.Load()) level = configuration.GetInt("CheckIDT", "UnsedInstrumentWarningLevel", 2);
  }
  void* object = nullptr;
  auto* synth = (m_projectData && m_projectData->QueryInterface(kHubSynthLibConfig, &object))
                    ? static_cast<I_SynthLibConfigInfoMgr*>(object)
                    : nullptr;
  const bool synthesis = synth && (synth->GetOptionFunctionFlag() & 2) != 0;
  object = nullptr;
  if (!m_projectData || !m_projectData->QueryInterface(kHubInstrumentIndexInfo, &object) ||
      !object) {
    return 0;
  }
  auto* defined = static_cast<I_InstrumentIndexInfo*>(object);
  int32_t result = 1;
  m_instrumentFlag = 0;
  m_instrumentTable = "";
  uint8_t status[kIndexCount];
  for (uint32_t i = 0; i < kIndexCount; ++i) {
    status[i] = defined->IsIndexUsed(i) ? kDefinedUnused : kUndefined;
  }
  const bool defaultChip = IsDefaultIdtChip() != 0;
  bool defaultTried = false;
  // May be null here, as the companion need not exist yet; choosing the default file below can
  // create it.
  I_BuildInstrumentTable* table = m_resourceCompanion ? m_resourceCompanion->GetInstrumentTable() : nullptr;

  I_PrjStatResInfoList* resources = m_projectData->GetResInfoList();
  for (int32_t r = 0; resources && r < resources->GetCount(); ++r) {
    I_PrjStatResInfo* item = resources->GetAt(r);
    I_CUElementList<uint32_t>* ids = item->GetIDList();
    for (int32_t n = 0; ids && n < ids->GetCount(); ++n) {
      uint32_t index = 0;
      if (!ids->GetAt(n, &index) || index >= kIndexCount) continue;
      if (status[index] == kDefinedUnused) {
        status[index] = kDefinedUsed;
        continue;
      }
      // An index already played or taken from the default table needs no second look. One that
      // stays undefined is reported again for each resource that plays it.
      if (status[index] != kUndefined) continue;
      // The default file is chosen once; asking again gives the same answer.
      if (defaultChip && !m_instrumentFlag && !defaultTried) {
        defaultTried = true;
        if (UseDefaultIdtFile()) {
          // The table is fetched again after the default file was chosen, since the pointer from
          // before may be null or belong to the earlier state.
          if (m_resourceCompanion) m_resourceCompanion->ClearFileLists();
          m_instrumentFlag = 1;
          table = m_resourceCompanion ? m_resourceCompanion->GetInstrumentTable() : nullptr;
        }
      }
      const bool drum = index >= kFirstDrum;
      // Drums are shown counted from zero: index 130 appears as drum 2.
      const int32_t shown = static_cast<int32_t>(drum ? index - kFirstDrum : index);
      char text[128];
      if (m_instrumentFlag && table && table->DefaultDefines(static_cast<int32_t>(index))) {
        snprintf(text, sizeof text,
                 drum ? "Used Drum Index = %d.  IDTable used default Drum Table."
                      : "Used Instrument Index = %d.  IDTable used default Ins Table.",
                 shown);
        SendFileLine(OUTPUT_INFO, item->GetKey(), text);
        status[index] = kFromDefault;
      } else {
        snprintf(text, sizeof text,
                 drum ? "Used Drum Index = %d. IDTable not defined Drum Table"
                      : "Used Instrument Index = %d. IDTable not defined Ins Table.",
                 shown);
        SendFileLine(OUTPUT_ERROR, item->GetKey(), text);
        result = 0;
      }
    }
  }
  // With an undefined index the table is already wrong, so nothing is reported as unused or
  // disabled on top of it.
  if (result == 0 || !table || level < 0) return result;

  auto warn = [&](uint32_t index) {
    const bool drum = index >= kFirstDrum;
    char text[96];
    snprintf(text, sizeof text, drum ? "Not used Drum Index = %d" : "Not used Instrument Index = %d",
             table->GetEntryNumber(static_cast<int32_t>(index)));
    SendFileLine(OUTPUT_WARNING, table->GetTableFileName(static_cast<int32_t>(index)).c_str(), text);
  };
  if (level == 0) {
    for (uint32_t i = 0; i < kIndexCount; ++i) {
      if (status[i] == kDefinedUnused && table->HasEntry(static_cast<int32_t>(i))) warn(i);
    }
    return result;
  }
  // Marking comes before the samples are collected, because a linked entry keeps its samples
  // needed even when nothing plays it directly.
  for (uint32_t i = 0; i < kIndexCount; ++i) {
    if (table->HasEntry(static_cast<int32_t>(i)) && table->HasLinkedItem(static_cast<int32_t>(i))) {
      status[i] |= kLinked;
    }
  }
  // The samples that something played (or linked) needs.
  std::set<std::string> needed;
  for (uint32_t i = 0; i < kIndexCount; ++i) {
    // The mask takes played, default and linked indexes alike, and leaves out the merely defined
    // ones, whose samples are what the next loop tests.
    if ((status[i] & (kFromDefault | kLinked)) == 0 || !table->HasEntry(static_cast<int32_t>(i))) {
      continue;
    }
    for (const std::string& sample : table->GetSamples(static_cast<int32_t>(i))) needed.insert(sample);
  }
  std::set<std::string> unique;
  for (uint32_t i = 0; i < kIndexCount; ++i) {
    if (status[i] != kDefinedUnused || !table->HasEntry(static_cast<int32_t>(i))) continue;
    if (level >= 2) {
      // Reported only when it needs a sample that nothing played needs.
      bool own = false;
      // If a played index needs a.wav, an unused one with a.wav and b.wav is reported for b.wav,
      // while one with only a.wav is passed over. An entry without samples is passed over too.
      for (const std::string& sample : table->GetSamples(static_cast<int32_t>(i))) {
        if (!needed.count(sample)) {
          own = true;
          unique.insert(sample);
        }
      }
      if (!own) continue;
    }
    if (level == 3 && !synthesis) {
      table->Enable(static_cast<int32_t>(i), false);
      // The set also holds samples of indexes handled earlier in the loop; clearing their bit
      // again changes nothing. Samples in needed never get into it, so what is played keeps its
      // flags.
      for (const std::string& sample : unique) {
        I_PrjStatResInfo* resource = m_projectData->FindResInfo(sample.c_str());
        void* part = nullptr;
        if (resource && resource->QueryInterface(kPrjStatMainPartId, &part) && part) {
          auto* main = static_cast<I_PrjStatResUIDInfo*>(part);
          main->SetFlagsWord(main->GetFlagsWord() & ~2);
        }
      }
      continue;
    }
    warn(i);
  }
  return result;
}
