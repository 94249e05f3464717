// The table-driven scanner.
//
// A TBLEX image holds expression lists, each a character automaton: state
// records (token id, list to push, flags) and per state the ranges of
// character codes with the next state. Next() takes the longest match from
// state 0 of the list on top of the list stack, backtracking to the last
// accepting state it passed. The image is validated once at load, so that
// scanning never reads outside it; the scanner keeps pointers into the
// image and does not copy it (it must outlive the scanner).
#pragma once

#include "platform/Module.h"
#include "translator/runtime/TbException.h"
#include "translator/runtime/TbLexConsumer.h"
#include "translator/runtime/TbLexLexeme.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TbLex : public TbExceptionPresent {
 public:
  static constexpr uint32_t kTableMagic = 0x53534C58;
  static constexpr int32_t kEofToken = -1;
  // State flags.
  static constexpr uint32_t kFlagLineStart = 0x02;  // a line-start token (label)
  static constexpr uint32_t kFlagPop = 0x08;        // back to the previous list
  static constexpr uint32_t kFlagAccept = 0x10;
  static constexpr uint32_t kFlagPush = 0x20;       // push the record's list (after a pop)
  static constexpr uint32_t kFlagIgnore = 0x40;     // skip the match (blanks)
  // Marks given to CompleteLexeme.
  static constexpr unsigned kMarkAwayFromLineStart = 1;

  TbLex() = default;
  virtual ~TbLex() = default;

  // Raises "TbLex0105e: Invalid token" for text that no state accepts.
  virtual void InvalidToken(long line, long offset, const char* text);
  // The name of a token id; "TbLexTokenNotFound" here, the grammar's
  // lexer names its own.
  virtual const char* TokenName(int32_t token) const;
  // A new lexeme with one reference, owned by the caller; its text is set
  // by the scanner.
  virtual TbLexLexeme* MakeLexeme(int32_t token, long line, long offset);
  // Sees every lexeme before Next returns it. A line-start match (flag
  // 0x02) that does not start at offset 0 of its line comes with
  // kMarkAwayFromLineStart, so that the grammar's lexer can recast it.
  virtual void CompleteLexeme(TbLexLexeme& lexeme, unsigned marks);

  // The image of a module's resource, through the platform's registry.
  bool LoadTableResource(platform::HMODULE module, const char* name, const char* type);
  // Validates the image ("TbLex0104e: Invalid table, <reason>") and keeps it.
  bool LoadTable(const void* image, size_t size);
  bool HasTable() const { return !m_lists.empty(); }
  size_t ListCount() const { return m_lists.size(); }

  // Keyword tables: their layout is not known to this scanner and the
  // script's image has none, so LoadTable refuses a non-zero count and
  // lookups answer "not found" (-1).
  long KeywordLookup(const char* text) const;
  // The keyword at an index of the keyword table ("TbLex0110e" outside it).
  const char* Keyword(long index);

  // The input; not owned. Starts the list stack again at list 0.
  void SetConsumer(TbLexConsumer* consumer);
  TbLexConsumer* Consumer() const { return m_consumer; }

  // The next lexeme (one reference, owned by the caller), or null at the
  // end of the input (and after a failure kept as pending).
  TbLexLexeme* Next();

  // The list stack ("TbLex0106e" for a list the table does not hold).
  bool PushList(long index);
  void PopList();
  long CurrentList() const { return m_listStack.back(); }
  size_t ListDepth() const { return m_listStack.size(); }
  unsigned long LexemeCount() const { return m_lexemeCount; }

 private:
  struct List {
    const uint8_t* base;
    uint32_t stateCount;
    uint32_t recordsOffset;
    uint32_t arrayOffset;
  };
  struct Match {
    int32_t state = -1;
    size_t length = 0;
    long line = 0;
    long offset = 0;
  };

  bool ValidateList(const uint8_t* list, size_t room, uint32_t listCount, uint32_t index, List* out,
                    size_t* size);
  bool LoadKeywordTables(uint32_t count);
  int32_t NextState(const List& list, uint32_t state, uint32_t code) const;
  uint32_t StateField(const List& list, uint32_t state, int field) const;
  bool CharAt(size_t index, uint32_t* code);
  bool LongestMatch(const List& list, Match* best, size_t* scanned);
  void ReportInvalid(size_t scanned);
  TbLexLexeme* Produce(const List& list, const Match& match, long line, long offset);
  bool AdoptConsumerError();

  std::vector<List> m_lists;
  std::vector<long> m_listStack{0};
  TbLexConsumer* m_consumer = nullptr;
  unsigned long m_lexemeCount = 0;
  bool m_ended = false;
};
