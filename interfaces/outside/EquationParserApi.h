// The equation parser libraries: their entries, the parser object, its
// result list and what the fields of a parsed item mean.
//
// The system does not parse audio equations itself. The chip family's
// parser library ("Sndeqreader.dll", "R630AudEquParser.dll", or the name the
// chip information gives) makes a parser object; the equation manager hands
// it the chip name and options, has it parse the text and copies its result
// items into an equation item list. Both sides include this one header; the
// stand-in in outside/Sndeqreader implements it.
//
// Layout rules: interfaces are abstract classes whose virtual functions
// stand in slot order; an unused slot is still declared (answering 0) so
// that the later numbers stay where they belong; no virtual destructor
// (objects are released through slot 0).
#pragma once
#include "interfaces/outside/EquationItem.h"

#include <cstddef>
#include <cstdint>

#define EQPARSER_UNUSED_SLOT(n) \
  virtual int32_t UnusedSlot##n() { return 0; }

// ---- The parser's result --------------------------------------------------------

// The items of one parse. The list owns its items; they live as long as
// the list. Released by its holder through slot 0.
class I_EquationResultList {
 public:
  virtual void Release() = 0;      // 0
  virtual int32_t GetCount() = 0;  // 1
  // The item at a 0-based index; null outside [0, count).
  virtual I_EquationItem* GetItem(int32_t index) = 0;  // 2

 protected:
  ~I_EquationResultList() = default;
};

// ---- The parser object ---------------------------------------------------------

class I_EquationParser {
 public:
  virtual void Release() = 0;  // 0
  // Parses the text; true when the whole text is a valid equation. A text
  // that is refused leaves no result.
  virtual bool Parse(const char* text) = 0;  // 1
  // Options 2, 3, 5 and 6 of the parser; each returns 1.
  virtual int32_t SetOption2(int32_t value) = 0;  // 2
  virtual int32_t SetOption3(int32_t value) = 0;  // 3
  EQPARSER_UNUSED_SLOT(4)
  virtual int32_t SetOption5(int32_t value) = 0;  // 5
  virtual int32_t SetOption6(int32_t value) = 0;  // 6
  EQPARSER_UNUSED_SLOT(7)
  EQPARSER_UNUSED_SLOT(8)
  EQPARSER_UNUSED_SLOT(9)
  EQPARSER_UNUSED_SLOT(10)
  EQPARSER_UNUSED_SLOT(11)
  // A new list with the items of the last successful parse, owned by the
  // caller (released through its slot 0); null when there is none.
  virtual I_EquationResultList* GetResultList() = 0;  // 12
  EQPARSER_UNUSED_SLOT(13)
  EQPARSER_UNUSED_SLOT(14)
  // The chip whose grammar the next parse uses (null: none); returns 1.
  virtual int32_t SetChipName(const char* chipName) = 0;  // 15

 protected:
  ~I_EquationParser() = default;
};

// ---- Entries of a parser library ---------------------------------------------------

// CreateInstance(): a new parser object, released through its slot 0; null
// when none can be made.
using PFN_EquationCreateInstance = I_EquationParser* (*)();
// GetCompleteEquation(list): prints the list's items as equation text and
// hands the text to the list's slot 10; non-zero on success.
using PFN_GetCompleteEquation = int32_t (*)(I_EquationItemList* list);

constexpr const char* kEquationCreateInstanceName = "CreateInstance";
constexpr const char* kGetCompleteEquationName = "GetCompleteEquation";

// ---- What the fields of an item mean ---------------------------------------------------
//
// The item interface numbers its fields; the parser libraries give them
// their meaning:
//   number 1  left volume        number 5  volume
//   number 2  right volume       number 6  left pan
//                                number 7  right pan
//   further value 1  the requested format (a resource type code; 0 none,
//                    0x2D EVO)
//   further value 2  the trigger selector
//   the silence length is an unsigned 32-bit number of milliseconds.
// A sample rate or tempo that the equation does not give is 0; the
// requested format not given is 0; every other number not given is -1.
// The repeat count is signed 32-bit; 0 means "repeat endlessly".

constexpr int32_t kEquationNotGiven = -1;
constexpr int32_t kEquationFormatNone = 0;
constexpr int32_t kEquationFormatEvo = 0x2D;
constexpr int32_t kEquationRepeatEndless = 0;

inline int32_t GetItemLeftVolume(I_EquationItem* item) { return item->GetNumber1(); }
inline int32_t GetItemRightVolume(I_EquationItem* item) { return item->GetNumber2(); }
inline int32_t GetItemVolume(I_EquationItem* item) { return item->GetNumber5(); }
inline int32_t GetItemLeftPan(I_EquationItem* item) { return item->GetNumber6(); }
inline int32_t GetItemRightPan(I_EquationItem* item) { return item->GetNumber7(); }
inline int32_t GetItemRequestedFormat(I_EquationItem* item) { return item->GetFurther1(); }
inline int32_t GetItemTriggerSelector(I_EquationItem* item) { return item->GetFurther2(); }

inline void SetItemLeftVolume(I_EquationItem* item, int32_t v) { item->SetNumber1(v); }
inline void SetItemRightVolume(I_EquationItem* item, int32_t v) { item->SetNumber2(v); }
inline void SetItemVolume(I_EquationItem* item, int32_t v) { item->SetNumber5(v); }
inline void SetItemLeftPan(I_EquationItem* item, int32_t v) { item->SetNumber6(v); }
inline void SetItemRequestedFormat(I_EquationItem* item, int32_t v) { item->SetFurther1(v); }
inline void SetItemTriggerSelector(I_EquationItem* item, int32_t v) { item->SetFurther2(v); }

// ---- Test-only export of the stand-in ------------------------------------------------------
//
// The stand-in records what the last parser it made was told and how many
// of its objects are alive, so that tests can check what the manager hands
// over and that it releases everything. The record survives the parser.
struct S_EquationParserTestRecord {
  int32_t options[8];       // by option number (2, 3, 5, 6 are set by slots)
  uint32_t optionsSet;      // bit n: option n was set
  char chipName[32];        // the chip name of slot 15, cut to 31 characters
  char lastError[256];      // why the last parse was refused; empty after a success
  char lastText[256];       // the last text parsed, cut to 255 characters
  int32_t liveParsers;      // parser objects not yet released
  int32_t liveResultLists;  // result lists not yet released
  int32_t createdParsers;   // parser objects made since the library loaded
};
static_assert(offsetof(S_EquationParserTestRecord, optionsSet) == 32);
static_assert(offsetof(S_EquationParserTestRecord, chipName) == 36);
static_assert(offsetof(S_EquationParserTestRecord, lastError) == 68);
static_assert(offsetof(S_EquationParserTestRecord, lastText) == 324);
static_assert(offsetof(S_EquationParserTestRecord, liveParsers) == 580);
static_assert(sizeof(S_EquationParserTestRecord) == 592);

// EquationParserTestRecord(out): copies the record; 1.
using PFN_EquationParserTestRecord = int32_t (*)(S_EquationParserTestRecord* out);
constexpr const char* kEquationParserTestRecordName = "EquationParserTestRecord";
