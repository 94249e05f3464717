#include "common/CUIniFile.h"

#include "common/CUMsgHandler.h"
#include "common/CUUtil.h"
#include "common/EncryptPC1.h"

#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The key order of a section, which Save and GetKeyName follow, is the
// walk order of a chained hash table over the keys' lookup2 hashes that was
// made for 1000 keys (1024 buckets) with load factor 2: by rising bucket,
// the newest key first within a bucket. That table is not kept: a section
// holds its keys in the order they were stored and sorts them into this
// order when it is walked, so that a section costs memory by its keys, not
// 1024 buckets each.
constexpr size_t kWalkBuckets = 1024;
constexpr size_t kWalkLoadFactor = 2;

// The bucket count that table reaches with `count` keys: it doubles, and
// its threshold with it, when a key is stored while the count already
// exceeds the threshold.
size_t WalkBucketsFor(size_t count) {
  size_t buckets = kWalkBuckets;
  size_t threshold = kWalkBuckets * kWalkLoadFactor;
  while (count > 0 && count - 1 > threshold) {
    buckets *= 2;
    threshold *= 2;
  }
  return buckets;
}

// The keys of one section by their text without regard to case (ASCII
// folding): open addressing over a hash of the folded bytes. The section's
// key table keeps the entries and their order; this index only finds them.
// Keys that differ only in letter case share a home slot and lie along its
// probe sequence in the order they were stored, so the first one met is
// the first one stored.
class FoldedKeyIndex {
public:
  // The entry of exactly this key; else, unless exactOnly, the first one
  // stored whose key equals it without regard to case; else null.
  IniKeyEntry* Find(const char* key, bool exactOnly) const { return Find(key, Hash(key), exactOnly); }
  // The same with the key's Hash made by the caller.
  IniKeyEntry* Find(const char* key, uint32_t hash, bool exactOnly) const {
    if (slots_.empty()) return nullptr;
    IniKeyEntry* folded = nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.entry) return folded;
      // Keys equal without regard to case have equal folded hashes.
      if (slot.hash != hash) continue;
      if (std::strcmp(slot.entry->key, key) == 0) return slot.entry;
      if (!folded && !exactOnly && platform::CompareNoCase(slot.entry->key, key) == 0) folded = slot.entry;
    }
  }
  void Add(IniKeyEntry* entry) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    Place(slots_, Slot{Hash(entry->key), entry});
    ++used_;
  }

  static uint32_t Hash(const char* key) {  // FNV-1a over the folded bytes
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
      const unsigned char c = (*p >= 'A' && *p <= 'Z') ? *p + ('a' - 'A') : *p;
      h = (h ^ c) * 16777619u;
    }
    return h;
  }

private:
  struct Slot {
    uint32_t hash = 0;  // of the folded key
    IniKeyEntry* entry = nullptr;
  };

  static void Place(std::vector<Slot>& slots, const Slot& slot) {
    const size_t mask = slots.size() - 1;
    size_t i = slot.hash & mask;
    while (slots[i].entry) i = (i + 1) & mask;
    slots[i] = slot;
  }
  // The old slots are moved in probe order starting after an empty one, so
  // that no run of filled slots is split where the array wraps round and
  // keys of one folded text keep their order.
  void Grow() {
    std::vector<Slot> grown(slots_.empty() ? 16 : slots_.size() * 2);
    const size_t count = slots_.size();
    size_t start = 0;
    while (start < count && slots_[start].entry) ++start;
    for (size_t k = 1; k <= count; ++k) {
      const Slot& slot = slots_[(start + k) % count];
      if (slot.entry) Place(grown, slot);
    }
    slots_.swap(grown);
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// Section names compare without regard to case (ASCII folding), as the
// platform compares names; inline, since every lookup compares them.
bool SameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + ('a' - 'A'));
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + ('a' - 'A'));
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// The runtime's decimal reader: leading white space and a sign, digits up
// to the first other character, 0 without digits. Out-of-range values
// saturate.
int32_t ReadInt(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// The runtime's floating-point reader in the "C" locale: leading white
// space and a sign, the longest number that fits, 0 without one.
double ReadFloat(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  if (*text == '+' || *text == '-') return 0;  // one sign only
  double value = 0;
  std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
  return negative ? -value : value;
}

}  // namespace

