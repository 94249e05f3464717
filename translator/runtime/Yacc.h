// The parser of the generated grammar classes: stack elements from the
// stack-element pool and error recovery inside a catch (C_Yacc), and the
// parsing of one string with its own scanner (C_YaccEx). The grammar's
// parser class derives from C_YaccEx and supplies Reduce.
#pragma once

#include "translator/runtime/Lex.h"
#include "translator/runtime/TbYacc.h"

#include <cstring>
#include <memory>
#include <new>

// A stack element from the stack-element pool (16 blocks per chunk).
class C_YaccStackElement : public TbYaccStackElement {
 public:
  static constexpr size_t kBlocksPerChunk = 16;

  static C_BlockPool& Pool();
  // From the pool; TbExceptionOutOfStorage when it cannot grow.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
};

class C_Yacc : public TbYacc {
 public:
  TbYaccStackElement* NewStackElement() override;
  // RecoverError inside a catch: a caught error is kept as pending and
  // ends the parse (1).
  int OnError() override;
};

// Parses whole strings with a scanner of class Lexer (a C_LexEx) for an
// owner of class Owner (not owned). The scanner's table and the parser's
// table are set by the caller (GetLexer().LoadTableResource, SetTable).
template <typename Lexer, typename Owner>
class C_YaccEx : public C_Yacc {
 public:
  explicit C_YaccEx(Owner* owner = nullptr) : m_owner(owner) { SetLex(&m_lexer); }
  ~C_YaccEx() override { Reset(); }

  Lexer& GetLexer() { return m_lexer; }
  Owner* GetOwner() const { return m_owner; }

  bool ParseString(const char* text) { return ParseString(text, text ? std::strlen(text) : 0); }
  // Parses the text as one input (mode 0). True when the parse accepted;
  // false when it failed or an error was thrown inside (kept as Pending()).
  // Either way the parser is reset, the input dropped and every lexeme and
  // stack element given back, ready for the next string.
  bool ParseString(const char* text, size_t length) {
    ClearPending();
    std::unique_ptr<TbLexStringConsumer> input;
    bool accepted = false;
    try {
      input = std::make_unique<TbLexStringConsumer>(text, length, TbLexConsumer::kModeBinary);
      m_lexer.SetConsumer(input.get());
      accepted = Parse() == 0;
    } catch (const TbException& error) {
      KeepPending(error);
    } catch (const std::bad_alloc&) {
      KeepPending(TbExceptionOutOfStorage());
    }
    Reset();
    m_lexer.SetConsumer(nullptr);
    return accepted;
  }

 private:
  Lexer m_lexer;
  Owner* m_owner;
};
