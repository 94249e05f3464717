// The resource manager of the Stockroom stand-in: one definition in
// memory (NresDefinition.h) behind the service interface of the build
// (interfaces/outside/VaResMgr.h), with its resource and equation lists.
#pragma once
#include "NresDefinition.h"
#include "OlderDefinition.h"
#include "common/CUStringList.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/Path.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class C_StockroomResMgr;

class C_StockroomResEntry final : public I_VaResEntry {
 public:
  C_StockroomResEntry(C_StockroomResMgr& owner, int32_t id, S_NresResource resource);

  const S_NresResource& Data() const { return m_res; }
  // The file's time; a WAV file's sample rate is read when first asked for
  // after this (most builds never ask, and a sound's file is not opened).
  void ReadFileFacts();

  int32_t GetKind() override { return m_res.kind; }
  int32_t GetId() override { return m_id; }
  const char* GetPath() override { return m_res.path.c_str(); }
  void SetLocation(int32_t location) override;
  int32_t GetLocation() override { return m_res.location; }
  int32_t GetStorageIndex() override { return m_res.storage; }
  void SetStorageIndex(int32_t index) override;
  int32_t TestState(int32_t bit) override;
  void SetState(int32_t bit, int32_t on) override;
  int32_t GetFileKind() override { return m_fileKind; }
  void SetFileKind(int32_t kind) override { m_fileKind = kind; }
  void SetFileTime(int64_t modified) override { m_fileTime = modified; }
  int64_t GetFileTime() override { return m_fileTime; }
  int32_t GetProperty(int32_t which) override;
  void SetProperty(int32_t which, int32_t value) override;
  int32_t IsUsed() override { return TestState(1); }
  void SetSize(int32_t size) override { m_size = size < 0 ? 0 : size; }
  int32_t IsUsedBy(int32_t which) override;
  void SetNewFlag(int32_t value) override { m_newFlag = value; }
  int32_t GetDetail() override;
  int32_t GetSize() override { return m_size; }

 private:
  C_StockroomResMgr& m_owner;
  int32_t m_id;
  S_NresResource m_res;
  uint32_t m_state = 0;
  int32_t m_fileKind = 0;
  int64_t m_fileTime = 0;
  int32_t m_size = 0;
  int32_t m_newFlag = 0;
  int32_t m_sampleRate = -1;  // -1: not read yet
};

class C_StockroomResList final : public I_VaResList {
 public:
  explicit C_StockroomResList(C_StockroomResMgr& owner) : m_owner(owner) {}

  void Assign(std::vector<S_NresResource> resources);
  std::vector<S_NresResource> Collect() const;
  // Whether an enabled equation names the entry's sound (the second usage
  // flag).
  bool IsNamedByEquation(const C_StockroomResEntry& entry) const;

  int32_t GetCount() override { return static_cast<int32_t>(m_entries.size()); }
  I_VaResEntry* Find(const char* path) override;
  I_VaResEntry* Create(const char* path) override;
  int32_t DeleteById(int32_t id) override;
  void SetExtensions(int32_t which, I_CUStringList* extensions) override;
  I_VaResEntry* GetNext() override;
  void ResetToHead() override { m_cursor = 0; }

  int32_t KindOfFile(const std::string& path) const;
  std::vector<std::unique_ptr<C_StockroomResEntry>>& Entries() { return m_entries; }
  // The id of the resource whose file name without extension is `name`
  // (any case); 0 when there is none. The name index is made on first use
  // after a change of the list.
  int32_t IdOfName(const std::string& name);

