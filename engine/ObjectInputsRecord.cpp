/*
 * Decides whether an object file made earlier from a resource can be kept instead of being made
 * again. For each object path it remembers a digest of the inputs, a stamp of the object file and
 * the section names of the address ranges. DigestInputs yields the digest, KeepIfCurrent tests it
 * and restores the names, and Note records an object once it has been written. Load and Save carry
 * the entries between runs, and m_changed tells Save whether there is anything to write.
 */
#include "engine/ObjectInputsRecord.h"

#include "engine/BuildResourceMgr.h"
#include "platform/File.h"
#include "platform/Module.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

// The record's first line: its format, then the stamp of the writing code.
constexpr const char* kRecordHead = "object inputs 1";

// 64-bit FNV-1a: xor, then multiply, wrapping modulo 2^64. The loop reads unsigned char so that
// bytes from 0x80 up are not sign-extended. WriterStamp also uses this function's address to find
// its own module.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Appends a field that cannot run into the next one: its length first.
void AddField(std::string& text, std::string_view field) {
  // "ab" then "c" becomes "2:ab1:c", while "a" then "bc" becomes "1:a2:bc", so moving a character
  // between fields changes the digest. A 64-bit length has at most 20 digits, so 24 bytes suffice.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, field.size()).ptr;
  text.append(digits, end);
  text += ':';
  text += field;
}

template <typename T>
void AddNumber(std::string& text, T value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  AddField(text, std::string_view(digits, static_cast<size_t>(end - digits)));
}

// Null when there is no main part: DigestInputs then counts zero ranges, while KeepIfCurrent and
// Note refuse the object.
I_CUList<I_PrjStatAddrRange>* RangesOf(I_PrjStatResInfo* resource) {
  I_PrjStatResUIDInfo* part = MainPartOf(resource);
  return part ? part->GetAddrRangeList() : nullptr;
}

// A field of the record's lines holds neither a tab nor a line end.
bool FitsALine(std::string_view text) { return text.find_first_of("\t\r\n") == std::string_view::npos; }

// Into `fields`, whose room is kept from line to line.
void SplitTabs(std::string_view line, std::vector<std::string_view>* fields) {
  // Empty fields are kept, so "a", two tabs and "b" give three fields, and an empty line gives
  // one. The views point into the line's text, which must outlive them.
  fields->clear();
  size_t at = 0;
  for (;;) {
    const size_t tab = line.find('\t', at);
    fields->push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return;
    at = tab + 1;
  }
}

bool ParseU64(std::string_view text, uint64_t* value) {
  // 20 digits is the length of the largest 64-bit value.
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v never wraps: at 1844674407370955161 a further digit 5 gives
    // exactly the maximum and passes, while 6 is refused.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *value = v;
  return true;
}

bool ParseI64(std::string_view text, int64_t* value) {
  const bool negative = !text.empty() && text[0] == '-';
  uint64_t magnitude = 0;
  // A lone "-" fails as an empty number and "--5" fails on its second sign. The bound also refuses
  // the lowest int64_t, whose magnitude is INT64_MAX + 1.
  if (!ParseU64(negative ? text.substr(1) : text, &magnitude) || magnitude > INT64_MAX) return false;
  *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

// Device and inode are taken besides size and time, so another file moved to the same path shows
// up even if its size and time agree.
bool C_ObjectInputsRecord::StampOf(const std::string& path, S_FileStamp* stamp) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info) || !info.isRegular) return false;
  stamp->device = info.device;
  stamp->inode = info.inode;
  stamp->size = info.size;
  stamp->seconds = info.lastWrite.seconds;
  stamp->nanoseconds = info.lastWrite.nanoseconds;
  return true;
}

