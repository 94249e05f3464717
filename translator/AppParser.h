// The statement parser as the translator driver sees it.
//
// The driver hands the parser one logical line at a time (always ending in
// "\n"). The parser's actions describe the line to the driver through
// C_AppBase's parser-facing operations (statement kind, operands, label
// bit, comment, message file name, line-number override) and may write the
// label and a few fixed lines to the output at once. A line the parser does
// not recognise gets kind 1: the driver copies it through unchanged.
#pragma once

class C_AppBase;

class I_AppParser {
 public:
  virtual ~I_AppParser() = default;
  virtual void ParseLine(C_AppBase& app, const char* line) = 0;
};

// Recognises no statement: every line is kind 1, so the driver copies it
// through unchanged (its conditional and external lines are still seen by
// the driver's preprocessor). Stands in until the script grammar lands.
class C_CopyThroughParser : public I_AppParser {
 public:
  void ParseLine(C_AppBase& app, const char* line) override;
};
