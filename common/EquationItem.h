// Audio equations: the parsed items and the lists that hold them.
//
// A parsed audio equation is a list of items: sound resources and silences,
// each with a repeat count. C_EquationItem holds one item. The list classes
// hold the items of one equation for one chip family, resolve each sound
// item to its file, check its channel against the chip and print the
// equation back as text:
//   C_EquationItemList       R210, R230, R280, R830 (not R830C); prints nothing
//   C_R630EquationItemList   R630: channel checks, silences cut into pieces
//                            of at most 4000 ms, "name<ch,n1,n2,rate>+[Nmsec]"
//   C_R720EquationItemList   prints "name<ch,rate>+([Nmsec])"
//   C_CWFEquationItemList    every other chip; the parser library prints
// The equation manager (EquationMgr.h) makes the lists; the systematizer and
// the checker read them.
//
// I_EquationItem and I_EquationItemList cross the boundary to the parser
// libraries (EquationParserApi.h): their virtual functions stand in slot
// order, and the slot numbers are part of the contract.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/outside/EquationItem.h"

#include <cstdint>

class I_EquationResultList;

// One item. An item copied from a parser result takes every field from it
// except the resolved path.
class C_EquationItem : public C_CUItem, public I_EquationItem {
 public:
  C_EquationItem() = default;
  // Copies every field of `other` except the resolved path; a null item
  // leaves the defaults.
  explicit C_EquationItem(I_EquationItem* other);
  C_EquationItem(const C_EquationItem& other) = default;
  C_EquationItem& operator=(const C_EquationItem& other) = default;
  ~C_EquationItem() override = default;

  uint8_t GetKind() override { return m_kind; }
  int32_t GetRepeatCount() override { return m_repeatCount; }
  const char* GetChannel() override { return m_channel.c_str(); }
  int32_t GetNumber1() override { return m_number1; }
  int32_t GetNumber2() override { return m_number2; }
  int32_t GetSampleRate() override { return m_sampleRate; }
  uint32_t GetSilenceLength() override { return m_silenceLength; }
  int32_t GetNumber5() override { return m_number5; }
  int32_t GetNumber6() override { return m_number6; }
  const char* GetFilePath() override { return m_filePath.c_str(); }
  const char* GetResourceName() override { return m_resourceName.c_str(); }
  int32_t GetNumber7() override { return m_number7; }
  void SetRepeatCount(int32_t count) override { m_repeatCount = count; }
  void SetChannel(const char* channel) override { m_channel = channel; }
  void SetNumber1(int32_t value) override { m_number1 = value; }
  void SetNumber2(int32_t value) override { m_number2 = value; }
  void SetSampleRate(int32_t rate) override { m_sampleRate = rate; }
  void SetNumber5(int32_t value) override { m_number5 = value; }
  void SetNumber6(int32_t value) override { m_number6 = value; }
  void SetFilePath(const char* path) override { m_filePath = path; }
  void SetResourceName(const char* name) override { m_resourceName = name; }
  int32_t GetTempo() override { return m_tempo; }
  void SetTempo(int32_t tempo) override { m_tempo = tempo; }
  void MarkAsSound() override { m_kind = 0; }
  int32_t GetFurther1() override { return m_further[0]; }
  void SetFurther1(int32_t value) override { m_further[0] = value; }
  int32_t GetFurther2() override { return m_further[1]; }
  void SetFurther2(int32_t value) override { m_further[1] = value; }
  int32_t GetFurther3() override { return m_further[2]; }
  void SetFurther3(int32_t value) override { m_further[2] = value; }

  // Fields the interface has no setter for.
  void SetKind(uint8_t kind) { m_kind = kind; }
  void SetSilenceLength(uint32_t length) { m_silenceLength = length; }
  void SetNumber7(int32_t value) { m_number7 = value; }

 private:
  uint8_t m_kind = 0;
  int32_t m_repeatCount = 1;
  C_CUString m_channel;
  int32_t m_number1 = -1;
  int32_t m_number2 = -1;
  int32_t m_sampleRate = 0;
  int32_t m_tempo = 0;
  uint32_t m_silenceLength = 0;
  int32_t m_number5 = -1;
  int32_t m_number6 = -1;
  int32_t m_number7 = -1;
  C_CUString m_resourceName;
  C_CUString m_filePath;
  int32_t m_further[3] = {0, -1, -1};
};

// Error codes of the item lists (their texts are in the lists' table).
constexpr uint32_t EQL_ERR_INTERNAL = 1;        // "Project internal error! ..."
constexpr uint32_t EQL_ERR_NO_MEMORY = 6;       // "Insufficient memory!"
constexpr uint32_t EQL_ERR_FILE_NOT_FOUND = 8;  // "Unable to find file path of resource '%s'!"
constexpr uint32_t EQL_ERR_CHANNEL_RANGE = 9;   // "Channel (%d) of resource '%s' out of range!"
constexpr uint32_t EQL_ERR_CHANNEL_NAME = 10;   // "Channel (%s) of resource '%s' not support!"
constexpr uint32_t EQL_ERR_SAMPLE_RATE = 11;    // "It is not allowed to set sample rate ..."
constexpr uint32_t EQL_ERR_TEMPO = 12;          // "It is not allowed to set tempo ..."