struct C_CUIniFile::Section {
  explicit Section(const char* sectionName) : name(sectionName) {}
  ~Section() {
    for (IniKeyEntry* entry : entries) DeleteIniKeyEntry(entry);
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  // Stores a new entry (taking it over); false when memory is short.
  bool Add(IniKeyEntry* entry) {
    const size_t before = entries.size();
    try {
      entries.push_back(entry);
      folded.Add(entry);
    } catch (const std::bad_alloc&) {
      entries.resize(before);
      return false;
    }
    walk.clear();
    return true;
  }

  // The keys in walk order (see kWalkBuckets), sorted when first asked
  // after a key was added.
  const std::vector<IniKeyEntry*>& Walk() {
    if (walk.size() == entries.size()) return walk;
    // Hashes are made for the keys added since the last walk only.
    for (size_t i = hashes.size(); i < entries.size(); ++i) {
      hashes.push_back(HashStringLookup2(entries[i]->key));
    }
    const size_t mask = WalkBucketsFor(entries.size()) - 1;
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;  // newest first
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return (hashes[a] & mask) < (hashes[b] & mask); });
    walk.clear();
    walk.reserve(order.size());
    for (size_t i : order) walk.push_back(entries[i]);
    return walk;
  }

  C_CUString name;
  std::vector<IniKeyEntry*> entries;  // in the order they were stored, deleted keys included
  std::vector<uint32_t> hashes;       // the lookup2 hash of each entry's key, made by Walk
  std::vector<IniKeyEntry*> walk;     // the entries in walk order, empty when stale
  // The same entries, found whatever the letter case of the key.
  FoldedKeyIndex folded;
};

C_CUIniFile::C_CUIniFile() = default;

C_CUIniFile::C_CUIniFile(const char* path) : path_(path) {}

C_CUIniFile::~C_CUIniFile() = default;

void C_CUIniFile::SetFileName(const char* path) { path_ = path; }

const char* C_CUIniFile::GetFileName() { return path_.c_str(); }

C_CUString C_CUIniFile::IniFolder() const { return C_CUFilePath(path_.c_str()).GetFolder(); }

// ---- Sections and keys -----------------------------------------------------

C_CUIniFile::Section* C_CUIniFile::SectionAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= sections_.size()) return nullptr;
  return sections_[static_cast<size_t>(index)].get();
}

int C_CUIniFile::FindSection(const char* section) {
  const char* name = section ? section : "";
  // No two sections share a name in any case, so the section found last,
  // asked for in the same spelling, is the one: readers and writers ask one
  // section many times in a row.
  if (lastSection_ < sections_.size() &&
      std::strcmp(sections_[lastSection_]->name.c_str(), name) == 0) {
    errorCode_ = INI_NO_ERROR;
    return static_cast<int>(lastSection_);
  }
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (SameNoCase(sections_[i]->name.c_str(), name)) {
      errorCode_ = INI_NO_ERROR;
      lastSection_ = i;
      return static_cast<int>(i);
    }
  }
  errorCode_ = INI_SECTION_NOT_FOUND;
  errorSection_ = name;
  return -1;
}

int C_CUIniFile::AddSection(const char* name) {
  const int found = FindSection(name);
  if (found >= 0) return found;
  sections_.push_back(std::make_unique<Section>(name ? name : ""));
  return static_cast<int>(sections_.size() - 1);
}

int C_CUIniFile::GetSectionCount() { return static_cast<int>(sections_.size()); }

const char* C_CUIniFile::GetSectionName(int index) {
  const Section* s = SectionAt(index);
  return s ? s->name.c_str() : nullptr;
}

