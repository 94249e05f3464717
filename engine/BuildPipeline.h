// The build pipeline: the whole build of the open project, step by step, in
// one function that reads as its list of steps (C_BuildPipeline::Run).
//
// The pipeline owns the order of the steps, the stop checks between them,
// its own lines and boxes, the build status and what the end of a build
// does with the outputs (the internal-code choice, the copies, the memory
// check and the summary). The work of each step is done behind one named
// operation of I_BuildPipelineSteps, which the build object implements.
//
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PackOptionRecord;  // interfaces/tools/PackParamBlock.h; Build hands the place of its pointer on unchanged

// Answers of a step.
constexpr int32_t kStepFailed = 0;
constexpr int32_t kStepDone = 1;
// A source folder that gives no output name (the build ends with 1).
constexpr int32_t kStepNoFiles = 2;

// Where the internal ROM code comes from after a new link.
enum class InternalCodeChoice { NewCode, FixedCode };

// The ROM figures that a failed locate reports.
struct RomUseFigures {
  int64_t internalUsed = 0;
  int64_t internalAvailable = 0;
  int32_t externalRomUsed = 0;  // non-zero: the external lines follow
  int64_t externalUsed = 0;
  int64_t externalAvailable = 0;
};

// What the pipeline takes of the build object. The state operations read
// and reset the build object's members; the step operations do one step
// each (see C_BuildPipeline::Run for the order).
class I_BuildPipelineSteps {
 public:
  // ---- State of the build object --------------------------------------
  virtual int32_t GetProjectMode() = 0;        // 2: a CueWeave project
  virtual int32_t GetProjectType() = 0;        // project slot 32
  virtual int32_t IsProjectLocked() = 0;
  virtual int32_t IsResourceInfoOnly() = 0;
  virtual int32_t IsCancelled() = 0;
  virtual int32_t GetErrorCount() = 0;
  virtual int32_t GetWarningCount() = 0;
  virtual int32_t GetWarningLimit() = 0;       // project slot 15
  // Cancel and limit flags cleared, build running, counts taken from the
  // resource-manager service (or 0).
  virtual void ResetCounters() = 0;
  virtual void ClearLimitReached() = 0;
  virtual uint32_t GetStateFlags() = 0;
  virtual void SetStateFlags(uint32_t flags) = 0;
  virtual int32_t EnvironmentReportsOutputs() = 0;  // environment slot 6
  virtual const char* GetProjectFolder() = 0;
  virtual const char* GetIntermediateFolder() = 0;
  // The output texts of step 11: the linked output (slot 16) and the
  // object output (slot 17). Valid after TakeOutputNames.
  virtual const char* GetLinkedOutput() = 0;
  virtual const char* GetObjectOutput() = 0;
  // The internal output (folder output name, slot 87), the internal code
  // image (from the folder preparation) and the ".Fix" copy.
  virtual const char* GetInternalOutput() = 0;
  virtual const char* GetInternalCodeImage() = 0;
  virtual const char* GetFixedCodeCopy() = 0;
  virtual void SendLine(int kind, const char* text) = 0;
  // A message box with the build's owner window; the button's id.
  virtual int ShowBox(const char* caption, const char* text, uint32_t style) = 0;

