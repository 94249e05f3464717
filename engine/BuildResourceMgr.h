// The build object's companion for the project's sound resources: it turns
// each resource file into its resource binary (".rbf"), places the
// resources in the chip's ROM banks and reports where they went, measures
// the ROM bytes they take and assembles the resource binaries into objects.
// It also keeps what the build's resource steps hand between them: the two
// lists of files to process, the files its last conversion produced, the
// fresh-information and state flags.
//
// The converters of single files and of resource binaries are reached
// through I_ResourceFileConverters: the chip family's converters
// (C_ProjectResourceConverters) unless the caller gives others.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "interfaces/tools/AssetvaultApi.h"
#include "interfaces/tools/IdtscanApi.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class C_IDTCheck720x;
class C_PartfactsLoader;
class C_ResourceLocator;
class I_BuildProject;
class I_ChipItem;

// The main part of a resource or an equation statistic; null without one.
I_PrjStatResUIDInfo* MainPartOf(I_PrjStatResInfo* resource);
I_PrjStatResUIDInfo* MainPartOf(I_PrjStatAudioEquInfo* equation);

// Every per-resource output (the resource's binary, its object, its
// converter's output) lies in an output folder under a name made of a file
// name alone: the binary takes the file name of the resource's source, the
// object that of its key. Two resources of different files whose names
// match (without regard to case, as paths are compared) would write one
// output, the later over the earlier, each under the other's label.
struct S_ResourceFiles {
  std::string key;     // the statistic's key, a path
  std::string source;  // the file it is converted from (the key when empty)
};
struct S_ResourceOutputClash {
  std::string first, second;  // the two resources' sources, in list order
  std::string output;         // the shared output's name ("Hello.wav.rbf")
};
// The clashes among the resources, one for each pair that shares an output
// (the binary's name when both would, else the object's). Two entries of
// one file (by path without regard to case, or by the file itself) are
// one resource and never clash.
std::vector<S_ResourceOutputClash> FindResourceOutputClashes(
    const std::vector<S_ResourceFiles>& resources);
// A source file and the path of the object its assembling writes.
struct S_SourceObject {
  std::string source;
  std::string object;
};
// The clashes between the resources' objects in the output folder (a path
// that ends in a separator) and the sources' objects, one for each source
// whose object path (without regard to case) is a resource's: the source
// is `first`, the resource `second`, the shared path `output`.
std::vector<S_ResourceOutputClash> FindSourceObjectClashes(
    const std::vector<S_ResourceFiles>& resources, const std::vector<S_SourceObject>& sources,
    const std::string& outputFolder);
// The clashes between the objects the build generates (each with the
// generated source it is assembled from) and the project's sources' objects:
// one for each source whose object is a generated object, by its path made
// absolute and plain, without regard to case, or by the file itself. A
// source that is the generated source (a project that lists it) is no
// clash. The source is `first`, the generated source `second`, the shared
// path `output`.
std::vector<S_ResourceOutputClash> FindGeneratedObjectClashes(
    const std::vector<S_SourceObject>& generated, const std::vector<S_SourceObject>& sources);

// ROM positions are (bank, address) pairs; a bank is seen through the
// window 0x8000-0xFFFF. Internal banks are 0x00-0x7F, external ones start
// at 0x80.
struct RomRanges {
  uint32_t internalStartBank = 0;
  uint32_t internalStartAddress = 0;
  uint32_t internalEndBank = 0;
  uint32_t internalEndAddress = 0;
  uint32_t externalStartBank = 0;
  uint32_t externalStartAddress = 0;
  uint32_t externalEndBank = 0;
  uint32_t externalEndAddress = 0;
};