IniKeyEntry* C_CUIniFile::FindInSection(Section& section, const char* key, bool exactOnly) const {
  return section.folded.Find(key, exactOnly);
}

IniKeyEntry* C_CUIniFile::FindKey(int sectionIndex, const char* key) {
  Section* s = SectionAt(sectionIndex);
  if (!s) {
    errorCode_ = INI_SECTION_NOT_FOUND;
    errorSection_.Format("Section Index(%d)", sectionIndex);
    return nullptr;
  }
  const char* name = key ? key : "";
  if (IniKeyEntry* entry = FindInSection(*s, name, false)) {
    errorCode_ = INI_NO_ERROR;
    return entry;
  }
  errorCode_ = INI_KEY_NOT_FOUND;
  errorSection_ = s->name;
  errorKey_ = name;
  return nullptr;
}

const IniKeyEntry* C_CUIniFile::PeekKey(int sectionIndex, const char* key) const {
  Section* s = SectionAt(sectionIndex);
  return s ? FindInSection(*s, key ? key : "", false) : nullptr;
}

const IniKeyEntry* C_CUIniFile::PeekKeyAlong(const int* sections, size_t count,
                                              const char* key) const {
  const char* name = key ? key : "";
  const uint32_t hash = FoldedKeyIndex::Hash(name);
  for (size_t i = 0; i < count; ++i) {
    const Section* s = SectionAt(sections[i]);
    if (const IniKeyEntry* entry = s ? s->folded.Find(name, hash, false) : nullptr) return entry;
  }
  return nullptr;
}

int C_CUIniFile::GetKeyCount(const char* section) {
  const Section* s = SectionAt(FindSection(section));
  return s ? static_cast<int>(s->entries.size()) : -1;
}

int C_CUIniFile::AppendKeyNames(const char* section, std::vector<std::string>& names) {
  const Section* s = SectionAt(FindSection(section));
  if (!s) return -1;
  names.reserve(names.size() + s->entries.size());
  for (const IniKeyEntry* entry : s->entries) names.emplace_back(entry->key);
  return static_cast<int>(s->entries.size());
}

const char* C_CUIniFile::GetKeyName(const char* section, int index) {
  Section* s = SectionAt(FindSection(section));
  if (!s || index < 0 || static_cast<size_t>(index) >= s->entries.size()) return nullptr;
  return s->Walk()[static_cast<size_t>(index)]->key;
}

int C_CUIniFile::StoreValue(Section& section, const char* key, const char* value, int create,
                            bool exactKey) {
  if (IniKeyEntry* entry = FindInSection(section, key, exactKey)) {
    const size_t n = std::strlen(value) + 1;
    char* copy = new (std::nothrow) char[n];
    if (!copy) return 0;
    std::memcpy(copy, value, n);
    delete[] entry->value;
    entry->value = copy;
    return 1;
  }
  if (!create) return 0;
  IniKeyEntry* entry = NewIniKeyEntry(key, value);
  if (!entry) return 0;
  if (!section.Add(entry)) {
    DeleteIniKeyEntry(entry);
    return 0;
  }
  return 1;
}

int C_CUIniFile::DeleteKey(const char* section, const char* key) {
  const int index = FindSection(section);
  IniKeyEntry* entry = index >= 0 ? FindKey(index, key) : nullptr;
  if (!entry) return 0;
  delete[] entry->value;
  entry->value = nullptr;
  return 1;
}

int C_CUIniFile::DeleteSection(const char* section) {
  const int index = FindSection(section);
  if (index < 0) return 0;
  sections_.erase(sections_.begin() + index);
  return 1;
}

// ---- Getters ---------------------------------------------------------------

void C_CUIniFile::ReportError(int mode) {
  // A silent report shows nothing: the text is made only when asked for.
  if (mode == REPORT_SILENT) return;
  // The text holds names read from files: never a format.
  ReportMessage(nullptr, mode, "Error", "%s", 0, GetErrorText());
}

