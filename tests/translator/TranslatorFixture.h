// A small world for the translator driver: scripts in a temporary folder, a
// window that records every output line, a parameter block over them, and
// a stub parser that gives statement kinds by the first word of a line.
//
// Stub statements (first word; the operand is the rest of the line before
// any ';', trimmed):
//   NAME:            a label: written at once without newline; alone on
//                    its line it is ended with "\n" (kind 256)
//   INCLUDE x / "x"  kind 3         CHIP x          kind 8
//   MIDICHANNEL x    kind 4         SPEECHCHANNEL x kind 5
//   TEMPO x          kind 7         SAMPLERATE x    kind 9
//   STMT x           kind 50: written as "\tSTMT\t<x>\n"
//   ERROR x          kind 51: reports x as an error, fails
//   WARN x           kind 52: reports x as a warning
//   DEP x            kind 53: x is a file the run depends on
//   AUDIO x          kind 54: x is an audio external
//   SENTENCE x       kind 55: x is a sentence label
//   .C_START f,n / .C_END f,n       line number n, frozen / counting on
//   SETDRAWSCREEN    written at once, kind 0
//   anything else    kind 1 (copied through)
#pragma once
#include "common/MessageCapture.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "translator/App.h"
#include "translator/RunAsmEntry.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

constexpr int kStubStatement = 50;
constexpr int kStubError = 51;
constexpr int kStubWarning = 52;
constexpr int kStubDependency = 53;
constexpr int kStubAudio = 54;
constexpr int kStubSentence = 55;

class C_StubParser : public I_AppParser {
 public:
  void ParseLine(C_AppBase& app, const char* line) override {
    std::string text(line);
    text = text.substr(0, text.find(';'));
    std::string first = NextWord(text);
    if (first.size() > 1 && first.back() == ':') {
      app.WriteText(first);
      app.SetSecondOperand(first.substr(0, first.size() - 1));
      first = NextWord(text);
      if (first.empty()) {
        app.SetKind(kKindLabelBit);
        app.WriteText("\n");
        return;
      }
      ParseStatement(app, first, text);
      app.AddLabelBit();
      return;
    }
    ParseStatement(app, first, text);
  }

 private:
  static std::string NextWord(std::string& text) {
    const size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos) {
      text.clear();
      return std::string();
    }
    size_t end = text.find_first_of(" \t\n", start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    text = text.substr(end);
    return word;
  }

  static std::string Trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\n\"");
    if (start == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\n\"");
    return text.substr(start, end - start + 1);
  }

  static void ParseStatement(C_AppBase& app, const std::string& word, const std::string& rest) {
    struct Keyword {
      const char* word;
      int kind;
    } static const kKeywords[] = {
        {"INCLUDE", kKindInclude},          {"CHIP", kKindChip},
        {"MIDICHANNEL", kKindMidiChannel},  {"SPEECHCHANNEL", kKindSpeechChannel},
        {"TEMPO", kKindTempo},              {"SAMPLERATE", kKindSampleRate},
        {"STMT", kStubStatement},           {"ERROR", kStubError},
        {"WARN", kStubWarning},             {"DEP", kStubDependency},
        {"AUDIO", kStubAudio},              {"SENTENCE", kStubSentence},
    };
    for (const Keyword& keyword : kKeywords) {
      if (word == keyword.word) {
        app.SetKind(keyword.kind);
        app.SetOperand(Trimmed(rest));
        return;
      }
    }
    if (word == ".C_START" || word == ".C_END") {
      const std::string operand = Trimmed(rest);
      const int line = std::atoi(operand.substr(operand.find(',') + 1).c_str());
      if (word == ".C_START") {
        app.FreezeLineNumber(line);
      } else {
        app.ResumeLineNumber(line);
      }
      app.SetKind(kKindCopy);
      return;
    }
    if (word == "SETDRAWSCREEN") {
      app.WriteText("\tSETDRAWSCREEN\t\n");
      app.SetKind(kKindNone);
      return;
    }
    app.SetKind(kKindCopy);
  }
};

