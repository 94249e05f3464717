// An environment for running the converter in-process: the program's path
// and parent are given, the console streams are memory, and every console
// command, beep, debugger text and question is recorded.
#pragma once

#include "precode/PrecodeEnv.h"

#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

class FakePrecodeEnv final : public I_PrecodeEnv {
 public:
  FakePrecodeEnv() {
    m_out = open_memstream(&m_outBuf, &m_outLen);
    m_err = open_memstream(&m_errBuf, &m_errLen);
    m_in = std::tmpfile();
  }
  ~FakePrecodeEnv() {
    std::fclose(m_out);
    std::fclose(m_err);
    std::fclose(m_in);
    std::free(m_outBuf);
    std::free(m_errBuf);
  }

  // What the converter reads from its console.
  void SetInput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), m_in);
    std::rewind(m_in);
  }
  std::string OutText() {
    std::fflush(m_out);
    return std::string(m_outBuf, m_outLen);
  }
  std::string ErrText() {
    std::fflush(m_err);
    return std::string(m_errBuf, m_errLen);
  }

  std::string programPath = "/nonexistent/K630LP";
  std::string parent = "bash";
  bool network = false;
  bool diagnostic = false;
  bool answerYes = false;
  bool markColors = false;  // writes "{attr}" into the stream for each colour change
  // Kills the process as a message in this colour begins (-1: never), so
  // that a test can stop a converter run by a child at a known point.
  int killOnColor = -1;
  std::vector<std::string> commands, debugTexts, questions, downloads;
  std::string errorLevel;
  std::optional<std::string> downloadText;
  std::string cachedFile;
  int beeps = 0;
  std::vector<std::string> networkChecks;

  std::string ProgramPath() override { return programPath; }
  std::string ParentImageName() override { return parent; }
  bool IsNetworkPath(const std::string& folder) override {
    networkChecks.push_back(folder);
    return network;
  }
  bool Diagnostic() override { return diagnostic; }
  std::string UserName() override { return "tester"; }
  std::string BuildDate() override { return "Jun 27 2023"; }
  std::string BuildTime() override { return "10:20:30"; }
  FILE* Out() override { return m_out; }
  FILE* Err() override { return m_err; }
  FILE* In() override { return m_in; }
  void SetColor(FILE* stream, int attribute) override {
    if (attribute == killOnColor) raise(SIGKILL);
    if (markColors) std::fprintf(stream, "{%d}", attribute);
  }
  void ConsoleCommand(const std::string& command) override { commands.push_back(command); }
  void Beep(unsigned) override { ++beeps; }
  void DebugOutput(const std::string& text) override { debugTexts.push_back(text); }
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    questions.push_back(caption + ": " + text);
    return answerYes;
  }
  // Without downloadText the download fails, as it does without a network;
  // with it, the text lands in a cache file that the converter is to delete.
  bool DownloadToCache(const std::string& url, std::string* cachedPath, std::string* reason) override {
    downloads.push_back(url);
    if (!downloadText) {
      *reason = "no network access";
      return false;
    }
    char name[] = "/tmp/precode-download-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return false;
    FILE* f = fdopen(fd, "wb");
    std::fputs(downloadText->c_str(), f);
    std::fclose(f);
    *cachedPath = cachedFile = name;
    return true;
  }
  void SetErrorLevel(const char* value) override { errorLevel = value; }

 private:
  FILE* m_out = nullptr;
  FILE* m_err = nullptr;
  FILE* m_in = nullptr;
  char* m_outBuf = nullptr;
  char* m_errBuf = nullptr;
  size_t m_outLen = 0, m_errLen = 0;
};
