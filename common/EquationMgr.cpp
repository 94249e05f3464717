/*
 * Turns an equation text into an item list by way of a parser library loaded for the chip.
 * ParseEquation drives it: it drops the library of the previous parse, loads the chip's own, and
 * then takes the parsed items either from the memo or from a parser that it creates, configures
 * and runs. Both routes meet in BuildList and ApplyDefaultRateAndTempo, so recalled and fresh
 * items are treated alike. After a success the library stays loaded until the next parse or the
 * manager's end. Parsers and results must be released before their library is freed. The memo
 * guards its entries with a lock; the manager has none for its options, default texts and module.
 */
#include "common/EquationMgr.h"

#include "common/CUErrHandler.h"
#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/PartfactsLoader.h"
#include "interfaces/outside/EquationParserApi.h"
#include "platform/File.h"
#include "platform/FileFacts.h"
#include "platform/MessageBox.h"

#include <cstdarg>
#include <cstring>

namespace {

constexpr const char kEquationCaption[] = "Equation Manager";

// The rows are not indexed by code: there is no code 1, so code 2 stands in the second row. Report
// passes m_tableSize (7) as the row count, so a row added here needs that number raised too.
const S_MsgTableRow kManagerMessages[] = {
    {EQM_ERR_NONE, "No error."},
    {EQM_ERR_CHIP_NOT_SUPPORTED, "Chip item %s not support"},
    {EQM_ERR_LOAD_PARSER, "Load parser failed!"},
    {EQM_ERR_NO_CREATE_INSTANCE, "Get 'CreateInstance' procedure address failed!"},
    {EQM_ERR_CREATE_PARSER, "Create parser instance failed !"},
    {EQM_ERR_NO_MEMORY, "Insufficient memory!"},
    {EQM_ERR_PARSE, "Parser parse equation fail!"},
};

// A chip item of the chip-information service, released with the scope.
class EquationChipScope {
 public:
  // A null name or an absent service leaves the item null, and the destructor then releases
  // nothing.
  explicit EquationChipScope(const char* chipName) {
    C_PartfactsLoader loader;
    I_ChipInfoService* service = chipName ? loader.GetInstance() : nullptr;
    m_item = service ? service->FindChipItem(chipName) : nullptr;
  }
  ~EquationChipScope() {
    if (m_item) m_item->Release();
  }
  // A copy would release the same chip item a second time.
  EquationChipScope(const EquationChipScope&) = delete;
  EquationChipScope& operator=(const EquationChipScope&) = delete;
  // The scope releases the item alone, so the interfaces returned here are used only while the
  // scope lives, after a test for null.
  I_ChipInfo* Info() const { return QueryServiceInterface4(m_item); }
  I_ChipInfo2* Info2() const { return QueryServiceInterface7(m_item); }

 private:
  I_ChipItem* m_item;
};

// A kept parse handed to the list builders as a parser's result would be.
class KeptResultList final : public I_EquationResultList {
 public:
  // Sharing ownership keeps the items alive while a list is built, even if another thread empties
  // the memo meanwhile.
  explicit KeptResultList(std::shared_ptr<const C_EquationParseMemo::Items> items)
      : m_items(std::move(items)) {}
  // Nothing to free: the object lives on ParseEquation's stack and its shared pointer lets go of
  // the items.
  void Release() override {}
  int32_t GetCount() override { return static_cast<int32_t>(m_items->size()); }
  // The builders only read the items: they copy what they take.
  I_EquationItem* GetItem(int32_t index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    // The cast is there because the interface hands out non-const items. A write through it would
    // change the memo's entry for later recalls.
    return const_cast<C_EquationItem*>(&(*m_items)[static_cast<size_t>(index)]);
  }