int C_CUIniFile::GetValueChecked(const char* section, const char* key, C_CUString& out, int kind,
                                 int mode) {
  out.Empty();
  const int index = FindSection(section);
  IniKeyEntry* entry = index >= 0 ? FindKey(index, key) : nullptr;
  if (!entry) {
    ReportError(mode);
    return 0;
  }
  const char* value = entry->value ? entry->value : "";
  if (kind == CHECK_NONE) {
    out = value;
    errorCode_ = INI_NO_ERROR;
    return 1;
  }
  // Field 1 (the relative form) silently, then field 2 (the path as it was
  // given) with the caller's report mode.
  const C_CUString base = IniFolder();
  C_CUString first = GetDelimitedField(value, 1);
  if (ResolvePath(base.c_str(), first, kind, REPORT_SILENT)) {
    out = first;
    errorCode_ = INI_NO_ERROR;
    return 1;
  }
  // A value without a second field tries its first again: an empty field
  // would otherwise resolve to the ini file's own folder.
  C_CUString second = GetDelimitedField(value, 2);
  if (second.empty()) second = GetDelimitedField(value, 1);
  if (!ResolvePath(base.c_str(), second, kind, mode) &&
      (kind == CHECK_FILE_STRICT || kind == CHECK_FOLDER_STRICT)) {
    errorCode_ = kind == CHECK_FILE_STRICT ? INI_NOT_A_FILE : INI_NOT_A_FOLDER;
    errorSection_ = section ? section : "";
    errorKey_ = key ? key : "";
    errorValue_ = second;
    return 0;
  }
  out = second;
  errorCode_ = INI_NO_ERROR;
  return 1;
}

const char* C_CUIniFile::GetString(const char* section, const char* key, int kind, int mode) {
  if (!GetValueChecked(section, key, valueBuffer_, kind, mode)) return nullptr;
  return valueBuffer_.c_str();
}

int C_CUIniFile::GetValueList(const char* section, const char* prefix, C_CUStringList& list,
                              int kind, int mode) {
  list.RemoveAll();
  const int index = FindSection(section);
  C_CUString key, value;
  for (int n = 1;; ++n) {
    key.Format("%s%d", prefix ? prefix : "", n);
    // A key emptied by DeleteKey ends the list as a missing one does, so a
    // list shortened by SetStringList reads back at its new length.
    const IniKeyEntry* entry = index >= 0 ? FindKey(index, key.c_str()) : nullptr;
    if (!entry || !entry->value) return 1;
    if (GetValueChecked(section, key.c_str(), value, kind, REPORT_SILENT)) {
      list.Add(value.c_str());
    } else if (errorCode_ == INI_NOT_A_FILE || errorCode_ == INI_NOT_A_FOLDER) {
      ReportError(mode);
    } else {
      return 1;
    }
  }
}

I_CUStringList* C_CUIniFile::GetStringList(const char* section, const char* prefix, int kind,
                                           int mode) {
  GetValueList(section, prefix, listBuffer_, kind, mode);
  return &listBuffer_;
}

int32_t C_CUIniFile::GetInt(const char* section, const char* key, int32_t defaultValue) {
  // GetValueChecked without a check or a report, reading the value in place.
  const int index = FindSection(section);
  const IniKeyEntry* entry = index >= 0 ? FindKey(index, key) : nullptr;
  if (!entry) return defaultValue;
  errorCode_ = INI_NO_ERROR;
  return ReadInt(entry->value ? entry->value : "");
}

double C_CUIniFile::GetFloat(const char* section, const char* key, double defaultValue) {
  C_CUString value;
  if (!GetValueChecked(section, key, value, CHECK_NONE, REPORT_SILENT)) return defaultValue;
  return ReadFloat(value.c_str());
}

int C_CUIniFile::GetErrorCode() { return errorCode_; }

