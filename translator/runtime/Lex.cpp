/*
 * Makes C_LexLexeme objects as the scanner's lexemes and loads a resource table at construction.
 */
#include "translator/runtime/Lex.h"

TbLexLexeme* C_Lex::MakeLexeme(int32_t token, long line, long offset) {
  return new C_LexLexeme(token, line, offset);
}

C_LexEx::C_LexEx(platform::HMODULE module, const char* name, const char* type) {
  LoadTableResource(module, name, type);
}
