// The command line of VaCmd: one command, the project file, for "compile"
// the source file, and flags for message-box answers, message limits and
// saving. Parsing never exits: it answers a usage error text instead, and
// Main turns that into exit code 2.
#pragma once

#include <string>
#include <vector>

enum class E_VaCommand {
  kNone, kHelp, kVersion, kBuild, kRebuild, kClean, kCompile, kOptions, kMaskOption
};

struct S_VaCmdLine {
  E_VaCommand command = E_VaCommand::kNone;
  std::string project;  // the project file as given
  std::string source;   // compile only
  // options only: each --set as given, "TAB:ID=VALUE".
  std::vector<std::string> settings;
  // mask-option only: the option bytes in hexadecimal; empty: none given.
  std::string maskHex;
  // Button that answers every message box offering it ("yes", "no", "ok",
  // "cancel", "abort", "retry", "ignore"); empty: each box's default button.
  std::string answer;
  // Error and warning limits given on the command line; 0 when not given
  // (the project file's values, or 100, hold).
  int maxErrors = 0;
  int maxWarnings = 0;
  bool save = false;   // save the project's build settings after the command
  bool quiet = false;  // print no information lines
};

// Parses argv[1..]. True with `out` filled; false with `error` saying what
// is wrong with the usage.
bool ParseVaCmdLine(const std::vector<std::string>& args, S_VaCmdLine& out, std::string& error);

// The text of "VaCmd --help".
const char* VaCmdUsageText();
