// Stand-in of the resource service. A resource set is made per file: the
// file must be readable, and the set lists the resources that the project
// data records as used by that file. The instrument set holds copies of
// the instrument and drum entries the build hands it. The service checks
// its inputs: a null set address, an empty name, a chip other than the one
// chosen by operation 9 (or none chosen) is refused with an error line.
#include "common/OutputLine.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/tools/AssetvaultApi.h"
#include "interfaces/tools/IdtscanApi.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Folds ASCII letters only and takes null as an empty string. The result serves as the key of
// m_sets, so "Song.TXT" and "song.txt" mean the same set.
std::string Lower(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A snapshot of one file's resource keys, which changes only when the service refreshes it.
class C_ResourceSet final : public I_AssetvaultResourceSet {
 public:
  explicit C_ResourceSet(const char* name) : m_name(name) {}
  const char* GetName() override { return m_name.c_str(); }
  int32_t GetCount() override { return static_cast<int32_t>(m_resources.size()); }
  // The returned text belongs to the set and is good only until the next Refresh, which clears the
  // list.
  const char* GetResourceName(int32_t index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_resources[static_cast<size_t>(index)].c_str();
  }
  int32_t GetUpdateCount() override { return m_updates; }

  // The resources the project data records for the file.
  void Refresh(I_ModuleStatInfoMgr* hub) {
    // Cleared before the lookup, so a missing hub, an unknown file or a missing list leaves the
    // set empty rather than stale.
    m_resources.clear();
    I_PrjStatSrcFileInfo* file = hub ? hub->FindSrcFileInfo(m_name.c_str()) : nullptr;
    I_CUElementList<I_PrjStatResInfo*>* list = file ? file->GetResInfoList() : nullptr;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      I_PrjStatResInfo* resource = nullptr;
      // Entries that cannot be fetched or have no key are skipped, so the count can be lower than
      // that of the project's list.
      if (list->GetAt(i, &resource) && resource && resource->GetKey()) {
        m_resources.emplace_back(resource->GetKey());
      }
    }
  }
  void CountUpdate() { ++m_updates; }

 private:
  std::string m_name;
  std::vector<std::string> m_resources;
  int32_t m_updates = 0;
};

// Keeps instruments and drums in one map: keys 0 to 127 are instruments and 128 to 255 are drums.
class C_InstrumentSet final : public I_AssetvaultInstrumentSet {
 public:
  explicit C_InstrumentSet(const char* name) : m_name(name) {}
  const char* GetName() override { return m_name.c_str(); }
  int32_t GetInstrumentCount() override { return Count(false); }
  int32_t GetDrumCount() override { return Count(true); }
  // Takes the map key itself, so the paths of drum 5 are found at 133.
  const char* GetSamplePaths(int32_t index) override {
    auto at = m_entries.find(index);
    return at == m_entries.end() ? nullptr : at->second.c_str();
  }
  int32_t HasInstrument(int32_t index) override { return m_entries.count(index) ? 1 : 0; }
  int32_t HasDrum(int32_t index) override { return m_entries.count(index + 128) ? 1 : 0; }
  int32_t AddInstrument(I_IdtInstrument* entry) override { return Add(entry, 0); }
  int32_t AddDrum(I_IdtInstrument* entry) override { return Add(entry, 128); }

 private:
  int32_t Count(bool drums) const {
    int32_t count = 0;
    for (const auto& [index, paths] : m_entries) count += (index >= 128) == drums ? 1 : 0;
    return count;
  }
  // Appends one sample's path, or its file name when the path is null or empty, with a comma
  // before every item but the first.
  static void Join(std::string* paths, I_IdtSample* sample) {
    if (!sample) return;
    const char* path = sample->GetPath();
    if (!path || !*path) path = sample->GetFileName();
    if (!path) return;
    if (!paths->empty()) *paths += ',';
    *paths += path;
  }
  // Copies the paths as text and keeps no pointer to the entry, so the caller may drop it
  // afterwards. A null entry or an index outside 0 to 127 returns 0; the range keeps instruments
  // from spilling into the drum keys.
  int32_t Add(I_IdtInstrument* entry, int32_t base) {
    if (!entry || entry->GetIndex() < 0 || entry->GetIndex() > 127) return 0;
    std::string paths;
    for (uint32_t i = 0; i < entry->GetSampleCount(); ++i) Join(&paths, entry->GetSample(i));
    Join(&paths, entry->GetDrumSample());
    // The voice file is another type than a sample, so the choice between path and file name is
    // repeated here instead of going through Join.
    if (I_IdtVoiceFile* voice = entry->GetVoiceFile()) {
      const char* path = voice->GetPath();
      if (!path || !*path) path = voice->GetFileName();
      if (path) paths += (paths.empty() ? "" : ",") + std::string(path);
    }
    // Adding the same index again replaces the earlier paths; drum 5 is stored at 5 + 128 = 133.
    m_entries[entry->GetIndex() + base] = paths;
    return 1;
  }

  std::string m_name;
  std::map<int32_t, std::string> m_entries;  // drums at index + 128
};

// Owns every set it hands out; callers only borrow the pointers. SelectChip has to succeed before
// sets can be filled or updated, while opening an existing set needs no chip.
class C_Assetvault final : public I_Assetvault {
 public:
  C_Assetvault(I_ModuleStatInfoMgr* hub, platform::HWND owner) : m_hub(hub), m_owner(owner) {}

