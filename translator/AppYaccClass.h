// The script language's parser: the reduce actions of its 70 productions.
//
// The actions describe the line to the translator (statement kind,
// operands, label bit, comment, message file name, line number) and put
// the few texts they write (a label, a comment-only line, the draw-screen
// keywords) into the translator's pending text. Whether that text is
// written is decided when the parse ends (C_AppParser): a line that ends
// up as an error is copied unchanged instead, so nothing of it may have
// been written by then.
#pragma once

#include "translator/AppLexClass.h"
#include "translator/runtime/Yacc.h"

class C_AppBase;

class C_AppYaccClass : public C_YaccEx<C_AppLexClass, C_AppBase> {
 public:
  explicit C_AppYaccClass(C_AppBase* owner) : C_YaccEx(owner) {}

  void Reduce(uint32_t production) override;

  // Whether the parse of the current line reduced an error production
  // (2 or 7); cleared by ResetLine.
  bool ReducedError() const { return m_reducedError; }
  void ResetLine() { m_reducedError = false; }

 private:
  // Element `index` of the right-hand side as text (empty without a lexeme).
  std::string Element(long index);
  std::string TrimmedElement(long index);
  void ReduceStatement(C_AppBase& app, uint32_t production);
  void ReduceDrawStatement(C_AppBase& app, uint32_t production);
  void ReduceDirective(C_AppBase& app, uint32_t production);

  bool m_reducedError = false;
};