// Converts single resource files and resource binaries.
class I_ResourceFileConverters {
 public:
  virtual ~I_ResourceFileConverters() = default;
  // One resource file of the type code into the target; false on failure
  // (the converter has reported why).
  virtual bool ConvertFile(const char* chipName, platform::HWND owner, I_ModuleStatInfoMgr* hub,
                           const char* source, const char* target, int32_t typeCode) = 0;
  // One resource binary into its object; false on failure. outputMissing:
  // the caller's own look at the object's folder found no file of the
  // object's name, so there is no object there to keep and none is sought
  // again.
  virtual bool AssembleBinary(const char* chipName, platform::HWND owner,
                              I_PrjStatResInfo* resource, const char* input, const char* output,
                              bool outputMissing) = 0;
  // Whether AssembleBinary makes the resource's object from the binary and
  // the statistic alone (its key, kind and ranges), reading no other file:
  // only such an object may be kept by what the build recorded of its
  // inputs. By default none.
  virtual bool MakesObjectFromBinaryAlone(const char* /*chipName*/, I_PrjStatResInfo* /*resource*/) {
    return false;
  }
  // Around the conversions of one resource step: the files converted in
  // between may share one converter (and its format catalogue), which goes
  // at the end. By default every conversion stands alone.
  virtual void BeginConversions() {}
  virtual void EndConversions() {}
};

// The instrument table that the IDT check reads (the project's own, read
// by the instrument-table reader) and the default table of the chip family.
// Indexes 0-127 are instruments, 128-255 drums.
class I_BuildInstrumentTable {
 public:
  virtual ~I_BuildInstrumentTable() = default;
  virtual bool HasEntry(int32_t index) = 0;
  // The entry's number as the user sees it, and the table file defining it.
  virtual int32_t GetEntryNumber(int32_t index) = 0;
  virtual std::string GetTableFileName(int32_t index) = 0;
  // The sample names of an instrument; the one sample of a drum.
  virtual std::vector<std::string> GetSamples(int32_t index) = 0;
  virtual bool HasLinkedItem(int32_t index) = 0;
  virtual void Enable(int32_t index, bool on) = 0;
  // Whether the chosen default table defines the index.
  virtual bool DefaultDefines(int32_t index) = 0;
};

// A window object that CollectResourceSet may borrow the owner window of:
// it gives its window and takes the one it replaced, to give back later.
class I_ResourceWindowObject {
 public:
  virtual ~I_ResourceWindowObject() = default;
  virtual platform::HWND GetWindow() = 0;
  virtual void TakePreviousWindow(platform::HWND previous) = 0;
};

// The variants of a definition pass: the file of the internal resource
// folder, of the external definition folder, of the external sub-project
// folder.
enum class DefinitionVariant : int32_t { Internal = 0, External = 1, SubProject = 2 };

// Type codes of the conversion rules.
constexpr int32_t kResTypeMidi = 9;        // ".MID", ".KAR": needs its id list
constexpr int32_t kResTypeSilence = 11;    // converted only when the target is missing
constexpr int32_t kResTypeBinary = 0xA1;   // ".BIN": copied, never converted

// The main part's flags word: bit value 2 marks a resource to assemble (and
// the only ones the locator takes); bit value 4 puts the resource under the
// reserved-size check of the definition file.
constexpr int32_t kResFlagAssemble = 2;
constexpr int32_t kResFlagReserveChecked = 4;

class C_BuildResourceMgr {
 public:
  // All borrowed; converters null: C_ProjectResourceConverters.
  // libraryFolder: where the outside libraries lie, with its separator
  // (null or empty: this library's folder). Loads the resource service.
  C_BuildResourceMgr(I_ModuleStatInfoMgr* projectData, I_BuildProject* project,
                     platform::HWND owner, C_PartfactsLoader* chipInfoLoader, void* options,
                     std::unique_ptr<I_ResourceFileConverters> converters = nullptr,
                     const char* libraryFolder = nullptr);
  ~C_BuildResourceMgr();
  C_BuildResourceMgr(const C_BuildResourceMgr&) = delete;
  C_BuildResourceMgr& operator=(const C_BuildResourceMgr&) = delete;