 private:
  std::shared_ptr<const C_EquationParseMemo::Items> m_items;
};

// Copies the raw bytes of the value, so use it for scalars and arrays of them. Padding inside a
// struct could make equal values give different keys.
template <typename T>
void AppendBytes(std::string* to, const T& value) {
  to->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Releases the parser and its result list when the parse ends, on every
// path: both come from the parser library and must not outlive it.
struct ParserScope {
  I_EquationParser* parser = nullptr;
  I_EquationResultList* result = nullptr;
  ~ParserScope() { Release(); }
  // The result goes before the parser that handed it out. The pointers are nulled so that the
  // destructor does nothing after an explicit call.
  void Release() {
    if (result) result->Release();
    if (parser) parser->Release();
    result = nullptr;
    parser = nullptr;
  }
};

}  // namespace

// ---- Choosing the parser library -----------------------------------------------------

bool GetEquationParserLibrary(const char* chipName, C_CUString& name) {
  name.clear();
  if (!chipName) return false;
  switch (GetEquationFamily(chipName)) {
    case E_EquationFamily::Plain:
      name = "Sndeqreader.dll";
      return true;
    case E_EquationFamily::R630:
      name = "R630AudEquParser.dll";
      return true;
    case E_EquationFamily::CWF:
      break;
  }
  // Only the CWF family gets here; the other two have fixed library names.
  EquationChipScope chip(chipName);
  I_ChipInfo* info = chip.Info();
  if (info) name = info->GetParserLibrary();  // null assigns the empty text
  // A known chip whose information names no library counts as having none.
  return !name.empty();
}

bool GetEquationParserPath(const char* chipName, C_CUString& path) {
  C_CUString name;
  path.clear();
  if (!GetEquationParserLibrary(chipName, name)) return false;
  if (IsAbsolutePath(name.c_str())) {
    path = name;
  } else {
    GetModuleDirectory(path, 1);
    // No separator is put in between, so the folder must arrive ending in one.
    path += name;
  }
  return true;
}

// ---- C_EquationParseMemo ------------------------------------------------------------------

bool C_EquationParseMemo::MakeKey(const std::string& libraryPath, const char* chipName,
                                  std::string_view settings, const char* text,
                                  std::string* key) {
  // Emptied first, so every refusal leaves an empty key, which ParseEquation reads as "do not keep
  // this parse".
  key->clear();
  platform::FileInfo library;
  if (!chipName || !text || !platform::GetFileInfo(libraryPath, &library) || !library.isRegular)
    return false;
  if (!platform::IsWrittenLongAgo(library)) return false;
  // Each text part ends in a NUL, which none of them holds.
  key->reserve(libraryPath.size() + std::strlen(chipName) + settings.size() + std::strlen(text) +
               64);
  key->append(libraryPath).push_back('\0');
  AppendBytes(key, library.size);
  AppendBytes(key, library.lastWrite.seconds);
  AppendBytes(key, library.lastWrite.nanoseconds);
  AppendBytes(key, library.device);
  AppendBytes(key, library.inode);
  key->append(chipName).push_back('\0');
  // The settings are raw bytes and may hold zeros, so their length goes in front to mark where
  // they end. The text comes last and needs no end mark.
  AppendBytes(key, settings.size());
  key->append(settings);
  key->append(text);
  return true;
}

std::shared_ptr<const C_EquationParseMemo::Items> C_EquationParseMemo::Recall(
    const std::string& key) const {
  // The lock covers only the lookup. The caller gets its own shared pointer, so the items outlive
  // a later clearing of the map.
  std::lock_guard<std::mutex> hold(m_lock);
  auto found = m_entries.find(key);
  return found == m_entries.end() ? nullptr : found->second;
}

// Copies the items before taking the lock, so no call into the parser library is made while other
// threads wait. A result without items is kept as an empty vector, which Recall returns as a hit,
// not as null.
void C_EquationParseMemo::Keep(const std::string& key, I_EquationResultList* result) {
  auto items = std::make_shared<Items>();
  const int32_t count = result ? result->GetCount() : 0;
  items->reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int32_t i = 0; i < count; ++i) {
    I_EquationItem* parsed = result->GetItem(i);
    if (!parsed) return;  // a result with a hole is not kept
    items->emplace_back(parsed);
    // The item's constructor leaves the path out, so it is carried over separately.
    items->back().SetFilePath(parsed->GetFilePath());
  }
  std::lock_guard<std::mutex> hold(m_lock);
  // The bound is 131072 items, not entries. With 131000 counted, a result of 100 would make
  // 131100, so everything is dropped and the count restarts at 100. A single result above the
  // bound is still kept.
  if (m_items + items->size() > kMaxItems) {
    m_entries.clear();
    m_items = 0;
  }
  // The size must be read before the move below, which leaves the pointer null.
  m_items += items->size();
  m_entries.insert_or_assign(key, std::move(items));
}

// Counts the parses kept, not their items.
size_t C_EquationParseMemo::GetCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_entries.size();
}

// ---- C_EquationMgr ----------------------------------------------------------------------

C_EquationParseMemo& SharedEquationParseMemo() {
  // Built on the first call, and once only even if threads race for it. A manager uses it only
  // when it is passed to SetParseMemo.
  static C_EquationParseMemo memo;
  return memo;
}

C_EquationMgr::C_EquationMgr(I_EquationProjectContext* context) : m_context(context) {}

C_EquationMgr::~C_EquationMgr() { FreeParserLibrary(); }

I_EquationItemList* C_EquationMgr::ParseForChip(platform::HWND owner, const char* chipName,
                                                const char* text, I_CUStringList* folders) {
  return ParseEquation(owner, chipName, text, folders, 1);
}

I_EquationItemList* C_EquationMgr::Parse(platform::HWND owner, const char* chipName,
                                         const char* text) {
  // With 0, BuildList copies the items without resolving them, so no folders are needed.
  return ParseEquation(owner, chipName, text, nullptr, 0);
}

