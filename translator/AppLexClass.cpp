/*
 * Looks up token names in the script grammar's table and recasts label matches that the runtime
 * marked as found away from a line start.
 */
#include "translator/AppLexClass.h"

#include "translator/grammar/ScriptTables.h"

#include <algorithm>

const char* C_AppLexClass::TokenName(int32_t token) const {
  const ScriptTokenName* end = kScriptTokenNames + kScriptTokenNameCount;
  // The binary search needs kScriptTokenNames sorted by ascending id.
  const ScriptTokenName* found = std::lower_bound(
      kScriptTokenNames, end, token, [](const ScriptTokenName& entry, int32_t id) { return entry.id < id; });
  return found != end && found->id == token ? found->name : TbLex::TokenName(token);
}

void C_AppLexClass::CompleteLexeme(TbLexLexeme& lexeme, unsigned marks) {
  // An unmarked match keeps its token.
  if (!(marks & kMarkAwayFromLineStart)) return;
  if (lexeme.Token() == script_token::kLabel3) {
    lexeme.SetToken(script_token::kToken);
  } else if (lexeme.Token() == script_token::kLabel1) {
    lexeme.SetToken(script_token::kLabel2);
  }
}
