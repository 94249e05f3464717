// The equation manager: audio equations parsed by the chip family's parser
// library into equation item lists.
//
// The system does not parse equations itself. For each parse the manager
// loads the parser library of the chip (R210, R230, R280, R830 but not
// R830C: "Sndeqreader.dll"; R630: "R630AudEquParser.dll"; every other chip:
// the library that the chip information names), hands the parser the chip
// name and its options, has it parse the text, and copies the result into a
// new item list of the chip's family (EquationItem.h). Failures return null
// and leave one numbered error with its text in the error handler, which
// the caller flushes.
//
// Error codes (the manager's message table):
//   0 "No error."                       5 "Create parser instance failed !"
//   2 "Chip item %s not support"        6 "Insufficient memory!"
//   3 "Load parser failed!"             7 "Parser parse equation fail!"
//   4 "Get 'CreateInstance' procedure address failed!"
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "common/EquationItem.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class I_CUErrHandler;
class I_EquationParser;
class I_EquationResultList;

constexpr uint32_t EQM_ERR_NONE = 0;
constexpr uint32_t EQM_ERR_CHIP_NOT_SUPPORTED = 2;
constexpr uint32_t EQM_ERR_LOAD_PARSER = 3;
constexpr uint32_t EQM_ERR_NO_CREATE_INSTANCE = 4;
constexpr uint32_t EQM_ERR_CREATE_PARSER = 5;
constexpr uint32_t EQM_ERR_NO_MEMORY = 6;
constexpr uint32_t EQM_ERR_PARSE = 7;

class I_EquationMgr {
 public:
  virtual int32_t Reserved0() { return 0; }  // 0
  // Parses with the chip information: sound items are resolved along the
  // search folders (and through the manager's project context) and checked,
  // R630-family silences are cut into pieces. The caller owns the list.
  virtual I_EquationItemList* ParseForChip(platform::HWND owner, const char* chipName,
                                           const char* text, I_CUStringList* folders) = 0;  // 1
  // Parses without: every result item is copied as it is.
  virtual I_EquationItemList* Parse(platform::HWND owner, const char* chipName,
                                    const char* text) = 0;  // 2
  // Options; -1 means "not set", and an option not set is never handed to
  // the parser. Options 1, 2, 4 and 5 go to the parser as its options 2, 3,
  // 5 and 6; option 3 is the default sample rate and option 6 the default
  // tempo of items that give none.
  virtual void SetOption1(int32_t value) = 0;  // 3
  virtual void SetOption2(int32_t value) = 0;  // 4
  virtual void SetOption3(int32_t value) = 0;  // 5
  virtual void SetOption4(int32_t value) = 0;  // 6
  virtual void SetOption5(int32_t value) = 0;  // 7
  // The first default text (the default channel); null is the empty text.
  virtual void SetDefaultName1(const char* text) = 0;  // 8
  virtual void SetOption6(int32_t value) = 0;          // 9
  virtual void SetDefaultName2(const char* text) = 0;  // 10
  // Not owned; null reports nothing.
  virtual void SetErrHandler(I_CUErrHandler* errHandler) = 0;  // 11
  // Last, so that it shifts no slot. Frees the parser library.
  virtual ~I_EquationMgr() = default;  // 12
};

// What a parser library made of the texts it parsed, for a caller that
// parses the same texts again and again (every PLAY of a build checks its
// equation, and thousands of sources play the same few hundred). A parse is
// answered from memory when the same library file (same path, size,
// last-write time, device and inode), told the same chip and options,
// parsed the same text before. Only parses that succeeded are kept, so a
// text the parser refuses is parsed, and reported, each time. A library
// written less than two seconds before it is looked at is not trusted (a
// file system that keeps coarse times could hide a second write of the same
// size). Thread-safe; past a bound on the items kept, it starts afresh.
class C_EquationParseMemo {
 public:
  using Items = std::vector<C_EquationItem>;

  // The key of a parse of `text` by the library file at `libraryPath`, told the
  // chip and `settings` (the other things the parser is told, as bytes);
  // false when the library cannot be trusted, so that nothing is kept or
  // recalled.
  static bool MakeKey(const std::string& libraryPath, const char* chipName,
                      std::string_view settings, const char* text, std::string* key);
  // The items kept under the key, or null.
  std::shared_ptr<const Items> Recall(const std::string& key) const;
  // Keeps a copy of the result's items under the key.
  void Keep(const std::string& key, I_EquationResultList* result);
  size_t GetCount() const;

 private:
  static constexpr size_t kMaxItems = 1u << 17;
  mutable std::mutex m_lock;
  std::unordered_map<std::string, std::shared_ptr<const Items>> m_entries;
  size_t m_items = 0;
};

