// Test helpers for the message channels: a window that records every output
// line it receives, a scripted message-box answerer that records every box,
// and a scope that points the common library's module handle elsewhere.
#pragma once
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "platform/MessageBox.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

// Copies each WM_OUTPUT_LINE record and answers `answer`.
class RecordingWindow : public platform::Window {
 public:
  struct Line {
    int kind;
    std::string file;
    int line;
    std::string text;
  };

  explicit RecordingWindow(platform::LRESULT answer = 1) : answer_(answer) {}

  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                               platform::LPARAM lParam) override {
    if (msg != WM_OUTPUT_LINE) return 0;
    wParams.push_back(wParam);
    const auto* record = reinterpret_cast<const tagOutputLine*>(lParam);
    lines.push_back({record->kind, record->file, record->line, record->text});
    return answer_;
  }

  std::vector<Line> lines;
  std::vector<platform::WPARAM> wParams;

 private:
  platform::LRESULT answer_;
};

// Records every box and answers from a script (the default button once the
// script runs out). Restores the default answerer when it goes.
class ScriptedBoxes {
 public:
  explicit ScriptedBoxes(std::deque<int> answers = {}) : answers_(std::move(answers)) {
    platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box);
      if (answers_.empty()) return box.defaultId;
      int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }
  ~ScriptedBoxes() { platform::SetMessageBoxAnswerer(nullptr); }
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  std::vector<platform::MessageBoxRequest> boxes;

 private:
  std::deque<int> answers_;
};

// Makes `module` the library's module (its numbered texts registered for
// it) for the life of the scope.
class ScopedModule {
 public:
  explicit ScopedModule(platform::HMODULE module) : previous_(CUGetModuleHandle()) {
    CUInitModule(module);
  }
  ~ScopedModule() { CUInitModule(previous_); }
  ScopedModule(const ScopedModule&) = delete;
  ScopedModule& operator=(const ScopedModule&) = delete;

 private:
  platform::HMODULE previous_;
};

// The module of the OS stand-in, which lies in the output folder beside the
// outside-library stand-ins.
inline platform::HMODULE OutputFolderModule() {
  return platform::ModuleFromAddress(reinterpret_cast<const void*>(&platform::IsWindow));
}
