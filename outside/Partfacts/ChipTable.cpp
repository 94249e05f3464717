/*
 * Reads the chip table's ini file into C_ChipFacts and C_SynthLib objects. Load points one
 * C_TableReader at a section at a time, and the Read functions pull typed values through it; a
 * value missing from the section is sought along its Base chain. Faults don't stop the reading:
 * they gather in the caller's error list, and Load drops everything read if the list has grown.
 * Synthesis libraries are read before chips, because chips keep plain pointers to them, and
 * counterparts are checked last, when the chips are known. Find and GetRelatedChips then answer
 * from the finished table.
 */
#include "outside/Partfacts/ChipTable.h"

#include "common/CUIniFile.h"
#include "common/CUUtil.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

// A longer name is a fault in ReadIdentity, and C_PartfactsService::ListChipNames relies on that,
// as it gets no buffer size.
constexpr size_t kMaxChipName = 19;  // so that a listed name and its comma fit 20 bytes
constexpr int kMaxBaseDepth = 16;
// The highest bank number allowed, itself included; CheckMemory therefore compares with kMaxBank +
// 1.
constexpr uint32_t kMaxBank = 0x800;

// Changes ASCII letters only, whatever the locale. Section and library names are stored and looked
// up in this form, so both sides of a lookup must go through it.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Used for trimming items and values; words are split at the wider set of IsWhite.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// White space: blank, tab, line breaks, form feeds.
bool IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimView(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// The comma-separated items, trimmed, empty ones left out, as views into
// the text.
std::vector<std::string_view> SplitCommaViews(std::string_view text) {
  std::vector<std::string_view> items;
  size_t start = 0;
  // The bound is <= so that an empty rest after a last comma is still visited and then dropped.
  // For "a, ,b" the items are "a", an empty one that is left out, and "b"; start then becomes 6,
  // past the size of 5, and the loop ends.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = TrimView(text.substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

// Copies the items, so the result may outlive the text, unlike the views.
std::vector<std::string> SplitCommas(std::string_view text) {
  const std::vector<std::string_view> views = SplitCommaViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

// The words between white space, appended to `words`.
void SplitBlanksInto(std::string_view text, std::vector<std::string>& words) {
  size_t at = 0;
  while (true) {
    while (at < text.size() && IsWhite(text[at])) ++at;
    if (at == text.size()) return;
    const size_t first = at;
    while (at < text.size() && !IsWhite(text[at])) ++at;
    words.emplace_back(text.substr(first, at - first));
  }
}

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> words;
  SplitBlanksInto(text, words);
  return words;
}

// Reads the values of one section, falling back along its "Base" chain,
// and collects every fault it meets.
class C_TableReader {
 public:
  // Keeps a reference to the ini and the caller's error list without owning either; both must
  // outlive the reader. The section index is built once here, so the ini's sections must not
  // change afterwards.
  C_TableReader(C_CUIniFile& ini, std::string file, std::vector<std::string>* errors)
      : m_ini(ini), m_file(std::move(file)), m_errors(errors) {
    // Every value is looked up along a Base chain, hundreds of times per
    // table: the sections are found through one index by upper-cased name
    // instead of the ini file's scan of every section name.
    const int count = m_ini.GetSectionCount();
    m_sections.reserve(static_cast<size_t>(count));
    // emplace keeps the first entry, so of two sections whose names differ only in case, the
    // earlier one is found.
    for (int i = 0; i < count; ++i) m_sections.emplace(Upper(m_ini.GetSectionName(i)), i);
  }

  // Makes `section` the one read, and walks its Base chain once for all
  // the values read from it.
  void SetSection(const std::string& section) {
    m_section = section;
    m_chain.clear();
    m_chainEnd = ChainEnd::kComplete;
    m_missingBase.clear();
    // The walk starts with the section itself, so m_chain[0] is that section and its bases follow.
    // An unknown section name ends as kMissingBase with an empty chain.
    std::string name = section;
    // At most 16 sections enter the chain, the section itself included. If A has Base B and B has
    // Base A, the walk stores A, B, A, B and so on up to 16 entries, then stops as kTooLong
    // instead of running forever.
    for (int depth = 0; depth < kMaxBaseDepth; ++depth) {
      auto found = m_sections.find(Upper(name));
      if (found == m_sections.end()) {
        // Not reported yet: values found before the break are still good, and Find records the
        // fault when a lookup gets past them.
        m_chainEnd = ChainEnd::kMissingBase;
        m_missingBase = name;
        return;
      }
      m_chain.push_back(found->second);
      const IniKeyEntry* base = m_ini.FindKey(found->second, "Base");
      // A missing or empty Base ends the chain normally, leaving m_chainEnd at kComplete.
      if (!base || !base->value || !*base->value) return;
      name = base->value;
    }
    m_chainEnd = ChainEnd::kTooLong;
  }
  const std::string& Section() const { return m_section; }

  // Gives texts such as "Partfacts.cfg [X]: Family is missing". The section is the one last passed
  // to SetSection, even when the value came from a base.
  void Error(const std::string& what) { m_errors->push_back(m_file + " [" + m_section + "]: " + what); }

  // The value of the key in the section or the nearest base that has it,
  // or null. A broken chain is a fault of every value not found before the
  // break. The text lives in the ini object, which the reader never changes.
  const char* Find(const char* key) {
    // A key that is present without a value yields empty text, so that null keeps the single
    // meaning of "not found".
    if (const IniKeyEntry* entry = m_ini.PeekKeyAlong(m_chain.data(), m_chain.size(), key)) {
      return entry->value ? entry->value : "";
    }
    // Optional keys come through here too, so a broken chain adds one fault for each lookup that
    // fails, not one per section.
    if (m_chainEnd == ChainEnd::kMissingBase) {
      Error("base section [" + m_missingBase + "] does not exist");
    } else if (m_chainEnd == ChainEnd::kTooLong) {
      Error("the Base chain is longer than 16 sections (a cycle?)");
    }
    return nullptr;
  }

  // Unlike View, this tells a missing key (nullopt) from one that is present but empty.
  std::optional<std::string> Text(const char* key) {
    const char* value = Find(key);
    if (!value) return std::nullopt;
    return std::string(value);
  }

  // The value, or empty text when it is missing.
  std::string_view View(const char* key) {
    // No copy is made: the view points into the ini object's text and is valid as long as that is.
    const char* value = Find(key);
    return value ? std::string_view(value) : std::string_view();
  }

  // An empty value counts as missing. The fault is recorded and empty text returned, so that
  // reading goes on and further faults are found in the same run.
  std::string RequiredText(const char* key) {
    const char* value = Find(key);
    if (!value || !*value) Error(std::string(key) + " is missing");
    return value ? value : "";
  }

  // Names the key and the offending word in the fault. Callers test the result to leave out an
  // item, or ignore it and rely on Load refusing the table.
  bool ParseWord(const char* key, const std::string& word, uint32_t* out) {
    if (ParseNumber(word.c_str(), out)) return true;
    Error(std::string(key) + ": '" + word + "' is not a number");
    return false;
  }

  // A number; a missing key gives `fallback` without a fault unless it is
  // required.
  uint32_t Number(const char* key, uint32_t fallback, bool required = false) {
    const char* value = Find(key);
    // An empty value is treated like a missing key, so "Key=" also gives the fallback.
    if (!value || !*value) {
      if (required) Error(std::string(key) + " is missing");
      return fallback;
    }
    uint32_t number = fallback;
    ParseWord(key, Trim(value), &number);
    return number;
  }

  // Exactly `count` numbers separated by blanks.
  std::vector<uint32_t> Numbers(const char* key, size_t count) {
    // The result has `count` elements even after a fault, zeros where nothing was read, so callers
    // may index or copy it without checking its size.
    std::vector<uint32_t> numbers(count, 0);
    std::vector<std::string> words = SplitBlanks(View(key));
    if (words.size() != count) {
      Error(std::string(key) + " needs " + std::to_string(count) + " numbers");
      return numbers;
    }
    for (size_t i = 0; i < count; ++i) ParseWord(key, words[i], &numbers[i]);
    return numbers;
  }

  std::vector<std::string> List(const char* key) { return SplitCommas(View(key)); }

  // Groups of exactly `fields` blank-separated words.
  std::vector<std::vector<std::string>> Groups(const char* key, size_t fields) {
    std::vector<std::vector<std::string>> groups;
    // The views stay valid through the loop because they point into the ini's text, not into a
    // temporary string.
    const std::vector<std::string_view> items = SplitCommaViews(View(key));
    groups.reserve(items.size());
    for (const std::string_view item : items) {
      std::vector<std::string> words;
      words.reserve(fields);
      SplitBlanksInto(item, words);
      // A group with the wrong number of words is reported and left out, and the others are kept.
      // With 3 fields, "A 0 5, B 7" yields the group A, 0, 5 and one fault for "B 7". Callers can
      // thus use the indexes 0 to fields - 1 freely.
      if (words.size() != fields) {
        Error(std::string(key) + ": '" + std::string(item) + "' needs " + std::to_string(fields) +
              " fields");
        continue;
      }
      groups.push_back(std::move(words));
    }
    return groups;
  }

 private:
  C_CUIniFile& m_ini;
  std::string m_file;
  std::vector<std::string>* m_errors;
  std::string m_section;
  std::unordered_map<std::string, int> m_sections;  // upper-cased name -> index
  // The section read and its bases, nearest first, and how the chain ends.
  enum class ChainEnd { kComplete, kMissingBase, kTooLong };
  // Section indexes in the ini, rebuilt by SetSection; a cycle puts the same index in more than
  // once.
  std::vector<int> m_chain;
  ChainEnd m_chainEnd = ChainEnd::kComplete;
  // The name as the Base key wrote it, kept for the fault text; filled when m_chainEnd is
  // kMissingBase.
  std::string m_missingBase;
};

void FillStringList(C_CUStringList& list, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) list.Add(text.c_str());
}

// ---- Synthesis libraries ------------------------------------------------------------

void ReadFormats(C_TableReader& reader, C_SynthFormats& formats, const std::string& prefix) {
  FillStringList(formats.audio, reader.List((prefix + "Audio").c_str()));
  FillStringList(formats.midi, reader.List((prefix + "Midi").c_str()));
  FillStringList(formats.other, reader.List((prefix + "Other").c_str()));
}

// Reads the library from the section last set on the reader. FileName is the one required value;
// missing numbers become 0.
std::unique_ptr<C_SynthLib> ReadSynthLib(C_TableReader& reader) {
  auto library = std::make_unique<C_SynthLib>();
  library->fileName = reader.RequiredText("FileName");
  library->bzCount = reader.Number("BzCount", 0);
  library->bzM = reader.Number("BzM", 0);
  library->flags = reader.Number("Flags", 0);
  library->ramUsed = reader.Number("RamUsed", 0);
  C_SynthFormats& formats = library->formats;
  formats.speechChannels = reader.Number("SpeechChannels", 0);
  formats.midiChannels = reader.Number("MidiChannels", 0);
  FillStringList(formats.audio, reader.List("AudioExtensions"));
  FillStringList(formats.midi, reader.List("MidiExtensions"));
  FillStringList(formats.other, reader.List("OtherExtensions"));
  // The keys are ChannelTypes.0, ChannelTypes.1 and so on. The position in channelTypes is the
  // channel number, which is why the loop stops at the first gap instead of skipping it. A key
  // that is present but empty adds an empty list and keeps the numbering.
  for (uint32_t channel = 0; channel < formats.speechChannels; ++channel) {
    std::string key = "ChannelTypes." + std::to_string(channel);
    std::optional<std::string> value = reader.Text(key.c_str());
    if (!value) break;  // later channels have no list of their own
    auto codes = std::make_unique<C_CUElementList<uint32_t>>();
    for (const std::string& word : SplitBlanks(*value)) {
      uint32_t code = 0;
      if (reader.ParseWord(key.c_str(), word, &code)) codes->Add(code);
    }
    formats.channelTypes.push_back(std::move(codes));
  }
  return library;
}

// ---- Chips ------------------------------------------------------------------------------

void ReadIdentity(C_TableReader& reader, C_ChipFacts& chip) {
  // The name is not shortened: the fault alone is enough, since it makes Load refuse the table.
  if (chip.name.size() > kMaxChipName) {
    reader.Error("a chip name has at most " + std::to_string(kMaxChipName) + " characters");
  }
  chip.chipId = reader.Number("ChipId", 0, true);
  chip.family = reader.RequiredText("Family");
  chip.otp = reader.Number("Otp", 0) != 0;
  chip.body = Trim(reader.View("Body"));
  chip.counterpart = Trim(reader.View("Counterpart"));
  chip.precodeOption = Trim(reader.View("PrecodeOption"));
  for (const std::string& word : SplitBlanks(reader.View("Interfaces"))) {
    uint32_t id = 0;
    if (reader.ParseWord("Interfaces", word, &id)) chip.interfaces.push_back(static_cast<int32_t>(id));
  }
}

// Reports contradictions between the numbers and changes none of them. One bad key can cause
// several faults: a missing RomSize arrives as 0, which differs from the banks' sum and also fails
// the RomTail and ProgramStart checks.
void CheckMemory(C_TableReader& reader, const S_ChipMemory& m) {
  if (m.banks == 0 || m.banks > 0x80) reader.Error("Banks must lie between 1 and 128");
  if (m.bankFirst > m.bankLast || m.bank0First > m.bank0Last) {
    reader.Error("a bank's first address lies above its last");
    // The sizes below are unsigned differences that would wrap around with reversed addresses, so
    // the remaining checks are skipped.
    return;
  }
  uint64_t bank0 = m.bank0Last - m.bank0First + 1;
  uint64_t other = m.bankLast - m.bankFirst + 1;
  // Bank 0 may have a window of its own; the other banks share one size. With four banks at 0x8000
  // to 0xFFFF, each holds 0x8000 bytes and the sum is 0x8000 + 3 * 0x8000 = 0x20000. The case of 0
  // banks is set apart because banks - 1 would wrap.
  uint64_t sum = m.banks == 0 ? 0 : bank0 + (m.banks - 1) * other;
  if (sum != m.romSize) {
    reader.Error("RomSize " + std::to_string(m.romSize) + " differs from the banks' " +
                 std::to_string(sum) + " bytes");
  }
  if (m.extBanks > 0) {
    // External banks start at or after the first number past the internal ones and end at 0x800 at
    // the latest. From first bank 0x80, 0x781 banks just fit: 0x80 + 0x781 = 0x801, so the last
    // one is 0x800.
    if (m.extFirstBank < m.banks || m.extFirstBank + m.extBanks > kMaxBank + 1) {
      reader.Error("the external banks overlap the internal ones or pass bank 0x800");
    }
    if (m.extFirstOffset < m.bankFirst || m.extFirstOffset > m.bankLast) {
      reader.Error("ExtFirstOffset lies outside the bank window");
    }
  }
  if (m.romTail >= m.romSize) reader.Error("RomTail is not below RomSize");
  if (m.programStart >= m.romSize) reader.Error("ProgramStart is not below RomSize");
}

void ReadMemory(C_TableReader& reader, C_ChipFacts& chip) {
  S_ChipMemory& m = chip.memory;
  m.romSize = reader.Number("RomSize", 0, true);
  m.banks = reader.Number("Banks", 0, true);
  m.bankFirst = reader.Number("BankFirst", 0x8000);
  m.bankLast = reader.Number("BankLast", 0xFFFF);
  // Bank 0 takes the common window unless it has its own values, so BankFirst and BankLast must be
  // read before this; ExtFirstOffset below leans on BankFirst in the same way.
  m.bank0First = reader.Number("Bank0First", m.bankFirst);
  m.bank0Last = reader.Number("Bank0Last", m.bankLast);
  m.extBanks = reader.Number("ExtBanks", 0);
  m.extFirstBank = reader.Number("ExtFirstBank", 0x80);
  m.extFirstOffset = reader.Number("ExtFirstOffset", m.bankFirst);
  m.programStart = reader.Number("ProgramStart", 0);
  m.romTail = reader.Number("RomTail", 0);
  CheckMemory(reader, m);

  std::vector<std::vector<std::string>> ranges = reader.Groups("ReservedRanges", 2);
  // Without ranges, chip.reservedRanges stays null rather than becoming an empty list.
  if (ranges.empty()) return;
  chip.reservedRanges = std::make_unique<C_ListHolder<C_AddrRange, I_ChipAddrRange>>();
  for (const auto& range : ranges) {
    uint32_t start = 0, end = 0;
    if (reader.ParseWord("ReservedRanges", range[0], &start) &&
        reader.ParseWord("ReservedRanges", range[1], &end)) {
      chip.reservedRanges->Add(new C_AddrRange(static_cast<int32_t>(start), static_cast<int32_t>(end)));
    }
  }
}

// Each group has six words: port, first bit, last bit, first pin, last pin and the preferred
// value. A group with a bad number or pin is reported and left out.
void ReadPinGroups(C_TableReader& reader, const char* key, uint32_t pinCount, C_PinGroupList& list) {
  for (const auto& fields : reader.Groups(key, 6)) {
    S_PinGroup group;
    group.port = fields[0];
    uint32_t preferred = 0;
    // The && stops at the first bad word, so a group yields at most one number fault.
    bool parsed = reader.ParseWord(key, fields[1], &group.firstBit) &&
                  reader.ParseWord(key, fields[2], &group.lastBit) &&
                  reader.ParseWord(key, fields[3], &group.firstPin) &&
                  reader.ParseWord(key, fields[4], &group.lastPin) &&
                  reader.ParseWord(key, fields[5], &preferred);
    if (!parsed) continue;
    // Pins count from 0 across the whole chip: with 56 pins, 55 is the highest number accepted.
    if (group.firstPin >= pinCount || group.lastPin >= pinCount) {
      reader.Error(std::string(key) + ": port " + group.port + " names a pin the chip does not have");
      continue;
    }
    group.preferred = static_cast<int32_t>(preferred);
    list.Add(new C_PinGroup(std::move(group)));
  }
}

void ReadPins(C_TableReader& reader, C_ChipFacts& chip) {
  // Numbers returns exactly three values here, and two for BlockSizes, even after a fault, which
  // fixes how much the copies write.
  std::vector<uint32_t> counts = reader.Numbers("PinCounts", 3);
  std::copy(counts.begin(), counts.end(), chip.pinCounts.begin());
  std::vector<uint32_t> blocks = reader.Numbers("BlockSizes", 2);
  std::copy(blocks.begin(), blocks.end(), chip.blockSizes.begin());
  if (chip.blockSizes[0] == 0 || chip.blockSizes[1] == 0) reader.Error("a block size is 0");
  // The three counts together bound the pin numbers, so PinCounts has to be read before any group.
  uint32_t pins = chip.pinCounts[0] + chip.pinCounts[1] + chip.pinCounts[2];
  ReadPinGroups(reader, "KeyInputGroups", pins, chip.keyInputGroups);
  ReadPinGroups(reader, "KeyOutputGroups", pins, chip.keyOutputGroups);
  ReadPinGroups(reader, "AdcGroups", pins, chip.adcGroups);
  ReadPinGroups(reader, "InputGroups", pins, chip.inputGroups);
  ReadPinGroups(reader, "OutputGroups", pins, chip.outputGroups);
  ReadPinGroups(reader, "SynthPinGroups", pins, chip.synthPinGroups);
  ReadPinGroups(reader, "SharedPinGroups", pins, chip.sharedPinGroups);
  ReadPinGroups(reader, "StoragePinGroups", pins, chip.storagePinGroups);
}

// Needs chip.ram.ramSize to be set already, since ranges are checked against it.
void ReadRamRanges(C_TableReader& reader, C_ChipFacts& chip) {
  for (const auto& fields : reader.Groups("RamRanges", 3)) {
    uint32_t first = 0, last = 0;
    if (!reader.ParseWord("RamRanges", fields[1], &first) ||
        !reader.ParseWord("RamRanges", fields[2], &last)) {
      continue;
    }
    // Last addresses are inclusive: with a RamSize of 0x200, a range may end at 0x1FF but not at
    // 0x200.
    if (first > last || last >= chip.ram.ramSize) {
      reader.Error("RAM range " + fields[0] + " is not a range below RamSize");
      continue;
    }
    chip.ramRanges.Add(new C_RamRange(fields[0], first, last));
  }
}

// The Flexpin RAM location must lie in the range it names.
void ReadFlexpinLocation(C_TableReader& reader, C_ChipFacts& chip) {
  std::vector<std::string> words = SplitBlanks(reader.View("FlexpinRamLocation"));
  // The location is optional; without it hasFlexpinLocation is left as it was.
  if (words.empty()) return;
  uint32_t address = 0;
  // The word count is tested first, so words[1] is touched only when it exists.
  if (words.size() != 2 || !reader.ParseWord("FlexpinRamLocation", words[1], &address)) {
    reader.Error("FlexpinRamLocation needs a range name and an address");
    return;
  }
  I_ChipRamRangeList* ranges = chip.ramRanges.Get();
  for (int32_t i = 0; i < ranges->GetCount(); ++i) {
    I_ChipRamRange* range = ranges->GetAt(i);
    // The range name must match in case, unlike section names. The search goes on past a range of
    // that name that doesn't hold the address, so a name may occur in several ranges.
    if (words[0] == range->GetName() && address >= range->GetFirstAddress() &&
        address <= range->GetLastAddress()) {
      chip.ram.hasFlexpinLocation = true;
      chip.ram.flexpinRange = words[0];
      chip.ram.flexpinAddress = address;
      return;
    }
  }
  reader.Error("FlexpinRamLocation lies outside RAM range " + words[0]);
}

// The order matters: RamSize bounds the ranges, and the Flexpin location is looked up in the
// ranges just read.
void ReadRam(C_TableReader& reader, C_ChipFacts& chip) {
  S_ChipRam& ram = chip.ram;
  ram.ramSize = reader.Number("RamSize", 0, true);
  ReadRamRanges(reader, chip);
  ReadFlexpinLocation(reader, chip);
  // Text serves only to ask whether the key exists. A chip without LibRamUsed has no record at
  // all, which differs from a record of 0; LibExtraRam alone doesn't create one.
  if (reader.Text("LibRamUsed")) {
    chip.libRecord = std::make_unique<C_LibRecord>(reader.Number("LibRamUsed", 0),
                                                   reader.Number("LibExtraRam", 0));
  }
  for (const auto& fields : reader.Groups("OptionalFunctions", 4)) {
    uint32_t mask = 0, size = 0, kind = 0;
    if (reader.ParseWord("OptionalFunctions", fields[1], &mask) &&
        reader.ParseWord("OptionalFunctions", fields[2], &size) &&
        reader.ParseWord("OptionalFunctions", fields[3], &kind)) {
      // The function is still added after this fault; that does no harm, because Load throws the
      // whole table away.
      if (kind != 1 && kind != 2) reader.Error("optional function " + fields[0] + ": kind is 1 or 2");
      chip.optionalFunctions.Add(
          new C_OptionalFunction(fields[0], mask, size, static_cast<int32_t>(kind)));
    }
  }
  ram.kernel = reader.Number("KernelRam", 0);
  ram.inputScan = reader.Number("InputScanRam", 0);
  ram.keyInputPort = reader.Number("KeyInputPortRam", 0);
  ram.keyOutputPort = reader.Number("KeyOutputPortRam", 0);
  ram.keyScanBase = reader.Number("KeyScanBaseRam", 0);
  ram.keyScanPerOutput = reader.Number("KeyScanRamPerOutput", 0);
  ram.randomRange = reader.Number("RandomRangeRam", 0);
  ram.randomRangeVar = reader.Number("RandomRangeVarRam", 0);
  std::vector<std::string> prefixes = SplitBlanks(reader.View("IcePrefixes"));
  if (prefixes.size() != 3) reader.Error("IcePrefixes needs three prefixes");
  // Bounded by both counts, since the fault above doesn't stop the reading: two prefixes fill two
  // slots, and a fourth is ignored.
  for (size_t i = 0; i < 3 && i < prefixes.size(); ++i) chip.icePrefixes[i] = prefixes[i];
}

// ResClasses lists the class numbers, and each class has its own keys: number 3 reads
// Class3.Audio, Class3.Midi and Class3.Other. The number is written back in decimal, so a class
// listed as 0x10 has keys starting with "Class16.". A number listed twice is read twice and the
// later result replaces the earlier.
void ReadResClasses(C_TableReader& reader, C_ChipFacts& chip) {
  for (const std::string& word : SplitBlanks(reader.View("ResClasses"))) {
    uint32_t code = 0;
    if (!reader.ParseWord("ResClasses", word, &code)) continue;
    auto formats = std::make_unique<C_SynthFormats>();
    ReadFormats(reader, *formats, "Class" + std::to_string(code) + ".");
    chip.resClasses[code] = std::move(formats);
  }
}

void ReadSound(C_TableReader& reader, C_ChipFacts& chip) {
  chip.equationOption = static_cast<int32_t>(reader.Number("EquationOption", 0));
  std::vector<uint32_t> limits = reader.Numbers("VolumeLimits", 2);
  chip.volumeLower = static_cast<int32_t>(limits[0]);
  chip.volumeUpper = static_cast<int32_t>(limits[1]);
  // Compared after the conversion to signed values, the form in which the limits are kept.
  if (chip.volumeLower > chip.volumeUpper) reader.Error("VolumeLimits: lower above upper");
  chip.maxSampleRate = reader.Number("MaxSampleRate", 0);
  chip.defaultVelocity = reader.Number("DefaultVelocity", 0);
  // In a chip section this key is a list of names, whereas ReadSynthLib reads SpeechChannels and
  // MidiChannels as numbers.
  FillStringList(chip.speechChannels, reader.List("SpeechChannels"));
  FillStringList(chip.midiChannels, reader.List("MidiChannels"));
  FillStringList(chip.evoChannels, reader.List("EvoChannels"));
  chip.defaultSpeechChannel = Trim(reader.View("DefaultSpeechChannel"));
  chip.defaultMidiChannel = Trim(reader.View("DefaultMidiChannel"));
  chip.defaultText3 = Trim(reader.View("DefaultText3"));
  FillStringList(chip.audioExtensions, reader.List("AudioExtensions"));
  FillStringList(chip.midiExtensions, reader.List("MidiExtensions"));
  FillStringList(chip.otherExtensions, reader.List("OtherExtensions"));
  ReadResClasses(reader, chip);
  chip.parserLibrary = Trim(reader.View("ParserLibrary"));
}

void ReadTools(C_TableReader& reader, C_ChipFacts& chip) {
  // The position is the tool number that C_PartfactsService::GetToolLibrary takes: 0 is
  // AssemblerLibrary and 6 is RamPlanLibrary. Reordering the keys would change the answers to
  // callers; the assertion below guards the count, not the order.
  static const char* const kKeys[] = {"AssemblerLibrary", "LinkerLibrary",     "PackLibrary",
                                      "OptionsLibrary",   "MaskOptionLibrary", "ClockLibrary",
                                      "RamPlanLibrary"};
  static_assert(std::size(kKeys) == std::tuple_size_v<decltype(chip.tools)>);
  for (size_t i = 0; i < std::size(kKeys); ++i) chip.tools[i] = Trim(reader.View(kKeys[i]));
}

// Sections starting with '@' don't become chips, but a Base key can name them, so they can hold
// values common to several chips.
bool IsTemplate(const std::string& section) { return !section.empty() && section[0] == '@'; }
bool IsSynthSection(const std::string& section) {
  // rfind with position 0 tests the start of the name alone, without searching the rest.
  return Upper(section).rfind("SYNTH.", 0) == 0;
}

}  // namespace