// What the parser libraries of this library made of the equations it
// parsed: every PLAY of a build checks its equation, thousands of sources
// play the same few hundred equations, and later steps of the build parse
// them again. Its keys tell apart the parses that the chip, the library
// file or the options make different.
C_EquationParseMemo& SharedEquationParseMemo();

class C_EquationMgr : public I_EquationMgr {
 public:
  // The context goes to the item lists built with chip information (the
  // module information hub in the build); not owned, may be null.
  explicit C_EquationMgr(I_EquationProjectContext* context = nullptr);
  ~C_EquationMgr() override;
  C_EquationMgr(const C_EquationMgr&) = delete;
  C_EquationMgr& operator=(const C_EquationMgr&) = delete;

  I_EquationItemList* ParseForChip(platform::HWND owner, const char* chipName, const char* text,
                                   I_CUStringList* folders) override;
  I_EquationItemList* Parse(platform::HWND owner, const char* chipName, const char* text) override;
  void SetOption1(int32_t value) override { m_options[0] = value; }
  void SetOption2(int32_t value) override { m_options[1] = value; }
  void SetOption3(int32_t value) override { m_options[2] = value; }
  void SetOption4(int32_t value) override { m_options[3] = value; }
  void SetOption5(int32_t value) override { m_options[4] = value; }
  void SetDefaultName1(const char* text) override { m_defaultTexts[0] = text; }
  void SetOption6(int32_t value) override { m_options[5] = value; }
  void SetDefaultName2(const char* text) override { m_defaultTexts[1] = text; }
  void SetErrHandler(I_CUErrHandler* errHandler) override { m_errHandler = errHandler; }
  // Not owned; null (the default) has the parser parse every text. A parse
  // answered from the memo still loads the library (whose file the memo
  // checks) but makes no parser.
  void SetParseMemo(C_EquationParseMemo* memo) { m_memo = memo; }

  // The common body of ParseForChip and Parse: the list, or null with one
  // code in the error handler.
  I_EquationItemList* ParseEquation(platform::HWND owner, const char* chipName, const char* text,
                                    I_CUStringList* folders, int withChipInfo);

  // The chip whose parser library is loaded (empty when none is).
  const char* GetLoadedChip() const { return m_chipName.c_str(); }
  bool IsParserLoaded() const { return m_module != nullptr; }

 private:
  void Report(uint32_t code, ...);
  void FreeParserLibrary();
  // Steps of a parse, each reporting its own failure.
  bool LoadParserLibrary(platform::HWND owner, const char* chipName);
  I_EquationParser* CreateParser(platform::HWND owner);
  // What the parser is told besides the chip: the chip information's
  // equation option (for options 2, 3 and 6), then the manager's own
  // options where set. Working them out fills the default texts that the
  // caller left empty from the chip information.
  struct S_ParserOptions {
    bool chipOptionKnown = false;
    int32_t chipOption = 0;
    int32_t own[4] = {-1, -1, -1, -1};  // options 2, 3, 5 and 6; -1 not set
  };
  S_ParserOptions WorkOutParserOptions(const char* chipName);
  // Tells the parser the chip and the options (worked out here when null).
  void ConfigureParser(I_EquationParser* parser, const char* chipName,
                       const S_ParserOptions* told);
  // The parse that the memo kept for the text, or null; `key` receives the
  // memo key (empty when the library is not trusted).
  std::shared_ptr<const C_EquationParseMemo::Items> RecallParse(const char* chipName,
                                                                const S_ParserOptions& told,
                                                                const char* text,
                                                                std::string* key);
  I_EquationItemList* BuildList(I_EquationResultList* result, const char* chipName,
                                I_CUStringList* folders, int withChipInfo);
  void ApplyDefaultRateAndTempo(I_EquationItemList* list);

  int32_t m_tableSize = 7;
  I_EquationProjectContext* m_context;
  I_CUErrHandler* m_errHandler = nullptr;
  C_EquationParseMemo* m_memo = nullptr;
  platform::HMODULE m_module = nullptr;
  C_CUString m_chipName;
  C_CUString m_secondText;
  C_CUString m_defaultTexts[3];
  int32_t m_options[6] = {-1, -1, -1, -1, -1, -1};
};

// The file name of the chip's equation parser library (a bare name such as
// "Sndeqreader.dll", or what the chip information names). False, and the
// name emptied, when the chip has none; a null chip name has none.
bool GetEquationParserLibrary(const char* chipName, C_CUString& name);
// The library's path: a bare name lies beside this library (its module
// folder); an absolute name stays as it is. False when the chip has none.
bool GetEquationParserPath(const char* chipName, C_CUString& path);