// The module that holds this code (and the object writer it is linked
// with), by its file: another build of it may write other objects.
std::string C_ObjectInputsRecord::WriterStamp() {
  // Worked out once, on the first call, and then reused. An empty result means the module could
  // not be identified; Load then takes no entries and Save writes nothing.
  static const std::string stamp = [] {
    const std::string module =
        platform::GetModuleFileName(platform::ModuleFromAddress(reinterpret_cast<const void*>(&Fnv1a)));
    S_FileStamp file;
    if (module.empty() || !StampOf(module, &file)) return std::string();
    // Five numbers of at most 20 characters and four blanks need 104 bytes and the NUL.
    char text[160];
    snprintf(text, sizeof text, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64,
             file.device, file.inode, file.size, file.seconds, file.nanoseconds);
    return module + ' ' + text;
  }();
  return stamp;
}

void C_ObjectInputsRecord::Load(const std::string& path) {
  m_path = path;
  // Entries are cleared before anything can fail, so an unreadable record just means that no
  // object is kept.
  m_entries.clear();
  m_changed = false;
  const std::string writer = WriterStamp();
  std::string text;
  if (path.empty() || writer.empty() || !platform::FileExists(path) ||
      !platform::ReadWholeFile(path, &text)) {
    return;
  }
  std::string_view rest(text);
  // Also hands out a last line that has no line end. The lines are views into text, which is why
  // text lives to the end of Load.
  auto nextLine = [&rest](std::string_view* line) {
    if (rest.empty()) return false;
    const size_t end = rest.find('\n');
    *line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return true;
  };
  std::string_view line;
  // A record from another format or another writer is ignored without setting m_changed, so the
  // file stays until a later change makes Save replace it.
  if (!nextLine(&line) || line != kRecordHead || !nextLine(&line) || line != writer) return;
  // object, digest a, digest b, device, inode, size, seconds, nanoseconds,
  // section names...
  std::vector<std::string_view> fields;
  while (nextLine(&line)) {
    SplitTabs(line, &fields);
    S_Entry entry;
    if (fields.size() < 8 || fields[0].empty() || !ParseU64(fields[1], &entry.inputs.a) ||
        !ParseU64(fields[2], &entry.inputs.b) || !ParseU64(fields[3], &entry.object.device) ||
        !ParseU64(fields[4], &entry.object.inode) || !ParseU64(fields[5], &entry.object.size) ||
        !ParseI64(fields[6], &entry.object.seconds) || !ParseI64(fields[7], &entry.object.nanoseconds)) {
      // A damaged record is dropped whole: its objects are made again.
      m_entries.clear();
      // Makes Save overwrite the damaged file even if no object is noted afterwards.
      m_changed = true;
      return;
    }
    // Position matters: field 8 belongs to range 0, field 9 to range 1, and so on.
    for (size_t i = 8; i < fields.size(); ++i) entry.sections.emplace_back(fields[i]);
    m_entries[std::string(fields[0])] = std::move(entry);
  }
}

bool C_ObjectInputsRecord::Save() {
  if (!m_changed || m_path.empty()) return true;
  const std::string writer = WriterStamp();
  if (writer.empty()) return true;
  std::string text = std::string(kRecordHead) + '\n' + writer + '\n';
  char numbers[160];
  for (const auto& [object, entry] : m_entries) {
    // Seven numbers of at most 20 characters, each with its tab, need 147 bytes and the NUL.
    snprintf(numbers, sizeof numbers, "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRIu64
             "\t%" PRId64 "\t%" PRId64,
             entry.inputs.a, entry.inputs.b, entry.object.device, entry.object.inode,
             entry.object.size, entry.object.seconds, entry.object.nanoseconds);
    text += object;
    text += numbers;
    for (const std::string& section : entry.sections) {
      text += '\t';
      text += section;
    }
    text += '\n';
  }
  // A failed write leaves m_changed set, so a later Save tries again.
  if (!platform::WriteWholeFile(m_path, text)) return false;
  m_changed = false;
  return true;
}

