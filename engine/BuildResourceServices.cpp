// The resource companion's outside services: the resource service
// (Assetvault) with its resource and instrument sets, the instrument-table
// reader's entries taken into the instrument set, the source files related
// through shared resources, the sentence-list and instrument-table
// generators loaded for one call, and the definition passes built on them.
#include "engine/BuildResourceMgr.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/host/HostObjects.h"
#include "interfaces/outside/IdtforgeApi.h"
#include "interfaces/tools/GSen640xApi.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/Path.h"
#include "resources/instrument/IDTCheck720x.h"
#include "resources/object/ConvertToObjFile.h"

#include <set>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

constexpr const char kNoAssetvault[] = "Assetvault.DLL not found !!";
constexpr const char kAssetvaultBoxCaption[] = "BK640x.dll";
constexpr const char kWrapperCaption[] = "Assembler Wrapper";

template <typename T>
const char* NameOf(T* record) {
  const char* name = record ? record->GetName() : nullptr;
  return (name && *name) ? name : (record ? record->GetKey() : nullptr);
}

// A resource is found by its key, an equation by its name.
const char* KeyOrNameOf(I_PrjStatResInfo* resource) { return resource->GetKey(); }
const char* KeyOrNameOf(I_PrjStatAudioEquInfo* equation) { return NameOf(equation); }

bool SameName(const char* a, const char* b) {
  return a && b && platform::CompareNoCase(a, b) == 0;
}

// Appends the name of each resource the source file uses.
void AppendResourcesOf(I_ModuleStatInfoMgr* hub, const char* sourceFile, I_CUStringList* out) {
  I_PrjStatSrcFileInfo* file = hub && sourceFile ? hub->FindSrcFileInfo(sourceFile) : nullptr;
  I_CUElementList<I_PrjStatResInfo*>* list = file ? file->GetResInfoList() : nullptr;
  for (int32_t i = 0; out && list && i < list->GetCount(); ++i) {
    I_PrjStatResInfo* resource = nullptr;
    if (list->GetAt(i, &resource) && resource) out->Add(resource->GetKey());
  }
}

// The instrument table the IDT check reads: the entries of the table the
// reader read (indexes 0-127 instruments, 128-255 drums), the default
// table's entries for the default lookups.
class C_ReaderInstrumentTable : public I_BuildInstrumentTable {
 public:
  // Both readers are the companion's members, read when asked.
  C_ReaderInstrumentTable(I_Idtscan** reader, I_Idtscan** defaults)
      : m_reader(reader), m_defaults(defaults) {}
  bool HasEntry(int32_t index) override {
    return Entry(*m_reader, index) != nullptr && !m_disabled.count(index);
  }
  int32_t GetEntryNumber(int32_t index) override { return index % 128; }
  std::string GetTableFileName(int32_t) override {
    const char* name = *m_reader ? (*m_reader)->GetFileName() : nullptr;
    return name ? name : "";
  }
  std::vector<std::string> GetSamples(int32_t index) override {
    std::vector<std::string> samples;
    I_IdtInstrument* entry = Entry(*m_reader, index);
    if (!entry) return samples;
    auto add = [&samples](I_IdtSample* sample) {
      if (!sample) return;
      const char* path = sample->GetPath();
      if (!path || !*path) path = sample->GetFileName();
      if (path && *path) samples.emplace_back(path);
    };
    if (index >= 128) {
      add(entry->GetDrumSample());
    } else {
      for (uint32_t i = 0; i < entry->GetSampleCount(); ++i) add(entry->GetSample(i));
    }
    return samples;
  }
  // An entry the build took into its instrument set is linked.
  bool HasLinkedItem(int32_t index) override {
    I_IdtInstrument* entry = Entry(*m_reader, index);
    return entry && entry->GetTakenCount() > 0;
  }
  void Enable(int32_t index, bool on) override {
    if (on) {
      m_disabled.erase(index);
    } else {
      m_disabled.insert(index);
    }
  }
  bool DefaultDefines(int32_t index) override {
    return *m_defaults && Entry(*m_defaults, index) != nullptr;
  }