  // Places the resources (three placements: audio, silence data,
  // instruments) and reports the ranges; 1, or 0 after the locator's
  // reason.
  int32_t LocateResources(RomRanges ranges, uint32_t offset);
  // Places them again without lines over the whole ROM and measures the
  // bytes they take; the recorded ranges stay as they were. 1, or 0.
  int32_t QueryResourceRomUse(RomRanges ranges, uint32_t offset, uint32_t* internalFigure,
                              uint32_t* externalFigure);
  // Reports as errors the project's resources whose outputs in the folder
  // would share a path (FindResourceOutputClashes), so that none is
  // converted under another's label, and those whose objects would replace
  // a source's object (FindSourceObjectClashes); 1 when there is none.
  int32_t CheckOutputClashes(const char* outputFolder,
                             const std::vector<S_SourceObject>& sourceObjects);
  // Brings the ".rbf" of each named resource up to date in the folder;
  // *changed (may be null) becomes 1 when any resource was touched. 1 when
  // no error was reported.
  int32_t ConvertRbfResources(const char* outputFolder, I_CUStringList* names, int32_t* changed,
                              int32_t force);
  bool ConvertResource(const char* text, const char* source, const char* target, int32_t typeCode);
  // Assembles the marked resources' binaries: mode 1 (locked) only those
  // outside internal ROM, into the object folder; otherwise internal ones
  // into the rbf folder and the others into the object folder. 1 when
  // every assembly succeeded.
  int32_t AssembleRbf(const char* rbfFolder, const char* objectFolder, const char* unused,
                      int32_t mode);
  // Where AssembleRbf keeps what each object was made from (a file of the
  // intermediate folder), so that an object whose inputs are unchanged is
  // not made again; empty (the default): every object is made.
  void SetObjectRecordPath(const char* path) { m_objectRecordPath = path ? path : ""; }
  // The objects the last AssembleRbf kept by that record.
  const C_CUStringList& GetKeptObjects() const { return m_keptObjects; }
  // Marks each named resource for assembly (and for the locator).
  void MarkForAssembly(C_CUStringList names);
  int32_t CopyRelatedNames(I_CUStringList* list);

  I_PrjStatResInfoList* GetProjectResources();
  I_PrjStatAudioEquInfoList* GetAudioEquations();
  I_CUElementList<I_PrjStatResInfo*>* GetSourceResources(const char* sourceFile);
  I_CUElementList<I_PrjStatAudioEquInfo*>* GetSourceEquations(const char* sourceFile);

  // ---- What the build's steps hand between them ---------------------------
  // The two lists of files to process (internal, external).
  C_CUStringList& GetFileList(int index) { return m_fileLists[index ? 1 : 0]; }
  // Takes a list back into the matching list of files to process (entries
  // not yet there).
  void AddFileList(int index, I_CUStringList* list);
  // Both lists emptied (a default instrument table was chosen).
  void ClearFileLists();
  // What the last conversion wrote.
  C_CUStringList& GetProducedFiles() { return m_producedFiles; }
  void SetFreshInformation(int32_t fresh) { m_freshInformation = fresh; }
  int32_t HasFreshInformation() const { return m_freshInformation; }
  // ---- The instrument-table reader -------------------------------------------
  // Loads the reader library from the folder (empty: this library's) and
  // makes its service. 0 after the box when the library, its export or the
  // service is missing; the module is freed and the member cleared then.
  int32_t LoadIdtscan();
  // Reads the IDT file ("Idtscan.Dll", export CreateIdtscanInstance) and
  // binds the IDT checker to what was read, with the file's folder as the
  // search folder; 0 when the reader or the checker refused.
  int32_t CheckIdtFile(const char* idtPath);
  // The IDT checker of the last CheckIdtFile; null before.
  C_IDTCheck720x* GetIdtChecker() { return m_idtChecker.get(); }
  I_Idtscan* GetIdtscan() { return m_idtscan; }
  // The folder the reader library is looked for in (tests).
  void SetLibraryFolder(const char* folder) { m_libraryFolder = folder ? folder : ""; }
  bool HasIdtscan() const { return m_idtscan != nullptr; }

