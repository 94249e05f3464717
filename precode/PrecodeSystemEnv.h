// The converter's real environment on Linux: /proc for its own path and
// its parent's name, statfs for network folders, ANSI colours, and console
// commands that act only on a terminal (nothing ever waits on a pipe).
// The diagnostic mode is K630LP_DIAG=1.
#pragma once

#include "precode/PrecodeEnv.h"

#include <string>

class C_PrecodeSystemEnv final : public I_PrecodeEnv {
 public:
  // buildDate and buildTime: the program's __DATE__ and __TIME__.
  C_PrecodeSystemEnv(std::string buildDate, std::string buildTime);
  ~C_PrecodeSystemEnv() = default;

  std::string ProgramPath() override;
  std::string ParentImageName() override;
  bool IsNetworkPath(const std::string& folder) override;
  bool Diagnostic() override { return m_diagnostic; }
  std::string UserName() override;
  std::string BuildDate() override { return m_buildDate; }
  std::string BuildTime() override { return m_buildTime; }
  FILE* Out() override { return stdout; }
  FILE* Err() override { return stderr; }
  FILE* In() override { return stdin; }
  void SetColor(FILE* stream, int attribute) override;
  void ConsoleCommand(const std::string& command) override;
  void Beep(unsigned type) override;
  void DebugOutput(const std::string& text) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool DownloadToCache(const std::string& url, std::string* cachedPath, std::string* reason) override;
  void SetErrorLevel(const char* value) override;

 private:
  bool Interactive() const;
  void WaitForKey(int seconds);

  std::string m_buildDate, m_buildTime;
  bool m_diagnostic = false;
};

// True for a folder on NFS or SMB/CIFS.
bool IsNetworkFileSystem(const std::string& folder);