 private:
  static I_IdtInstrument* Entry(I_Idtscan* reader, int32_t index) {
    if (!reader || index < 0 || index > 255) return nullptr;
    return index < 128 ? reader->GetInstrument(index) : reader->GetDrum(index - 128);
  }
  I_Idtscan** m_reader;
  I_Idtscan** m_defaults;
  std::set<int32_t> m_disabled;
};

// The source files whose list (of resources or equations, chosen by
// `listOf`) holds a record of the name; each file once. Their count.
template <typename Record>
int32_t FindSourcesUsing(I_ModuleStatInfoMgr* hub, const char* name, I_CUStringList* out,
                         I_CUElementList<Record*>* (I_PrjStatSrcFileInfo::*listOf)()) {
  I_CUList<I_PrjStatSrcFileInfo>* files = hub ? hub->GetSrcFileInfoList() : nullptr;
  int32_t found = 0;
  for (int32_t i = 0; files && i < files->GetCount(); ++i) {
    I_PrjStatSrcFileInfo* file = files->GetAt(i);
    I_CUElementList<Record*>* list = file ? (file->*listOf)() : nullptr;
    for (int32_t k = 0; list && k < list->GetCount(); ++k) {
      Record* record = nullptr;
      if (list->GetAt(k, &record) && record && SameName(KeyOrNameOf(record), name)) {
        if (out) out->Add(file->GetFileName());
        ++found;
        break;
      }
    }
  }
  return found;
}

// The names of a file's records (resources by key, equations by name), in
// list order.
template <typename Record>
std::vector<const char*> NamesOf(I_CUElementList<Record*>* list) {
  std::vector<const char*> names;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    Record* record = nullptr;
    if (list->GetAt(i, &record) && record && KeyOrNameOf(record)) names.push_back(KeyOrNameOf(record));
  }
  return names;
}

// For each of some names, the source files whose list holds a record of it,
// in the hub's order, each file once (as FindSourcesUsing gives them). The
// names are matched without regard to case, looked up as they are written.
class UsersByName {
 public:
  struct Users {
    std::vector<const char*> files;
    int32_t lastFile = -1;  // the hub's index of the last file taken
  };
  const std::vector<const char*>& Of(const char* name) const {
    static const std::vector<const char*> kNone;
    const auto found = m_users.find(std::string_view(name ? name : ""));
    return found == m_users.end() ? kNone : found->second.files;
  }
  std::unordered_map<std::string, Users, platform::NoCaseHash, platform::NoCaseEqual> m_users;
};

template <typename Record>
UsersByName FindUsers(I_ModuleStatInfoMgr* hub, const std::vector<const char*>& names,
                      I_CUElementList<Record*>* (I_PrjStatSrcFileInfo::*listOf)()) {
  UsersByName users;
  for (const char* name : names) users.m_users.emplace(name, UsersByName::Users());
  I_CUList<I_PrjStatSrcFileInfo>* files = hub ? hub->GetSrcFileInfoList() : nullptr;
  for (int32_t i = 0; files && i < files->GetCount(); ++i) {
    I_PrjStatSrcFileInfo* file = files->GetAt(i);
    I_CUElementList<Record*>* list = file ? (file->*listOf)() : nullptr;
    for (int32_t k = 0; list && k < list->GetCount(); ++k) {
      Record* record = nullptr;
      const char* name = list->GetAt(k, &record) && record ? KeyOrNameOf(record) : nullptr;
      if (!name) continue;
      const auto found = users.m_users.find(std::string_view(name));
      // A file counts once for a name, however often it holds it.
      if (found != users.m_users.end() && found->second.lastFile != i) {
        found->second.lastFile = i;
        found->second.files.push_back(file->GetFileName());
      }
    }
  }
  return users;
}

}  // namespace

// ---- The resource service --------------------------------------------------------

void C_BuildResourceMgr::ReportNoAssetvault() const {
  platform::MessageBox(m_owner, kNoAssetvault, kAssetvaultBoxCaption,
                       platform::MB_OK | platform::MB_ICONERROR);
}

void C_BuildResourceMgr::ReleaseAssetvault() {
  if (m_assetvault) m_assetvault->Release();
  // The sets were the service's: they went with it.
  m_assetvault = nullptr;
  m_resourceSet = nullptr;
  m_instrumentSet = nullptr;
  if (m_assetvaultModule) platform::FreeLibrary(m_assetvaultModule);
  m_assetvaultModule = nullptr;
}