// Joins everything the object depends on into one text and hashes it twice. The binary counts by
// its stamp, not its contents. False means that the inputs could not be described, and the digest
// is then untouched.
bool C_ObjectInputsRecord::DigestInputs(const char* chip, I_PrjStatResInfo* resource,
                                        const std::string& binary, const std::string& object,
                                        S_Digest* digest) {
  S_FileStamp file;
  if (!resource || !StampOf(binary, &file)) return false;
  // A plain local, not a thread_local kept between calls: this library is
  // loaded and unloaded at run time, and its dynamic thread storage outlived
  // the unloading, which crashed the leak checker's scan at process exit.
  std::string text;
  text.reserve(256);
  AddField(text, chip ? chip : "");
  AddField(text, binary);
  AddField(text, object);
  AddField(text, resource->GetKey() ? resource->GetKey() : "");
  AddNumber(text, resource->GetIndex());
  for (uint64_t value : {file.device, file.inode, file.size}) AddNumber(text, value);
  AddNumber(text, file.seconds);
  AddNumber(text, file.nanoseconds);
  I_CUList<I_PrjStatAddrRange>* ranges = RangesOf(resource);
  const int32_t count = ranges ? ranges->GetCount() : 0;
  // The count goes in before the ranges, and an absent list counts like an empty one.
  AddNumber(text, count);
  for (int32_t i = 0; i < count; ++i) {
    const I_PrjStatAddrRange* range = ranges->GetAt(i);
    if (!range) return false;
    uint32_t startBank = 0, start = 0, endBank = 0, end = 0;
    range->GetStart(&startBank, &start);
    range->GetEnd(&endBank, &end);
    AddField(text, range->GetName() ? range->GetName() : "");
    for (uint32_t value : {startBank, start, endBank, end}) AddNumber(text, value);
    // Read as it stands at this moment. KeepIfCurrent sets these names, so a digest taken after it
    // can differ from one taken before.
    AddField(text, range->GetSectionName() ? range->GetSectionName() : "");
  }
  digest->a = Fnv1a(text);
  digest->b = std::hash<std::string_view>()(text);
  return true;
}

bool C_ObjectInputsRecord::KeepIfCurrent(const std::string& object, const S_Digest& inputs,
                                         I_PrjStatResInfo* resource) {
  const auto found = m_entries.find(object);
  if (found == m_entries.end() || !(found->second.inputs == inputs)) return false;
  S_FileStamp file;
  // Matching inputs are not enough: the object must still be the very file that was noted, not
  // deleted, replaced or rewritten since.
  if (!StampOf(object, &file) || !(file == found->second.object)) return false;
  I_CUList<I_PrjStatAddrRange>* ranges = RangesOf(resource);
  const std::vector<std::string>& sections = found->second.sections;
  // Names are given back by index, so the counts must agree. All tests come before the first
  // assignment, so a false result leaves the ranges unchanged.
  if (!ranges || ranges->GetCount() != static_cast<int32_t>(sections.size())) return false;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (I_PrjStatAddrRange* range = ranges->GetAt(static_cast<int32_t>(i))) {
      range->SetSectionName(sections[i].c_str());
    }
  }
  return true;
}

// Must run after the object is written and its section names are set, because it stamps the file
// and copies the names as they are now.
void C_ObjectInputsRecord::Note(const std::string& object, const S_Digest& inputs,
                                I_PrjStatResInfo* resource) {
  S_Entry entry;
  entry.inputs = inputs;
  I_CUList<I_PrjStatAddrRange>* ranges = RangesOf(resource);
  // The null test on ranges also guards the loop below, whose condition checks recordable before
  // it calls GetCount.
  bool recordable = StampOf(object, &entry.object) && ranges && FitsALine(object);
  for (int32_t i = 0; recordable && i < ranges->GetCount(); ++i) {
    const I_PrjStatAddrRange* range = ranges->GetAt(i);
    const char* section = range ? range->GetSectionName() : nullptr;
    // A tab or line end inside a name would shift the fields when Load splits the line.
    recordable = section && FitsALine(section);
    if (recordable) entry.sections.emplace_back(section);
  }
  if (!recordable) {
    // An older entry under this path would describe a previous object, so it goes too.
    Forget(object);
    return;
  }
  m_entries[object] = std::move(entry);
  m_changed = true;
}

void C_ObjectInputsRecord::Forget(const std::string& object) {
  // Erasing an unknown path changes nothing and so causes no rewrite of the record.
  if (m_entries.erase(object) != 0) m_changed = true;
}
