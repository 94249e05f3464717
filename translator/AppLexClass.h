// The script language's scanner: the generated tables' token names, and
// the recasting of a line-start match met away from the start of a line
// (the automaton does not know where a line starts; the runtime marks such
// matches): label3 becomes a plain token, label1 becomes label2.
#pragma once

#include "translator/runtime/Lex.h"

// Token ids of the script language that the actions and the lexer name.
namespace script_token {
constexpr int32_t kToken = 51;
constexpr int32_t kLabel1 = 55;
constexpr int32_t kLabel2 = 56;
constexpr int32_t kLabel3 = 57;
}  // namespace script_token

class C_AppLexClass : public C_LexEx {
 public:
  // The token's name in the grammar; "TbLexTokenNotFound" for other ids.
  const char* TokenName(int32_t token) const override;
  void CompleteLexeme(TbLexLexeme& lexeme, unsigned marks) override;
};