 private:
  C_StockroomResMgr& m_owner;
  std::vector<std::unique_ptr<C_StockroomResEntry>> m_entries;
  size_t m_cursor = 0;
  int32_t m_nextId = 1;
  // Both made on first use after a change of the list (empty: to be made);
  // a created entry joins a path table already made.
  void ForgetIndexes();
  // Names as written, compared without regard to case: a look-up takes the
  // caller's text as it is, without a folded copy.
  std::unordered_map<std::string, int32_t, platform::NoCaseHash, platform::NoCaseEqual> m_idByName;
  // Paths -> their first entry: an open-addressed table of the paths'
  // case-blind hashes with their entries, at least twice the entries in
  // size, so that a look-up reads one slot and compares a path only where
  // the hashes match (a chained map reads a node and its key per step).
  struct S_PathSlot {
    size_t hash;
    C_StockroomResEntry* entry;  // null: free
  };
  std::vector<S_PathSlot> m_byPath;
  size_t m_pathCount = 0;
  void IndexPath(C_StockroomResEntry* entry);
  std::vector<std::string> m_extensions[3];  // voice, melody, other; empty: defaults
};

class C_StockroomEquEntry final : public I_VaEquEntry {
 public:
  C_StockroomEquEntry(C_StockroomResMgr& owner, S_NresEquation equation)
      : m_owner(owner), m_equ(std::move(equation)) {}
  const S_NresEquation& Data() const { return m_equ; }

  int32_t IsEnabled() override { return m_equ.enabled; }
  const char* GetName() override { return m_equ.name.c_str(); }
  int32_t GetLocation() override { return m_equ.location; }
  void SetLocation(int32_t location) override;
  const char* GetText() override { return m_equ.text.c_str(); }
  int32_t GetFileId() override { return m_equ.fileId; }
  int32_t GetItemCount() override;
  int32_t GetItem(int32_t index, int32_t* resourceId, int32_t* channel) override;

 private:
  C_StockroomResMgr& m_owner;
  S_NresEquation m_equ;
  // The sound items of the last GetItemCount: resource id and channel.
  std::vector<std::pair<int32_t, int32_t>> m_items;
  bool m_itemsRead = false;
};

class C_StockroomEquList final : public I_VaEquList {
 public:
  explicit C_StockroomEquList(C_StockroomResMgr& owner) : m_owner(owner) {}
  void Assign(std::vector<S_NresEquation> equations);
  std::vector<S_NresEquation> Collect() const;
  const std::vector<std::unique_ptr<C_StockroomEquEntry>>& Entries() const { return m_entries; }
  // Whether an enabled equation has `name` (any case) as one of its terms.
  // The set of the terms is made on the first question after the list is
  // assigned, so that asking for every resource costs one probe each
  // instead of a walk of every equation.
  bool NamesSound(std::string_view name) const;

  int32_t GetCount() override { return static_cast<int32_t>(m_entries.size()); }
  I_VaEquEntry* Find(const char* name) override;
  I_VaEquEntry* GetNext() override;
  void ResetToHead() override { m_cursor = 0; }

 private:
  C_StockroomResMgr& m_owner;
  std::vector<std::unique_ptr<C_StockroomEquEntry>> m_entries;
  size_t m_cursor = 0;
  mutable std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual> m_soundNames;
  mutable bool m_soundNamesMade = false;
};

class C_StockroomResMgr final : public I_VaResMgr {
 public:
  C_StockroomResMgr();

