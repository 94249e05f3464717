// The build object of the family: the one object that CreateBuildInstance
// hands to the host. It owns everything it creates for its life -- its own
// project-information hub, the chip-information loader, the options
// objects, the service objects of the resource-manager and object-converter
// libraries -- and frees each of them in its destructor; the host's objects
// are only borrowed.
//
// The steps of a build, of the project lifecycle and of the other later
// operations each enter through one place here (the slot's own body, or
// RunBuildPipeline for Build).
#pragma once
#include "engine/BuildBase.h"
#include "engine/BuildObjectSteps.h"
#include "engine/FirmwareLibrary.h"
#include "engine/KeywordDocument.h"
#include "engine/BuildResourceMgr.h"
#include "engine/IDEBuildOptionsK640.h"
#include "engine/ToolMessage.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/PartfactsLoader.h"
#include "interfaces/host/ProgramInfo.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "project/ModuleStatInfoMgr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class I_ExtObjConverter;  // interfaces/outside/ExtObjConverter.h
namespace platform {
class AtomicFile;  // platform/File.h
}
class I_VaResEntry;
class C_CUIniFile;
struct ResSettingsRecord;
struct VaChipSettings;
class C_IDEBaseTabDlg;     // engine/pages/IDEBaseTabDlg.h
struct PackParamBlock;     // interfaces/tools/PackParamBlock.h