const char* C_CUIniFile::GetErrorText() {
  const char* file = path_.c_str();
  switch (errorCode_) {
    case INI_NO_ERROR:
      errorText_ = "No error.";
      break;
    case INI_SECTION_NOT_FOUND:
      errorText_.Format("Unable to locate specified section [%s]\nin file '%s'",
                        errorSection_.c_str(), file);
      break;
    case INI_KEY_NOT_FOUND:
      errorText_.Format("Unable to locate specified label '%s' of section [%s]\nin file '%s'",
                        errorKey_.c_str(), errorSection_.c_str(), file);
      break;
    case INI_NOT_A_FILE:
      errorText_.Format("Key value is not an existing file: '%s:[%s][%s]=%s'", file,
                        errorSection_.c_str(), errorKey_.c_str(), errorValue_.c_str());
      break;
    case INI_NOT_A_FOLDER:
      errorText_.Format("Key value is not an existing directory: '%s:[%s][%s]=%s'", file,
                        errorSection_.c_str(), errorKey_.c_str(), errorValue_.c_str());
      break;
    case INI_CANNOT_OPEN:
      errorText_ = "Unable to open ini file!!";
      break;
    case INI_CANNOT_WRITE:
      errorText_ = "Unable to write ini file!!";
      break;
    default:
      break;
  }
  return errorText_.c_str();
}

// ---- Setters ---------------------------------------------------------------

int C_CUIniFile::SetString(const char* section, const char* key, const char* value, int create,
                           int relative, int /*flag*/) {
  int index = FindSection(section);
  if (index < 0) {
    if (!create) return 0;
    index = AddSection(section);
  }
  C_CUString relativeText;
  if (relative) {
    relativeText = value ? value : "";
    MakeRelativePath(IniFolder().c_str(), relativeText);
    relativeText = relativeText + "," + (value ? value : "");
  }
  const char* text = relative ? relativeText.c_str() : (value ? value : "");
  if (!StoreValue(*SectionAt(index), key ? key : "", text, create, false)) {
    if (errorCode_ == INI_NO_ERROR) {
      errorCode_ = INI_KEY_NOT_FOUND;
      errorSection_ = SectionAt(index)->name;
      errorKey_ = key ? key : "";
    }
    return 0;
  }
  errorCode_ = INI_NO_ERROR;
  return 1;
}

int C_CUIniFile::SetStringList(const char* section, const char* prefix, I_CUStringList* list,
                               int create, int relative, int flag) {
  C_CUString key;
  int count = 0;
  if (list) {
    list->ResetToHead();
    while (const char* text = list->GetNext()) {
      key.Format("%s%d", prefix ? prefix : "", ++count);
      if (!SetString(section, key.c_str(), text, create, relative, flag)) return 0;
    }
  }
  // Entries past the new end go, so the list reads back at its new length.
  for (int n = count + 1;; ++n) {
    key.Format("%s%d", prefix ? prefix : "", n);
    if (!DeleteKey(section, key.c_str())) break;
  }
  errorCode_ = INI_NO_ERROR;
  return 1;
}

int C_CUIniFile::SetInt(const char* section, const char* key, int32_t value, int create) {
  // "%d": to_chars writes the same decimal text.
  char text[16];
  *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
  return SetString(section, key, text, create, 0, 1);
}

int C_CUIniFile::SetFloat(const char* section, const char* key, double value, int create) {
  // "%e" of the "C" locale, independent of the process's locale.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text - 1, value,
                                    std::chars_format::scientific, 6);
  *result.ptr = '\0';
  return SetString(section, key, text, create, 0, 1);
}

// ---- Loading and saving ----------------------------------------------------

bool C_CUIniFile::Load() { return LoadFile(path_.c_str()); }

