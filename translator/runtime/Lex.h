// The scanner of the generated grammar classes: lexemes from the lexeme
// pool (C_Lex), and a scanner that loads its table from a module resource
// (C_LexEx). The grammar's lexer class derives from C_LexEx and names its
// tokens (TokenName) and may recast lexemes (CompleteLexeme).
#pragma once

#include "translator/runtime/TbLex.h"

class C_Lex : public TbLex {
 public:
  // A pooled C_LexLexeme; TbExceptionOutOfStorage when the pool is spent.
  TbLexLexeme* MakeLexeme(int32_t token, long line, long offset) override;
};

class C_LexEx : public C_Lex {
 public:
  C_LexEx() = default;
  // Loads the table of the module's resource (name, type).
  C_LexEx(platform::HMODULE module, const char* name, const char* type);
};