  // ---- The steps, in the order in which the build runs them -----------
  // 1: kStepDone when the internal source folder holds exactly one ".cwf"
  // file (asked in project mode 2 only); 0 otherwise.
  virtual int32_t CheckCueWeaveSource() = 0;
  virtual int32_t ScanSystemIncludes(int32_t* conflict) = 0;      // 2
  virtual int32_t PrepareFirmwareLibraryData() = 0;               // 3 (0: the F/W line)
  virtual int32_t WithdrawReportOutputs() = 0;                    // 3
  virtual int32_t PrepareBuild(int32_t* rebuildAll) = 0;          // 4
  virtual int32_t PrepareOutputFolders() = 0;                     // 6
  virtual int32_t GenerateClockAndTemplates(int32_t rebuildAll) = 0;  // 7
  virtual int32_t GeneratePlayByIndexTables() = 0;                // 8 (0: its line)
  virtual int32_t AssemblePlayByIndexSources() = 0;               // 8
  virtual int32_t GenerateMainInclude() = 0;                      // 9 (0: its line)
  virtual int32_t TakeOutputNames() = 0;                          // 11
  virtual int32_t RunInternalErrorPass() = 0;                     // 12.1
  virtual int32_t RunExternalErrorPass() = 0;                     // 12.2
  virtual int32_t RunSubProjectPass() = 0;                        // 12.3
  virtual int32_t WriteReservedRanges() = 0;                      // 13
  virtual int32_t PrepareLibrarySource() = 0;                     // 14
  virtual int32_t RefreshCueWeaveSettings() = 0;                  // 15
  virtual int32_t AssembleCueWeaveSource() = 0;                   // 16.1
  virtual int32_t AssembleInternalSources(int32_t rebuildAll) = 0;  // 16.2 (or kStepNoFiles)
  virtual int32_t AssembleExternalSources(int32_t rebuildAll) = 0;  // 16.3 (or kStepNoFiles)
  virtual int32_t GenerateResourceInformation() = 0;              // 17
  virtual int32_t CheckReplacedSizes() = 0;                       // 17
  virtual int32_t LocateResources() = 0;                          // 18.1-18.3 (0: ROM lines)
  virtual int32_t GetRomUseFigures(RomUseFigures* figures) = 0;   // 18.4
  virtual int32_t ConvertResources() = 0;                         // 18.5
  virtual int32_t HandModuleNames() = 0;                          // 19
  virtual int32_t CheckEventIndex() = 0;                          // 19
  virtual int32_t Link(int32_t rebuildAll, int32_t* newImage) = 0;  // 19
  virtual int32_t WriteBuildReport() = 0;                         // 19
  // 20.1: the content compare and the question; answers the choice.
  virtual int32_t ChooseInternalCode(InternalCodeChoice* choice) = 0;
  // 20.2: the pack library with the pipeline's arguments (null: none);
  // packOptions is Build's second argument, the place of the caller's
  // pointer to its packing options.
  virtual int32_t Pack(const char* internalOutput, const char* codeImage, const char* packedOutput,
                       const char* objectOutput, PackOptionRecord** packOptions) = 0;
  virtual int32_t HandOutputTextsToHost() = 0;                    // 21
  // 23: 0 when the memory check refuses the output; 1 otherwise (also
  // when the check does not apply).
  virtual int32_t RunMemoryCheck(const char* output) = 0;
  virtual int32_t FinishBuildState() = 0;                         // 25
  virtual int32_t WriteOutputFiles() = 0;                         // 26
  virtual int32_t WriteProgramInformation(int32_t failed) = 0;    // 27

 protected:
  ~I_BuildPipelineSteps() = default;
};

// Deletes a generated file that may be read-only; true when it is gone
// (or was never there).
bool DeleteWritable(const std::string& path);

// The system include scan of the build's step 2: every file of the system
// include folders that the project shadows, by a file of the same name in
// the project folder (first) or in one of the project's include folders,
// gives the warning "Duplicated Filename %s conflict with %s" through
// `warn`. Paths compare after both separators and doubled separators are
// made one, without regard to case. True when any file was a conflict.
bool ScanSystemIncludeConflicts(const std::vector<std::string>& systemFolders,
                                const std::string& projectFolder,
                                const std::vector<std::string>& includeFolders,
                                const std::function<void(const std::string&)>& warn);

// Runs one build over the steps. Holds no state between builds.
class C_BuildPipeline {
 public:
  explicit C_BuildPipeline(I_BuildPipelineSteps& steps) : m_steps(steps) {}

  // The whole build; 1 good, 0 failed or ended early (1 after "No file(s)"
  // and for a resource-information run that reaches the resources).
  int32_t Run(int32_t rebuildAll, PackOptionRecord** packOptions);

  // Copies `from` over `to` through a temporary file beside `to`; a
  // read-only target is made writable first. On failure sends an error
  // line naming both and leaves the target as it was. 1 on success.
  static int32_t ReplaceFile(I_BuildPipelineSteps& steps, const std::string& from,
                             const std::string& to);

 private:
  // The build goes on only without a stop request, without errors and
  // below the warning limit.
  bool StopCheck();
  // Steps 12 to 17 with their stop checks; kStepDone to go on with the
  // resources, otherwise the value Run answers (0, or 1 for "No files").
  int32_t AssembleEverything(int32_t rebuildAll, int32_t* resourcesOk);
  // Step 17's move of "symalias.ini" into the intermediate folder.
  int32_t MoveSymbolAliasFile();
  // Step 18: the resource processing; the build status.
  int32_t ProcessResources(int32_t resourcesOk);
  void ReportRomUse(const RomUseFigures& figures);
  // Step 20: the internal code choice, the pack and the copies; the status.
  int32_t DeliverOutputs(PackOptionRecord** packOptions);
  // Step 23: the memory access check of the linked output; the status.
  int32_t CheckLinkedOutput(int32_t status);
  void SendSummary(int32_t status);

  I_BuildPipelineSteps& m_steps;
};