// `errors` must not be null. It may already hold texts from the caller; only faults added here
// decide the result.
bool C_ChipTable::Load(const char* path, std::vector<std::string>* errors) {
  // Chips go before the libraries, since they hold plain pointers to them. A failed load thus also
  // loses the table loaded before.
  m_chips.clear();
  m_synthLibraries.clear();
  std::string file = platform::PathFileName(path ? path : "");
  if (!path || !platform::FileExists(path)) {
    errors->push_back("cannot find the chip table " + std::string(path ? path : "(none)"));
    return false;
  }
  C_CUIniFile ini;
  if (!ini.LoadFile(path)) {
    errors->push_back("cannot read the chip table " + std::string(path));
    return false;
  }
  C_TableReader reader(ini, file, errors);
  size_t faultsBefore = errors->size();

  // Synthesis libraries first: chips refer to them.
  for (int i = 0; i < ini.GetSectionCount(); ++i) {
    std::string section = ini.GetSectionName(i);
    if (!IsSynthSection(section)) continue;
    reader.SetSection(section);
    // Six is the length of "Synth.", so [Synth.Abc] is stored under "ABC", and a chip may list it
    // as "abc".
    m_synthLibraries[Upper(section.substr(6))] = ReadSynthLib(reader);
  }
  for (int i = 0; i < ini.GetSectionCount(); ++i) {
    std::string section = ini.GetSectionName(i);
    if (section.empty() || IsTemplate(section) || IsSynthSection(section)) continue;
    reader.SetSection(section);
    auto chip = std::make_unique<C_ChipFacts>();
    chip->name = section;
    ReadIdentity(reader, *chip);
    ReadMemory(reader, *chip);
    ReadPins(reader, *chip);
    ReadRam(reader, *chip);
    ReadSound(reader, *chip);
    ReadTools(reader, *chip);
    for (const std::string& name : reader.List("SynthLibraries")) {
      auto found = m_synthLibraries.find(Upper(name));
      if (found == m_synthLibraries.end()) {
        reader.Error("synthesis library [Synth." + name + "] does not exist");
      } else {
        // The map keeps ownership; the chip borrows the pointer, which is why no library may be
        // replaced once chips are being read.
        chip->synthLibraries.push_back(found->second.get());
      }
    }
    m_chips.push_back(std::move(chip));
  }
  // Done after the chip loop because a counterpart may stand further down in the file.
  for (const auto& chip : m_chips) {
    if (!chip->counterpart.empty() && !Find(chip->counterpart.c_str())) {
      // Makes the fault carry this chip's section name instead of that of the last chip read.
      reader.SetSection(chip->name);
      reader.Error("counterpart " + chip->counterpart + " is not in the table");
    }
  }
  if (m_chips.empty()) errors->push_back(file + ": the table holds no chip");
  // Compares counts instead of testing for an empty list, so faults from earlier calls don't
  // refuse a good table.
  if (errors->size() == faultsBefore) return true;
  m_chips.clear();
  m_synthLibraries.clear();
  return false;
}

