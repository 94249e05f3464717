// The instrument-information library stand-in: reads one instrument file
// of the text format described in InsInfoApi.h and answers its queries.
#include "interfaces/outside/InsInfoApi.h"
#include "platform/Export.h"
#include "platform/File.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Interfaces handed out and not yet released.
std::atomic<int32_t> g_liveInterfaces{0};

constexpr size_t kMaxLoops = 64;
// The largest int32_t. Numbers held to this limit keep their value when the queries return them as
// signed.
constexpr uint32_t kMaxNumber = 0x7FFFFFFF;

// Loops are stored as sizes and lie one after another behind the head. With size 100, head 20 and
// loops 30 and 40, they start at 20 and 50, and the last 10 bytes belong to no loop. ReadItem
// makes sure that head and loops together never exceed the size.
struct InsItem {
  uint32_t size = 0, head = 0, pitch = 0, rate = 0;
  uint32_t second = 0, third = 0;  // the further sizes that slot 1 gives
  std::vector<uint32_t> loops;
  // Left empty when the file has no "data" line for the item; the sizes can still be asked for,
  // but GetSectionBytes fails.
  std::string dataFile;  // the file of its bytes, when given
};

// Covers `count` items in a row from `first`. The queries treat class 1 as plain and class 2 as
// sampled. ReadSection and ReadLoopSection fill the fields by position, so their order must not
// change without those two.
struct InsSection {
  uint32_t sectionClass = 0, first = 0, count = 0, kind = 0;
  // A loop section holds loop `loop` of item `first` alone.
  bool isLoop = false;
  uint32_t loop = 0;
};

struct InsFile {
  std::string folder;  // of the instrument file, with its separator
  // The keys that hold a single number, by key; one that the file leaves out is answered with 0.
  std::map<std::string, uint32_t> numbers;
  std::string chip;
  std::vector<InsItem> items;
  std::vector<InsSection> sections;
  // Item numbers declared absent. They are not checked against the items, since IsItemAbsent also
  // reports a number without an item as absent.
  std::set<uint32_t> absent;
  std::vector<std::string> publics, equates;
  // Items 0 and 1 unless a "special" line names others.
  uint32_t special[2] = {0, 1};
};

// The carriage return is stripped too, so files with Windows line ends read the same.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseValue(const std::string& text, uint32_t* value) {
  // strtoull would accept a minus sign and wrap the value round to a large positive one, so it is
  // refused first.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  // Base 0 takes the notation from the prefix: "16", "0x10" and "020" all give 16.
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  // Text left after the number, as in "12k", is refused. A value too big even for strtoull comes
  // back as its maximum and fails the range test.
  if (*end != '\0' || parsed > UINT32_MAX) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// The numbers of a value separated by blanks; false for anything that is
// not a number or lies above kMaxNumber.
bool ParseNumbers(const std::string& text, std::vector<uint32_t>* numbers) {
  // Blank text succeeds with no numbers, so each caller has to check how many it got.
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    uint32_t value = 0;
    if (!ParseValue(word, &value) || value > kMaxNumber) return false;
    numbers->push_back(value);
  }
  return true;
}

// The line is "item = SIZE HEAD PITCH RATE" and then the loop sizes. An item has no number in the
// file: its place among the item lines is the index that other lines and the queries use.
bool ReadItem(const std::string& value, InsFile* file) {
  std::vector<uint32_t> n;
  // The test for fewer than 4 must come first, or the unsigned subtraction would wrap.
  if (!ParseNumbers(value, &n) || n.size() < 4 || n.size() - 4 > kMaxLoops) return false;
  InsItem item;
  item.size = n[0];
  item.head = n[1];
  item.pitch = n[2];
  item.rate = n[3];
  item.loops.assign(n.begin() + 4, n.end());
  // Summed in 64 bits, as the head and up to 64 loops can pass 32 bits. With "100 20 60 8000 30
  // 40" the sum is 90 and fits; with a last loop of 60 it is 110 and the line is refused.
  // LoopOffset and GetSectionBytes rely on this.
  uint64_t used = item.head;
  for (uint32_t loop : item.loops) used += loop;
  if (used > item.size) return false;
  file->items.push_back(item);
  return true;
}

// The line is "section = CLASS FIRST COUNT" with an optional kind, 0 by default. Whether the items
// exist is tested only at the end of the file, so a section may come before its items.
bool ReadSection(const std::string& value, InsFile* file) {
  std::vector<uint32_t> n;
  if (!ParseNumbers(value, &n) || n.size() < 3 || n.size() > 4) return false;
  file->sections.push_back({n[0], n[1], n[2], n.size() == 4 ? n[3] : 0, false, 0});
  return true;
}