// The arguments must match the placeholders of the code's row; only code 2 has one, a C string.
// Without a handler, a failure shows only in the caller's return value.
void C_EquationMgr::Report(uint32_t code, ...) {
  if (!m_errHandler) return;
  va_list args;
  va_start(args, code);
  m_errHandler->ReportFromTable(kManagerMessages, m_tableSize, code, args);
  va_end(args);
}

// Harmless when nothing is loaded. Call it only once the parser and its result are released,
// because their code lies in the module. The chip name is cleared along with the handle so that
// GetLoadedChip and IsParserLoaded agree.
void C_EquationMgr::FreeParserLibrary() {
  if (m_module) platform::FreeLibrary(m_module);
  m_module = nullptr;
  m_chipName.clear();
}

I_EquationItemList* C_EquationMgr::ParseEquation(platform::HWND owner, const char* chipName,
                                                 const char* text, I_CUStringList* folders,
                                                 int withChipInfo) {
  // Drops what an earlier parse reported, so the handler speaks for this call alone.
  if (m_errHandler) m_errHandler->Clear();
  FreeParserLibrary();
  // Inputs that no parser could take are refused before anything loads.
  if (!chipName) {
    Report(EQM_ERR_CHIP_NOT_SUPPORTED, "");
    return nullptr;
  }
  if (!text) {
    Report(EQM_ERR_PARSE);
    return nullptr;
  }
  if (!LoadParserLibrary(owner, chipName)) return nullptr;

  // A text that this library parsed before with the same settings is built
  // from what it made of it then. With a memo the options (which fill the
  // default texts the caller left empty) are worked out before the parser
  // is made, for they are part of the key.
  S_ParserOptions told;
  // Needed even when the memo answers: ConfigureParser is skipped then, and BuildList reads the
  // default texts that this call fills in.
  if (m_memo) told = WorkOutParserOptions(chipName);
  std::string memoKey;
  // On a miss memoKey stays filled for Keep further down; it is empty without a memo or when no
  // key could be made.
  if (auto kept = m_memo ? RecallParse(chipName, told, text, &memoKey) : nullptr) {
    KeptResultList result(std::move(kept));
    I_EquationItemList* list = BuildList(&result, chipName, folders, withChipInfo);
    if (list) ApplyDefaultRateAndTempo(list);
    return list;
  }

  ParserScope scope;
  scope.parser = CreateParser(owner);
  if (!scope.parser) {
    FreeParserLibrary();
    return nullptr;
  }
  ConfigureParser(scope.parser, chipName, m_memo ? &told : nullptr);

  // A refused text frees the library too: the next parse loads it afresh.
  if (!scope.parser->Parse(text)) {
    Report(EQM_ERR_PARSE);
    // Must come before the library is freed; the scope's destructor would run too late, after its
    // code is gone.
    scope.Release();
    FreeParserLibrary();
    return nullptr;
  }

  // The items are copied into a list of the chip's family; a list that
  // cannot be built is destroyed and the library stays loaded.
  scope.result = scope.parser->GetResultList();
  if (!scope.result) {
    Report(EQM_ERR_PARSE);
    return nullptr;
  }
  // Kept before the list is built, so a text whose files cannot be resolved still need not be
  // parsed again. What is kept is the parser's output; resolving is done anew for each list. A
  // filled key implies a memo.
  if (!memoKey.empty()) m_memo->Keep(memoKey, scope.result);
  I_EquationItemList* list = BuildList(scope.result, chipName, folders, withChipInfo);
  scope.Release();
  if (!list) return nullptr;
  ApplyDefaultRateAndTempo(list);
  return list;
}

bool C_EquationMgr::LoadParserLibrary(platform::HWND owner, const char* chipName) {
  C_CUString path;
  if (!GetEquationParserPath(chipName, path)) {
    Report(EQM_ERR_CHIP_NOT_SUPPORTED, chipName);
    return false;
  }
  m_module = CULoadDll(path.c_str(), kEquationCaption, owner, 1);
  if (!m_module) {
    Report(EQM_ERR_LOAD_PARSER);
    return false;
  }
  // Set only after a successful load, so a failed one leaves the name empty.
  m_chipName = chipName;
  return true;
}

// Needs the module loaded. The caller owns the parser and must release it before freeing the
// module.
I_EquationParser* C_EquationMgr::CreateParser(platform::HWND owner) {
  auto create = CUGetDllProcAs<PFN_EquationCreateInstance>(m_module, kEquationCreateInstanceName,
                                                           kEquationCaption, owner, 1);
  if (!create) {
    Report(EQM_ERR_NO_CREATE_INSTANCE);
    return nullptr;
  }
  I_EquationParser* parser = create();
  if (!parser) {
    platform::MessageBox(owner, "Create parser instance failed !", kEquationCaption, platform::MB_OK);
    Report(EQM_ERR_CREATE_PARSER);
  }
  return parser;
}

