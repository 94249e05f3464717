/*
 * Builds the statement parser from two module resources and runs it on single lines, turning the
 * outcome into either flushed pending text or a line copied unchanged. Create must succeed before
 * ParseLine can be used.
 */
#include "translator/AppParser.h"

#include "translator/AppBase.h"
#include "translator/AppYaccClass.h"
#include "translator/runtime/TbYaccTable.h"

#include <cstring>

// Defined here because the unique_ptr members need complete types to delete.
C_AppParser::~C_AppParser() = default;

std::unique_ptr<C_AppParser> C_AppParser::Create(C_AppBase* owner, platform::HMODULE module) {
  std::unique_ptr<C_AppParser> parser(new C_AppParser());
  try {
    parser->m_table = std::make_unique<TbYaccTable>();
    parser->m_parser = std::make_unique<C_AppYaccClass>(owner);
    if (!parser->m_table->LoadResource(module, "102", "TBYACC")) return nullptr;
    if (!parser->m_parser->GetLexer().LoadTableResource(module, "101", "TBLEX")) return nullptr;
  } catch (const TbException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The parser gets a plain pointer; m_table keeps ownership.
  parser->m_parser->SetTable(parser->m_table.get());
  return parser;
}

void C_AppParser::ParseLine(C_AppBase& app, const char* line) {
  app.DropPendingText();
  m_parser->ResetLine();
  const bool accepted = m_parser->ParseString(line, line ? std::strlen(line) : 0);
  if (accepted && !m_parser->ReducedError()) {
    app.FlushPendingText();
    return;
  }
  app.DropPendingText();
  app.SetKind(kKindCopy);
  // A reduced error production is copied without a message from here.
  if (!accepted) {
    const TbException* error = m_parser->Pending();
    app.ReportMessage(kLevelFile, error ? error->Message() : "statement parse failed!");
  }
}