// "loop = ITEM LOOP": a sample section of its own for one loop of an item.
bool ReadLoopSection(const std::string& value, InsFile* file) {
  std::vector<uint32_t> n;
  if (!ParseNumbers(value, &n) || n.size() != 2) return false;
  file->sections.push_back({2, n[0], 1, 0, true, n[1]});
  return true;
}

// Handles the keys that are not a single number. A false result, for an unknown key as well as for
// a bad value, makes ReadInsFile reject the whole file.
bool ReadListLine(const std::string& key, const std::string& value, InsFile* file) {
  std::vector<uint32_t> n;
  if (key == "item") return ReadItem(value, file);
  if (key == "section") return ReadSection(value, file);
  if (key == "loop") return ReadLoopSection(value, file);
  if (key == "absent") {
    if (!ParseNumbers(value, &n) || n.size() != 1) return false;
    file->absent.insert(n[0]);
    return true;
  }
  if (key == "data") {
    // "data = ITEM FILE": the item must come first.
    std::istringstream in(value);
    std::string number, name;
    uint32_t item = 0;
    if (!(in >> number) || !ParseValue(number, &item) || item >= file->items.size()) return false;
    // The rest of the line is the name, so it may contain blanks.
    std::getline(in, name);
    name = Trim(name);
    // An item takes one data file; a second "data" line for it is an error and does not replace
    // the first.
    if (name.empty() || name.size() > 255 || !file->items[item].dataFile.empty()) return false;
    file->items[item].dataFile = name;
    return true;
  }
  if (key == "sizes") {
    // "sizes = ITEM SECOND THIRD": the item must come first.
    if (!ParseNumbers(value, &n) || n.size() != 3 || n[0] >= file->items.size()) return false;
    file->items[n[0]].second = n[1];
    file->items[n[0]].third = n[2];
    return true;
  }
  if (key == "special") {
    if (!ParseNumbers(value, &n) || n.size() != 2) return false;
    file->special[0] = n[0];
    file->special[1] = n[1];
    return true;
  }
  // At most 255 characters, so that the text and its terminator fit the 256 bytes that CopyName
  // and GetChipName write.
  if (value.empty() || value.size() > 255) return false;
  if (key == "chip") file->chip = value;
  if (key == "public") file->publics.push_back(value);
  if (key == "equate") file->equates.push_back(value);
  return key == "chip" || key == "public" || key == "equate";
}

// Every section's items exist, and every loop section's loop, which has
// one section only.
bool SectionsValid(const InsFile& file) {
  std::set<std::pair<uint32_t, uint32_t>> loops;
  for (const InsSection& section : file.sections) {
    // An empty section may start just behind the last item. A loop section has a count of 1, so
    // once this test passes its item exists and can be indexed below.
    if (uint64_t{section.first} + section.count > file.items.size()) return false;
    if (!section.isLoop) continue;
    // The insert fails when the same loop was seen before. Two sections for one loop would make
    // SplitLoopBytes subtract its size twice.
    if (section.loop >= file.items[section.first].loops.size() ||
        !loops.insert({section.first, section.loop}).second)
      return false;
  }
  return true;
}

// False for a missing file, a wrong first line, an unknown key, a bad
// number, a missing kind or subtype, or a section naming missing items.
bool ReadInsFile(const char* path, InsFile* file) {
  static const char* const kKeys[] = {"kind",       "subtype",      "firsttone", "further",
                                      "noteflags",  "formatcode",   "transpose", "sampleformat",
                                      "modulus"};
  std::string bytes;
  const bool read = platform::ReadWholeFile(path, &bytes);
  std::istringstream in(bytes);
  std::string line;
  const std::string text(path);
  const size_t slash = text.rfind('/');
  // Without a slash in the path the folder is empty, and relative data files are then looked up
  // from the current directory.
  file->folder = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
  if (!read || !std::getline(in, line) || Trim(line) != "CINS630X 1") return false;
  while (std::getline(in, line)) {
    line = Trim(line);
    // A "#" starts a comment only at the beginning of a line; further on it is part of the value.
    if (line.empty() || line[0] == '#') continue;
    // The line splits at the first "=", so a value may itself contain one.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    bool known = false;
    for (const char* k : kKeys) known |= key == k;
    if (!known) {
      if (!ReadListLine(key, value, file)) return false;
      continue;
    }
    uint32_t number = 0;
    // These numbers may use all 32 bits, unlike those in the list lines, which stop at kMaxNumber.
    if (!ParseValue(value, &number)) return false;
    // When a key is repeated, the last line counts.
    file->numbers[key] = number;
  }
  // Sections are checked only now, when all items and their loops are known.
  return file->numbers.count("kind") && file->numbers.count("subtype") && SectionsValid(*file);
}