// A linear search in table order; the table keeps ownership, and the pointer is valid until the
// next Load.
C_ChipFacts* C_ChipTable::Find(const char* name) const {
  if (!name) return nullptr;
  for (const auto& chip : m_chips) {
    if (platform::CompareNoCase(chip->name.c_str(), name) == 0) return chip.get();
  }
  return nullptr;
}

int32_t C_ChipTable::GetRelatedChips(const char* chipName, I_CUStringList* list, int32_t relations,
                                     int32_t flags) const {
  C_ChipFacts* chip = chipName ? Find(chipName) : nullptr;
  if (!chip || !list) return 0;
  int32_t before = list->GetCount();
  // Skips names already in the list, including those the caller put there, so the result counts
  // real additions.
  auto add = [&](const std::string& name) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      if (platform::CompareNoCase(list->GetAt(i), name.c_str()) == 0) return;
    }
    list->Add(name.c_str());
  };
  if (flags & kChipRelIncludeSelf) add(chip->name);
  for (const auto& other : m_chips) {
    if (other.get() == chip) continue;
    // An empty body matches nothing; otherwise all chips without a body would count as related.
    bool sameBody = !chip->body.empty() && platform::CompareNoCase(chip->body.c_str(),
                                                                   other->body.c_str()) == 0;
    // It is enough that one of the two names the other, so the relation works from both sides even
    // if the table states it once. Empty counterparts match nothing, as Load takes no section
    // without a name.
    bool counterpart =
        platform::CompareNoCase(chip->counterpart.c_str(), other->name.c_str()) == 0 ||
        platform::CompareNoCase(other->counterpart.c_str(), chip->name.c_str()) == 0;
    if (((relations & kChipRelSameBody) && sameBody) ||
        ((relations & kChipRelOtpMaskRom) && counterpart)) {
      add(other->name);
    }
  }
  return list->GetCount() - before;
}
