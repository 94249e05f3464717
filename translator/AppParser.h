// The statement parser as the translator driver sees it.
//
// The driver hands the parser one logical line at a time (always ending in
// "\n"). The parser's actions describe the line to the driver through
// C_AppBase's parser-facing operations (statement kind, operands, label
// bit, comment, message file name, line-number override) and leave the
// text they write in the driver's pending text. A line the parser does not
// recognise gets kind 1: the driver copies it through unchanged.
#pragma once

#include "platform/Module.h"

#include <memory>

class C_AppBase;
class C_AppYaccClass;
class TbYaccTable;

class I_AppParser {
 public:
  virtual ~I_AppParser() = default;
  virtual void ParseLine(C_AppBase& app, const char* line) = 0;
};

// The script grammar's parser over the module's "TBLEX" 101 and "TBYACC"
// 102 resources. One parser serves a whole run; it is reset after every
// line.
class C_AppParser : public I_AppParser {
 public:
  ~C_AppParser() override;
  // A parser for the owner (not owned, outlives the parser) over the
  // module's tables; null when a table is missing or bad.
  static std::unique_ptr<C_AppParser> Create(C_AppBase* owner, platform::HMODULE module);

  // Parses the line for the owner. A line that parses writes the pending
  // text its actions left; a line that reduces an error production drops
  // it (kind 1 copies the line unchanged). When the parse fails outright
  // (out of storage, a runtime error) the pending text is dropped, the line
  // is copied (kind 1) and the error's text is reported on its line.
  void ParseLine(C_AppBase& app, const char* line) override;

 private:
  C_AppParser() = default;

  std::unique_ptr<TbYaccTable> m_table;
  std::unique_ptr<C_AppYaccClass> m_parser;
};