void C_BuildResourceMgr::LoadAssetvault() {
  ReleaseAssetvault();
  m_assetvaultWindow = m_owner;
  const C_CUString path = LibraryPath(kAssetvaultLibrary);
  m_assetvaultModule = CULoadDll(path.GetText(), "Builder", m_owner, 1);
  auto create = CUGetDllProcAs<CreateAssetvaultInstanceFn>(m_assetvaultModule, kAssetvaultEntry,
                                                           "Builder", m_owner, 1);
  if (create) create(&m_assetvault, m_projectData, GetChipName().GetText(), m_owner);
  if (m_assetvault) return;
  // Every failure leaves neither module nor service behind.
  ReleaseAssetvault();
  ReportNoAssetvault();
}

int32_t C_BuildResourceMgr::UpdateInstrumentSet(const char* name, int32_t a, int32_t b,
                                                int32_t c, I_CUStringList* out) {
  m_relatedSources.RemoveAll();
  if (!m_projectData) return 1;
  if (!m_assetvault) {
    ReportNoAssetvault();
    return 0;
  }
  const C_CUString chip = GetChipName();
  m_assetvault->SelectChip(chip.GetText());
  const int32_t result =
      m_assetvault->FillInstrumentSet(&m_instrumentSet, name, chip.GetText(), a, b, c);
  AppendResourcesOf(m_projectData, name, out);
  return result;
}

void C_BuildResourceMgr::UpdateResourceSet(const char* name, int32_t a, int32_t b, int32_t c,
                                           I_CUStringList* out) {
  if (!m_projectData) return;
  if (!m_assetvault) {
    ReportNoAssetvault();
    return;
  }
  const C_CUString chip = GetChipName();
  m_assetvault->SelectChip(chip.GetText());
  if (m_resourceSet) m_assetvault->UpdateResourceSet(&m_resourceSet, name, chip.GetText(), a, b, c);
  I_PrjStatResInfoList* list = m_projectData->GetResInfoList();
  for (int32_t i = 0; out && list && i < list->GetCount(); ++i) {
    const char* source = list->GetAt(i)->GetSourceText();
    if (source && *source) out->Add(source);
  }
}

int32_t C_BuildResourceMgr::CollectResourceSet(const char* name, int32_t a, int32_t b, int32_t c,
                                               I_CUStringList* out, int32_t d,
                                               I_ResourceWindowObject* window) {
  m_relatedSources.RemoveAll();
  if (!m_projectData) return 1;
  if (!m_assetvault) {
    ReportNoAssetvault();
    return 0;
  }
  const platform::HWND remembered = m_owner;
  if (window) {
    m_owner = window->GetWindow();
    window->TakePreviousWindow(remembered);
    // The service reports to the window it was made for.
    if (m_owner != m_assetvaultWindow) LoadAssetvault();
  }
  int32_t result = 0;
  if (m_assetvault) {
    const C_CUString chip = GetChipName();
    m_assetvault->SelectChip(chip.GetText());
    C_CUStringList work;
    CollectRelatedSources(name, &work);
    result = m_assetvault->FillResourceSet(&m_resourceSet, name, chip.GetText(), a, b, c, d);
    if (result) CollectRelatedSources(name, &work);
    m_relatedSources.RemoveAll();
    for (int32_t i = 0; i < work.GetCount(); ++i) {
      if (!SameName(work.GetAt(i), name)) m_relatedSources.Add(work.GetAt(i));
    }
    AppendResourcesOf(m_projectData, name, out);
  }
  m_owner = remembered;
  return result;
}

int32_t C_BuildResourceMgr::OpenResourceSet(const char* name) {
  if (m_resourceSet) return 1;
  if (!m_assetvault) return 0;
  m_assetvault->SelectChip(GetChipName().GetText());
  return m_assetvault->OpenResourceSet(&m_resourceSet, name);
}

void C_BuildResourceMgr::NotifyAssetvault5(int32_t value) {
  if (m_assetvault) m_assetvault->Notify5(value);
}