  // ---- The resource services -------------------------------------------------
  // Loads "Assetvault.Dll" and makes its service for the owner window; on
  // any failure the box "Assetvault.DLL not found !!", module and service
  // cleared.
  void LoadAssetvault();
  // The resource set of a definition or source file: fills it through the
  // service (with a window object, under that object's window), keeps the
  // other source files that share a resource or equation with it as the
  // related sources, and appends the names of the resources the file uses
  // to `out`. The service's answer; 1 without project data; 0 after the
  // box without the service.
  int32_t CollectResourceSet(const char* name, int32_t a, int32_t b, int32_t c,
                             I_CUStringList* out, int32_t d,
                             I_ResourceWindowObject* window = nullptr);
  // Refreshes the resource set and appends the source path of every
  // resource of the project that has one to `out`.
  void UpdateResourceSet(const char* name, int32_t a, int32_t b, int32_t c, I_CUStringList* out);
  // Makes the instrument set and appends the resources the file uses to
  // `out`; the service's answer (1 without project data).
  int32_t UpdateInstrumentSet(const char* name, int32_t a, int32_t b, int32_t c,
                              I_CUStringList* out);
  int32_t OpenResourceSet(const char* name);
  bool HasResourceSet() const { return m_resourceSet != nullptr; }
  bool HasInstrumentSet() const { return m_instrumentSet != nullptr; }
  I_AssetvaultResourceSet* GetResourceSet() { return m_resourceSet; }
  I_AssetvaultInstrumentSet* GetInstrumentSet() { return m_instrumentSet; }
  bool HasAssetvault() const { return m_assetvault != nullptr; }
  void NotifyAssetvault5(int32_t value);
  void NotifyAssetvault6(int32_t value);
  void NotifyAssetvault7(int32_t value);
  // Takes the table's instrument (drum) of the index into the instrument
  // set after the IDT checker accepted it; an index the table does not
  // define succeeds when the set already holds it. 0 without the reader or
  // the set.
  int32_t ReplaceInstrument(int32_t index);
  int32_t ReplaceDrum(int32_t index);
  // Reads the instrument table and takes each of its entries that the
  // checker accepts into the instrument set; 0 when the table cannot be
  // read or an entry was refused (the reader or the checker said why).
  int32_t TakeInstrumentTable(const char* file);
  // Appends, once each, the sound and voice files the checker found for the
  // table's entries: what a build of the table read besides the table.
  void AddInstrumentTableFiles(I_CUStringList* out) const;
  const C_CUStringList& GetInstrumentSamplePaths() const { return m_instrumentSamples; }
  const C_CUStringList& GetDrumSamplePaths() const { return m_drumSamples; }
  // The other source files sharing a resource or an equation with the
  // given one, each once, appended to `out`; 1.
  int32_t CollectRelatedSources(const char* sourceFile, I_CUStringList* out);
  // The source files using the resource (equation) of the name; their count.
  int32_t FindSourcesUsingResource(const char* name, I_CUStringList* out);
  int32_t FindSourcesUsingEquation(const char* name, I_CUStringList* out);
  // Writes the sentence sources of the project's audio equations through
  // "GSen640x.dll" (files: internal and external source); 1 when there is
  // nothing to write, else 0 after an error line naming the block's source.
  int32_t BuildSentenceList(AsmParamBlock block, int32_t projectMode, I_CUStringList* files,
                            int32_t setting);
  int32_t GenerateSentenceList(I_PrjStatAudioEquInfoList* equations, AsmParamBlock block,
                               int32_t projectMode, I_CUStringList* files, int32_t setting);
  // Lets "Idtforge.dll" write the instrument-table source for the chip, the
  // clock, the playback divisor index, the clock divider code and the
  // user-configuration path, from the instrument set. The export's answer;
  // 0 after a box when the library or the export is missing.
  int32_t GenerateIDTableAsm(const char* outputPath, int32_t systemClock, uint8_t divisorIndex,
                             uint8_t dividerCode, const char* userConfiguration);
  // Makes the file the instrument table the instrument check reads: 1 when
  // it names a readable file, else 0 and the earlier choice stays.
  int32_t UseDefaultIdtFile(const char* path);
  const char* GetInstrumentTableFile() const { return m_instrumentTableFile.GetText(); }

  // ---- The definition passes -----------------------------------------------------
  void SetDefinitionPass(int32_t on) { m_definitionPass = on; }
  int32_t IsDefinitionPass() const { return m_definitionPass; }
  // Compiles a definition file: its resource set is made and opened, the
  // resources it uses go to `resources` and the source files of the
  // project's resources to `usedFiles`; an instrument-table sub-project
  // also makes the instrument set. The output (the file's resource list)
  // is written atomically at `output`. 1, or 0 after an error line.
  int32_t CompileDefinitionFile(DefinitionVariant variant, const char* file, const char* output,
                                I_CUStringList* arguments, const char* internalFolder,
                                I_CUStringList* usedFiles, I_CUStringList* resources);
  // After a failed compile: the held result of that variant is dropped and
  // the output removed, so that the next build compiles the file again.
  void DefinitionFailed(DefinitionVariant variant, const char* file, const char* output);
  // Whether the internal definition pass left a result.
  bool HasDefinitionResult() const { return m_definitionResult != 0; }
  // A read-only project: the result of the internal definition pass is
  // taken from its saved output. 1, or 0 after an error line.
  int32_t LoadSavedDefinitionResult(const char* file, const char* output);
  // A definition file whose outputs were deleted: its held set is dropped.
  void TakeChangedFile(const char* path);
  // What the last definition pass generated.
  C_CUStringList& GetGeneratedFiles() { return m_generatedFiles; }

