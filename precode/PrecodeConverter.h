// K630LP's main flow: start-up (caller detection, banner, edition), the
// interactive dialogue and the batch mode in which the build starts it,
// and the job-done and job-failed paths with their exit codes. All state
// of one conversion lives in this object; the environment supplies every
// outside fact, so the flow runs in-process in tests.
//
// Names resolve against the converter's own working folder (the program's
// folder, then the OBJ's folder); the process's current directory is never
// changed.
#pragma once

#include "precode/ChipTable.h"
#include "precode/MaskOption630.h"
#include "precode/ObjImage.h"
#include "precode/OutputFile.h"
#include "precode/PrecodeConsole.h"
#include "precode/PrecodeEnv.h"

#include <string>
#include <vector>

// Who started the converter, from its parent's program name.
enum CallerKind : int {
  kCallerExplorer = 0,  // interactive (also: no parent, no name matched)
  kCallerDevEnv = 1,    // interactive after a 30-second wait
  kCallerVaIde = 2,     // batch, inner test code, no checksum file
  kCallerCuesheet = 3,  // ends at once with exit code 1
  kCallerVaCmd = 4,     // batch, test-code file, checksum file of the .bin
  kCallerNone = 5,      // no arguments at all: interactive
};

// The caller kind of a parent program name: the first of "Explorer",
// "DevEnv", "VaIDE", "Cuesheet", "VaCmd" that it contains (case ignored);
// kCallerExplorer when none.
int DetectCallerKind(const std::string& parentImageName);

class C_PrecodeConverter {
 public:
  // The environment is borrowed for the converter's lifetime.
  explicit C_PrecodeConverter(I_PrecodeEnv& env);

  // Runs the program: argv[0] is the program as started, the rest its
  // arguments. Returns the exit code: 0 job done, 1 job failed, 2 batch
  // mode without its arguments.
  int Run(const std::vector<std::string>& argv);

  int CallerKind() const { return m_kind; }

 private:
  enum class Job { Done, Failed, ExitAtOnce };

  // Start-up.
  void TraceArguments(const std::vector<std::string>& argv);
  void ShowBanner();
  void CheckOnlineVersion();
  int ChooseCallerKind();

  // The two modes.
  int RunInteractive();
  Job InteractiveJob();
  Job ConvertInteractive();
  int RunBatch();
  Job BatchJob();

  // Steps shared by both modes.
  bool Answer(size_t index, const char* prompt, std::string* answer, int attribute = kAttrNormal);
  void SetObjName(const std::string& given);
  bool ObjExists() const;
  bool OpenAndCheckObj();
  bool SelectChipRecord();
  bool SelectAndLoad();
  void FormOutputNames();
  void NameOutputs();
  bool ObjNamedLikeAnOutput();
  void ReportCannotCreate(const std::string& path, int error);
  bool CreateBin();
  bool CreateTextOutputs();
  std::vector<C_OutputFile*> Outputs();
  bool FinishChecked(C_OutputFile& file);
  bool FinishOutputs();
  bool WriteSums(const C_OutputFile& file, int mode, C_OutputFile& sumFile);
  bool CommitOutputs();
  void RemoveOutputs();
  void CloseAll();
  void ReportJobFailed();
  bool RefuseSpeechIc(const std::string& name, unsigned code);
  // "Target OTP IC ... doesn't match the obj file" with a beep; false.
  bool RefuseTarget(const std::string& target);

  I_PrecodeEnv& m_env;
  C_PrecodeConsole m_console;
  bool m_diagnostic = false;
  bool m_customEdition = false;
  std::string m_programPath, m_programName, m_programFolder;
  std::string m_workFolder;  // ends with '/'
  std::vector<std::string> m_args;  // after the program
  int m_kind = kCallerNone;

  // The conversion.
  std::string m_objName;  // file name only, as the messages show it
  std::string m_objPath;
  C_ObjImage m_obj;
  std::string m_speechIc;
  uint32_t m_chipId = 0, m_customCode = 0, m_targetId = 0;
  const ChipRecord* m_record = nullptr;
  C_TestCode m_testCode;
  C_MaskOption630 m_option;
  int m_cpChoice = -1;

  // The outputs; their names are formed once the job gets to them.
  bool m_namesFormed = false;
  std::string m_binPath, m_hexPath, m_si8Path, m_noLockPath, m_rowPath, m_listingPath, m_tPath;
  // Each output stays under a temporary name until the job is done.
  C_OutputFile m_bin, m_hex, m_si8, m_noLock, m_row, m_listing;
  C_OutputFile m_t, m_hexChk, m_hexSumChk, m_binChk;
};