bool C_CUIniFile::LoadFile(const char* path) {
  const std::string file = path ? path : "";
  std::string text;
  bool read;
  C_EncryptNewPC1 cipher;
  uint32_t count = 0, size = 0;
  if (cipher.GetHeaderInfo(file.c_str(), &count, &size)) {
    // An enciphered file is read through its own unique deciphered copy,
    // which goes again whatever happens.
    const std::string copy = platform::GetTempFileName("", "DecCi");
    read = !copy.empty() &&
           cipher.DecryptFileTo(file.c_str(), copy.c_str(), kPassPhrase, nullptr) == 0 &&
           platform::ReadWholeFile(copy, &text);
    if (!copy.empty()) platform::DeleteFile(copy);
    if (read) {
      decipheredCopy_ = 1;
      tempPath_ = copy;
    }
  } else {
    read = !file.empty() && platform::FileExists(file) && platform::ReadWholeFile(file, &text);
  }
  if (!read) {
    // A code of its own, not the earlier one: GetErrorText rebuilds the
    // text from the code, and callers that report a failed load by it
    // would otherwise print the earlier code's text ("No error.").
    errorCode_ = INI_CANNOT_OPEN;
    GetErrorText();
    return false;
  }
  ParseText(text);
  return true;
}

void C_CUIniFile::ParseText(const std::string& text) {
  Section* current = nullptr;  // the section of the empty name, made on first use
  std::string line;
  size_t start = 0;
  size_t crlf = 0, lf = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end < text.size()) ++(end > start && text[end - 1] == '\r' ? crlf : lf);
    line.assign(text, start, end - start);
    start = end + 1;
    ParseLine(line, current);
  }
  lineEnd_ = crlf > lf ? "\r\n" : "\n";
}

// One line: cut at ';', trimmed, then a section header or a key line. The
// key and the value are cut out of the line in place.
void C_CUIniFile::ParseLine(std::string& line, Section*& current) {
  // The texts are C strings: an inner NUL ends the line. A ';' anywhere
  // starts a comment.
  size_t size = std::strlen(line.c_str());
  if (const void* semicolon = std::memchr(line.data(), ';', size)) {
    size = static_cast<size_t>(static_cast<const char*>(semicolon) - line.data());
  }
  if (size && line[size - 1] == '\r' && size == line.size()) --size;  // CRLF line end
  char* text = line.data();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  size_t first = 0;
  while (first < size && blank(text[first])) ++first;
  while (size > first && blank(text[size - 1])) --size;
  if (first == size) return;
  text[size] = '\0';
  char* begin = text + first;
  const size_t length = size - first;
  if (begin[0] == '[' && begin[length - 1] == ']') {
    size_t from = 0, to = length;
    while (from < to && begin[from] == '[') ++from;
    while (to > from && begin[to - 1] == ']') --to;
    begin[to] = '\0';
    current = SectionAt(AddSection(begin + from));
    return;
  }
  const char* key = "";
  const char* value = begin;
  if (char* eq = static_cast<char*>(std::memchr(begin, '=', length))) {
    char* keyEnd = eq;
    while (keyEnd > begin && blank(keyEnd[-1])) --keyEnd;
    *keyEnd = '\0';
    key = begin;
    value = eq + 1;
    while (blank(*value)) ++value;
  }
  if (!current) current = SectionAt(AddSection(""));
  // A key of the file replaces only a key written the same way: keys that
  // differ in letter case are kept apart, each with its own value.
  StoreValue(*current, key, value, 1, true);
}

bool C_CUIniFile::Save(platform::WriteKind kind) {
  if (decipheredCopy_) return false;
  platform::AtomicFile out;
  if (path_.empty() || !out.Open(path_, kind)) {
    errorCode_ = INI_CANNOT_OPEN;
    GetErrorText();
    return false;
  }
  std::string text;
  bool ok = true;
  for (const auto& section : sections_) {
    text.clear();
    text.append("[").append(section->name).append("]").append(lineEnd_);
    if (!section->entries.empty()) {
      for (const IniKeyEntry* entry : section->Walk()) {
        if (!entry->value) continue;
        text.append(entry->key).append(" = ").append(entry->value).append(lineEnd_);
      }
      text.append(lineEnd_);
    }
    ok = out.Write(text);
    if (!ok) break;
  }
  if (!ok || !out.Commit()) {
    errorCode_ = INI_CANNOT_WRITE;
    GetErrorText();
    return false;
  }
  return true;
}