void C_BuildResourceMgr::NotifyAssetvault6(int32_t value) {
  if (m_assetvault) m_assetvault->Notify6(value);
}

void C_BuildResourceMgr::NotifyAssetvault7(int32_t value) {
  if (m_assetvault) m_assetvault->Notify7(value);
}

// ---- The instrument set ------------------------------------------------------------

int32_t C_BuildResourceMgr::ReplaceInstrument(int32_t index) {
  if (!m_idtscan || !m_instrumentSet) return 0;
  I_IdtInstrument* entry = m_idtscan->GetInstrument(index);
  if (!entry) return m_instrumentSet->HasInstrument(index) ? 1 : 0;
  const int32_t checked = m_idtChecker && m_idtChecker->CheckInstrument(index, 1) ? 1 : 0;
  if (checked) {
    m_instrumentSet->AddInstrument(entry);
    m_idtscan->InstrumentTaken(index);
    for (uint32_t i = 0; i < entry->GetSampleCount(); ++i) {
      I_IdtSample* sample = entry->GetSample(i);
      if (sample) m_instrumentSamples.Add(sample->GetPath());
    }
  }
  return checked;
}

int32_t C_BuildResourceMgr::ReplaceDrum(int32_t index) {
  if (!m_idtscan || !m_instrumentSet) return 0;
  I_IdtInstrument* entry = m_idtscan->GetDrum(index);
  if (!entry) return m_instrumentSet->HasDrum(index) ? 1 : 0;
  const int32_t checked = m_idtChecker && m_idtChecker->CheckDrum(index, 1) ? 1 : 0;
  if (checked) {
    m_instrumentSet->AddDrum(entry);
    m_idtscan->DrumTaken(index);
    if (I_IdtSample* sample = entry->GetDrumSample()) m_drumSamples.Add(sample->GetPath());
  }
  return checked;
}

int32_t C_BuildResourceMgr::TakeInstrumentTable(const char* file) {
  if (!CheckIdtFile(file)) {
    SendLineF(OUTPUT_ERROR, "%s: the instrument table cannot be read.", file);
    return 0;
  }
  int32_t result = 1;
  for (int32_t index = 0; index < 128; ++index) {
    if (m_idtscan->GetInstrument(index) && !ReplaceInstrument(index)) result = 0;
    if (m_idtscan->GetDrum(index) && !ReplaceDrum(index)) result = 0;
  }
  return result;
}

void C_BuildResourceMgr::AddInstrumentTableFiles(I_CUStringList* out) const {
  if (!out || !m_idtscan) return;
  // The checker sets a file's path when it found the file; one it did not
  // find failed the table.
  auto add = [out](const char* path) {
    if (path && *path && !IsStringInList(path, out)) out->Add(path);
  };
  for (int32_t index = 0; index < 128; ++index) {
    if (I_IdtInstrument* entry = m_idtscan->GetInstrument(index)) {
      for (uint32_t i = 0; i < entry->GetSampleCount(); ++i) {
        if (I_IdtSample* sample = entry->GetSample(i)) add(sample->GetPath());
      }
      if (I_IdtVoiceFile* voice = entry->GetVoiceFile()) add(voice->GetPath());
    }
    if (I_IdtInstrument* drum = m_idtscan->GetDrum(index)) {
      if (I_IdtSample* sample = drum->GetDrumSample()) add(sample->GetPath());
    }
  }
}

// ---- Related source files ------------------------------------------------------------

int32_t C_BuildResourceMgr::FindSourcesUsingResource(const char* name, I_CUStringList* out) {
  return FindSourcesUsing(m_projectData, name, out, &I_PrjStatSrcFileInfo::GetResInfoList);
}

int32_t C_BuildResourceMgr::FindSourcesUsingEquation(const char* name, I_CUStringList* out) {
  return FindSourcesUsing(m_projectData, name, out, &I_PrjStatSrcFileInfo::GetAudioEquInfoList);
}