  void Release() override;                                          // 0
  // 3: a definition that does not load is refused with an error line; the
  // one held stays, and the refused file is not written until it opens.
  int32_t Open(const char* path) override;
  // 4: 0 after an error line, the file as it was.
  int32_t Write(const char* path) override;
  // 5: ends a conversion of older definitions: the settings record and the
  // older internal definition that Import kept are forgotten.
  int32_t EndConversion() override;
  int32_t SetChip(const char* chipName) override;                   // 12
  int32_t GetSoundFolderCount() override;                           // 17
  const char* GetSoundFolder(int32_t index) override;               // 18
  I_VaResList* GetResourceList() override { return &m_resources; }  // 22
  I_VaEquList* GetEquationList() override { return &m_equations; }  // 23
  // 25: replaces the open definition by the older definition of the path
  // (OlderDefinition.h), fitted to the chip by the settings record, which
  // is kept with the path for the sub-folder imports of Command 2 until
  // EndConversion. 0 after an error line; the open definition then stays.
  int32_t Import(const char* oldPath, const void* settingsRecord) override;
  int32_t Refresh() override;                                       // 27
  void SetInternalRomShare(int32_t percent) override;               // 28
  int32_t UsesDefinitionFolder() override { return m_definitionFolder.empty() ? 0 : 1; }  // 31
  const char* GetDefinitionFolder() override { return m_definitionFolder.c_str(); }  // 34
  void SetOwnerWindow(platform::HWND owner) override { m_owner = owner; }  // 36
  I_VaResList* GetResInfoContainer() override { return &m_resources; }  // 37
  const char* GetFileName(int32_t fileId) override;                 // 38
  // 39: changed in memory, or the definition file or one of its resource
  // files written after the stamp that the last slot 40 left beside the
  // definition ("<definition>.stamp"), so that a later process sees it.
  int32_t IsChanged() override;
  // 40: clears the counts and the change, and stamps the definition.
  void OnBuildDone(int32_t value) override;
  VaChipSettings* GetChipSettings() override { return &m_chipSettings; }  // 41
  int32_t Command(int32_t code, const void* parameter, int32_t zero) override;  // 43

  // For the lists and entries.
  void MarkChanged() { m_changed = true; }
  void Warning(const std::string& text, const std::string& file = std::string(), int line = 0);
  void Error(const std::string& text, const std::string& file = std::string(), int line = 0);
  const C_StockroomEquList& Equations() const { return m_equations; }
  int32_t GetRomShare() const { return m_romShare; }
  const std::string& GetChip() const { return m_chipName; }
  // The channel number of the chip's default speech channel (the chip
  // information's "DefaultSpeechChannel", by its trailing digits), which an
  // equation item that names no channel plays on; -1 without a chip, for a
  // chip that the chip information does not know, or a default without
  // digits. Looked up once for each chip set.
  int32_t GetDefaultChannel();
  const std::vector<std::string>& GetSearchFolders() const { return m_searchFolders; }

 private:
  ~C_StockroomResMgr() = default;
  void Send(int kind, const std::string& text, const std::string& file, int line);
  void RebuildSoundFolders();
  // Imports one older file on top of `start` with the kept settings; the
  // file's own folder, then `extraFolder` (may be empty), then the search
  // folders are looked in for its sounds. 0 after the error line.
  int32_t ImportOlder(const std::string& file, S_NresDefinition start, const std::string& extraFolder);
  // Makes the definition the open one (the path kept); `changed`: it
  // differs from the file.
  void TakeDefinition(S_NresDefinition definition, bool changed);

  platform::HWND m_owner = nullptr;
  std::string m_path;  // the open definition; file id 1
  std::string m_chipName;
  int32_t m_defaultChannel = -1;
  bool m_defaultChannelKnown = false;  // m_defaultChannel is that of m_chipName
  std::string m_definitionFolder;
  std::vector<S_NresLine> m_layout;  // the lines of the definition read
  // The definition files that failed to open (normalized paths), until one
  // opens: none of them is written.
  std::unordered_set<std::string, platform::NoCaseHash, platform::NoCaseEqual> m_refused;
  int32_t m_romShare = 0;
  bool m_changed = false;
  C_StockroomResList m_resources;
  C_StockroomEquList m_equations;
  std::vector<std::string> m_soundFolders;
  std::vector<std::string> m_searchFolders;
  VaChipSettings m_chipSettings = {};
  // The conversion under way: set by Import, cleared by EndConversion.
  bool m_converting = false;
  S_OlderImportSettings m_importSettings;
  std::string m_importedFrom;
  S_NresDefinition m_importedBase;  // what Import made of it
};