// The interface passes no size, so the caller's buffer must hold 256 bytes. A bad index gives 0
// and leaves the buffer as it was.
int32_t CopyName(const std::vector<std::string>& list, int32_t index, char* buffer) {
  if (!buffer || index < 0 || static_cast<size_t>(index) >= list.size()) return 0;
  std::snprintf(buffer, 256, "%s", list[static_cast<size_t>(index)].c_str());
  return 1;
}

// Answers the queries from the parsed file, which does not change after construction; only
// GetSectionBytes goes back to disk. Item and Section turn a bad index into null, and the queries
// that use them then give 0, except where their own comments say otherwise.
class C_InsInfo final : public I_InsInfo {
 public:
  explicit C_InsInfo(InsFile file) : m_file(std::move(file)) { ++g_liveInterfaces; }

  int32_t Reserved0() override { return 0; }
  int32_t GetItemSizes(int32_t item, int32_t* head, int32_t* b, int32_t* c) override {
    const InsItem* found = Item(item);
    // Each output may be null, and those given are set to 0 when the item does not exist, so the
    // caller never reads an old value.
    if (head) *head = found ? static_cast<int32_t>(found->head) : 0;
    if (b) *b = found ? static_cast<int32_t>(found->second) : 0;
    if (c) *c = found ? static_cast<int32_t>(found->third) : 0;
    return found ? 1 : 0;
  }
  int32_t Reserved2() override { return 0; }
  int32_t GetNameB(int32_t index, int32_t, int32_t, char* buffer) override {
    return CopyName(m_file.equates, index, buffer);
  }
  int32_t Reserved4() override { return 0; }
  int32_t Reserved5() override { return 0; }
  int32_t IsPlainClass(int32_t sectionClass) override { return sectionClass == 1; }
  int32_t IsSampleClass(int32_t sectionClass) override { return sectionClass == 2; }
  int32_t Reserved8() override { return 0; }
  int32_t Reserved9() override { return 0; }
  int32_t Reserved10() override { return 0; }
  int32_t Reserved11() override { return 0; }
  int32_t Reserved12() override { return 0; }
  int32_t Reserved13() override { return 0; }
  int32_t Reserved14() override { return 0; }
  int32_t GetLoopSize(int32_t item, int32_t loop) override {
    const InsItem* found = Item(item);
    if (!found || loop < 0 || static_cast<size_t>(loop) >= found->loops.size()) return 0;
    return static_cast<int32_t>(found->loops[static_cast<size_t>(loop)]);
  }
  int32_t GetLoopCount(int32_t item) override {
    const InsItem* found = Item(item);
    return found ? static_cast<int32_t>(found->loops.size()) : 0;
  }
  int32_t Reserved17() override { return 0; }
  int32_t Reserved18() override { return 0; }
  int32_t Reserved19() override { return 0; }
  int32_t GetItemDataSize(int32_t item) override {
    const InsItem* found = Item(item);
    return found ? static_cast<int32_t>(found->size) : 0;
  }
  int32_t GetFormat() override { return static_cast<int32_t>(Number("subtype")); }
  int32_t GetFileKind() override { return static_cast<int32_t>(Number("kind")); }
  int32_t GetChipName(char* buffer) override {
    // The result is 1 even for a file without a "chip" line; the text is then empty.
    if (!buffer) return 0;
    std::snprintf(buffer, 256, "%s", m_file.chip.c_str());
    return 1;
  }
  int32_t GetSectionCount() override { return static_cast<int32_t>(m_file.sections.size()); }
  int32_t GetPlainItems(int32_t section, int32_t* first, int32_t* count) override {
    const InsSection* found = Section(section);
    const bool plain = found && found->sectionClass == 1;
    if (first) *first = plain ? static_cast<int32_t>(found->first) : 0;
    if (count) *count = plain ? static_cast<int32_t>(found->count) : 0;
    return plain ? 1 : 0;
  }
  // Describes a class 2 section in either of two forms. "section = 2 3 1" gives first item 3,
  // count 1, the number of loops of item 3, and `t` as 1. "loop = 3 1" gives item 3, count 1, the
  // loop index 1 in place of a loop count, and `t` as 0. So `t` tells how to read `r`.
  int32_t GetSampledItems(int32_t section, int32_t* p, int32_t* q, int32_t* r, int32_t* s,
                          int32_t* t, int32_t* u) override {
    const InsSection* found = Section(section);
    const bool samples = found && found->sectionClass == 2;
    const bool loop = samples && found->isLoop;
    const int32_t first = samples ? static_cast<int32_t>(found->first) : 0;
    if (p) *p = first;
    if (q) *q = samples ? static_cast<int32_t>(found->count) : 0;
    if (r) {
      *r = loop                      ? static_cast<int32_t>(found->loop)
           : samples && found->count ? GetLoopCount(first)
                                     : 0;
    }
    if (s) *s = 0;
    if (t) *t = samples && !loop ? 1 : 0;
    if (u) *u = 0;
    return samples ? 1 : 0;
  }
  // Returns the section's class, or 0 with the name "SECTION0" for a bad index. For an item of 100
  // bytes with loops of 30 and 40, where the second loop has its own section, the item's section
  // is 60 bytes and the loop's is 40.
  int32_t GetSectionInfo(int32_t section, char* name, int32_t* kind, int32_t* size) override {
    const InsSection* found = Section(section);
    if (name) std::snprintf(name, 256, "SECTION%d", found ? section : 0);
    if (kind) *kind = found ? static_cast<int32_t>(found->kind) : 0;
    uint64_t total = 0;
    if (found && found->isLoop) {
      total = m_file.items[found->first].loops[found->loop];
    } else {
      // The loops that have sections of their own are not counted here.
      for (uint32_t i = 0; found && i < found->count; ++i)
        total += m_file.items[found->first + i].size - SplitLoopBytes(found->first + i);
    }
    // The total is kept in 64 bits and capped, since large items together can exceed what the
    // int32_t output holds.
    if (size) *size = static_cast<int32_t>(total > kMaxNumber ? kMaxNumber : total);
    return found ? static_cast<int32_t>(found->sectionClass) : 0;
  }
  int32_t Reserved28() override { return 0; }
  // The pair (1, 1) counts the names that GetNameA lists, and (0, 1) those of GetNameB.
  int32_t GetNameCount(int32_t a, int32_t b) override {
    if (b != 1) return 0;
    if (a == 1) return static_cast<int32_t>(m_file.publics.size());
    if (a == 0) return static_cast<int32_t>(m_file.equates.size());
    return 0;
  }
  int32_t GetNameA(int32_t index, char* buffer, int32_t, int32_t) override {
    return CopyName(m_file.publics, index, buffer);
  }
  void Release() override { delete this; }
  int32_t GetTranspose() override { return static_cast<int32_t>(Number("transpose")); }
  int32_t IsItemAbsent(int32_t item) override {
    // A number without an item counts as absent too.
    return !Item(item) || m_file.absent.count(static_cast<uint32_t>(item)) ? 1 : 0;
  }
  int32_t GetSpecialItem(int32_t which) override {
    return which == 0 || which == 1 ? static_cast<int32_t>(m_file.special[which]) : 0;
  }
  int32_t GetItemPitch(int32_t item) override {
    const InsItem* found = Item(item);
    return found ? static_cast<int32_t>(found->pitch) : 0;
  }
  int32_t GetItemSampleRate(int32_t item) override {
    const InsItem* found = Item(item);
    return found ? static_cast<int32_t>(found->rate) : 0;
  }
  int32_t GetFirstTone() override { return static_cast<int32_t>(Number("firsttone")); }
  uint32_t GetFurtherValue() override { return Number("further"); }
  uint32_t GetNoteFlags() override { return Number("noteflags"); }
  uint32_t GetFormatCode() override { return Number("formatcode"); }
  uint32_t GetFullSampleSize(int32_t item) override {
    const InsItem* found = Item(item);
    return found ? found->size : 0;
  }
  int32_t GetSampleFormatFlag(int32_t item) override {
    return Item(item) ? static_cast<int32_t>(Number("sampleformat")) : 0;
  }
  // One value for the whole file; the item only decides whether there is an answer.
  uint32_t GetModulus(int32_t item) override { return Item(item) ? Number("modulus") : 0; }
  // Returns the number of bytes copied, or -1. The buffer is written only at the very end, so a
  // failure leaves it untouched. An empty section gives 0, but still needs a buffer.
  int32_t GetSectionBytes(int32_t section, unsigned char* buffer, int32_t capacity) override {
    const InsSection* found = Section(section);
    int32_t size = 0;
    // The size reported by GetSectionInfo is the one the caller must provide room for, and the
    // assembled bytes are checked against it below.
    GetSectionInfo(section, nullptr, nullptr, &size);
    if (!found || !buffer || capacity < size) return -1;
    std::string bytes;
    for (uint32_t i = 0; i < found->count; ++i) {
      const uint32_t index = found->first + i;
      const InsItem& item = m_file.items[index];
      std::string data;
      if (!ReadItemData(item, &data)) return -1;
      if (found->isLoop) {
        // A loop section has one item, so assigning instead of appending loses nothing.
        bytes = data.substr(LoopOffset(item, found->loop), item.loops[found->loop]);
        continue;
      }
      // The item's bytes less the loops that loop sections hold, cut out
      // from the back so that the earlier offsets stay.
      for (size_t loop = item.loops.size(); loop-- > 0;) {
        // With a head of 20 and split loops of 30 and 40, bytes 50 to 89 go first and then 20 to
        // 49, which leaves 30 of 100. From the front, removing the first loop would move the
        // second to 20 while LoopOffset still says 50.
        if (HasLoopSection(index, static_cast<uint32_t>(loop)))
          data.erase(LoopOffset(item, static_cast<uint32_t>(loop)), item.loops[loop]);
      }
      bytes += data;
    }
    // The lengths differ when GetSectionInfo had to cap the total, and then nothing is copied.
    if (bytes.size() != static_cast<size_t>(size)) return -1;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return size;
  }