// The family's translator with the stub parser and three stub statements.
class C_TestApp : public C_App {
 public:
  C_TestApp() { SetLibraryFolder(va::test::BinDir()); }
  bool failParser = false;
  bool playByIndex = false;
  std::vector<std::string> labels;  // every OnLabel call

 protected:
  std::unique_ptr<I_AppParser> CreateParser() override {
    if (failParser) return nullptr;
    return std::make_unique<C_StubParser>();
  }
  bool UsesPlayByIndex() override { return playByIndex; }
  bool OnLabel(const C_CUString& label) override {
    labels.push_back(label);
    return true;
  }
  bool DispatchStatement(int kind, const C_CUString& operand, const C_CUString& second) override {
    switch (kind) {
      case kStubStatement:
        WriteText("\tSTMT\t" + operand + "\n");
        return true;
      case kStubError:
        ReportMessage(kLevelLibrary, operand);
        return false;
      case kStubWarning:
        ReportMessage(kLevelWarning, operand);
        return true;
      case kStubDependency:
        AddDependency(operand);
        return true;
      case kStubAudio:
        m_audioExternals.push_back(operand);
        return true;
      case kStubSentence:
        m_sentenceLabels.push_back(operand);
        return true;
      default:
        return C_App::DispatchStatement(kind, operand, second);
    }
  }
};

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = platform::GetTempPath() + "va_translator_XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~TempFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    std::memset(&block, 0, sizeof block);
    std::memset(&options, 0, sizeof options);
    context = {&options, nullptr};
    block.hwndOwner = &window;
    std::strcpy(block.chipName, "R720D");
    block.errorBudget = 100;
    block.warningBudget = 100;
    block.asmContext = &context;
  }

  // Writes a file in the temporary folder (creating its folders); returns
  // its path.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir.Path() + name;
    platform::CreateDirectories(platform::PathFolder(path));
    EXPECT_TRUE(platform::WriteWholeFile(path, text)) << path;
    return path;
  }

  static std::string Read(const std::string& path) {
    std::string text;
    if (!platform::ReadWholeFile(path, &text)) return "<missing>";
    return text;
  }

  void SetSearchFolders(const std::string& folders) {
    searchFolders = folders;
    block.searchFolders = searchFolders.data();
  }
  void SetDefines(const std::string& names) {
    defines = names;
    options.defineText = defines.data();
  }

  // Translates the script with the test translator; returns RunAsm's result.
  int Translate(const std::string& script) {
    std::strncpy(block.sourcePath, script.c_str(), sizeof block.sourcePath - 1);
    return RunAsmWith(app, &block, nullptr);
  }
  // Writes main.cw, translates it and returns its output without the
  // trailer lists.
  std::string TranslateText(const std::string& text) {
    const std::string script = Write("main.cw", text);
    result = Translate(script);
    return WithoutTrailers(Read(script + ".APP"));
  }

  static std::string WithoutTrailers(const std::string& output) {
    return output.substr(0, output.find(";**The following is audio external**\n"));
  }

  // Each line as "<kind> <file name>(<line>) <text>".
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const RecordingWindow::Line& line : window.lines) {
      out.push_back(std::to_string(line.kind) + " " + platform::PathFileName(line.file) + "(" +
                    std::to_string(line.line) + ") " + line.text);
    }
    return out;
  }

  TempFolder dir;
  RecordingWindow window;
  AsmParamBlock block;
  AsmOptionsRecord options;
  AsmContext context;
  std::string searchFolders;
  std::string defines;
  C_TestApp app;
  int result = -1;
};

using Lines = std::vector<std::string>;

inline constexpr const char* kTrailers =
    ";**The following is audio external**\n;**The following is sentence label**\n"
    "\tEXT_PROGRAM: SECTION\n\tENDS\n";
