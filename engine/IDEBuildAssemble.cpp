// The build object's assembling: one source file through the family's
// assembler library (its share of the common body of the build base), the
// generated resource sources, the sources of one folder, the definition
// passes that compile the project's resource definition files, compiling
// one file for the host, and the resource and equation name lists that the
// generated sources need.
//
// The definition passes compile through the resource companion (the
// resource-locate processor), which also writes the sentence list.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/BuildObjectSteps.h"
#include "engine/BuildStrings.h"
#include "engine/ChipOptionDefines.h"
#include "engine/IDEBuildK640.h"
#include "engine/OutputNames.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/hub/FlexpinCurveRecord.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Profile.h"

namespace {

// The file of a count line goes in the line's file field: a long path in
// the text would cut the counts off.
constexpr const char* kPassCountFormat = "%d error(s), %d warning(s)";
// The outputs of a generated resource source that go before it is assembled.
constexpr char kResourceOutputExtensions[] = ".oc\0.lst\0";

// Splits a text at ',' and ';' into trimmed items, leaving out empty ones.
void SplitItems(const char* text, C_CUStringList& list) {
  if (!text) return;
  std::string item;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == ';' || *p == '\0') {
      C_CUString trimmed(item);
      trimmed.TrimLeft();
      trimmed.TrimRight();
      if (!trimmed.empty()) list.Add(trimmed.GetText());
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
}

// Calls `take` with each item of a text split at ',' and ';', trimmed of
// blanks, tabs and line ends, leaving out empty ones (as SplitItems does).
template <typename Take>
void ForEachUsedItem(const char* text, Take take) {
  if (!text) return;
  constexpr std::string_view kBlanks = " \t\n";
  std::string_view rest(text);
  while (true) {
    const size_t end = rest.find_first_of(",;");
    std::string_view item = rest.substr(0, end);
    const size_t first = item.find_first_not_of(kBlanks);
    if (first != std::string_view::npos) {
      item = item.substr(first, item.find_last_not_of(kBlanks) - first + 1);
      take(item);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

// Whether the path ends in ".sil" or ".mid", ignoring case: only such a
// path can be one of the build's own silences.
bool MayBeBuildSilence(std::string_view path) {
  if (path.size() < 4) return false;
  char ext[4];
  for (size_t i = 0; i < 4; ++i) {
    ext[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[path.size() - 4 + i])));
  }
  const std::string_view folded(ext, 4);
  return folded == ".sil" || folded == ".mid";
}

// A used file that is not handed on: silences (".sil") and the generated
// silence melodies ("_MIDI_SIL*.mid") are the build's own.
bool IsBuildSilence(const char* path) {
  const C_CUFilePath file(path);
  const C_CUString ext = file.GetExt();
  if (ext.CompareNoCase(".sil") == 0) return true;
  return ext.CompareNoCase(".mid") == 0 && file.GetName().Left(9).CompareNoCase("_MIDI_SIL") == 0;
}

// The main part (query id 3) of a statistic; null when it has none.
template <typename Stat>
I_PrjStatResUIDInfo* MainPart(Stat* stat) {
  void* object = nullptr;
  if (!stat || !stat->QueryInterface(3, &object)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(object);
}

bool IsExternal(I_PrjStatResUIDInfo* main) { return main && main->GetMemory() != 0; }

// Marks a statistic as taken into a name list.
void MarkListed(I_PrjStatResUIDInfo* main) {
  if (main) main->SetFlagsWord(main->GetFlagsWord() | 2);
}

// Adds the name once (the index knows what the list holds); marks the
// statistic when it is added.
void AddListed(I_CUStringList* list, C_CUStringListIndex& listed, const char* name,
               I_PrjStatResUIDInfo* main) {
  if (!list || !name || !*name || listed.Contains(name)) return;
  list->Add(name);
  listed.Note(name);
  MarkListed(main);
}

// The distinct files of a statistic's source references.
void ReferenceFiles(C_SrcFileLineList* refs, C_CUStringList& files) {
  if (!refs) return;
  for (int32_t i = 0; i < refs->GetCount(); ++i) {
    const I_SrcFileLine* ref = refs->GetAt(i);
    if (ref && !IsStringInList(ref->GetFileName(), &files)) files.Add(ref->GetFileName());
  }
}

// A pin converted to an output of PWM type 1 drives the hardware PWM: the
// first such pin of the 32 decides.
bool UsesHardwarePwm(I_FlexpinPinMapInfoMgr* pinMap) {
  for (int32_t pin = 0; pin < 32; ++pin) {
    uint16_t port = 0;
    uint8_t portPin = 0, pwmType = 0, stopValue = 0, keepLevel = 0, multiPin = 0;
    const S_FlexpinCurveRecord* record =
        pinMap->GetPin8(pin, &port, &portPin, &pwmType, &stopValue, &keepLevel, &multiPin);
    if (record && record->Convert == 1 && pwmType == 1) return true;
  }
  return false;
}

const char* EquationName(I_PrjStatAudioEquInfo* equation) {
  const char* name = equation->GetName();
  return (name && *name) ? name : equation->GetKey();
}

}  // namespace

// ---- Services of the resource steps ------------------------------------------------

int32_t C_IDEBuildK640::CallResourceLocateProcessor(DefinitionVariant variant,
                                                    const C_CUString& file,
                                                    const C_CUString& output,
                                                    C_CUStringList& arguments) {
  C_BuildResourceMgr& companion = ResourceCompanion();
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString internalFolder;
  MakeOutputNames(*this, hostFolders).GetInternalOutputFolder(internalFolder);
  C_CUStringList usedFiles, resources;
  const int32_t ok =
      companion.CompileDefinitionFile(variant, file.GetText(), output.GetText(), &arguments,
                                      internalFolder.GetText(), &usedFiles, &resources);
  if (ok && m_env) {
    // The resources go in the place of the resource text (only the internal
    // pass gives them), the used files in that of the used-file list.
    auto join = [](C_CUStringList& list) {
      std::string text(StringListToCommaText(&list, nullptr, 0) + 1, '\0');
      StringListToCommaText(&list, text.data(), text.size());
      return text;
    };
    const std::string resourceText = join(resources);
    const std::string usedText = join(usedFiles);
    const bool internal = variant == DefinitionVariant::Internal;
    HandDependencyLists(file.GetText(),
                        internal && resources.GetCount() ? resourceText.c_str() : nullptr,
                        usedFiles.GetCount() ? usedText.c_str() : nullptr);
  }
  // What the compile generated is an output of both source folders.
  C_CUStringList& generated = companion.GetGeneratedFiles();
  for (int32_t kind : {kFolderInternalSource, kFolderExternalSource}) {
    I_BuildFolder* source = m_folders[kind];
    if (!source || !m_host) continue;
    std::string extensions = std::string(source->GetObjectExtension()) + '\0' + '\0';
    for (int32_t i = 0; i < generated.GetCount(); ++i) {
      m_host->RemoveOutputs(generated.GetAt(i), extensions.data(), 5, GetFolderDisplayName(source));
    }
  }
  // The external definition builds on the internal result: a new internal
  // result makes its outputs stale.
  I_BuildFolder* definitions = m_folders[kFolderExternalDefinition];
  C_CUString externalFile;
  C_BuildObjectOutputFolders definitionFolders(m_host);
  if (variant != DefinitionVariant::External && m_host && definitions &&
      MakeOutputNames(*this, definitionFolders).GetExternalDefinitionFile(externalFile)) {
    const char* extension = definitions->GetObjectExtension();
    std::string extensions = std::string(extension ? extension : "") + '\0' + '\0';
    m_host->RemoveOutputs(externalFile.GetText(), extensions.data(), 5,
                          GetFolderDisplayName(definitions));
  }
  if (!ok) companion.DefinitionFailed(variant, file.GetText(), output.GetText());
  return ok;
}

int32_t C_IDEBuildK640::GenerateResourceInformation(int32_t force, int32_t* ran) {
  return GenerateResourceInfo(force, ran);
}

int32_t C_IDEBuildK640::AutoAdjustResourceLocations() {
  AutoAdjustResources();
  return 1;
}

int32_t C_IDEBuildK640::GenerateSentenceList(const AsmParamBlock& block, I_CUStringList* files) {
  // The one byte of the build the generator reads is the playback divisor
  // index.
  return ResourceCompanion().BuildSentenceList(block, m_projectMode, files, m_playbackDivisor);
}

void C_IDEBuildK640::AddChipOptionDefines(I_CUStringList* defines) {
  ChipOptionFacts facts;
  facts.chipName = ProjectChipName();
  facts.mask = m_maskOption.GetBuffer();
  facts.maskSize = m_maskOption.GetCurrentSize();
  facts.synthMidiDefine = AskSynthMidiDefine();
  facts.playByIndexCount = m_playByIndexCount;
  void* object = nullptr;
  if (m_projectData && m_projectData->QueryInterface(kHubFlexpinPinMap, &object) && object) {
    auto* pinMap = static_cast<I_FlexpinPinMapInfoMgr*>(object);
    facts.hasPwmObject = true;
    const char* timer = pinMap->GetFirmwarePWMTimer();
    facts.pwmTimer = timer ? timer : "";
    facts.hardwarePwm = UsesHardwarePwm(pinMap);
  }
  facts.definitionFile = m_activeDefinitionFile.GetText();
  C_CUStringList chipConfig;
  AddChipConfigDefines(&chipConfig);
  for (int32_t i = 0; i < chipConfig.GetCount(); ++i) facts.chipConfigDefines.emplace_back(chipConfig.GetAt(i));
  ::AddChipOptionDefines(facts, defines,
                         [this](int kind, const std::string& text) { SendLine(kind, text.c_str()); });
}

C_CUString C_IDEBuildK640::AskSynthMidiDefine() const {
  if (!m_currentOptions) return C_CUString();
  I_ChipItem* item = LookUpChipItem(ProjectChipName());
  const char* define = nullptr;
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    const C_CUString name = C_CUFilePath(m_currentOptions->m_synthLibFile.GetText()).GetFileName();
    if (I_ChipSynthLibInfo* library = name.empty() ? nullptr : info->FindSynthLibrary(name.GetText())) {
      define = GetSynthMidiDefine(library->GetFlags());
    }
  }
  if (item) item->Release();
  return C_CUString(define ? define : "");
}

// ---- Small helpers ------------------------------------------------------------------

int32_t C_IDEBuildK640::MayGoOn() const {
  return (!m_cancel && m_errorCount == 0 && m_warningCount < MaxWarnings()) ? 1 : 0;
}

void C_IDEBuildK640::ClearCountsAndFlags() {
  ForgetResolvedFiles();
  m_limitReached = 0;
  m_cancel = 0;
  m_errorCount = 0;
  m_warningCount = 0;
}

void C_IDEBuildK640::ResetBuildStatistics() {
  m_buildStatistics = TableCountRecord{};
  if (m_projectData) m_projectData->SetFlag(reinterpret_cast<intptr_t>(&m_buildStatistics));
}

void C_IDEBuildK640::EnsureOutputFolders() {
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  C_CUString folder;
  if (names.GetInternalOutputFolder(folder)) MakeDirectoryPath(folder.GetText());
  if (names.GetExternalOutputFolder(folder)) MakeDirectoryPath(folder.GetText());
}

int32_t C_IDEBuildK640::FolderFiles(I_BuildFolder* folder, C_CUStringList& files) {
  if (folder) CollectFolderFiles(folder, &files);
  return files.GetCount();
}

int32_t C_IDEBuildK640::FolderHoldsFile(I_BuildFolder* folder, const char* path) {
  return FolderListsFile(folder, path) ? 1 : 0;
}

int32_t C_IDEBuildK640::SingleFileOf(I_BuildFolder* folder, C_CUString& file) {
  C_CUStringList files;
  if (FolderFiles(folder, files) != 1) return 0;
  file = files.GetAt(0);
  return 1;
}

C_CUString C_IDEBuildK640::FirstFileOf(I_BuildFolder* folder) {
  C_CUStringList files;
  return FolderFiles(folder, files) > 0 ? C_CUString(files.GetAt(0)) : C_CUString();
}

C_CUString C_IDEBuildK640::OutputOf(I_BuildFolder* folder, const char* file) {
  char output[kBuildPathBufferSize] = {};
  ForwardFolderMessage(folder, file, folder ? folder->GetObjectExtension() : "", output);
  return C_CUString(output);
}

void C_IDEBuildK640::AddPassArguments(const char* file, C_CUStringList& arguments) const {
  arguments.Add(C_CUFilePath(file).GetFolder().GetText());
  arguments.Add(C_CUFilePath(m_projectPath.GetText()).GetFolder().GetText());
  GetProjectIncludeFolders(arguments);
  GetSystemIncludeFolders(arguments);
}

void C_IDEBuildK640::RebuildResourceManagerFolders(C_CUStringList& arguments) {
  m_resourceManagerFolders.RemoveAll();
  if (!m_resourceManager) return;
  if (m_resourceManager->UsesDefinitionFolder()) {
    // One definition folder stands for all sound folders and is searched
    // first.
    const char* folder = m_resourceManager->GetDefinitionFolder();
    if (!folder || !*folder) return;
    m_resourceManagerFolders.Add(folder);
    arguments.InsertAt(0, folder);
    return;
  }
  const int32_t count = m_resourceManager->GetSoundFolderCount();
  for (int32_t i = 0; i < count; ++i) {
    const char* folder = m_resourceManager->GetSoundFolder(i);
    if (!folder || !*folder) continue;
    const std::string entry = WithSeparator(folder);
    m_resourceManagerFolders.Add(entry.c_str());
    arguments.Add(entry.c_str());
  }
}

void C_IDEBuildK640::SendPassCountLine(const char* file) const {
  C_CUString counts;
  counts.Format(kPassCountFormat, m_errorCount, m_warningCount);
  SendFileLine(OUTPUT_INFO, file, counts.GetText());
}

void C_IDEBuildK640::ClearResourceStatistics() {
  if (!m_projectData) return;
  // Keys first: removing a statistic changes the list that is walked.
  C_CUStringList keys;
  if (I_PrjStatResInfoList* resources = m_projectData->GetResInfoList()) {
    resources->CollectKeys(&keys);
  }
  for (int32_t i = 0; i < keys.GetCount(); ++i) m_projectData->RemoveResInfo(keys.GetAt(i));
  keys.RemoveAll();
  if (I_PrjStatAudioEquInfoList* equations = m_projectData->GetAudioEquInfoList()) {
    for (int32_t i = 0; i < equations->GetCount(); ++i) keys.Add(equations->GetAt(i)->GetKey());
  }
  for (int32_t i = 0; i < keys.GetCount(); ++i) m_projectData->RemoveAudioEquInfo(keys.GetAt(i));
}

// ---- One file -------------------------------------------------------------------------

int32_t C_IDEBuildK640::AssembleFile(I_BuildFolder* folder, AsmParamBlock* block,
                                     const C_CUString& source, const C_CUString& output,
                                     int32_t announce) {
  if (!folder || !block) return 0;
  if (!CheckAsmTexts(source.GetText(), output.GetText())) return 0;
  const auto setOutput = [&] {
    memset(block->objectPath, 0, sizeof(block->objectPath));
    strncpy(block->objectPath, output.GetText(), kAsmPathMax);
  };
  if (source.CompareNoCase(output.GetText()) == 0) {
    // Translating a file onto itself would destroy the source.
    SendLineF(OUTPUT_ERROR, "Input file '%s' and output file has the same path name",
              output.GetText());
    setOutput();
    return 0;
  }
  const bool copied = C_CUFilePath(source.GetText())
                          .GetFileName()
                          .CompareNoCase(C_CUFilePath(output.GetText()).GetFileName().GetText()) == 0;
  // No file of the project is overwritten or removed as an output: neither
  // the output, nor (when the file is translated) its companions, whose
  // earlier copies go first, nor the translation beside the source.
  C_CUStringList extensions;
  if (!copied) ReadFolderExtensions(folder, extensions);
  if (!CheckRunOutputs(source, output, extensions, !copied)) {
    setOutput();
    return 0;
  }
  if (copied) {
    // The output is the source itself, only in another folder: a copy.
    setOutput();
    if (!platform::CopyFile(source.GetText(), output.GetText(), false)) {
      SendLineF(OUTPUT_ERROR, "Could not copy [%s] to [%s].", source.GetText(), output.GetText());
      return 0;
    }
    return 1;
  }
  return C_BuildBase::AssembleFile(folder, block, source, output, announce);
}

int32_t C_IDEBuildK640::CheckRunOutputs(const C_CUString& source, const C_CUString& output,
                                        const C_CUStringList& extensions, bool translated) const {
  C_CUStringList outputs;
  outputs.Add(output.GetText());
  const C_CUString stem = C_CUFilePath(output.GetText()).GetPathWithoutExt();
  for (int32_t i = 0; i < extensions.GetCount(); ++i) {
    outputs.Add((stem + extensions.GetAt(i)).GetText());
  }
  if (translated) outputs.Add((source + C_OutputNames::kTranslationSuffix).GetText());
  return CheckOutputsSpareProjectFiles(outputs);
}

void C_IDEBuildK640::BeforeAsmRun(AsmParamBlock* block, const C_CUString&) {
  // The run registers the source anew: what it left in the statistics last
  // time goes first.
  if (m_projectData) m_projectData->RemoveSrcFile(block->sourcePath);
  // A line the library writes tells that it met such a definition in this
  // run.
  m_buildStatistics.userCmd.line = 0;
  m_buildStatistics.instrument.line = 0;
}

void C_IDEBuildK640::HandAsmResults(AsmParamBlock* block) {
  // The used files, split at ',' and ';', trimmed, without empty items and
  // the build's own silences, joined by ',': a source that plays an
  // equation uses every sound of it, so this is done per used file.
  std::string text;
  std::string item;
  ForEachUsedItem(block->dependencyList, [&](std::string_view used) {
    if (MayBeBuildSilence(used)) {
      item.assign(used);
      if (IsBuildSilence(item.c_str())) return;
    }
    text.append(used).push_back(',');
  });
  if (!text.empty()) text.pop_back();
  HandDependencyLists(block->sourcePath, block->includeList, text.c_str());
}

void C_IDEBuildK640::AfterAsmRun(AsmParamBlock* block, int32_t done) {
  if (!done) return;
  ApplyStatisticsEntry(m_buildStatistics.userCmd, block->sourcePath, true);
  ApplyStatisticsEntry(m_buildStatistics.instrument, block->sourcePath, false);
}

void C_IDEBuildK640::ApplyStatisticsEntry(AsmDefinitionPlace& entry, const char* source,
                                          bool userCmd) {
  if (entry.line == 0) return;  // not met in this run
  memset(entry.file, 0, sizeof(entry.file));
  strncpy(entry.file, source, sizeof(entry.file) - 1);
  if (!m_projectData) return;
  I_SrcEventIndexInfo* current =
      userCmd ? m_projectData->GetUserCmdIndexInfo() : m_projectData->GetInstrumentSrcIndexInfo();
  const char* currentFile = current ? current->GetSrcFile() : nullptr;
  // A definition in the internal folder is kept against one met elsewhere;
  // the same file met again updates its own place.
  if (currentFile && *currentFile && C_CUString(currentFile).CompareNoCase(source) != 0 &&
      FolderHoldsFile(m_folders[kFolderInternalSource], currentFile)) {
    return;
  }
  StoreDefinitionPlace(entry, userCmd);
}

void C_IDEBuildK640::StoreDefinitionPlace(const AsmDefinitionPlace& place, bool userCmd) {
  // The translator counts a table's entries; the project data keeps the
  // highest index they cover, which the event checks and the build report
  // compare the used indexes with (no entries: -1, nothing defined).
  const int32_t highest = place.entryCount - 1;
  if (userCmd) {
    m_projectData->SetUserCmdIndexInfo(place.file, place.line, highest);
  } else {
    m_projectData->SetInstrumentSrcIndexInfo(place.file, place.line, highest);
  }
}

void C_IDEBuildK640::BeforeCompileSummary(const char* sourcePath) {
  SendPassCountLine(sourcePath);
  m_compileCountSent = true;
}

void C_IDEBuildK640::FillAsmParams(AsmParamBlock* block, const C_CUString& source,
                                   const C_CUString& output, int32_t errorBudget,
                                   int32_t warningBudget) {
  C_BuildBase::FillAsmParams(block, source, output, errorBudget, warningBudget);
  if (!block) return;

  // The resource manager's folders join the search folders: first when it
  // gives one definition folder, else after the others.
  if (m_resourceManagerFolders.GetCount() > 0 && block->searchFolders) {
    C_CUStringList old;
    SplitItems(block->searchFolders, old);
    delete[] block->searchFolders;
    C_CUStringList joined;
    const bool foldersFirst = m_resourceManager && m_resourceManager->UsesDefinitionFolder();
    joined.AddList(foldersFirst ? &m_resourceManagerFolders : &old);
    joined.AddList(foldersFirst ? &old : &m_resourceManagerFolders);
    block->searchFolders = JoinNonEmptyItems(&joined);
  }

  if (m_currentOptions) {
    C_CUStringList defines;
    AddChipOptionDefines(&defines);
    m_currentOptions->m_extraDefines = defines;
  }

  // One context for the whole build: the options record, then the build
  // statistics record that the library writes its table counts into.
  SetAsmOptionsRecord(source);
  m_asmContext.tableCounts = &m_buildStatistics;
  block->asmContext = &m_asmContext;

  const C_CUString ini = C_CUFilePath(m_libraryPath.GetText()).GetFolder() + "BK640x.ini";
  const platform::UINT withoutLines =
      platform::GetPrivateProfileInt("Assembler", "WithoutSourceLine", 0, ini.GetText());
  if (withoutLines == 1 || output.find("_%IDT%") != std::string::npos) {
    block->hostFlags |= kAsmFlagNoSourceLines;
  }
}

void C_IDEBuildK640::SetAsmOptionsRecord(const C_CUString& source) {
  // The translator's tempo and sample-rate tables take the clock from the
  // record: the build's one system clock, the same that the clock source,
  // the IDT table and the packing step take (the mask option's on chips
  // whose clock is a mask option; an out-of-range setting is the chip's
  // default clock).
  AsmOptionsRecord* record =
      m_currentOptions
          ? m_currentOptions->GetAsmOptionsRecord(static_cast<uint32_t>(GetSystemClock()))
          : nullptr;
  m_asmContext.options = record;
  if (!record) return;
  uint32_t flags = 0;
  if (!FolderHoldsFile(m_folders[kFolderInternalSource], source.GetText()) &&
      FolderHoldsFile(m_folders[kFolderExternalSource], source.GetText())) {
    flags |= kAsmFolderExternalSource;
  }
  if (m_externalSubProject) flags |= kAsmFolderExternalSubProject;
  record->folderFlags = flags;
  record->cueWeaveFlag = (m_projectMode == 2 && HasExternalCueWeaveRecords()) ? 1 : 0;
  record->projectData = m_projectData;
  record->resourceManager = m_resourceManager;
}

int32_t C_IDEBuildK640::HasExternalCueWeaveRecords() {
  const auto externalMarked = [](I_PrjStatResUIDInfo* main) {
    return IsExternal(main) && (main->GetFlagsWord() & 1);
  };
  if (m_projectData) {
    if (I_PrjStatResInfoList* resources = m_projectData->GetResInfoList()) {
      for (int32_t i = 0; i < resources->GetCount(); ++i) {
        if (externalMarked(MainPart(resources->GetAt(i)))) return 1;
      }
    }
    if (I_PrjStatAudioEquInfoList* equations = m_projectData->GetAudioEquInfoList()) {
      for (int32_t i = 0; i < equations->GetCount(); ++i) {
        if (externalMarked(MainPart(equations->GetAt(i)))) return 1;
      }
    }
  }
  C_CUStringList files;
  C_OutputNames::GetActiveSubProjectFiles(m_folders[kFolderExternalSource], &files);
  return files.GetCount() > 0 ? 1 : 0;
}

// ---- Generated resource sources ----------------------------------------------------

int32_t C_IDEBuildK640::AssembleWithDll(I_CUStringList* sources, const char* outputFolder,
                                        const char* folderName, uint32_t bits) {
  if (!sources || sources->GetCount() == 0) return 1;
  if (!MayGoOn()) return 0;
  I_BuildFolder* folder = m_folders[kFolderInternalSource];
  I_BuildToolResolver* resolver = folder ? folder->GetToolResolver() : nullptr;
  const char* chip = ProjectChipName();
  const char* libraryPath = resolver ? resolver->GetLibraryPath(chip) : nullptr;
  if (!libraryPath || !*libraryPath) {
    SendLineF(OUTPUT_ERROR, "No assembler library for chip [%s] in the internal folder.", chip);
    return 0;
  }
  m_runningLibrary = platform::LoadLibrary(libraryPath);
  if (!m_runningLibrary) {
    SendLineF(OUTPUT_ERROR, "The assembler library could not be loaded: %s",
              platform::GetLoadError().c_str());
    return 0;
  }
  auto entry = platform::GetProc<RunAsmFn>(m_runningLibrary, "RunAsm");
  if (!entry) {
    FreeRunningLibrary();
    SendLineF(OUTPUT_ERROR, "The assembler library [%s] has no RunAsm entry.", libraryPath);
    return 0;
  }
  int32_t result = 0;
  for (int32_t i = 0; i < sources->GetCount(); ++i) {
    const C_CUString source(sources->GetAt(i));
    const C_CUString output = C_CUString(outputFolder ? outputFolder : "") +
                              C_CUFilePath(source.GetText()).GetName() + ".oc";
    result = AssembleResourceSource(entry, source, output, folderName);
    if (!result) break;
    m_stateFlags |= bits;
  }
  FreeRunningLibrary();
  return result;
}

int32_t C_IDEBuildK640::AssembleResourceSource(RunAsmFn entry, const C_CUString& source,
                                               const C_CUString& output, const char* folderName) {
  if (!CheckAsmTexts(source.GetText(), output.GetText())) return 0;
  C_CUStringList extensions;
  MultiStringToStringList(kResourceOutputExtensions, sizeof kResourceOutputExtensions, &extensions);
  if (!CheckRunOutputs(source, output, extensions, true)) return 0;
  AsmParamBlock block{};
  FillAsmParams(&block, source, output, MaxErrors() - m_errorCount, MaxWarnings() - m_warningCount);
  const C_CUString fileName = C_CUFilePath(source.GetText()).GetFileName();
  const int32_t errorsBefore = m_errorCount;
  int32_t done = 0;
  // A stale object that stays would be linked as if it were new.
  if (m_host &&
      m_host->RemoveOutputs(output.GetText(), kResourceOutputExtensions, 5, folderName) == -1) {
    SendLineF(OUTPUT_ERROR, "%s was not assembled: its earlier outputs could not be removed.",
              fileName.GetText());
  } else {
    const int32_t answer = entry(&block);
    done = OnAssembleDone(&block);
    if (answer == 0 && m_errorCount == errorsBefore) {
      ReportSilentFailure(fileName.GetText());
      done = 0;
    }
  }
  delete[] block.searchFolders;
  return (!m_cancel && done && m_errorCount < MaxErrors()) ? 1 : 0;
}

int32_t C_IDEBuildK640::AssembleResourceSources(const char* internalOutputFolder,
                                                const char* externalOutputFolder,
                                                I_CUStringList* internalSources,
                                                I_CUStringList* externalSources) {
  const bool hasInternal = internalSources && internalSources->GetCount() > 0;
  const bool hasExternal = externalSources && externalSources->GetCount() > 0;
  if (!hasInternal && !hasExternal) return 1;
  const C_CUString internalEntry = hasInternal ? internalSources->GetAt(0) : "";
  const C_CUString externalEntry = hasExternal ? externalSources->GetAt(0) : "";
  C_CUStringList files, internalOne, externalOne;
  files.Add(internalEntry.GetText());
  files.Add(externalEntry.GetText());
  if (hasInternal) internalOne.Add(internalEntry.GetText());
  if (hasExternal) externalOne.Add(externalEntry.GetText());

  if (!CheckAsmTexts(internalEntry.GetText(), externalEntry.GetText())) return 0;
  AsmParamBlock block{};
  FillAsmParams(&block, internalEntry, externalEntry, MaxErrors() - m_errorCount,
                MaxWarnings() - m_warningCount);
  int32_t result = GenerateSentenceList(block, &files);
  if (result && !m_locked) {
    result = AssembleWithDll(&internalOne, internalOutputFolder, "", kStateInternal);
  }
  if (result) {
    C_BuildObjectOutputFolders hostFolders(m_host);
    C_CUString externalName;
    MakeOutputNames(*this, hostFolders).GetExternalFolderName(externalName);
    result =
        AssembleWithDll(&externalOne, externalOutputFolder, externalName.GetText(), kStateExternal);
  }
  delete[] block.searchFolders;
  return result;
}

// ---- Folders --------------------------------------------------------------------------

int32_t C_IDEBuildK640::IsFolderUpToDate(int32_t all, I_BuildFolder* folder, I_CUStringList* out) {
  const int32_t answer = C_BuildBase::IsFolderUpToDate(all, folder, out);
  return (answer == 1 || (out && out->GetCount() > 0)) ? 1 : 0;
}

int32_t C_IDEBuildK640::AssembleFolder(int32_t all, int32_t* hadFiles, I_BuildFolder* folder,
                                       int32_t, uint32_t bits, int32_t) {
  if (hadFiles) *hadFiles = 1;
  if (!MayGoOn()) return 0;
  C_CUStringList files;
  const int32_t answer = IsFolderUpToDate(all, folder, &files);
  if (answer == 0 && hadFiles) *hadFiles = 0;
  if (answer != 1) return MayGoOn();

  if (folder == m_folders[kFolderInternalSource]) {
    SendLine(OUTPUT_INFO, "Assembling internal folder files ....");
    if (!m_extraObjectName.empty()) files.Add(m_extraObjectName.GetText());
  } else if (folder == m_folders[kFolderExternalSource]) {
    C_BuildObjectOutputFolders hostFolders(m_host);
    C_CUString name;
    MakeOutputNames(*this, hostFolders).GetExternalFolderName(name);
    SendLineF(OUTPUT_INFO, "Assembling external %s folder files ....", name.GetText());
  } else {
    OutputById(m_hwndOwner, OUTPUT_INFO, IDS_BUILD_ASSEMBLING, folder->GetName());
  }
  if (!AssembleFileList(folder, &files, bits)) return 0;
  return MayGoOn();
}

// ---- Definition passes -------------------------------------------------------------

void C_IDEBuildK640::StartDefinitionPass(I_BuildFolder* folder, const C_CUString& file,
                                         int32_t* ran, C_CUStringList& arguments) {
  // The pass runs: it is named, its outputs are registered with the host
  // and the compile's argument list begins with the usual folders.
  if (ran) *ran = 1;
  SendLine(OUTPUT_INFO, C_CUFilePath(file.GetText()).GetFileName().GetText());
  if (m_host) m_host->RegisterOutput(file.GetText(), folder->GetObjectExtension(), 5, nullptr);
  AddPassArguments(file.GetText(), arguments);
}

int32_t C_IDEBuildK640::RunDefinitionPass(int32_t force, int32_t* ran) {
  if (ran) *ran = 0;
  if (m_resourceManager && !m_activeDefinitionFile.empty()) {
    return GenerateResourceInformation(force, ran);
  }
  ResourceCompanion().SetDefinitionPass(1);
  EnsureOutputFolders();
  I_BuildFolder* folder = m_folders[kFolderInternalResource];
  C_CUString file;
  if (!SingleFileOf(folder, file)) return 1;  // nothing to compile
  const C_CUString output = OutputOf(folder, file.GetText());
  const bool changed = !m_projectData || !m_projectData->FindSrcFileInfo(file.GetText());
  if (!force && !changed && !IsFileNewer(file.GetText(), output.GetText())) return 1;

  const char* extension = folder->GetObjectExtension();
  C_CUStringList arguments;
  StartDefinitionPass(folder, file, ran, arguments);
  const int32_t ok =
      CallResourceLocateProcessor(DefinitionVariant::Internal, file, output, arguments);
  SendEmptyLine();
  if (!ok && m_host) m_host->RegisterOutput(file.GetText(), extension, 5, nullptr);
  m_stateFlags |= kStateInternal | kStateExternal;
  SendPassCountLine(file.GetText());
  return ok;
}

int32_t C_IDEBuildK640::RunExternalDefinitionPass(int32_t force, int32_t* ran) {
  if (ran) *ran = 0;
  I_BuildFolder* definitions = m_folders[kFolderExternalDefinition];
  C_CUStringList files;
  if (FolderFiles(definitions, files) == 0) return 1;
  files.RemoveAll();
  if (FolderFiles(m_folders[kFolderInternalResource], files) == 0) return 1;

  // The external file builds on the internal definition's result, which is
  // made first (or, in a locked project, taken from the saved results).
  C_CUString internalFile;
  C_CUString internalOutput;
  if (SingleFileOf(m_folders[kFolderInternalResource], internalFile)) {
    internalOutput = OutputOf(m_folders[kFolderInternalResource], internalFile.GetText());
  }
  // Once made, the internal result serves every later external pass of the
  // build: the definition file is not translated again for it.
  if (!ResourceCompanion().HasDefinitionResult()) {
    const int32_t made =
        m_locked ? ResourceCompanion().LoadSavedDefinitionResult(internalFile.GetText(),
                                                                 internalOutput.GetText())
                 : RunDefinitionPass(1, nullptr);
    if (!made) return 0;
  }

  EnsureOutputFolders();
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString file;
  if (!MakeOutputNames(*this, hostFolders).GetExternalDefinitionFile(file)) return 1;
  const C_CUString output = OutputOf(definitions, file.GetText());
  if (!force && !IsFileNewer(file.GetText(), output.GetText()) &&
      !IsFileNewer(internalOutput.GetText(), output.GetText())) {
    return 1;
  }

  if (ran) *ran = 1;
  SendLine(OUTPUT_INFO, C_CUFilePath(file.GetText()).GetFileName().GetText());
  const char* extension = definitions->GetObjectExtension();
  std::string extensions = std::string(extension ? extension : "") + '\0' + '\0';
  if (m_host) {
    m_host->RemoveOutputs(file.GetText(), extensions.data(), 5, GetFolderDisplayName(definitions));
  }
  C_CUStringList arguments;
  AddPassArguments(file.GetText(), arguments);
  RebuildResourceManagerFolders(arguments);
  ClearResourceStatistics();
  const int32_t ok = CallResourceLocateProcessor(DefinitionVariant::External, file, output, arguments);
  if (!ok) {
    ClearResourceStatistics();
    if (m_host) m_host->RegisterOutput(file.GetText(), extension, 5, nullptr);
  }
  SendEmptyLine();
  m_stateFlags |= kStateExternal;
  SendPassCountLine(file.GetText());
  return ok;
}

int32_t C_IDEBuildK640::RunSubProjectDefinitionPass(int32_t force, int32_t* ran) {
  if (ran) *ran = 0;
  EnsureOutputFolders();
  I_BuildFolder* folder = m_folders[kFolderExternalSubProject];
  C_CUString file;
  if (!SingleFileOf(folder, file)) return 1;
  const C_CUString output = OutputOf(folder, file.GetText());
  const bool changed = !m_projectData || !m_projectData->FindSrcFileInfo(file.GetText()) ||
                       (m_resourceManager && m_resourceManager->IsChanged()) ||
                       (m_buildState && m_buildState->HasChangedFiles());
  if (!force && !changed && !IsFileNewer(file.GetText(), output.GetText())) return 1;

  const char* extension = folder->GetObjectExtension();
  C_CUStringList arguments;
  StartDefinitionPass(folder, file, ran, arguments);
  RebuildResourceManagerFolders(arguments);
  // The project's instrument-index information is left as it is. This pass
  // runs on every build, and the index information holds the DEFINS of
  // every source as its last translation found them: emptied here, the
  // indexes of the sources that are not translated again in this build
  // would be lost, and the instrument table would miss them.
  const int32_t ok =
      CallResourceLocateProcessor(DefinitionVariant::SubProject, file, output, arguments);
  SendEmptyLine();
  if (!ok && m_host) m_host->RegisterOutput(file.GetText(), extension, 5, nullptr);
  m_stateFlags |= kStateInternal | kStateExternal;
  SendPassCountLine(file.GetText());
  return ok;
}

// ---- Compiling one file for the host ------------------------------------------------

int32_t C_IDEBuildK640::IsInInactiveSubProject(const char* path) {
  I_BuildFolder* external = m_folders[kFolderExternalSource];
  if (!external || external->GetSubFolderCount() <= 0) return 0;
  const int32_t active = external->GetSelectedSubFolder();
  if (I_CUStringList* files = external->GetSubFolderFiles(active)) {
    if (IsStringInList(path, files)) return 0;
  }
  if (I_CUStringList* common = external->GetCommonFiles()) {
    if (IsStringInList(path, common)) return 0;
  }
  for (int32_t i = 0; i < external->GetSubFolderCount(); ++i) {
    I_CUStringList* files = external->GetSubFolderFiles(i);
    if (i != active && files && IsStringInList(path, files)) return 1;
  }
  return 0;
}

int32_t C_IDEBuildK640::CompileFile(const char* folderName, const char* sourcePath) {
  if (!sourcePath || !*sourcePath) {
    ClearCountsAndFlags();
    SendLine(OUTPUT_ERROR, "No file was given to compile.");
    return 0;
  }
  EnsureOutputFolders();
  if (FolderHoldsFile(m_folders[kFolderInternalResource], sourcePath)) {
    ClearCountsAndFlags();
    return RunDefinitionPass(1, nullptr);
  }
  if (FolderHoldsFile(m_folders[kFolderExternalDefinition], sourcePath)) {
    C_CUStringList definitions;
    if (FolderFiles(m_folders[kFolderInternalResource], definitions) != 1) {
      SendLine(OUTPUT_ERROR, "No UID file in this project.");
      return 0;
    }
    ClearCountsAndFlags();
    if (!RunDefinitionPass(0, nullptr)) return 0;
    m_cancel = 0;
    return RunExternalDefinitionPass(1, nullptr);
  }
  if (m_externalSubProject && FolderHoldsFile(m_folders[kFolderExternalSubProject], sourcePath)) {
    ClearCountsAndFlags();
    return RunSubProjectDefinitionPass(1, nullptr);
  }
  if (IsInInactiveSubProject(sourcePath)) {
    SendLineF(OUTPUT_ERROR, "%s is not in active sub-project file.", sourcePath);
    return 0;
  }
  ClearCountsAndFlags();
  if (!RunDefinitionPass(0, nullptr)) return 0;
  ResetBuildStatistics();
  // The count line goes out before the compile's summary; when the compile
  // stops before its file runs, after its error line.
  m_compileCountSent = false;
  const int32_t result = C_BuildBase::CompileFile(folderName, sourcePath);
  if (!m_compileCountSent) SendPassCountLine(sourcePath);
  const int32_t adjusted = AutoAdjustResourceLocations();
  return (result && adjusted) ? 1 : 0;
}

// ---- Name lists -------------------------------------------------------------------------

void C_IDEBuildK640::ListResources(I_CUStringList* internalList, I_CUStringList* externalList) {
  I_PrjStatResInfoList* resources = m_projectData ? m_projectData->GetResInfoList() : nullptr;
  if (!resources) return;
  const C_CUString definition = FirstFileOf(m_folders[kFolderInternalResource]);
  const C_CUString externalDefinition = FirstFileOf(m_folders[kFolderExternalDefinition]);
  C_CUStringListIndex internalListed(internalList), externalListed(externalList);
  for (int32_t i = 0; i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* resource = resources->GetAt(i);
    I_PrjStatResUIDInfo* main = MainPart(resource);
    const char* name = resource->GetKey();
    if (!m_externalRom || !IsExternal(main)) {
      AddListed(internalList, internalListed, name, main);
      continue;
    }
    // An external resource goes to the external list only when a source
    // uses it, not the definition files alone.
    C_CUStringList users;
    ReferenceFiles(resource->GetSourceRefs(), users);
    for (int32_t u = 0; u < users.GetCount(); ++u) {
      const C_CUString user(users.GetAt(u));
      if (user.CompareNoCase(definition.GetText()) != 0 &&
          user.CompareNoCase(externalDefinition.GetText()) != 0) {
        AddListed(externalList, externalListed, name, main);
        break;
      }
    }
  }
}

void C_IDEBuildK640::ListEquations(I_CUStringList* internalList, I_CUStringList* externalList) {
  I_PrjStatAudioEquInfoList* equations =
      m_projectData ? m_projectData->GetAudioEquInfoList() : nullptr;
  if (!equations) return;
  const C_CUString definition = FirstFileOf(m_folders[kFolderInternalResource]);
  const bool noDefinition = definition.empty();
  C_CUStringListIndex internalListed(internalList), externalListed(externalList);
  for (int32_t i = 0; i < equations->GetCount(); ++i) {
    I_PrjStatAudioEquInfo* equation = equations->GetAt(i);
    I_PrjStatResUIDInfo* main = MainPart(equation);
    const char* name = EquationName(equation);
    const bool external = m_externalRom && IsExternal(main);
    I_CUStringList* ownList = external ? externalList : internalList;
    C_CUStringListIndex& ownListed = external ? externalListed : internalListed;
    if (noDefinition) {
      AddListed(ownList, ownListed, name, main);
      continue;
    }
    C_CUStringList users;
    ReferenceFiles(equation->GetSourceRefs(), users);
    const bool onlyDefinition =
        users.GetCount() == 1 && definition.CompareNoCase(users.GetAt(0)) == 0;
    if (onlyDefinition) {
      // An equation that only the definition file names is built there;
      // with external ROM an internal one is still listed.
      if (m_externalRom && !external) AddListed(internalList, internalListed, name, main);
      continue;
    }
    if (users.GetCount() > 0) AddListed(ownList, ownListed, name, main);
  }
}

void C_IDEBuildK640::CollectAppSources(I_CUStringList* internalList, I_CUStringList* externalList) {
  C_CUStringList internalNames, externalNames;
  ListEquations(&internalNames, &externalNames);
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  C_CUString base;
  if (internalList && (internalNames.GetCount() > 0 || m_projectMode == 2)) {
    names.GetInternalEquationBase(base);
    internalList->Add((base + ".app").GetText());
  }
  if (externalList && (externalNames.GetCount() > 0 || m_projectMode == 2)) {
    names.GetExternalEquationBase(base);
    externalList->Add((base + ".app").GetText());
  }
}

void C_IDEBuildK640::CollectEquationObjects(I_CUStringList* list) {
  C_CUStringList internalNames, externalNames;
  ListEquations(&internalNames, &externalNames);
  if (!list || internalNames.GetCount() == 0) return;
  C_BuildObjectOutputFolders hostFolders(m_host);
  C_CUString base;
  MakeOutputNames(*this, hostFolders).GetInternalEquationBase(base);
  list->Add((base + ".oc").GetText());
}

void C_IDEBuildK640::ListAllResources(I_CUStringList* list) {
  I_PrjStatResInfoList* resources = m_projectData ? m_projectData->GetResInfoList() : nullptr;
  if (!resources) return;
  for (int32_t i = 0; i < resources->GetCount(); ++i) {
    I_PrjStatResInfo* resource = resources->GetAt(i);
    I_PrjStatResUIDInfo* main = MainPart(resource);
    MarkListed(main);
    const char* name = resource->GetKey();
    if (list && !IsExternal(main) && name && *name && !IsStringInList(name, list)) list->Add(name);
  }
}

void C_IDEBuildK640::ClearEquationListedMarks() {
  I_PrjStatAudioEquInfoList* equations =
      m_projectData ? m_projectData->GetAudioEquInfoList() : nullptr;
  if (!equations) return;
  for (int32_t i = 0; i < equations->GetCount(); ++i) {
    if (I_PrjStatResUIDInfo* main = MainPart(equations->GetAt(i))) {
      main->SetFlagsWord(
          static_cast<int32_t>(static_cast<uint32_t>(main->GetFlagsWord()) & 0xFFFDu));
    }
  }
}

void C_IDEBuildK640::ClearListedMarks() {
  I_PrjStatResInfoList* resources = m_projectData ? m_projectData->GetResInfoList() : nullptr;
  if (!resources) return;
  for (int32_t i = 0; i < resources->GetCount(); ++i) {
    if (I_PrjStatResUIDInfo* main = MainPart(resources->GetAt(i))) {
      main->SetFlagsWord(
          static_cast<int32_t>(static_cast<uint32_t>(main->GetFlagsWord()) & 0xFFFDu));
    }
  }
}