  // The instrument table read for the IDT check; null while there is none.
  // One given by SetInstrumentTable first; else the table the reader read
  // (with the chosen default table for the default lookups), while the
  // reader has read one or a default table was chosen.
  I_BuildInstrumentTable* GetInstrumentTable();
  void SetInstrumentTable(std::unique_ptr<I_BuildInstrumentTable> table) {
    m_instrumentTable = std::move(table);
  }
  // What the last good resource processing left on disk (the binaries, their
  // objects, the locate files): a later build of this process may keep its
  // placement while nothing changed, but only while every file is still
  // there. Forgotten when a placement starts.
  void RecordLocateOutputs(const C_CUStringList& files);
  void ForgetLocateOutputs();
  bool LocateOutputsPresent() const;
  // The binaries and objects of the last AssembleRbf.
  const C_CUStringList& GetAssembledFiles() const { return m_assembledFiles; }

  int32_t GetStateFlag() const { return m_stateFlag; }
  void SetStateFlag(int32_t flag) { m_stateFlag = flag; }

  // Set by the build right before LocateResources.
  uint32_t m_externalOffset = 0;
  // Non-zero: a missing reserved size is filled in with a warning.
  int32_t m_autoReserve = 0;

 private:
  C_CUString GetChipName() const;
  std::unique_ptr<C_ResourceLocator> CreateLocator() const;
  void SendLine(int kind, const char* text) const;
  void SendLineF(int kind, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  C_CUString LibraryPath(const char* name) const;
  void ReleaseAssetvault();
  // The box of a missing resource service.
  void ReportNoAssetvault() const;
  // Loads a library by its full path for one call; null after the box.
  platform::HMODULE LoadForCall(const C_CUString& path) const;
  // The reserved-size check of one converted resource.
  void CheckReservedSize(I_PrjStatResUIDInfo* part, const char* source, int32_t* errors);

  platform::HWND m_owner;
  I_ModuleStatInfoMgr* m_projectData;
  I_BuildProject* m_project;
  C_CUStringList m_relatedSources;
  C_PartfactsLoader* m_chipInfoLoader;
  // The build options, kept for the conversions that read them.
  [[maybe_unused]] void* m_options;
  std::unique_ptr<I_ResourceFileConverters> m_converters;
  C_CUStringList m_fileLists[2];
  C_CUStringList m_producedFiles;
  C_CUStringList m_assembledFiles;
  std::string m_objectRecordPath;
  C_CUStringList m_keptObjects;
  C_CUStringList m_locateOutputs;
  bool m_locateOutputsKept = false;
  int32_t m_freshInformation = 0;
  int32_t m_stateFlag = 0;
  std::unique_ptr<I_BuildInstrumentTable> m_instrumentTable;
  // Over the reader and the default table's own reader.
  std::unique_ptr<I_BuildInstrumentTable> m_readerTable;
  I_Idtscan* m_defaultReader = nullptr;
  I_Idtscan* m_idtscan = nullptr;
  platform::HMODULE m_idtscanModule = nullptr;
  // Bound to the reader: goes before it.
  std::unique_ptr<C_IDTCheck720x> m_idtChecker;
  C_CUString m_libraryFolder;
  C_CUStringList m_instrumentSamples;
  C_CUStringList m_drumSamples;
  // Made by the resource service and owned by it: forgotten when it goes.
  I_AssetvaultResourceSet* m_resourceSet = nullptr;
  I_AssetvaultInstrumentSet* m_instrumentSet = nullptr;
  I_Assetvault* m_assetvault = nullptr;
  platform::HMODULE m_assetvaultModule = nullptr;
  platform::HWND m_assetvaultWindow = nullptr;
  C_CUString m_instrumentTableFile;
  int32_t m_definitionPass = 0;
  int32_t m_definitionResult = 0;
  C_CUStringList m_generatedFiles;
};
