// The world the pre-code converter talks to: its own program path, its
// parent process, the console streams, shell-style console commands, the
// debugger output and the few services that differ between a real run and
// a test. The converter never asks the OS for these directly, so a test can
// drive the whole main flow in-process with a fake.
#pragma once

#include <cstdio>
#include <string>

// Console text attributes (the Windows console's colour numbers). The
// converter's messages name them; an environment maps them to what its
// console can show.
enum : int {
  kAttrNormal = 7,
  kAttrGreen = 2,
  kAttrJobDone = 10,
  kAttrError = 12,
  kAttrNote = 13,
  kAttrBanner = 14,
  kAttrDiag = 32,
  kAttrVaIde = 64,
  kAttrVersion = 160,
};

// Beep type of every warning beep.
constexpr unsigned kBeepWarning = 0x30;

class I_PrecodeEnv {
 public:
  // Full path of the running program (its real file, links resolved).
  virtual std::string ProgramPath() = 0;
  // Program file name of the parent process (base name); empty when unknown.
  virtual std::string ParentImageName() = 0;
  // True when the folder lies on a network file system.
  virtual bool IsNetworkPath(const std::string& folder) = 0;
  // True in the diagnostic mode (fixed for the whole run).
  virtual bool Diagnostic() = 0;
  // The user name shown in the banner and the console title.
  virtual std::string UserName() = 0;
  // The program's build date ("Mmm dd yyyy") and time ("hh:mm:ss").
  virtual std::string BuildDate() = 0;
  virtual std::string BuildTime() = 0;

  // The console streams. Out and Err may be the same stream.
  virtual FILE* Out() = 0;
  virtual FILE* Err() = 0;
  virtual FILE* In() = 0;
  // Sets the text attribute of a stream (kAttrNormal restores it).
  virtual void SetColor(FILE* stream, int attribute) = 0;
  // A console command: "TITLE ...", "CLS", "PAUSE", "TIMEOUT n",
  // "timeout n". Nothing here runs a shell.
  virtual void ConsoleCommand(const std::string& command) = 0;
  virtual void Beep(unsigned type) = 0;
  // Trace text for a debugger.
  virtual void DebugOutput(const std::string& text) = 0;
  // A Yes/No question box; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
  // Downloads a web address into the download cache; the cached file's path
  // on success, else false with the reason.
  virtual bool DownloadToCache(const std::string& url, std::string* cachedPath,
                               std::string* reason) = 0;
  // Sets ERRORLEVEL in the program's own environment.
  virtual void SetErrorLevel(const char* value) = 0;

 protected:
  ~I_PrecodeEnv() = default;
};