class C_IDEBuildK640 final : public C_BuildBase,
                             public I_PipelineBuildObject,
                             public I_LifecycleBuildObject {
 public:
  // Makes the members that live as long as the object and loads the
  // resource-manager and object-converter libraries from this library's
  // folder; a library that is missing leaves its member null. Never fails.
  explicit C_IDEBuildK640(I_BuildEnv* environment);

  // The build object of this process while one is attached (services call
  // back into it); null before Attach and after it is destroyed.
  static C_IDEBuildK640* GetCurrent();

  // ---- Own slots --------------------------------------------------------
  void Attach(I_BuildHost* host, I_BuildProjectFile* projectFile) override;      // 1
  int32_t NewProject(I_BuildProjectFile* projectFile) override;                 // 2
  int32_t OpenProject(I_BuildSettingsStore* store) override;                    // 3
  int32_t SaveProject(I_BuildSettingsStore* store) override;                    // 4
  int32_t CompileFile(const char* folderName, const char* sourcePath) override;  // 5
  int32_t CheckUpToDate() override;                                             // 6
  int32_t Build(int32_t rebuildAll, PackOptionRecord** packOptions) override;    // 8
  int32_t GetChipFamilyCode() override;                                         // 11
  int32_t CreateOptionPages(platform::HWND parent, platform::HWND* pages, char* tabNames,
                            int32_t tabNamesSize) override;                     // 12
  void ApplyOptions(I_BuildProject* project) override;                          // 14
  int32_t OnFileSaved(const char* path, int32_t flag) override;                 // 15
  int32_t CheckFileName(char* buffer) override;                                 // 16
  char* GetObjectFileName(char* buffer) override;                               // 17
  int32_t GetTargetKind(int32_t ignored) override;                              // 19
  void FillCodeItems(I_BuildCodeItemList* items, uint32_t mask) override;       // 20
  uint32_t GetCodeItemMask(I_BuildCodeItemList* items) override;                // 21
  int32_t Clean(int32_t mode) override;                                         // 29
  int32_t CheckProjectFiles(I_BuildSettingsStore* projectIni) override;         // 32
  int32_t SetActiveSubProject(const char* name, int32_t unused, int32_t index) override;  // 33
  int32_t SelectFolderType(const char* name, int32_t kind) override;            // 34
  void SwitchSubProject(int32_t value, int32_t unused, int32_t newIndex) override;  // 35
  int32_t FindFile(const char* folderName, const char* subFolderName, int32_t selector,
                   I_CUStringList* result) override;                            // 37
  int32_t HasExternalRom() override { return m_externalRom ? 1 : 0; }           // 40
  int32_t LockProject() override;                                               // 41
  int32_t UnlockProject() override;                                             // 42
  int32_t IsKindFive(int32_t value) override { return value == 5 ? 1 : 0; }     // 43
  int32_t ReservedD() override { return 1; }                                    // 44
  int32_t ReopenProject(I_BuildSettingsStore* store) override;                  // 45
  int32_t GetProjectTypeCode() override { return m_projectMode == 2 ? 4 : 3; }  // 46
  int32_t GetLibraryModules(int32_t valueA, int32_t valueB, char* buffer,
                            int32_t bufferSize) override;                       // 47
  int32_t PublishProjectInfo(int32_t pending) override;                         // 48
  int32_t RefreshProjectInfo() override;                                        // 49
  int32_t DetachProjectInfo() override;                                         // 50
  int32_t ChangeChip(const char* oldChip, const char* newChip) override;        // 51
  int32_t IsExternalFile(const char* fileName, const char* folderName) override;  // 52
  I_BuildFolder* GetInternalFolder() override { return m_folders[kFolderInternalResource]; }  // 53
  const char* GetNresName() override { return m_activeDefinitionFile.GetText(); }  // 54
  void OnFileSavedNotify(const char* path) override;                            // 55
  I_VaResMgr* GetResourceList() override { return m_resourceManager; }          // 56
  // 57: the current options into a new file of the temporary folder
  // ("prjsetting<unique>.bin"); *path is its path, valid until the next
  // call; the previous file is removed. 0 with an error line on failure.
  int32_t WriteTempSettings(const char** path) override;
  int32_t QueryK720HChip(int32_t valueA, int32_t valueB, int32_t valueC,
                         int32_t valueD) override;                              // 59
  int32_t ShowMaskOption(const char* chipName) override;                        // 24
  int32_t ApplyMaskOption(int32_t apply) override;                              // 25
  int32_t OnToolMessage(int32_t code, char* buffer, const char* line) override;  // 60
  void CloseServices() override;                                                // 62
  void ForwardToServices(int32_t value) override;                               // 63
  void RefreshProgramInfo() override;                                           // 67
  void EstimateResourceUsage(I_CUStringList* names) override;                   // 68
  void RefreshProgramInfoNow(int32_t staleMark) override;                       // 70
  int32_t OpenServicePage(const char* pageName) override;                       // 72
  int32_t TakeRebuildFlag(int32_t clear) override;                              // 73
  void GetTargetTypes(I_CUStringList* list, I_BuildProjectFile* projectFile) override;  // 76
  I_BuildOptions* GetOptions() override { return m_currentOptions; }            // 77
  C_CUString& GetInternalOutputName(C_CUString& result, I_BuildFolder* folder) override;  // 78
  void FillAsmParams(AsmParamBlock* block, const C_CUString& source, const C_CUString& output,
                     int32_t errorBudget, int32_t warningBudget) override;      // 82
  void FillLinkParams(LinkParamBlock* block, I_CUStringList* extraFolders,
                      I_CUStringList* objectFiles, I_CUStringList* leadingObjects,
                      const C_CUString& outputFile,
                      const C_CUString& defaultObjectExt) override;             // 83
  int32_t IsFolderUpToDate(int32_t all, I_BuildFolder* folder, I_CUStringList* out) override;  // 84
  // 27, 28: the base's removal of outputs, then the family's rules (one
  // CueWeave file per project, the definition file follows its folder).
  void AddFile(const char* path, int32_t folderKind, int32_t hostValueA,
               int32_t hostValueB) override;
  void OnFileChanged(const char* path, int32_t folderKind, int32_t subProjectIndex,
                     int32_t unused) override;
  // 87: the base's name; a source of the internal folder carries the
  // active definition file's name ("main_songs.oc").
  int32_t GetOutputName(I_BuildFolder* folder, C_CUString& out, const char* sourcePath) override;
  int32_t CheckDependencies(int32_t force, I_BuildFolder* folder, I_CUStringList* out,
                            const char* targetPath, I_CUStringList* libraries) override;  // 85
  int32_t ReservedG() override { return 1; }                                    // 86
  const char* GetFolderDisplayName(I_BuildFolder* folder) override;             // 89

  // ---- Linking and its report (engine/IDEBuildLink.cpp) ------------------
  // The link of the build: the link list, the three dependency checks, the
  // block filled (by the caller's block when one is given, which the caller
  // has cleared), the linker library called when a check answered 1. 1
  // when the link succeeded or was not needed; *relinked (may be null)
  // tells whether the library was called. The block's three texts are
  // freed in every case.
  int32_t LinkProject(int32_t rebuild, const C_CUString& linkedFile, int32_t* relinked,
                      int32_t force, I_CUStringList* fileList, LinkParamBlock* block) override;
  // Fills the block and, unless fillOnly, calls the linker library of the
  // internal source folder and wraps each output ("AddHeadTail"). 1 on
  // success; 0 with an error line (or the box of an empty linked file name).
  int32_t RunLinker(I_CUStringList* linkList, const C_CUString& linkedFile, LinkParamBlock* block,
                    I_CUStringList* fileList, int32_t fillOnly);
  // The objects that every link takes besides the folders' own, in order.
  void BuildLinkList(C_CUStringList& list);
  // The build report at reportPath; 1 when it was written.
  int32_t WriteBuildReport(const char* reportPath) override;
  // kLinkProjectCueWeave for a CueWeave project (project slot 32), else 0.
  uint32_t GetProjectTypeValue() const;
  // The two module names of the build statistics record to the project
  // data, or the kept ones to the internal source folder.
  void HandModuleNames() override;
  // Slots 16 and 17 into the two output texts.
  void TakeOutputTexts() override;

  // ---- The instrument table (engine/IDEBuildIdt.cpp) ---------------------
  // The IDT object of a program in external ROM: "_%IDT%.oc" in the
  // external sub-project's folder when it has a current entry, else beside
  // the project file under its name. 1, or 0 (path empty) without the
  // external-ROM program flag.
  int32_t GetIdtObjectPath(C_CUString& path);
  // The instrument-table source generated beside that object
  // ("_%IDT%_xxx.asm").
  static C_CUString IdtSourcePathOf(const C_CUString& objectPath);
  // Writes the IDT source (the object path without extension + "_xxx.asm")
  // through the resource-locate processor and assembles it into the
  // object; 1 when both succeeded. A refused source gives the error line
  // "Can't generate IDTable <source> file".
  int32_t GenerateIdtTable();
  // Hands the default instrument file of the synthesis configuration's size
  // class (beside this library, "DefaultIDTFiles/...") to the processor;
  // its answer, or 0 without the configuration or for another class.
  int32_t UseDefaultIdtFile();
  // The resource companion (the resource-locate processor) of the open
  // project, made when there is none yet.
  C_BuildResourceMgr& ResourceCompanion();

  // ---- The editor keyword document (engine/IDEBuildKeywords.cpp) -------
  // In a CueWeave project: the keyword path (the project's folder + the
  // "R720_CWProgramInternal" keyword ini of "Loom.cfg") to every folder of
  // the environment (slot 58), the document beside it with the extension
  // ".xml", and the notice WM_USER+100 / 15 to the host window. Nothing
  // without both keyword ini names; a document that cannot be written
  // gives a warning line, and the notice goes out all the same.
  void WriteKeywordXml() override;
  // The keyword counts of the project (engine/KeywordDocument.h).
  KeywordCounts GetKeywordCounts();

  // ---- The outputs at the end of a build (engine/IDEBuildOutputs.cpp) --
  // "ICEIOMap.ini" in the internal output folder through the pin mapping
  // of the project's chip; the information line "Can't generate ICE
  // mapping file <path>" when it cannot be written.
  void WriteIceIoMap() override;
  // The folder of this library + "CheckList_R720D.Doc" (R720C, R720L) for
  // chips whose first five characters name one; the bare folder else.
  void GetCheckListDocPath(C_CUString& path) override;
  int32_t IsNrpnTableWanted() const override { return m_nrpnTable; }
  // "NRPNTable.asm" in the internal output folder (engine/IDEBuildNrpn.cpp):
  // the header, then for each kind-9 resource whose linked symbol
  // "_<file>_RES_@1@_" is known, its EQU line and the tables of its filter
  // files "<path>__filter__.128" and ".129". Written whole or not at all;
  // the filter files are deleted only after the table is in place.
  void WriteNrpnTable() override;
  // One table: "T_NRPN<1|2>_<name>:", the start address, a DL line per
  // 32-bit offset of the filter file (offset + base, low half raised by
  // 8000H when below it) and the end flag, also for a missing or unreadable
  // file. false when writing failed.
  static bool WriteNrpnFilterTable(platform::AtomicFile& out, const char* filterPath, uint32_t base);

  // ---- File comparison (engine/IDEBuildFiles.cpp) ----------------------
  // 1 when both files exist and hold the same bytes, else 0.
  static int32_t FilesEqual(const char* pathA, const char* pathB);
  // 1 when both last-write times read and are equal, or else when the
  // contents are equal; 0 when either time cannot be read.
  static int32_t FilesSame(const char* pathA, const char* pathB);

  // ---- Locate files and chip addresses (engine/IDEBuildLocate.cpp) ------
  // Banked ROM addresses are (bank, offset) pairs asked from the project's
  // chip item; compared as bank x 65536 + offset. An operation that needs
  // the chip item and finds none sends the error line "Get IC chip
  // address" and answers 0.
  //
  // The locate files are text files that the family's linker library reads;
  // every line the writers emit has one of these forms (two blanks around
  // ":", then runs of blanks as shown; lines end with "\n"):
  //   LOCATE  :  <section>   AT   <address>       (also "AT <address>",
  //                                                 "AT    <address>")
  //   LOCATE  :  <section>   FROM <address> To <address>
  //   LOCATE  :  <section>   AFTER   <section>    (also "AFTER CODE",
  //                                                 "AFTER    CODE")
  //   LOCATE  :  EXT_PROGRAM   After <section>
  // where <address> is upper-case hexadecimal followed by "H": the bank and
  // then the offset in four digits ("%X%04XH" or "%02X%04XH": 808001H is
  // bank 0x80, offset 0x8001; 18000H is bank 1, offset 0x8000). One line
  // takes a plain RAM address in lower case instead:
  //   LOCATE  :  FPN_USED_RAM   AT   <ram>H       ("%xH", e.g. 1a0H)
  // A section name is any run of non-blank characters (it may hold "%",
  // "@", "."). The internal file begins with the text of the project's
  // locate template (any lines); the external-program file may end with
  // the lines of the active sub-project's own locate file, copied as they
  // are. A reader should take the keywords in any case and any run of
  // blanks.
  //
  // Both writers build the whole text first and replace their files only
  // when every file can be written: a missing template or a file that
  // cannot be written gives an error line and 0, and the old files stay.
  //
  // CueWeave projects (mode 2): the internal locate file (the template and
  // the lines of the internal sections) and the external locate file.
  int32_t WriteLocateFile(I_CUStringList* internalObjects, I_CUStringList* externalObjects);
  // Every other project: the external-program locate file. In mode 2 it
  // answers 1 and writes nothing (the path is the CueWeave external file's).
  int32_t WriteExtLocateFile();
  // The locate step of the resource processing: in mode 2 the objects of
  // the source folders are collected (CollectObjectFiles, with the target
  // and the libraries that the ROM figures take) and WriteLocateFile sizes
  // the external sections over them; then, in every mode,
  // WriteExtLocateFile. 1, or 0 when a writer failed.
  int32_t WriteProjectLocateFiles();
  // The locate files' paths: the internal output folder + project name +
  // "_%Internal%.loc"; the external output folder + project name + "_%" +
  // the external folder name + "%.loc". 1, or 0 when the host gives no
  // output folder.
  int32_t GetInternalLocName(C_CUString& path);
  int32_t GetExternalLocName(C_CUString& path);
  // The objects of the internal and of the external source folders through
  // the dependency collector (slot 85, with the target and the libraries
  // passed on); in mode 2 the CueWeave kernel object, then the project's
  // fixed-code library objects, join the internal list. Always 1.
  int32_t CollectObjectFiles(I_CUStringList* internalObjects, I_CUStringList* externalObjects,
                             const char* targetPath, I_CUStringList* libraries);
  // The code totals of both lists; 1 only when both sums were taken.
  int32_t GetObjectCodeSizes(uint32_t* internalSize, uint32_t* externalSize,
                             const char* targetPath, I_CUStringList* libraries);
  // Adds the linker's SetSectionInfo answer of each ".oc" file of the list
  // (case ignored) to *total; a null section asks for the code total, and
  // an answer of -1 adds nothing. 0 when the linker library or its entry
  // is missing (after the loader's message box).
  int32_t SetLinkerSectionInfo(I_CUStringList* files, uint32_t* total, const char* section);
  // *size = 0, then SetLinkerSectionInfo of the section over the list.
  int32_t GetSectionSize(const char* section, uint32_t* size, I_CUStringList* files);
  // The table address record (see C_IDEBuildOptionsK640::SetTableAddresses)
  // with the shift byte sizes applied: IntShiftByteSize bytes come off the
  // top of the internal table range, ExtShiftByteSize bytes off the bottom
  // of the external one. A shift larger than its ROM leaves that end as it
  // was. 0 (the options' record as it is) when the chip item is missing or
  // has no internal bank.
  int32_t GetTableAddresses(uint32_t record[8]);
  // Writes the chip's default record into the current options: internal
  // (0, first of bank 0) to (n - 1, last of bank n - 1); external from the
  // chip's first external address to the last address of its last external
  // bank. Answers 0 in every case.
  int32_t SetDefaultTableAddresses() override;
  // Internal ROM capacity (ROM size less the program start's low value)
  // and external ROM size; 1, or 0 without the chip item.
  int32_t GetRomCapacities(uint32_t* internalCapacity, uint32_t* externalSize);
  // Bytes of the bank after the offset (its last address less the offset,
  // 0 when the offset is not below it).
  uint32_t GetBankRoomAfter(uint32_t bank, uint32_t offset);
  // The address after a block that ends at (bank, offset) + size: the next
  // bank's first address when that reaches the bank's last address, else
  // (bank, offset + 1). 0 when there is no next bank.
  int32_t GetNextAddress(uint32_t size, uint32_t bank, uint32_t offset, uint32_t* nextBank,
                         uint32_t* nextOffset);
  // 768 when the project data holds an event (a called label), else 0.
  int32_t GetEventTableSize();
  // The placed block that starts highest in the memory (0 internal, 1
  // external) among the listed resources and equations: its name and last
  // address; 1 when one was found.
  int32_t FindLastPlacedBlock(C_CUString& name, uint32_t* bank, uint32_t* offset, int32_t memory);
  // The RAM address of the Flexpin RAM line (never negative).
  int32_t GetFlexpinRamAddress();
  // The RAM size of the project's chip; 0 when the chip information does
  // not know the chip.
  int64_t ChipRamSize();
  // The RAM left for RAM variables with this page-0 user RAM size, from the
  // project data's objects and the chip's RAM size.
  int32_t AvailableRamForVariables(int32_t page0UserRamSize);
  // 1 when the chip name (trimmed) begins with "K640" or "K720L" and the
  // chip's ID masked with 0x0FFFF000 is 0x6406000.
  int32_t IsK640H001Type(const char* chipName);
  // 1 when the project's chip accepts the synthesis-library file name.
  int32_t IsSynthesisLibraryAccepted(const char* fileName);
  // Over the equations: has internal, has external, internal listed,
  // external listed (0 or 1 each).
  void ScanResourcePlacement(int32_t flags[4]);
  // The project's locate template file; 0 and empty text without a group.
  int32_t GetTemplateLocateFile(C_CUString& path) override;

  // ---- Program information (engine/IDEBuildProgramInfo.cpp) -------------
  // The record of the figures to the host window (WM_OUTPUT_LINE, wParam
  // kProgramInfoNotice); UsedROM and ExtUsedROM that are 0 are first read
  // from the project file's "ProgramInfo". Nothing is sent while the
  // program ROM size is not above 0 (an unknown chip).
  void WriteProgramInfo();
  // The chip's ROM size less the program start; 0 without the chip item.
  int32_t GetProgramRomSize();
  // UsedROM and ExtUsedROM from the linker's map file, each only when the
  // map holds its line; nothing when the file cannot be read.
  void ReadMapFileFigures(const char* path);
  // The callback of the synthesis and CueWeave-builder services: the
  // refresh of the current build object, when there is one. 1.
  static int32_t OnCueWeaveRefresh();
  // The callback of the synthesis service: id 0 with an out place hands it
  // the current mask-option buffer of the current build object (1); any
  // other call answers 0.
  static int32_t OnZSynEvent(uint32_t id, void** out, int32_t value);
  // Pipeline step 27: the stale mark, the map's figures, after a good build
  // the resources' sizes and sums, then the report.
  void FinishProgramInformation(int32_t failed) override;
  // The last record made (null before the first report).
  const tagProgramInfo* GetProgramInfoRecord() const { return m_programInfo.get(); }
  // The four figures and the stale mark (tests and the estimate's checks).
  int32_t GetProgramInfoStale() const { return m_programInfoStale; }
  int32_t GetResourceTotal(int index) const { return m_resourceTotals[index ? 1 : 0]; }
  int32_t GetProgramUsed(int index) const { return m_restRom[index ? 1 : 0]; }

 private:
  // The services' refresh, then the report (slot 67's body). 1.
  int32_t RefreshProgramFigures();
  // Hands the held CueWeave builder the refresh callback with the
  // project's CueWeave text file and the internal source folder's name.
  void HandCueWeaveTextToBuilder();
  // RAM left to the program: a CueWeave project's pin mapping answers it;
  // otherwise the chip's RAM less the stack, Flexpin and library RAM of the
  // build's settings copies.
  int32_t GetFreeRam();
  // The records' converted sizes into the resource manager's entries of
  // their names, then the entries' sizes summed by location (kind 4 and
  // entries with neither usage flag left out) into the resource figures,
  // and the internal share handed to the manager. Nothing without a
  // resource list.
  void UpdateResourceFigures(I_PrjStatResInfoList* resources);
  // An estimated resource's record: marked for conversion, and a voice
  // given its entry's sound properties less what the chip lacks.
  void PrepareEstimatedResource(I_PrjStatResInfo* resource, I_VaResEntry* entry,
                                const VaChipSettings* settings);
  std::unique_ptr<tagProgramInfo> m_programInfo;  // made on the first report

 public:
  // ---- Read access for the build's steps and for tests ----------------
  I_BuildFolder* GetFolderOfKind(int32_t kind) const override;
  const char* GetLibraryPath() const override { return m_libraryPath.GetText(); }
  // Takes another file as this library's own: the tools, templates and
  // data files beside a library are then looked for in that file's folder.
  // The constructor takes the loaded library's file.
  void SetLibraryPath(const char* path) { m_libraryPath = path; }
  // Puts another object converter in the place of the held one and answers
  // the one held before (owned as with ExchangeResourceManager); the
  // converter's library is then no longer loaded at the first request.
  I_ExtObjConverter* ExchangeObjectConverter(I_ExtObjConverter* converter) {
    m_objectConverterTried = true;
    I_ExtObjConverter* held = m_objectConverter;
    m_objectConverter = converter;
    return held;
  }
  // The linker library that the locate operations ask; empty: the family's
  // linker library beside this library.
  void SetLinkerLibrary(const char* path) { m_linkerLibrary = path; }
  // The play-by-index tables as their generation leaves them: the switch
  // (1: on), the external table's size in bytes, the objects of the
  // internal and of the external table.
  void TakePlayByIndexTables(int32_t on, int32_t externalSize, const char* internalObject,
                             const char* externalObject) {
    m_playByIndexValues[0] = on;
    m_playByIndexValues[1] = externalSize;
    m_playByIndexFiles[0] = internalObject;
    m_playByIndexFiles[1] = externalObject;
  }
  // The code image of the internal folder (slot GetInternalCodeImage).
  void SetInternalCodeImage(const char* path) { m_internalCodeImage = path; }
  // The playback divisor index and the clock divider code, as the chip
  // configuration chooses them for the chip and its clock.
  void SetPlaybackClock(uint8_t divisor, int32_t dividerCode) {
    m_playbackDivisor = divisor;
    m_clockDividerCode = dividerCode;
  }
  // Whether the NRPN table is wanted, as the services' step decides it
  // from the synthesis configuration.
  void SetNrpnTableWanted(int32_t wanted) { m_nrpnTable = wanted; }
  // 1 when the instrument check took the default instrument file.
  int32_t GetInstrumentFlag() const { return m_instrumentFlag; }
  // The resource manager's folders for the passes, as the definition pass
  // leaves them; FillAsmParams joins them to the search folders.
  void SetResourceManagerFolders(const C_CUStringList& folders) {
    m_resourceManagerFolders = folders;
  }
  C_ModuleStatInfoMgr& GetInfoHub() { return m_infoHub; }
  TableCountRecord& GetBuildStatistics() { return m_buildStatistics; }
  const AsmContext& GetAsmContext() const { return m_asmContext; }
  platform::HMODULE GetResourceManagerModule() const { return m_resourceManagerModule; }
  platform::HMODULE GetObjectConverterModule() const { return m_objectConverterModule; }
  // The object converter, its library loaded at the first request (a
  // no-op build never splits an external output); null without one.
  I_ExtObjConverter* GetObjectConverter();
  // Puts another resource manager in the place of the held one and answers
  // the one held before, which the caller then owns. The object releases
  // whatever it holds at its end, so a borrowed manager is exchanged back
  // before that.
  I_VaResMgr* ExchangeResourceManager(I_VaResMgr* manager) {
    I_VaResMgr* held = m_resourceManager;
    m_resourceManager = manager;
    return held;
  }
  int32_t GetActiveSubProjectIndex() const { return m_activeSubProject; }
  platform::HWND GetMainWindow() const { return m_mainWindow; }
  // The options in force and the copy that the option pages edit; both
  // null before Attach.
  C_IDEBuildOptionsK640* GetCurrentOptions() const override { return m_currentOptions; }
  C_IDEBuildOptionsK640* GetEditedOptions() const { return m_editedOptions; }

 private:
  // ---- What the pipeline's and the lifecycle's adapters reach ----------
  // (engine/IDEBuildSteps.cpp; the interfaces in engine/BuildObjectSteps.h)
  I_BuildProject* GetBuildProject() const override { return m_project; }
  I_BuildHost* GetBuildHost() const override { return m_host; }
  I_BuildEnv* GetBuildEnvironment() const override { return m_env; }
  int32_t GetProjectMode() const override { return m_projectMode; }
  void SetProjectMode(int32_t mode) override { m_projectMode = mode; }
  int32_t IsProjectLocked() const override { return m_locked; }
  void SetProjectLocked(int32_t locked) override { m_locked = locked; }
  int32_t HasExternalSubProject() const override { return m_externalSubProject; }
  int32_t IsResourceInfoOnly() const override { return m_resourceInfoOnly ? 1 : 0; }
  int32_t IsBuildCancelled() const override { return m_cancel ? 1 : 0; }
  int32_t GetBuildErrorCount() const override { return m_errorCount; }
  int32_t GetBuildWarningCount() const override { return m_warningCount; }
  int32_t GetBuildWarningLimit() const override { return MaxWarnings(); }
  void ResetBuildCounters() override;
  void ClearLimitReached() override { m_limitReached = 0; }
  uint32_t GetStateFlags() const override { return m_stateFlags; }
  void SetStateFlags(uint32_t flags) override { m_stateFlags = flags; }
  int32_t EnvironmentReportsOutputs() const override;
  const char* GetProjectFolder() const override { return m_projectFolder.GetText(); }
  const char* GetProjectFilePath() const override { return m_projectPath.GetText(); }
  const char* GetLinkedOutput() const override { return m_outputTextA.GetText(); }
  const char* GetObjectOutput() const override { return m_outputTextB.GetText(); }
  const char* GetInternalCodeImage() const override { return m_internalCodeImage.GetText(); }
  void GetInternalOutputFolder(C_CUString& folder) override;
  int32_t GetFolderOutputName(I_BuildFolder* folder, C_CUString& output,
                              const char* baseName) override;
  void ListSystemIncludeFolders(C_CUStringList& list) const override;
  void ListProjectIncludeFolders(C_CUStringList& list) const override;
  void SendOutputLine(int kind, const char* text) const override;
  platform::HWND GetOutputWindow() const override { return m_hwndOwner; }
  void StartBuildStatistics() override;
  C_MaskOption& GetProjectMaskOption() override { return m_maskOption; }
  I_BuildState* GetHostBuildState() const override { return m_buildState; }
  void* GetSynthLibConfig() const override;
  void SetChipNameCopy(const char* chipName) override;
  void SetActiveSubProjectIndex(int32_t index) override { m_activeSubProject = index; }
  C_CUString& ActiveDefinitionFile() override { return m_activeDefinitionFile; }
  void SetUsedRom(int32_t internalUsed, int32_t externalUsed) override;
  void GetUsedRom(int32_t* internalUsed, int32_t* externalUsed) const override;
  void SetResourceTotals(int32_t internalTotal, int32_t externalTotal) override;
  void SetRestRom(int32_t internalRest, int32_t externalRest) override;
  int32_t BaseOpenProject(I_BuildSettingsStore* store) override;
  int32_t BaseSaveProject(I_BuildSettingsStore* store) override;
  int32_t BaseShowMaskOption(const char* chipText) override;
  int32_t BaseApplyMaskOption(int32_t apply) override;
  void BindChipConfiguration() override;
  // The configuration files and the clock (engine/IDEBuildConfig.cpp).
  I_ModuleStatInfoMgr* GetProjectHub() const override { return m_projectData; }
  I_ChipInfoService* GetChipInfoService() override;
  C_CUString& UserConfigurationPath() override { return m_userConfigurationPath; }
  // Templates and folders (engine/IDEBuildTemplates.cpp).
  void SetExternalFlags(int32_t externalRom, int32_t externalSubProject) override {
    m_externalRom = externalRom;
    m_externalSubProject = externalSubProject;
  }
  int AskUser(const char* caption, const char* text, uint32_t style) override;

 public:
  // Every file that makes up the project, each once (engine/IDEBuildFileList.cpp).
  void CollectProjectFiles(C_CUStringList& list) override;

  // ---- Service libraries and the firmware library (engine/IDEBuildServices.cpp)
  // The firmware-library step; 1 for a locked project and on success.
  int32_t RunFirmwareLibraryStep();
  // The firmware-library step's record of the opened files (a CueWeave
  // project whose information the host published).
  void RecordOpenedCueWeaveSource();
  // The locked package: the files packed into the package (1 only when it
  // was made whole), and the package's files restored to where the project
  // lists them (makeWritable: restored files become writable).
  int32_t PackLockedProject(I_CUStringList* files, const char* packagePath) override;
  int32_t UnpackLockedProject(int32_t makeWritable);
  // Copies source over destination unless both hold the same file; an
  // existing destination is replaced only when the user says so. 1.
  int32_t RestoreFile(const char* source, const char* destination, int32_t makeWritable);
  // The CueWeave builder over the project's CueWeave text; 1 when accepted.
  int32_t RefreshCueWeaveBuilder();
  // How many services the build object holds now (the synthesis service,
  // the CueWeave builder, the Flexpin utility, the package service).
  int32_t GetHeldServiceCount() const;
  // Holds the given CueWeave builder and Flexpin utility in place of the
  // held ones (those are released, their libraries freed); the given ones
  // come from no library and are released when they go.
  void HoldServices(I_CueWeaveBuilder* cueWeave, I_FlexpinService* flexpin) {
    m_cueWeaveService = C_LoadedService<I_CueWeaveBuilder>(cueWeave, nullptr);
    m_flexpinService = C_LoadedService<I_FlexpinService>(flexpin, nullptr);
  }
  // Releases the held CueWeave builder and Flexpin utility.
  void ReleaseHeldServices() {
    m_cueWeaveService.Reset();
    m_flexpinService.Reset();
  }
  const char* GetPendingFile() const { return m_pendingFile.GetText(); }

 private:
  FirmwareStepContext MakeFirmwareContext();
  int32_t OpenHeldServices(const char* chipText) override;
  int32_t OpenHeldSynthesisService(const char* chipText);
  void OpenHeldFlexpinService(const char* chipText);
  int32_t LoadPackageService() override;
  C_CUString AskSynthesisLibraryName() override;
  int32_t PrepareFirmwareData() override;
  int32_t WithdrawReports() override;
  int32_t PrepareBuildData(int32_t* rebuildAll) override;
  int32_t CheckSourceObjects() override;
  int32_t PrepareLibrarySourceData() override;
  int32_t RefreshCueWeaveData() override;
  int32_t AssembleCueWeaveKernel() override;
  // A source copied from a library template, assembled through AssembleFile
  // into the intermediate folder; 1, or 0 when it failed.
  int32_t AssembleIntoIntermediate(const C_CUString& source);
  // Whether the options' library brings the chip's CT source into the
  // program (a licensed library used as the program's library).
  bool UsesCtSource() const;
  // Whether the CueWeave kernel's or the CT source's step would make the
  // program's object of it again: the template's copy would change (or its
  // template is missing), or the source is newer than its object.
  int32_t LibrarySourcesStale();
  int32_t GenerateSysClkSource() override;
  int32_t CopyBuildCueWeaveTemplates() override;
  int32_t WritePlayByIndexTables() override;
  int32_t AssemblePlayByIndexTables() override;
  int32_t InsertMainIncludes() override;
  int32_t WriteReservedAddrRanges() override;
  // A file that cannot be read or written: a box with the problem's text
  // (at most 780 characters), caption "Error", owned by no window.
  static void ShowFileException(const std::string& message);
  // The template copies of a build step, for the build's chip and project.
  C_ProjectTemplates MakeBuildTemplates();
  C_CUString GetLockedPackagePath() const;

  C_LoadedService<I_ZSynService> m_synthesisService;      // held for the object's life
  C_LoadedService<I_CueWeaveBuilder> m_cueWeaveService;   // held for the object's life
  C_LoadedService<I_FlexpinService> m_flexpinService;     // held while a CueWeave project is open
  C_LoadedService<I_BundlekitService> m_packageService;   // loaded on first use
  C_CUString m_pendingFile;                               // the Flexpin source to add
  int32_t m_lastToolMessageCode = 0;                      // slot 60's last code
  // The option pages and what ApplyOptions compares (engine/IDEBuildOptionSteps.cpp).
  void ReleaseOptionPages();
  void CompareEditedOptions();
  void ApplySynthesisLibraryChange();
  void SetInternalResourceShare();
  int32_t m_programInfoStale = 0;  // the program figures need a refresh

 public:
  // The option page of a kind (0 assembler, 1 linker, 2 system clock, 3
  // builder, 4 general); null when none was made.
  C_IDEBaseTabDlg* GetOptionPage(int kind) const {
    return kind >= 0 && kind < 5 ? m_optionPages[kind] : nullptr;
  }

 private:
  // The services that look at tool lines and get the forwarded values
  // (engine/IDEBuildSlots.cpp).
  ToolMessageServices GetToolMessageServices();
  int32_t m_nrpnTable = 0;                                // step 4: the NRPN table is wanted

 public:
  // The system clock in Hz: the mask option's for chips whose clock is a
  // mask option, else the options' "SysClockFreq"; out of range, the
  // chip's default.
  int32_t GetSystemClock() override;

 private:
  ~C_IDEBuildK640() override;

  // ---- Assembling: one file, folders, definition passes ------------------
  // (engine/IDEBuildAssemble.cpp)
  // The start of a definition pass that runs: the ran flag, the file's
  // line, its outputs registered with the host, the first arguments.
  void StartDefinitionPass(I_BuildFolder* folder, const C_CUString& file, int32_t* ran,
                           C_CUStringList& arguments);


 public:
  // 81: one source through the folder's assembler library. A source that is
  // its own output is refused; one whose output only lies in another
  // folder under the same file name is copied there.
  int32_t AssembleFile(I_BuildFolder* folder, AsmParamBlock* block, const C_CUString& source,
                       const C_CUString& output, int32_t announce) override;
  // The build object's share of AssembleFile: the source's statistics are
  // renewed, the used files filtered, the build statistics record applied.
  void BeforeAsmRun(AsmParamBlock* block, const C_CUString& output) override;
  void HandAsmResults(AsmParamBlock* block) override;
  void AfterAsmRun(AsmParamBlock* block, int32_t done) override;
  // A single compile's count line with the build's totals.
  void BeforeCompileSummary(const char* sourcePath) override;
  // Generated resource sources through the internal folder's assembler
  // library, loaded once for the list; each output is outputFolder + base
  // name + ".oc". 1 when every file was assembled (or the list is empty).
  int32_t AssembleWithDll(I_CUStringList* sources, const char* outputFolder,
                          const char* folderName, uint32_t bits);
  // The out-of-date sources of one folder; *hadFiles becomes 0 when the
  // folder had nothing to assemble. 1 while the build may go on.
  int32_t AssembleFolder(int32_t all, int32_t* hadFiles, I_BuildFolder* folder, int32_t unusedA,
                         uint32_t bits, int32_t unusedB) override;
  // The definition passes: 1 on success or with nothing to do, else 0;
  // *ran (may be null) tells whether the pass ran.
  int32_t RunDefinitionPass(int32_t force, int32_t* ran) override;
  int32_t RunExternalDefinitionPass(int32_t force, int32_t* ran) override;
  int32_t RunSubProjectDefinitionPass(int32_t force, int32_t* ran) override;
  // The generated resource sources of the internal and the external ROM.
  int32_t AssembleResourceSources(const char* internalOutputFolder,
                                  const char* externalOutputFolder, I_CUStringList* internalSources,
                                  I_CUStringList* externalSources);
  // Name lists of the resource and equation statistics; a record taken
  // into a list is marked (flag value 2 of its main part).
  void ListResources(I_CUStringList* internalList, I_CUStringList* externalList);
  void ListEquations(I_CUStringList* internalList, I_CUStringList* externalList);
  void CollectAppSources(I_CUStringList* internalList, I_CUStringList* externalList);
  void CollectEquationObjects(I_CUStringList* list);
  void ListAllResources(I_CUStringList* list);
  void ClearListedMarks();
  // Takes the list mark off every equation. The locator places only marked
  // statistics, and the equations are listed after it has run: a mark left
  // by an earlier build of this process would place them, as a first build
  // never does, and move every resource.
  void ClearEquationListedMarks();
  // A fresh count: no cancel, no error or warning counted, no limit reached.
  void ClearCountsAndFlags();
  // The output of the folder's source file (the folder's output name).
  C_CUString OutputOf(I_BuildFolder* folder, const char* file);
  // The sources of the internal and the active external source folder,
  // each with the object its assembling writes (OutputOf).
  std::vector<S_SourceObject> SourceObjects();
  // The objects the build generates from sources of its own, each with its
  // generated source, as this build names them.
  std::vector<S_SourceObject> GeneratedObjects();
  // Step 4: an error line for each file of the project's folders that is
  // there but is no regular file; 0 when there was one.
  int32_t CheckProjectFilesReadable();
  // Before a build: an error line and 0 when the project's path holds a
  // character that the build's file lists and records cannot carry.
  int32_t CheckProjectPathCharacters();

 private:
  // Services of the resource steps.
  // Compiles a definition file through the resource companion and hands
  // its lists to the environment; a failure drops the variant's result.
  int32_t CallResourceLocateProcessor(DefinitionVariant variant, const C_CUString& file,
                                      const C_CUString& output, C_CUStringList& arguments);
  int32_t GenerateResourceInformation(int32_t force, int32_t* ran);
  int32_t AutoAdjustResourceLocations();  // 1 when there is nothing to adjust
  // The sentence sources of the files (internal, external) through the
  // resource companion; 1, or 0 after its line.
  int32_t GenerateSentenceList(const AsmParamBlock& block, I_CUStringList* files);
  // The chip-option defines of the mask option, the chip, the synthesis
  // library, the tables, the PWM timer and the definition file
  // (engine/ChipOptionDefines.h), appended to the list.
  void AddChipOptionDefines(I_CUStringList* defines);
  // "FOURMIDI" or "TWOMIDI" when the chip's entry for the options'
  // synthesis library asks for it; else empty.
  C_CUString AskSynthMidiDefine() const;

  // Helpers of the passes and of the fill.
  int32_t MayGoOn() const;  // no cancel, no error, warnings below the maximum
  void ResetBuildStatistics();
  void EnsureOutputFolders();
  int32_t FolderFiles(I_BuildFolder* folder, C_CUStringList& files);
  int32_t FolderHoldsFile(I_BuildFolder* folder, const char* path);
  int32_t SingleFileOf(I_BuildFolder* folder, C_CUString& file);
  C_CUString FirstFileOf(I_BuildFolder* folder);
  int32_t IsInInactiveSubProject(const char* path);
  void AddPassArguments(const char* file, C_CUStringList& arguments) const;
  void RebuildResourceManagerFolders(C_CUStringList& arguments);
  void SendPassCountLine(const char* file) const;
  void ClearResourceStatistics();
  void ApplyStatisticsEntry(AsmDefinitionPlace& entry, const char* source, bool userCmd);
  // Hands a table met by the translator to the project data's place.
  void StoreDefinitionPlace(const AsmDefinitionPlace& place, bool userCmd);
  void SetAsmOptionsRecord(const C_CUString& source);
  int32_t HasExternalCueWeaveRecords();
  int32_t AssembleResourceSource(RunAsmFn entry, const C_CUString& source,
                                 const C_CUString& output, const char* folderName);
  // 1 when no file that one run writes names a file of the project: the
  // output, the output's companions (its path with each of the extensions),
  // and, when the source is translated, the translation beside it.
  int32_t CheckRunOutputs(const C_CUString& source, const C_CUString& output,
                          const C_CUStringList& extensions, bool translated) const;

  C_CUStringList m_resourceManagerFolders;   // the resource manager's folders for the passes

  // The link step's checks of a filled block (1 when the library may read
  // it, else an error line and 0), and the call of the linker library.
  int32_t CheckLinkBlock(const LinkParamBlock& block, I_CUStringList* extraFolders);
  int32_t CallLinker(const LinkParamBlock& block, I_BuildToolResolver* linker,
                     I_BuildToolResolver* tools, const char* folderName);

  // ---- Helpers of the locate operations (engine/IDEBuildLocate.cpp) ----
  // The project's chip item (the caller releases it); null, after the
  // error line "Get IC chip address", when there is none.
  I_ChipItem* FindProjectChipItem() const;
  // The item of a chip name, without a line; null when there is none.
  I_ChipItem* LookUpChipItem(const char* chipName) const;
  // A chip of the 640 group whose Flexpin RAM is its own: no Flexpin RAM
  // line, and the CueWeave page-0 locate template.
  bool UsesPage0Template(const char* chipName);
  // The external sub-project's own locate lines (kind-6 folder); 0 after
  // an error line when its file cannot be read.
  int32_t AppendSubProjectLocateLines(std::string& text);
  // Replaces each file (path, text) with its text; every file or none.
  int32_t WriteLocateTexts(const std::string* paths, const std::string* texts, int count);
  C_CUString m_linkerLibrary;  // the linker library; empty: kLinkerLibraryName beside this one

  // The whole build of the open project (the pipeline of its steps).
  int32_t RunBuildPipeline(int32_t rebuildAll, PackOptionRecord** packOptions);
  // The file of the sound facts kept between builds ("" without an
  // intermediate folder), and the stamp of the libraries that make them.
  std::string SoundFactsPath();
  static std::string ToolLibrariesStamp();
  // The chip name, followed by "-" and the variant when the two differ.
  C_CUString GetChipText() const;
  // Construction steps that load outside libraries.
  void LoadResourceManager();
  void LoadObjectConverter();
  // Destruction steps: each tests its member and clears it.
  void ReleaseResourceManager();
  void ReleaseObjectConverter();
  void ReleaseOptions();
  // Loads "Memguard.dll" once and tells the project whether it is there.
  void ProbeMemoryCheckLibrary();
  void CreateOptions();

  // Members, in the order in which the object keeps them.
  int32_t m_instrumentFlag = 0;
  C_CUString m_instrumentTable;
  // Step 7's playback divisor index and clock divider code.
  uint8_t m_playbackDivisor = 0;
  int32_t m_clockDividerCode = 0;
  C_CUString m_userConfigurationPath;
  I_BuildFolder* m_folders[kFolderKindCount] = {};    // borrowed from the environment
  // The option pages, one per kind (assembler, linker, system clock,
  // builder, general), owned; made by CreateOptionPages, each replacing the
  // page of its kind.
  C_IDEBaseTabDlg* m_optionPages[5] = {};
  TableCountRecord m_buildStatistics = {};             // also the translator's table counts
  AsmContext m_asmContext = {};                        // what block field 0x53C points to
  C_CUString m_libraryPath;                            // this library's file
  int32_t m_activeSubProject = -1;
  int32_t m_projectMode = 0;                           // 2: a CueWeave project
  int32_t m_externalRom = 0;
  int32_t m_locked = 0;
  std::unique_ptr<C_PartfactsLoader> m_chipInfoLoader;
  int32_t m_externalSubProject = 0;
  C_CUString m_extraObjectName;
  C_ModuleStatInfoMgr m_infoHub;                       // the build's own hub
  I_SynthLibConfigInfoMgr* m_hubSynthLibConfig = nullptr;  // hub object 7
  I_CueWeaveInfoMgr2* m_hubCueWeave = nullptr;              // hub object 3
  I_CueWeaveInfoMgr2* m_hubCueWeave2 = nullptr;             // hub object 6 (the same)
  I_FlexpinPinMapInfoMgr* m_hubFlexpin = nullptr;           // hub object 8
  void* m_publishedInfo = nullptr;
  I_BuildProjectFile* m_projectFile = nullptr;         // the host's, from Attach
  int32_t m_publishedValue = 0;
  C_CUString m_activeDefinitionFile;
  I_VaResMgr* m_resourceManager = nullptr;             // made by Stockroom's CreateVaResMgr
  platform::HMODULE m_resourceManagerModule = nullptr;
  C_CUStringList m_fileList;
  C_CUString m_projectFolder;
  C_CUString m_chipNameCopy;
  C_CUStringList m_moduleListA;
  C_CUStringList m_moduleListB;
  platform::HWND m_mainWindow = nullptr;
  C_CUString m_outputTextA;
  C_CUString m_outputTextB;
  C_IDEBuildOptionsK640* m_currentOptions = nullptr;   // owned; made at Attach
  C_IDEBuildOptionsK640* m_editedOptions = nullptr;    // owned; made at Attach
  int32_t m_rebuildFlag = 0;
  // Set while a rebuild of everything runs: every resource is converted
  // again whatever the times of its files say.
  int32_t m_convertAll = 0;
  I_ExtObjConverter* m_objectConverter = nullptr;      // made by Objmorph's CreateExtObjInstance
  platform::HMODULE m_objectConverterModule = nullptr;
  bool m_objectConverterTried = false;  // LoadObjectConverter ran
  // The play-by-index switch (1: on) and the external table's size in bytes.
  int32_t m_playByIndexValues[2] = {0, 0};
  C_CUString m_playByIndexFiles[2];       // the internal and the external table object
  int32_t m_playByIndexCount = 0;         // equations in the index file (over 256: OVER_256_EQU)
  bool m_compileCountSent = false;  // this compile's count line is out
  // The ROM figures of the last build (saved in the project) and what the
  // resources take of them.
  int32_t m_usedRom[2] = {0, 0};          // internal, external
  int32_t m_resourceTotals[2] = {0, 0};
  int32_t m_restRom[2] = {0, 0};
  C_CUString m_internalCodeImage;         // made by the internal folder's preparation
  // The reserved-range object that this build assembled for the project's
  // chip; empty when the chip has no reserved range (or the step has not
  // run): only this object joins the link.
  C_CUString m_reservedRangeObject;

  // ---- The resource steps (engine/IDEBuildResources.cpp) ----------------------
 public:
  void RemakeResourceCompanion() override;
  void OpenProjectDefinitionFiles() override;
  void HandChipSettingsToResourceManager() override;
  // The resource companion of the open project; null before a project is
  // created or opened.
  C_BuildResourceMgr* GetResourceCompanion() { return m_resourceCompanion.get(); }
  // The converters the next companion is made with (tests; unset: the
  // chip family's).
  void SetResourceConverterFactory(
      std::function<std::unique_ptr<I_ResourceFileConverters>()> factory) {
    m_converterFactory = std::move(factory);
  }
  // The project file's layout is the current one (its stamp, by chip).
  bool HasCurrentProjectLayout();
  // The older layout's definitions converted into ".nres" files of the
  // internal folder (the sub-folders' too), the project saved anew.
  void ConvertOlderDefinitions();
  // Adds the folder's user sub-folders that the project file names and
  // selects its active one.
  static void LoadSubFolders(I_BuildFolder* folder, C_CUIniFile& projectFile);
  std::string ResolveOlderDefinition(const char* value);
  // The resource manager's definition written over the target through a
  // temporary file; 0 after an error line, the old file kept.
  int32_t WriteDefinitionSafely(const std::string& target);
  // The 290-byte settings record of an import.
  void FillImportRecord(void* buffer);

  // ---- Resource information (engine/IDEBuildResourceInfo.cpp) -------------
  // The ".uid" path of the active definition into the buffer; 0 after an
  // error line when it does not fit.
  int32_t GetResourceDefinitionPath(char* buffer, size_t size);
  // The definition's resources and equations into the statistics (the
  // full run when forced, newer or changed, else only the dropped entries
  // go); *regenerated (may be null) tells which. Always 1.
  int32_t GenerateResourceInfo(int32_t force, int32_t* regenerated);
  // The definition brought into line with what the sources use, with what
  // the chip cannot honour switched back.
  void AutoAdjustResources();
  // ---- The resource steps of a build (engine/IDEBuildResourceSteps.cpp) ----
  int32_t RunResourceSteps(int32_t* changed) override;
  int32_t CheckReplacedResourceSizes() override;
  int32_t CheckUsedEventIndexes() override;
  int32_t LocateProjectResources(int32_t keepPlacement, int32_t* kept) override;
  int32_t GetResourceRomFigures(RomUseFigures* figures) override;
  int32_t ProcessProjectResources() override;
  // The LED flash check of the equations with their alias names, and the
  // instrument and drum index check; 1 when the build may go on.
  int32_t MapAliasNames();
  int32_t CheckIDT();
  // Whether the chip family falls back on default instrument tables.
  int32_t IsDefaultIdtChip();
  // Who chooses the default instrument file in place of UseDefaultIdtFile
  // (tests).
  void SetDefaultIdtChooser(std::function<int32_t()> chooser) {
    m_defaultIdtChooser = std::move(chooser);
  }
  // The alias table of the sound preview tool ("Auditionkit.ini" in the
  // output folder, else in its parent): alias name to source name.
  static std::map<std::string, std::string> LoadAliasNames(const std::string& outputFolder);
  // The error line of an equation that fails the LED flash check, at its
  // first place in a definition file, named by its alias when the output
  // folder's alias table has one.
  void ReportFlashCheckFailure(I_PrjStatAudioEquInfo* equation, const char* message,
                               const char* outputFolder);

 public:
  // The companion's conversion of both lists into the folder; 0 without
  // doing anything once the build must stop.
  int32_t RunResourceConversion(const char* folder, I_CUStringList* first, I_CUStringList* second,
                                int32_t* changed, int32_t force);

 private:
  // NSC and VEL that the chip does not support switched off, with their
  // warnings (naming the file of the path), in the entry and in the record
  // (when given, the values come from there).
  void AdjustSoundProperties(I_VaResEntry* entry, const char* path, ResSettingsRecord* record,
                             bool quoteClosed);

 private:
  std::unique_ptr<C_BuildResourceMgr> m_resourceCompanion;
  std::function<std::unique_ptr<I_ResourceFileConverters>()> m_converterFactory;
  std::function<int32_t()> m_defaultIdtChooser;

  // ---- Up-to-date checks and cleaning (engine/IDEBuildUpToDate.cpp) ------
  // 1 when a source folder (internal, external, and the external
  // sub-project's when it holds files) has a source to assemble.
  int32_t AnyFolderHasStaleSources();
  int32_t ActiveExternalSubProjectHasFiles();
  // 1 when the external sub-project's instrument table, or a sound or voice
  // file it names, changed since the table's pass last made its output.
  int32_t InstrumentTableChanged();
  // 1 when a final output of a build (the linked output, its map when the
  // options ask for one, the frozen ".Fix" copy of a packed program, the
  // pre-code converter's file) is not there.
  int32_t AnyFinalOutputMissing(const C_CUString& linked, const char* packed);
  // 1 when a sound that an equation of the active definition names changed
  // (or is gone) since the linked output was made, by what the host's
  // environment kept of the definition's used files.
  int32_t DefinitionSoundsChanged(const C_CUString& linked);
  // The internal folder's own objects (the extra object, the template or
  // locate file, the system-clock object) and the listed resources' and
  // equations' objects join `out`; 1 when one is newer than the target.
  int32_t AddInternalObjects(I_BuildFolder* folder, I_CUStringList* out, const char* target);
  int32_t AddResourceObjects(I_CUStringList* out, const char* target);
  // Clean's steps; each 1, or -1 when a deletion failed.
  int32_t CleanFolders(int32_t mode);
  int32_t CleanExternalObject(int32_t mode);
  int32_t CleanResourceOutputs(int32_t mode);
  int32_t CleanObjectNames(int32_t mode);
  // The internal folder's generated extensions, then ".oc", ".lst", ".app".
  void InternalOutputExtensions(C_CUStringList& list);
  // Deletes the file and its ".lst" sibling, each deletion reported; a
  // deletion that fails gives an error line and -1.
  int32_t RemoveReportedFile(const C_CUString& path);

  // ---- File events (engine/IDEBuildFileEvents.cpp) ----------------------
 public:
  // Makes the file the active definition file (null or empty: none): the
  // old target's outputs withdrawn, the release folder text handed to the
  // host and its folder made, the new target's outputs registered, and
  // with notify the main window told (engine/IDEBuildRelease.cpp).
  void ActivateDefinitionFile(const char* path, int32_t notify = 1);

 private:
  // Has the host remove the files generated from one source of the folder.
  void RemoveGeneratedFiles(I_BuildFolder* folder, const char* path);
  // Deletes the last temporary settings file (WriteTempSettings).
  void RemoveTempSettings();
  C_CUString m_tempSettingsPath;  // the written-settings buffer; owned file

  // ---- Project information (engine/IDEBuildProjectInfo.cpp) --------------
  // The host's four settings objects (ids 7, 3, 6, 8 of its project data).
  struct HostSettings {
    I_SynthLibConfigInfoMgr* synthLib = nullptr;
    I_CueWeaveInfoMgr2* cueWeave = nullptr;
    I_CueWeaveInfoMgr2* cueWeave2 = nullptr;
    I_FlexpinPinMapInfoMgr* flexpin = nullptr;
    int32_t Complete() const;
  };
  HostSettings AskHostSettings() const;
  // 1 when a compared setting of the host differs from the build's copy
  // (the CueWeave settings only in a CueWeave project).
  int32_t SettingsChanged(const HostSettings& host) const;
  void CopyHostSettings(const HostSettings& host);

 public:
  // The resource manager's search folders: the definition file's folder,
  // the project's, the project's include folders; then the notice
  // (WM_OUTPUT_LINE, wParam 17) to the owner window. Nothing without a
  // resource manager or an active definition file. 1.
  int32_t NotifyResourceFolders() override;

  // ---- Packing and the request forms (engine/IDEBuildPack.cpp) -----------
  // Step 20.2: the pack library's Pack with the block filled, then (unless
  // the target value is 1) the pre-code step, the request forms with the
  // related parts' forms, and the external split. Non-zero when every stage
  // that ran succeeded; 0 after an error line. callerOptions: the host's
  // pack options (either pointer may be null).
  int32_t RunPackDll(const char* internalOutput, const char* codeImage, const char* packedOutput,
                     const char* externalOutput, PackOptionRecord** callerOptions) override;
  // The pre-code step of an OTP part with the pre-code body
  // (engine/PrecodeTool.cpp): 1 when it ran well or does not apply (a
  // missing converter is a warning); 0 after an error line when the
  // converter cannot start, fails (its output is kept in the log beside
  // the image), or its output cannot be cut to the chip's size.
  int32_t RunPrecodeTool(const char* packedOutput);
  // The converter's file of the packed image when the pre-code step applies
  // and its converter is there; empty otherwise.
  std::string PrecodeOutputOf(const char* packedOutput);
  std::string PrecodeToolName();

  // ---- Release outputs and the options file (engine/IDEBuildRelease.cpp) --
  // "Code_Release", or "Code_Release\<name>" for a definition file whose
  // name is not the project's.
  static C_CUString ReleaseFolderText(const char* definitionFile, const char* projectPath);
  // The options library's WriteOptionsToFile with the project's settings;
  // its answer, or 0 (after an error line when the library is missing).
  int32_t WriteOptionsToFile(const char* settingsPath);

 private:
  // A tool library loaded for one call, freed with this object.
  struct C_ToolLibrary {
    ~C_ToolLibrary();
    platform::HMODULE module = nullptr;
    C_CUString path;
  };
  // The chip's pack library through the environment's tool resolver; 0
  // after an error line naming what is missing.
  int32_t LoadPackLibrary(C_ToolLibrary& library);
  uint32_t ReadSynthesisLibraryVersion();
  void FillPackOptions(PackOptionRecord& record, PackOptionRecord** callerOptions,
                       uint32_t libraryVersion);
  int32_t FillPackBlock(PackParamBlock& block, const char* outputNames, PackOptionRecord* record,
                        I_CUStringList* internals, I_CUStringList* images);
  // The related parts' form names of the request form's base name.
  void NameExtraForms(const C_CUString& base, C_CUStringList& extras, C_CUString& lastExtra);
  int32_t WriteRequestForms(platform::HMODULE library, const char* packedOutput);
  // *ran: whether the converter was asked.
  int32_t SplitExternalOutput(const char* externalOutput, int32_t* ran);
  void RegisterPackOutput(const char* name);
  // The request form, report and map names of the release target.
  void RegisterReleaseOutputs();
  void WithdrawReleaseOutputs();
};