C_EquationMgr::S_ParserOptions C_EquationMgr::WorkOutParserOptions(const char* chipName) {
  S_ParserOptions told;
  EquationChipScope chip(chipName);
  if (I_ChipInfo* info = chip.Info()) {
    told.chipOptionKnown = true;
    told.chipOption = info->GetEquationOption();
  }
  // Indexes 2 and 5 are left out: they are the default rate and tempo, which the parser is never
  // told. They therefore stay out of the memo key, and one kept parse serves any default rate or
  // tempo.
  told.own[0] = m_options[0];
  told.own[1] = m_options[1];
  told.own[2] = m_options[3];
  told.own[3] = m_options[4];

  // Default texts not set by the caller come from the chip information.
  if (I_ChipInfo* info = chip.Info()) {
    if (m_defaultTexts[0].empty()) m_defaultTexts[0] = info->GetDefaultSpeechChannel();
    if (m_defaultTexts[1].empty()) m_defaultTexts[1] = info->GetDefaultMidiChannel();
  }
  if (I_ChipInfo2* info2 = chip.Info2()) {
    if (m_defaultTexts[2].empty()) m_defaultTexts[2] = info2->GetDefaultText3();
  }
  return told;
}

void C_EquationMgr::ConfigureParser(I_EquationParser* parser, const char* chipName,
                                    const S_ParserOptions* options) {
  parser->SetChipName(chipName);
  const S_ParserOptions told = options ? *options : WorkOutParserOptions(chipName);
  // The chip's option goes first so that the manager's own can replace it. With a chip option of 7
  // and own values {-1, 2, -1, -1}, options 2 and 6 stay at 7, option 3 gets 7 and then 2, and
  // option 5 is not set.
  if (told.chipOptionKnown) {
    parser->SetOption2(told.chipOption);
    parser->SetOption3(told.chipOption);
    parser->SetOption6(told.chipOption);
  }
  // The manager's own options override the chip's where they are set.
  if (told.own[0] != -1) parser->SetOption2(told.own[0]);
  if (told.own[1] != -1) parser->SetOption3(told.own[1]);
  if (told.own[2] != -1) parser->SetOption5(told.own[2]);
  if (told.own[3] != -1) parser->SetOption6(told.own[3]);
}

std::shared_ptr<const C_EquationParseMemo::Items> C_EquationMgr::RecallParse(
    const char* chipName, const S_ParserOptions& told, const char* text, std::string* key) {
  key->clear();
  if (!m_memo || !m_module) return nullptr;
  std::string settings;
  // Added field by field, since the struct may have padding after the bool.
  AppendBytes(&settings, told.chipOptionKnown);
  AppendBytes(&settings, told.chipOption);
  AppendBytes(&settings, told.own);
  // The key uses the path of the module really loaded, so it describes the file that does the
  // parsing.
  if (!C_EquationParseMemo::MakeKey(platform::GetModuleFileName(m_module), chipName, settings,
                                    text, key))
    return nullptr;
  return m_memo->Recall(*key);
}

I_EquationItemList* C_EquationMgr::BuildList(I_EquationResultList* result, const char* chipName,
                                             I_CUStringList* folders, int withChipInfo) {
  C_EquationItemList* list = CreateEquationItemList(chipName, m_errHandler);
  if (!list) {
    Report(EQM_ERR_NO_MEMORY);
    return nullptr;
  }
  // Has to precede the build, which fills empty channels from the first text.
  list->SetDefaultTexts(m_defaultTexts[0].c_str(), m_defaultTexts[1].c_str(),
                        m_defaultTexts[2].c_str());
  const int32_t built = withChipInfo ? list->BuildFromResult(result, folders, m_context)
                                     : list->CopyFromResult(result);
  if (!built) {
    // A list that failed part of the way is never handed out.
    list->Destroy();
    return nullptr;
  }
  return list;
}

// In an item 0 means "not given", in an option -1 means "not set". With a default rate of 16000,
// items with rates 0 and 8000 end up with 16000 and 8000. Silences are not skipped. It runs after
// BuildList, so resolving sees the items' own values.
void C_EquationMgr::ApplyDefaultRateAndTempo(I_EquationItemList* list) {
  const int32_t rate = m_options[2];
  const int32_t tempo = m_options[5];
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    I_EquationItem* item = list->GetAt(i);
    if (rate != -1 && item->GetSampleRate() == 0) item->SetSampleRate(rate);
    if (tempo != -1 && item->GetTempo() == 0) item->SetTempo(tempo);
  }
}