int32_t C_BuildResourceMgr::CollectRelatedSources(const char* sourceFile, I_CUStringList* out) {
  if (!out) return 1;
  auto take = [&](const std::vector<const char*>& found) {
    for (const char* file : found) {
      if (!SameName(file, sourceFile) && !IsStringInList(file, out)) out->Add(file);
    }
  };
  // The users of every name the file uses come from one walk over the
  // project's source files, not from one walk per name.
  if (I_CUElementList<I_PrjStatResInfo*>* list = GetSourceResources(sourceFile)) {
    const std::vector<const char*> names = NamesOf(list);
    const UsersByName users = FindUsers(m_projectData, names, &I_PrjStatSrcFileInfo::GetResInfoList);
    for (const char* name : names) take(users.Of(name));
  }
  if (I_CUElementList<I_PrjStatAudioEquInfo*>* list = GetSourceEquations(sourceFile)) {
    const std::vector<const char*> names = NamesOf(list);
    const UsersByName users =
        FindUsers(m_projectData, names, &I_PrjStatSrcFileInfo::GetAudioEquInfoList);
    for (const char* name : names) take(users.Of(name));
  }
  return 1;
}

// ---- Generators loaded for one call -------------------------------------------------------

platform::HMODULE C_BuildResourceMgr::LoadForCall(const C_CUString& path) const {
  platform::HMODULE library = platform::LoadLibrary(path.GetText());
  if (!library) {
    ShowMessageBoxF(m_owner, kWrapperCaption, "Load '%s' failed !!", platform::MB_OK,
                    path.GetText());
  }
  return library;
}

int32_t C_BuildResourceMgr::BuildSentenceList(AsmParamBlock block, int32_t projectMode,
                                              I_CUStringList* files, int32_t setting) {
  I_PrjStatAudioEquInfoList* sentences = GetAudioEquations();
  if ((!sentences || sentences->GetCount() == 0) && projectMode != 2) return 1;
  if (GenerateSentenceList(sentences, block, projectMode, files, setting)) return 1;
  SendLineF(OUTPUT_ERROR, "Generate sentence list for %s failed!!", block.sourcePath);
  return 0;
}

int32_t C_BuildResourceMgr::GenerateSentenceList(I_PrjStatAudioEquInfoList* equations,
                                                 AsmParamBlock block, int32_t projectMode,
                                                 I_CUStringList* files, int32_t setting) {
  platform::HMODULE library = LoadForCall(LibraryPath(kGSen640xLibrary));
  if (!library) return 0;
  auto entry = platform::GetProc<GenerateSentenceListFn>(library, kGSen640xEntry);
  if (!entry) {
    platform::FreeLibrary(library);
    ShowMessageBoxF(m_owner, kWrapperCaption, "Get process address of '%s' failed !!",
                    platform::MB_OK, "GenerateSentenceList");
    return 0;
  }
  const int32_t result = entry(equations, &block, projectMode, files, setting);
  platform::FreeLibrary(library);
  return result;
}

int32_t C_BuildResourceMgr::GenerateIDTableAsm(const char* outputPath, int32_t systemClock,
                                               uint8_t divisorIndex, uint8_t dividerCode,
                                               const char* userConfiguration) {
  platform::HMODULE library = LoadForCall(LibraryPath(kIdtforgeLibrary));
  if (!library) return 0;
  auto entry = platform::GetProc<GenerateIDTableAsmFileFn>(library, kIdtforgeEntry);
  if (!entry) {
    platform::FreeLibrary(library);
    ShowMessageBoxF(m_owner, "Idtforge", "Get process address of '%s' failed !!", platform::MB_OK,
                    "GenerateIDTable");
    return 0;
  }
  const int32_t result =
      entry(GetChipName().GetText(), systemClock, outputPath, m_projectData, m_instrumentSet,
            divisorIndex, dividerCode, userConfiguration ? userConfiguration : "");
  platform::FreeLibrary(library);
  return result;
}

int32_t C_BuildResourceMgr::UseDefaultIdtFile(const char* path) {
  if (!path || !*path || !platform::FileExists(path)) return 0;
  m_instrumentTableFile = path;
  // The default table is read by a reader of its own, so that the
  // project's table stays as it was read.
  if (!m_idtscan && !LoadIdtscan()) return 1;
  if (!m_defaultReader) {
    auto create = platform::GetProc<CreateIdtscanInstanceFn>(m_idtscanModule, "CreateIdtscanInstance");
    if (create) create(&m_defaultReader, m_owner);
  }
  if (m_defaultReader) {
    m_defaultReader->SetIndexRange(0, 127);
    m_defaultReader->ReadFile(path);
  }
  return 1;
}