// The list of one equation for chips without channel checks (R210, R230,
// R280, R830): it resolves files along the search folders and cannot print.
// Owns its items. Made with a reference count of 1; the holder releases it.
class C_EquationItemList
    : public C_CUCustomList<I_EquationItemList, C_EquationItem, I_EquationItem, 1> {
 public:
  // chipName null is the empty text. The error handler is not owned and
  // may be null (nothing is reported then).
  C_EquationItemList(const char* chipName, I_CUErrHandler* errHandler);
  ~C_EquationItemList() override;

  const char* FormatEquation() override;
  void SetEquationText(const char* text) override;
  void Destroy() override;
  int32_t ResolveItem(I_EquationItem* item, I_EquationProjectContext* context,
                      I_CUStringList* folders) override;
  int32_t AddItemFrom(I_EquationItem* item) override;

  // The three default texts (null: empty); the first fills an empty channel.
  void SetDefaultTexts(const char* first, const char* second, const char* third);
  const char* GetDefaultText(int index) const;
  const char* GetChipName() const { return m_chipName.c_str(); }
  void SetErrHandler(I_CUErrHandler* errHandler) { m_errHandler = errHandler; }

  // Empties the list and copies every result item into it, filling an
  // empty channel with the first default text (no resolving, no splitting).
  // 1, or 0 (code 6) when an item cannot be made.
  int32_t CopyFromResult(I_EquationResultList* result);
  // Empties the list and builds it item by item: silences through
  // AddItemFrom, sound items (an empty channel filled with the first
  // default text) through ResolveItem. Every item is tried; 1 when all
  // passed, else 0.
  int32_t BuildFromResult(I_EquationResultList* result, I_CUStringList* folders,
                          I_EquationProjectContext* context);

  // Appends a copy of `item` with every field, its resolved path too; null
  // (code 6) without memory.
  C_EquationItem* AppendExactCopy(const C_EquationItem& item);

  // Looks a code up in the lists' message table and reports it with the
  // arguments to the error handler (nothing without one).
  void Report(uint32_t code, ...);

 protected:
  // Prints the equation into `text`; false when the family cannot print.
  virtual bool PrintEquation(C_CUString& text);
  // Finds the item's file: the project's resource of that title first, then
  // the search folders with the chip's extensions for `selector`. Reports
  // code 8 (with every name tried) when it is found nowhere.
  bool FindItemFile(I_EquationItem* item, I_EquationProjectContext* context,
                    I_CUStringList* folders, uint32_t selector, C_CUString& path);
  // A new item copied from `item` and appended; null (code 6) without memory.
  C_EquationItem* AppendCopy(I_EquationItem* item);
  // Appends a new item, or reports code 6 when there was no memory for it.
  C_EquationItem* AppendMade(C_EquationItem* made);

  int32_t m_tableSize = 7;
  C_CUString m_chipName;
  C_CUString m_equationText;
  I_CUErrHandler* m_errHandler;
  C_CUString m_defaultTexts[3];
};

// R630: sound items are checked against the chip's channel lists, and a
// silence is cut into pieces of at most 4000 ms with at most 255 repeats.
class C_R630EquationItemList : public C_EquationItemList {
 public:
  // Copies the chip's audio and MIDI channel names (chip information
  // interface 4, slots 33 and 34) and the type-45 channel names (interface
  // 7, slot 2). A chip the service does not know gives empty lists.
  C_R630EquationItemList(const char* chipName, I_CUErrHandler* errHandler);

  int32_t ResolveItem(I_EquationItem* item, I_EquationProjectContext* context,
                      I_CUStringList* folders) override;
  int32_t AddItemFrom(I_EquationItem* item) override;

  // The longest silence piece and the most repeats of one piece.
  static constexpr uint32_t kMaxSilencePiece = 4000;
  static constexpr int32_t kMaxPieceRepeats = 255;

  // Masks of the channel lists that accept a channel.
  static constexpr uint32_t kAudioList = 0x01000000;
  static constexpr uint32_t kMidiList = 0x02000000;
  static constexpr uint32_t kEvoList = 0x100;

 protected:
  bool PrintEquation(C_CUString& text) override;
  // Finds which channel lists accept the item's channel: a mask of
  // kAudioList, kMidiList, kEvoList, with the accepted names in `names`
  // (one per list, in that order). Reports codes 9 or 10 when none does.
  uint32_t MatchChannel(I_EquationItem* item, C_CUString names[3]);

  C_CUStringList m_audioChannels;
  C_CUStringList m_midiChannels;
  C_CUStringList m_evoChannels;
};

// R720: prints "name<ch,rate>" and "([Nmsec])".
class C_R720EquationItemList : public C_R630EquationItemList {
 public:
  using C_R630EquationItemList::C_R630EquationItemList;

 protected:
  bool PrintEquation(C_CUString& text) override;
};

// Every chip not named above: the family's parser library prints the
// equation (its GetCompleteEquation hands the text back through
// SetEquationText).
class C_CWFEquationItemList : public C_R720EquationItemList {
 public:
  using C_R720EquationItemList::C_R720EquationItemList;

 protected:
  bool PrintEquation(C_CUString& text) override;
};

// The chip families that the equation model tells apart, by the first
// characters of the chip name without regard to case: "R210", "R230",
// "R280" and "R830" (but not "R830C") are plain, "R630" is R630, every
// other chip (a null name too) is CWF.
enum class E_EquationFamily { Plain, R630, CWF };
E_EquationFamily GetEquationFamily(const char* chipName);

// The list class for the chip's family, made with a reference count of 1;
// null without memory.
C_EquationItemList* CreateEquationItemList(const char* chipName, I_CUErrHandler* errHandler);