 private:
  ~C_InsInfo() { --g_liveInterfaces; }
  // A key missing from the file cannot be told from one written as 0. For kind and subtype this
  // does not arise, since ReadInsFile requires both.
  uint32_t Number(const char* key) const {
    const auto found = m_file.numbers.find(key);
    return found == m_file.numbers.end() ? 0 : found->second;
  }
  const InsItem* Item(int32_t item) const {
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (item < 0 || static_cast<size_t>(item) >= m_file.items.size()) return nullptr;
    return &m_file.items[static_cast<size_t>(item)];
  }
  // The item's bytes from its data file: exactly its size, else false.
  bool ReadItemData(const InsItem& item, std::string* data) const {
    if (item.dataFile.empty()) return false;
    const std::string path =
        item.dataFile[0] == '/' ? item.dataFile : m_file.folder + item.dataFile;
    // The exact size matters: ReadItem placed head and loops within item.size, so the cuts in
    // GetSectionBytes stay inside the data only if it has that length.
    return platform::ReadWholeFile(path, data) && data->size() == item.size;
  }
  // Where loop `loop` starts in the item's bytes: after the head and the
  // loops before it.
  static size_t LoopOffset(const InsItem& item, uint32_t loop) {
    // For a head of 20 and loops of 30 and 40, loop 1 starts at 20 + 30 = 50.
    size_t offset = item.head;
    for (uint32_t l = 0; l < loop; ++l) offset += item.loops[l];
    return offset;
  }
  bool HasLoopSection(uint32_t item, uint32_t loop) const {
    for (const InsSection& section : m_file.sections)
      if (section.isLoop && section.first == item && section.loop == loop) return true;
    return false;
  }
  // The bytes of the item's loops that loop sections hold.
  uint64_t SplitLoopBytes(uint32_t item) const {
    // SectionsValid allows one section for each loop, so the sum never exceeds the item's loops
    // and the subtraction in GetSectionInfo cannot go below zero.
    uint64_t bytes = 0;
    for (const InsSection& section : m_file.sections)
      if (section.isLoop && section.first == item) bytes += m_file.items[item].loops[section.loop];
    return bytes;
  }
  const InsSection* Section(int32_t section) const {
    if (section < 0 || static_cast<size_t>(section) >= m_file.sections.size()) return nullptr;
    return &m_file.sections[static_cast<size_t>(section)];
  }

  InsFile m_file;
};

}  // namespace

// On success the caller owns the object and ends it with Release. Given a valid `out`, it is set
// to null first, so a missing path, a file that does not parse or a failed allocation of the
// object leaves null there and returns 0.
extern "C" PLATFORM_API uint16_t GetInsInfo(const char* path, I_InsInfo** out) {
  if (!out) return 0;
  *out = nullptr;
  InsFile file;
  if (!path || !ReadInsFile(path, &file)) return 0;
  *out = new (std::nothrow) C_InsInfo(std::move(file));
  return *out ? 1 : 0;
}

// The constructor and destructor of C_InsInfo keep this count, so it is back at 0 once every
// object handed out has been released.
extern "C" PLATFORM_API int32_t GetLiveInsInfoCount() { return g_liveInterfaces.load(); }