I_BuildInstrumentTable* C_BuildResourceMgr::GetInstrumentTable() {
  if (m_instrumentTable) return m_instrumentTable.get();
  const char* read = m_idtscan ? m_idtscan->GetFileName() : nullptr;
  if ((!read || !*read) && m_instrumentTableFile.empty()) return nullptr;
  if (!m_readerTable) {
    m_readerTable = std::make_unique<C_ReaderInstrumentTable>(&m_idtscan, &m_defaultReader);
  }
  return m_readerTable.get();
}

// ---- The definition passes -------------------------------------------------------------

int32_t C_BuildResourceMgr::CompileDefinitionFile(DefinitionVariant variant, const char* file,
                                                  const char* output, I_CUStringList*,
                                                  const char*, I_CUStringList* usedFiles,
                                                  I_CUStringList* resources) {
  m_definitionPass = 1;
  m_generatedFiles.RemoveAll();
  if (!file || !*file || !output || !*output) {
    SendLine(OUTPUT_ERROR, "No definition file or no output was given to compile.");
    return 0;
  }
  const int32_t kind = static_cast<int32_t>(variant);
  if (!CollectResourceSet(file, kind, 0, 0, resources, 0)) {
    SendLineF(OUTPUT_ERROR, "%s: the resource set cannot be made.", file);
    return 0;
  }
  if (!HasResourceSet() && !OpenResourceSet(file)) {
    SendLineF(OUTPUT_ERROR, "%s: the resource set cannot be opened.", file);
    return 0;
  }
  UpdateResourceSet(file, kind, 0, 0, usedFiles);
  // An instrument-table sub-project keeps what it plays in the instrument
  // set.
  if ((HasInstrumentSet() || variant == DefinitionVariant::SubProject) &&
      !UpdateInstrumentSet(file, kind, 0, 0, nullptr)) {
    SendLineF(OUTPUT_ERROR, "%s: the instrument set cannot be made.", file);
    return 0;
  }
  // The sub-project's table is read and each entry the checker accepts
  // enters the instrument set; the reader and the checker report the rest.
  if (variant == DefinitionVariant::SubProject) {
    if (!TakeInstrumentTable(file)) return 0;
    // The table's sounds are inputs of the table as much as its own text.
    AddInstrumentTableFiles(usedFiles);
  }
  // The output is an object of the file (no code of its own: the
  // resources are assembled later from their binaries); its time stamp
  // tells the next build whether the file changed since. It is written
  // whole or not at all.
  C_ConvertToObjFile object(output, 0);
  if (!object.WriteHeader("65C02") || !object.Finish()) {
    SendLineF(OUTPUT_ERROR, "%s could not be written%s.", output, platform::WriteFailureSuffix(output).c_str());
    return 0;
  }
  if (variant == DefinitionVariant::Internal) m_definitionResult = 1;
  return 1;
}

void C_BuildResourceMgr::DefinitionFailed(DefinitionVariant variant, const char*,
                                          const char* output) {
  if (variant == DefinitionVariant::Internal) m_definitionResult = 0;
  // A stale output would let the next build skip the failed file.
  if (output && *output && platform::FileExists(output)) platform::DeleteFile(output);
}

int32_t C_BuildResourceMgr::LoadSavedDefinitionResult(const char* file, const char* output) {
  if (!output || !platform::FileExists(output)) {
    SendLineF(OUTPUT_ERROR, "%s: no saved definition result (%s).", file ? file : "",
              output ? output : "");
    return 0;
  }
  if (!OpenResourceSet(file) && !CollectResourceSet(file, 0, 0, 0, nullptr, 0)) return 0;
  m_definitionResult = 1;
  return 1;
}

void C_BuildResourceMgr::TakeChangedFile(const char* path) {
  // A changed file's set is made again by its next pass.
  if (m_resourceSet && SameName(m_resourceSet->GetName(), path)) m_resourceSet = nullptr;
}