  int32_t FillResourceSet(I_AssetvaultResourceSet** set, const char* name, const char* chipName,
                          int32_t, int32_t, int32_t, int32_t) override {
    if (!Ready(set, name, chipName, "FillResourceSet")) return 0;
    std::string bytes;
    // The content is not used; reading only proves that the file is readable. It comes before any
    // change, so a failure keeps the set made earlier under this name.
    if (!platform::ReadWholeFile(name, &bytes)) {
      Error(std::string("FillResourceSet: ") + name + ": the file cannot be read.");
      return 0;
    }
    auto made = std::make_unique<C_ResourceSet>(name);
    made->Refresh(m_hub);
    *set = made.get();
    // The caller's pointer was taken before this move, which empties `made`. A set already held
    // under the name is destroyed here, so pointers to it from earlier calls end their life.
    m_sets[Lower(name)] = std::move(made);
    return 1;
  }

  int32_t UpdateResourceSet(I_AssetvaultResourceSet** set, const char* name, const char* chipName,
                            int32_t, int32_t, int32_t) override {
    if (!Ready(set, name, chipName, "UpdateResourceSet")) return 0;
    // The set passed in decides what is refreshed; the name argument only has to be non-empty and
    // is otherwise used in no lookup.
    C_ResourceSet* own = Find(*set);
    if (!own) {
      Error("UpdateResourceSet: the set is not one of this service.");
      return 0;
    }
    own->Refresh(m_hub);
    own->CountUpdate();
    return 1;
  }

  int32_t OpenResourceSet(I_AssetvaultResourceSet** set, const char* name) override {
    if (!set || !name || !*name) {
      Error("OpenResourceSet: no set address or no name.");
      return 0;
    }
    auto at = m_sets.find(Lower(name));
    // An unknown name is an ordinary answer, so it returns 0 without an error line and leaves the
    // caller's pointer alone.
    if (at == m_sets.end()) return 0;
    *set = at->second.get();
    return 1;
  }

  int32_t FillInstrumentSet(I_AssetvaultInstrumentSet** set, const char* name,
                            const char* chipName, int32_t, int32_t, int32_t) override {
    if (!Ready(set, name, chipName, "FillInstrumentSet")) return 0;
    // There is one instrument set per service. Later calls get the same set with its entries, and
    // it keeps the name of the first call.
    if (!m_instruments) m_instruments = std::make_unique<C_InstrumentSet>(name);
    *set = m_instruments.get();
    return 1;
  }

  int32_t Reserved4() override { return 0; }
  // Each notification returns its own running count, 1 at the first call, and ignores its
  // argument.
  int32_t Notify5(int32_t) override { return ++m_notified[0]; }
  int32_t Notify6(int32_t) override { return ++m_notified[1]; }
  int32_t Notify7(int32_t) override { return ++m_notified[2]; }
  int32_t Reserved8() override { return 0; }

  int32_t SelectChip(const char* chipName) override {
    if (!chipName || !*chipName) {
      Error("SelectChip: no chip name.");
      return 0;
    }
    // Any non-empty name is accepted, and a later call replaces the choice for the calls that
    // follow.
    m_selected = chipName;
    return 1;
  }

  int32_t Reserved10() override { return 0; }
  // Destroys the service together with all its sets, so neither may be used afterwards.
  void Release() override { delete this; }

 private:
  // Private, so that outside code can end the object only through Release.
  ~C_Assetvault() = default;

  void Error(const std::string& text) const {
    const std::string line = "Assetvault: " + text;
    // Without an owner window the line goes to stderr, so errors still show when no window is
    // there.
    if (m_owner) {
      SendOutputLine(m_owner, OUTPUT_ERROR, line.c_str(), nullptr, 0);
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
  }

  // Operations 0, 1 and 3 need a set address, a name, and the chip chosen
  // by operation 9, which must be the one the call names.
  template <typename Set>
  bool Ready(Set** set, const char* name, const char* chipName, const char* operation) const {
    if (!set || !name || !*name) {
      Error(std::string(operation) + ": no set address or no name.");
      return false;
    }
    // Tested before the comparison, so that a forgotten SelectChip gets its own message instead of
    // a mismatch with an empty name.
    if (m_selected.empty()) {
      Error(std::string(operation) + ": no chip was selected first.");
      return false;
    }
    if (!chipName || platform::CompareNoCase(chipName, m_selected.c_str()) != 0) {
      Error(std::string(operation) + ": the chip " + (chipName ? chipName : "(none)") +
            " is not the selected chip " + m_selected + ".");
      return false;
    }
    return true;
  }

  // Compares addresses only and never dereferences the argument, so a null or foreign set can be
  // passed and simply finds nothing.
  C_ResourceSet* Find(I_AssetvaultResourceSet* set) const {
    for (const auto& [name, own] : m_sets) {
      if (own.get() == set) return own.get();
    }
    return nullptr;
  }

  // Borrowed and possibly null; it is read again at each fill and update, so it must outlive those
  // calls.
  I_ModuleStatInfoMgr* m_hub;
  platform::HWND m_owner;
  std::string m_selected;
  // Keyed by the lowered name, while each set keeps the spelling it was made with.
  std::map<std::string, std::unique_ptr<C_ResourceSet>> m_sets;
  std::unique_ptr<C_InstrumentSet> m_instruments;
  int32_t m_notified[3] = {};
};

}  // namespace

// The caller owns the result and ends it with Release. Null project data is accepted and leads to
// empty resource sets; only a null `out` is refused.
extern "C" PLATFORM_API int CreateAssetvaultInstance(I_Assetvault** out,
                                                     I_ModuleStatInfoMgr* projectData,
                                                     const char*, platform::HWND owner) {
  if (!out) return 0;
  // The chip is chosen by operation 9; the one given here may be empty.
  *out = new C_Assetvault(projectData, owner);
  return 1;
}
