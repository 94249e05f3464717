/*
 * Holds one sound-resource definition as entry objects and moves it between its file, its callers
 * and a build. Open and the imports fill the two lists through TakeDefinition; Write collects them
 * again and formats them with the layout that was read. Setters on entries report a new value to
 * the manager, and IsChanged adds to that a comparison of file times with a stamp file that
 * OnBuildDone writes. The lists make their lookup indexes on first use and drop them when entries
 * are removed or replaced. A sub-folder import must come between Import and EndConversion, as it
 * builds on what Import kept.
 */
#include "StockroomResMgr.h"

#include "common/OutputLine.h"
#include "common/PartfactsLoader.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// A path as given, with '/' separators.
std::string SlashPath(const char* path) {
  std::string file = path ? path : "";
  std::replace(file.begin(), file.end(), '\\', '/');
  return file;
}

// The separator stays on the result, as ParseNres and FormatNres expect; a bare file name gives
// "./".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which takes the whole
  // path as the name.
  std::string name = path.substr(path.find_last_of("/\\") + 1);
  const size_t dot = name.find_last_of('.');
  // Just the last extension goes, and a leading dot is no extension: "b.c.wav" gives "b.c", while
  // ".wav" stays as it is.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The trailing decimal digits of a channel text as a number (at most five
// digits); -1 when the text does not end in a digit.
int32_t StockroomChannelNumber(const std::string& text) {
  size_t digits = text.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
  // Six or more digits are refused, not shortened, which also keeps std::stoi in range: "CH12"
  // gives 12, "CH123456" gives -1.
  if (digits == text.size() || text.size() - digits >= 6) return -1;
  return std::stoi(text.substr(digits));
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

uint32_t ReadLE32(const char* bytes) {
  // Goes through unsigned char because a plain char of 0x80 or more may be negative and would
  // spread its sign over the higher bytes.
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
}

// The sample rate of a RIFF/WAVE file's "fmt " chunk; 0 when the file is not
// one. Only the chunk heads are read, whatever the size of the sound.
int32_t WavSampleRate(const std::string& path) {
  std::FILE* file = platform::OpenInputStream(path);
  if (!file) return 0;
  auto readAt = [file](uint64_t at, char* out, size_t size) {
    // Seeking beyond the end of a file can succeed, so it is the short read that reports the end.
    // The limit keeps the cast to off_t from turning negative.
    return at <= static_cast<uint64_t>(INT64_MAX) && fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 &&
           std::fread(out, 1, size, file) == size;
  };
  int32_t rate = 0;
  char head[16];
  if (readAt(0, head, 12) && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
    // Chunks start after the 12-byte RIFF head, each with a four-byte name and a four-byte size.
    for (uint64_t at = 12; readAt(at, head, 8);) {
      const uint32_t size = ReadLE32(head + 4);
      if (std::memcmp(head, "fmt ", 4) == 0) {
        // The chunk's first 16 bytes replace its head in the buffer, so `size` has to be taken out
        // before; the sample rate lies at offset 4 of them.
        if (size >= 16 && readAt(at + 8, head, 16)) {
          const uint32_t value = ReadLE32(head + 4);
          // A rate that does not fit becomes 0, since a negative one would look like "not read
          // yet" to GetDetail.
          rate = value <= 0x7FFFFFFF ? static_cast<int32_t>(value) : 0;
        }
        break;
      }
      // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14. The 64-bit
      // sum cannot wrap for a huge size, so the walk moves forward until a read fails.
      at += 8 + uint64_t{size} + (size & 1);
    }
  }
  std::fclose(file);
  return rate;
}

}  // namespace

// ---- Resource entries -------------------------------------------------------

C_StockroomResEntry::C_StockroomResEntry(C_StockroomResMgr& owner, int32_t id,
                                         S_NresResource resource)
    : m_owner(owner), m_id(id), m_res(std::move(resource)) {
  m_fileKind = m_res.kind;
  ReadFileFacts();
}

void C_StockroomResEntry::ReadFileFacts() {
  platform::FileTime time;
  // A file whose time cannot be read counts as time 0, so Refresh also notices a sound file that
  // disappears or comes back.
  m_fileTime = platform::GetFileTime(m_res.path, &time) ? time.seconds : 0;
  m_sampleRate = -1;  // read when asked for
}

int32_t C_StockroomResEntry::GetDetail() {
  // A result of 0 is kept too, so a file that is no WAVE file is not opened again until
  // ReadFileFacts sets the rate back to -1.
  if (m_sampleRate < 0) m_sampleRate = WavSampleRate(m_res.path);
  return m_sampleRate;
}

void C_StockroomResEntry::SetLocation(int32_t location) {
  const int32_t value = location ? 1 : 0;
  if (value != m_res.location) m_owner.MarkChanged();
  m_res.location = value;
}

void C_StockroomResEntry::SetStorageIndex(int32_t index) {
  if (index != m_res.storage) m_owner.MarkChanged();
  m_res.storage = index < -1 ? -1 : index;
}

int32_t C_StockroomResEntry::TestState(int32_t bit) {
  // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such bits read
  // as 0 here and are ignored in SetState.
  if (bit < 0 || bit > 31) return 0;
  return (m_state >> bit) & 1u;
}

void C_StockroomResEntry::SetState(int32_t bit, int32_t on) {
  if (bit < 0 || bit > 31) return;
  if (on) m_state |= 1u << bit;
  else m_state &= ~(1u << bit);
}

int32_t C_StockroomResEntry::GetProperty(int32_t which) {
  switch (which) {
    case kVaResPropNscSwitch: return m_res.nscSwitch;
    case kVaResPropNscLevel: return m_res.nscLevel;
    case kVaResPropVelLevel: return m_res.velLevel;
    default: return 0;
  }
}

void C_StockroomResEntry::SetProperty(int32_t which, int32_t value) {
  // The switch picks the field and its upper limit; one clamp and one comparison then serve all
  // three properties.
  int32_t* field = nullptr;
  int32_t high = 0;
  switch (which) {
    case kVaResPropNscSwitch: field = &m_res.nscSwitch; high = 1; break;
    case kVaResPropNscLevel: field = &m_res.nscLevel; high = 65535; break;
    case kVaResPropVelLevel: field = &m_res.velLevel; high = 255; break;
    default: return;
  }
  // Out-of-range values are limited, not refused: an NSC level of 70000 becomes 65535. Comparing
  // after the clamp means that 300 for a VEL level already at 255 is no change.
  const int32_t clamped = std::clamp(value, 0, high);
  if (clamped != *field) m_owner.MarkChanged();
  *field = clamped;
}

int32_t C_StockroomResEntry::IsUsedBy(int32_t which) {
  if (which != 1) return 0;
  return m_owner.GetResourceList() &&
                 static_cast<C_StockroomResList*>(m_owner.GetResourceList())->IsNamedByEquation(*this)
             ? 1
             : 0;
}

// ---- Resource list ----------------------------------------------------------

void C_StockroomResList::Assign(std::vector<S_NresResource> resources) {
  // Destroys the old entries, so pointers handed out earlier end here, and the path index, which
  // holds raw pointers, has to go as well. m_nextId runs on, so that an old id does not reappear
  // on a new entry.
  m_entries.clear();
  ForgetIndexes();
  m_cursor = 0;
  m_entries.reserve(resources.size());
  for (S_NresResource& res : resources) {
    m_entries.push_back(std::make_unique<C_StockroomResEntry>(m_owner, m_nextId++, std::move(res)));
  }
}

std::vector<S_NresResource> C_StockroomResList::Collect() const {
  std::vector<S_NresResource> out;
  for (const auto& entry : m_entries) out.push_back(entry->Data());
  return out;
}

bool C_StockroomResList::IsNamedByEquation(const C_StockroomResEntry& entry) const {
  // The match is by file name without folder and extension, so sounds of the same name in two
  // folders both count as named.
  return m_owner.Equations().NamesSound(BaseNameOf(entry.Data().path));
}

int32_t C_StockroomResList::IdOfName(const std::string& name) {
  // An empty map means "not made yet"; Create, DeleteById and Assign empty it to have it made
  // anew.
  if (m_idByName.empty()) {
    // The first resource of a name wins, as in a walk of the list.
    for (const auto& entry : m_entries) m_idByName.emplace(BaseNameOf(entry->Data().path), entry->GetId());
  }
  // An unknown name is answered with 0, which GetItemCount passes on as the resource id of its
  // item.
  const auto found = m_idByName.find(name);
  return found == m_idByName.end() ? 0 : found->second;
}

I_VaResEntry* C_StockroomResList::Find(const char* path) {
  if (!path || m_entries.empty()) return nullptr;
  if (m_byPath.empty()) {
    // The size stays a power of two, so that `size - 1` works as a mask, and at least twice the
    // number of entries: 8 entries get 16 slots, 9 get 32.
    size_t size = 16;
    while (size < m_entries.size() * 2) size *= 2;
    m_byPath.assign(size, S_PathSlot{0, nullptr});
    m_pathCount = 0;
    // The first entry of a path wins, as in a walk of the list.
    for (const auto& entry : m_entries) IndexPath(entry.get());
  }
  const std::string_view text(path);
  const size_t hash = platform::NoCaseHash{}(text);
  const size_t mask = m_byPath.size() - 1;
  // Linear probing from the hash's own slot. The table is at most half full, so an empty slot ends
  // the search for a path that is not there. Comparing the stored hashes first spares most path
  // comparisons.
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const S_PathSlot& slot = m_byPath[at];
    if (!slot.entry) return nullptr;
    if (slot.hash == hash && platform::NoCaseEqual{}(slot.entry->Data().path, text)) return slot.entry;
  }
}

void C_StockroomResList::IndexPath(C_StockroomResEntry* entry) {
  // Keeps the table at most half full, which the probing loops need in order to end: with 8 paths
  // in 16 slots, the ninth gives 18 > 16 and doubles the table to 32.
  if ((m_pathCount + 1) * 2 > m_byPath.size()) {
    // Twice the size, the entries placed anew in list order.
    std::vector<S_PathSlot> old(m_byPath.size() * 2, S_PathSlot{0, nullptr});
    // The larger table must be in place before the nested calls, which then find room enough and
    // do not grow it again.
    old.swap(m_byPath);
    m_pathCount = 0;
    for (const auto& known : m_entries) {
      // Create has already appended the new entry to the list; it is left out here and placed
      // below, once, after the known ones.
      if (known.get() != entry) IndexPath(known.get());
    }
  }
  const std::string& path = entry->Data().path;
  const size_t hash = platform::NoCaseHash{}(path);
  const size_t mask = m_byPath.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    S_PathSlot& slot = m_byPath[at];
    if (!slot.entry) {
      slot = S_PathSlot{hash, entry};
      ++m_pathCount;
      return;
    }
    // A path already in the table keeps its first entry, and the count does not rise.
    if (slot.hash == hash && platform::NoCaseEqual{}(slot.entry->Data().path, path)) return;
  }
}

// Removing a single slot would leave a gap that cuts off paths probed past it, so the path table
// is dropped as a whole and the next Find makes it again.
void C_StockroomResList::ForgetIndexes() {
  m_idByName.clear();
  m_byPath.clear();
  m_pathCount = 0;
}

int32_t C_StockroomResList::KindOfFile(const std::string& path) const {
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos) {
    const std::string ext = path.substr(dot);
    // The caller's lists go before the built-in extensions and are numbered differently from the
    // kinds: list 0 gives kind 2, list 1 kind 3 and list 2 kind 1. The compared extension includes
    // its dot, so the lists' must too.
    for (int32_t which = 0; which < 3; ++which) {
      for (const std::string& known : m_extensions[which]) {
        if (strcasecmp(known.c_str(), ext.c_str()) == 0) return which == 2 ? 1 : which + 2;
      }
    }
  }
  return NresKindOfFile(path);
}

I_VaResEntry* C_StockroomResList::Create(const char* path) {
  // A missing path or one already listed gives nullptr without a message; an unknown file type
  // below is reported.
  if (!path || !*path || Find(path)) return nullptr;
  S_NresResource res;
  res.path = path;
  std::replace(res.path.begin(), res.path.end(), '\\', '/');
  res.kind = KindOfFile(res.path);
  if (res.kind == 0) {
    m_owner.Error("Resource " + res.path + " has a file type that no resource kind takes.");
    return nullptr;
  }
  m_entries.push_back(std::make_unique<C_StockroomResEntry>(m_owner, m_nextId++, res));
  // The name index is cleared and made again on demand, while an existing path index takes the new
  // entry directly, so that alternating Find and Create does not rebuild it each time.
  m_idByName.clear();
  if (!m_byPath.empty()) IndexPath(m_entries.back().get());
  m_owner.MarkChanged();
  return m_entries.back().get();
}

int32_t C_StockroomResList::DeleteById(int32_t id) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i]->GetId() != id) continue;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
    ForgetIndexes();
    // Entries behind the deleted one move up, so a walk under way steps back with them: with the
    // cursor at 3, deleting index 1 sets it to 2, and GetNext still returns the same entry next.
    if (m_cursor > i) --m_cursor;
    m_owner.MarkChanged();
    return 1;
  }
  return 0;
}

void C_StockroomResList::SetExtensions(int32_t which, I_CUStringList* extensions) {
  if (which < 0 || which > 2) return;
  // The new list replaces the old one; a null list leaves it empty, and KindOfFile then falls back
  // on the built-in extensions for it.
  m_extensions[which].clear();
  if (!extensions) return;
  for (int32_t i = 0; i < extensions->GetCount(); ++i) {
    const char* ext = extensions->GetAt(i);
    if (ext && *ext) m_extensions[which].push_back(ext);
  }
}

// The cursor belongs to the list, so two walks at once would disturb each other. At the end the
// answer stays nullptr, as the cursor does not go back by itself.
I_VaResEntry* C_StockroomResList::GetNext() {
  return m_cursor < m_entries.size() ? m_entries[m_cursor++].get() : nullptr;
}

// ---- Equations --------------------------------------------------------------

void C_StockroomEquEntry::SetLocation(int32_t location) {
  const int32_t value = location ? 1 : 0;
  if (value != m_equ.location) m_owner.MarkChanged();
  m_equ.location = value;
}

void C_StockroomEquList::Assign(std::vector<S_NresEquation> equations) {
  m_entries.clear();
  m_cursor = 0;
  // The names come from the old equations' texts, so they are gathered again at the next
  // NamesSound.
  m_soundNames.clear();
  m_soundNamesMade = false;
  m_entries.reserve(equations.size());
  for (S_NresEquation& equ : equations) {
    m_entries.push_back(std::make_unique<C_StockroomEquEntry>(m_owner, std::move(equ)));
  }
}

std::vector<S_NresEquation> C_StockroomEquList::Collect() const {
  std::vector<S_NresEquation> out;
  for (const auto& entry : m_entries) out.push_back(entry->Data());
  return out;
}

bool C_StockroomEquList::NamesSound(std::string_view name) const {
  if (!m_soundNamesMade) {
    // An equation names sounds separated by '+': each term, trimmed of
    // blanks and taken whole, is a name.
    for (const auto& equ : m_entries) {
      // A sound that is named just by disabled equations does not count as used.
      if (!equ->Data().enabled) continue;
      const std::string& text = equ->Data().text;
      // With "a+b" the terms start at 0 and 2; after the last one `start` is 4, beyond the size of
      // 3, and the loop ends. An empty text still makes one pass, with an empty term.
      for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('+', start);
        if (end == std::string::npos) end = text.size();
        m_soundNames.insert(Trimmed(text.substr(start, end - start)));
        start = end + 1;
      }
    }
    m_soundNamesMade = true;
  }
  return m_soundNames.find(name) != m_soundNames.end();
}

// The sound items of an equation text: "+"-separated terms, each
// "[count*]name[<channel,...>]"; a term in brackets is a silence. The
// channel is the trailing number of the first field (-1 when it has none);
// an item that names no channel (no field, or an empty one) plays on the
// chip's default speech channel, as the equation model gives it.
int32_t C_StockroomEquEntry::GetItemCount() {
  // Parses the text anew at each call, so the ids follow the current resources; GetItem uses the
  // stored items and parses just when there has been no parse yet.
  m_items.clear();
  m_itemsRead = true;
  auto* resources = static_cast<C_StockroomResList*>(m_owner.GetResourceList());
  const std::string& text = m_equ.text;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('+', start);
    if (end == std::string::npos) end = text.size();
    std::string term = Trimmed(text.substr(start, end - start));
    start = end + 1;
    const size_t star = term.find('*');
    // The count is cut off and does not multiply the item: "2*a<CH3>" is one item. Cutting it
    // before the next test also lets "2*[100]" be skipped as a silence.
    if (star != std::string::npos) term = Trimmed(term.substr(star + 1));
    if (term.empty() || term[0] == '[' || term[0] == '(') continue;
    const size_t open = term.find('<');
    std::string field;
    if (open != std::string::npos) {
      // For "a<CH3,x>" the bracket is at 1 and the comma at 5, so 5 - 1 - 1 = 3 characters, "CH3",
      // are taken, which gives channel 3. Without a closing mark the rest of the term is taken.
      field = Trimmed(term.substr(open + 1, term.find_first_of(",>", open + 1) - open - 1));
    }
    const int32_t channel = field.empty() ? m_owner.GetDefaultChannel() : StockroomChannelNumber(field);
    const std::string name = Trimmed(term.substr(0, open));
    // A name that no resource has still makes an item, with id 0, so positions and count follow
    // the text.
    m_items.emplace_back(resources ? resources->IdOfName(name) : 0, channel);
  }
  return static_cast<int32_t>(m_items.size());
}

int32_t C_StockroomEquEntry::GetItem(int32_t index, int32_t* resourceId, int32_t* channel) {
  if (!m_itemsRead) GetItemCount();
  // An index out of range leaves both outputs as they were; either output pointer may be null.
  if (index < 0 || static_cast<size_t>(index) >= m_items.size()) return 0;
  if (resourceId) *resourceId = m_items[static_cast<size_t>(index)].first;
  if (channel) *channel = m_items[static_cast<size_t>(index)].second;
  return 1;
}

I_VaEquEntry* C_StockroomEquList::Find(const char* name) {
  if (!name) return nullptr;
  for (const auto& entry : m_entries) {
    if (strcasecmp(entry->Data().name.c_str(), name) == 0) return entry.get();
  }
  return nullptr;
}

I_VaEquEntry* C_StockroomEquList::GetNext() {
  return m_cursor < m_entries.size() ? m_entries[m_cursor++].get() : nullptr;
}

// ---- The manager ------------------------------------------------------------

C_StockroomResMgr::C_StockroomResMgr() : m_resources(*this), m_equations(*this) {
  m_chipSettings.constant = 0xFF0101;
}

// There is no reference count: one call ends the manager, and the entries its lists own go with
// it.
void C_StockroomResMgr::Release() { delete this; }

void C_StockroomResMgr::Send(int kind, const std::string& text, const std::string& file,
                             int line) {
  // Messages are counted even when there is no owner to send them to; OnBuildDone sets the counts
  // back to 0.
  if (kind == OUTPUT_WARNING) ++m_chipSettings.warningCount;
  if (kind == OUTPUT_ERROR) ++m_chipSettings.errorCount;
  // The line gets its kind's prefix ("Error: ", "Warning: ") on the way.
  if (m_owner) SendOutputLine(m_owner, kind, text.c_str(), file.c_str(), line);
}

void C_StockroomResMgr::Warning(const std::string& text, const std::string& file, int line) {
  Send(OUTPUT_WARNING, text, file, line);
}

void C_StockroomResMgr::Error(const std::string& text, const std::string& file, int line) {
  Send(OUTPUT_ERROR, text, file, line);
}

int32_t C_StockroomResMgr::Open(const char* path) {
  if (!path || !*path) {
    Error("No resource definition file given.");
    return 0;
  }
  const std::string file = SlashPath(path);
  // Nothing is written while the definition is taken: each sound file's
  // facts are read from the disk once, for its entry and for the check
  // that it is there.
  platform::FileInfoScope oneQueryPerFile;
  S_NresDefinition definition;
  // A definition that does not exist yet is an empty one: the first write
  // creates the file.
  if (platform::FileExists(file)) {
    std::string text;
    if (!platform::ReadWholeFile(file, &text)) {
      Error("Cannot read resource definition " + file + ".");
      // Write refuses this file from now on, until an Open of it succeeds. The definition held
      // before stays in place. The normalized path lets another spelling of the same file be
      // recognized.
      m_refused.insert(platform::NormalizePath(file));
      return 0;
    }
    S_NresError problem;
    if (!ParseNres(text, FolderOf(file), definition, problem)) {
      Error(problem.text, file, problem.line);
      m_refused.insert(platform::NormalizePath(file));
      return 0;
    }
  }
  // Also reached for a file that does not exist, so a refused definition can be written again once
  // it was deleted and opened anew.
  m_refused.erase(platform::NormalizePath(file));
  m_path = file;
  TakeDefinition(std::move(definition), false);
  for (const auto& entry : m_resources.Entries()) {
    if (!platform::FileExists(entry->Data().path)) {
      Warning("Resource file " + entry->Data().path + " does not exist.", file);
    }
  }
  return 1;
}

int32_t C_StockroomResMgr::Write(const char* path) {
  if (!path || !*path) {
    Error("No resource definition file given to write.");
    return 0;
  }
  const std::string file = SlashPath(path);
  // What is held is not that file's definition: written there, it would
  // put another definition, or an empty one, in place of the user's.
  if (m_refused.count(platform::NormalizePath(file)) != 0) {
    Error("The resource definition " + file + " did not load; it is not written, and the file stays as it is.");
    return 0;
  }
  S_NresDefinition definition;
  definition.romShare = m_romShare;
  definition.definitionFolder = m_definitionFolder;
  definition.resources = m_resources.Collect();
  definition.equations = m_equations.Collect();
  definition.layout = m_layout;  // the user's comments and empty lines stay
  // A file that holds the text already is left alone: written again, it
  // would look newer than the last build and make its resources again.
  // Otherwise through a temporary file: a failed write keeps the old
  // definition.
  const std::string text = FormatNres(definition, FolderOf(file));
  std::string present;
  // A file that cannot be read counts as different, so a definition that does not exist yet is
  // written.
  const bool same = platform::ReadWholeFile(file, &present) && present == text;
  if (!same && !platform::WriteWholeFile(file, text, platform::WriteKind::kUserFile)) {
    // A file whose permissions keep it from writing is the user's to
    // unlock: it is not replaced.
    Error("Cannot write resource definition " + file +
          (platform::IsKeptFromWriting(file) ? ": the file is read-only; it stays as it is."
                                             : platform::WriteFailureSuffix(file) + "."));
    return 0;
  }
  // Writing under another name makes that file the current one: GetFileName and the stamp of the
  // next build follow it.
  m_path = file;
  m_changed = false;
  return 1;
}

int32_t C_StockroomResMgr::SetChip(const char* chipName) {
  if (!chipName || !*chipName || strlen(chipName) > 19) {
    Error("Resource manager: a chip name of 1 to 19 characters is needed.");
    return 0;
  }
  m_chipName = chipName;
  // The default channel depends on the chip, so the one kept for the previous chip must not be
  // used further.
  m_defaultChannelKnown = false;
  return 1;
}

int32_t C_StockroomResMgr::GetDefaultChannel() {
  if (m_defaultChannelKnown) return m_defaultChannel;
  m_defaultChannel = -1;
  // Set before the lookup, so that a failed one is remembered too: the answer stays -1 until
  // SetChip is called again, without loading the chip data for each item.
  m_defaultChannelKnown = true;
  if (m_chipName.empty()) return m_defaultChannel;
  C_PartfactsLoader loader;
  I_ChipInfoService* service = loader.GetInstance();
  I_ChipItem* item = service ? service->FindChipItem(m_chipName.c_str()) : nullptr;
  if (!item) return m_defaultChannel;
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    const char* text = info->GetDefaultSpeechChannel();
    // The text becomes a number before the item is released, so nothing of the item is needed
    // afterwards.
    m_defaultChannel = StockroomChannelNumber(Trimmed(text ? text : ""));
  }
  item->Release();
  return m_defaultChannel;
}

void C_StockroomResMgr::RebuildSoundFolders() {
  m_soundFolders.clear();
  for (const auto& entry : m_resources.Entries()) {
    const std::string folder = FolderOf(entry->Data().path);
    bool known = false;
    // Folders that differ just in letter case are one; the first spelling is kept, and the order
    // is that of the resources.
    for (const std::string& f : m_soundFolders) known = known || strcasecmp(f.c_str(), folder.c_str()) == 0;
    if (!known) m_soundFolders.push_back(folder);
  }
}

int32_t C_StockroomResMgr::GetSoundFolderCount() {
  // Makes the list that GetSoundFolder then reads without making it again, so ask for the count
  // first. Any rebuild ends the text pointers handed out before.
  RebuildSoundFolders();
  return static_cast<int32_t>(m_soundFolders.size());
}

const char* C_StockroomResMgr::GetSoundFolder(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_soundFolders.size())) return nullptr;
  return m_soundFolders[index].c_str();
}

int32_t C_StockroomResMgr::ImportOlder(const std::string& file, S_NresDefinition start,
                                       const std::string& extraFolder) {
  std::string text;
  if (!platform::FileExists(file) || !platform::ReadWholeFile(file, &text)) {
    Error("Cannot read the older resource definition " + file + ".");
    return 0;
  }
  std::vector<std::string> folders;
  // The extra folder goes first, so a sound found there wins over one in the search folders.
  if (!extraFolder.empty()) folders.push_back(extraFolder);
  folders.insert(folders.end(), m_searchFolders.begin(), m_searchFolders.end());
  std::vector<S_OlderMessage> messages;
  const bool ok = ImportOlderDefinition(
      text, FolderOf(file), folders, m_importSettings,
      [this](const std::string& path) { return m_resources.KindOfFile(path); }, start, messages);
  // Messages are sent whether or not the import succeeded, since they carry the reason for a
  // failure.
  for (const S_OlderMessage& message : messages) {
    Send(message.error ? OUTPUT_ERROR : OUTPUT_WARNING, message.text, file, message.line);
  }
  if (!ok) return 0;
  // `start` now holds the merged result. It counts as changed because no file contains it yet.
  TakeDefinition(std::move(start), true);
  return 1;
}

void C_StockroomResMgr::TakeDefinition(S_NresDefinition definition, bool changed) {
  m_romShare = definition.romShare;
  m_definitionFolder = std::move(definition.definitionFolder);
  m_layout = std::move(definition.layout);
  m_resources.Assign(std::move(definition.resources));
  m_equations.Assign(std::move(definition.equations));
  m_changed = changed;
  // Has to follow the assignment of the resources, whose paths it reads.
  RebuildSoundFolders();
}

int32_t C_StockroomResMgr::Import(const char* oldPath, const void* settingsRecord) {
  if (!oldPath || !*oldPath) {
    Error("No older resource definition given to import.");
    return 0;
  }
  const std::string file = SlashPath(oldPath);
  S_OlderImportSettings settings;
  if (!ReadOlderImportSettings(settingsRecord, settings)) {
    Error("The settings for importing " + file + " are not understood.");
    return 0;
  }
  const S_OlderImportSettings previous = m_importSettings;
  // ImportOlder reads the settings from the member, so they are set before the call and put back
  // when it fails; a conversion already under way then keeps its own.
  m_importSettings = settings;
  if (!ImportOlder(file, S_NresDefinition{}, std::string())) {
    m_importSettings = previous;
    return 0;
  }
  m_converting = true;
  m_importedFrom = file;
  // A snapshot of the internal definition from which each sub-folder import starts. Importing A
  // and then B therefore gives internal plus B, without the entries of A.
  m_importedBase.romShare = m_romShare;
  m_importedBase.definitionFolder = m_definitionFolder;
  m_importedBase.resources = m_resources.Collect();
  m_importedBase.equations = m_equations.Collect();
  return 1;
}

int32_t C_StockroomResMgr::EndConversion() {
  m_converting = false;
  m_importedFrom.clear();
  m_importedBase = S_NresDefinition{};
  return 1;
}

int32_t C_StockroomResMgr::Refresh() {
  // A sound file that was edited since it was read changes the definition's
  // state: its resources have to be converted again.
  for (const auto& entry : m_resources.Entries()) {
    const int64_t before = entry->GetFileTime();
    entry->ReadFileFacts();
    // The flag is just set, not cleared, so earlier edits still count; ReadFileFacts has also
    // dropped the old sample rate.
    if (entry->GetFileTime() != before) m_changed = true;
  }
  RebuildSoundFolders();
  return 1;
}

void C_StockroomResMgr::SetInternalRomShare(int32_t percent) {
  const int32_t value = std::clamp(percent, 0, 100);
  if (value != m_romShare) m_changed = true;
  m_romShare = value;
}

const char* C_StockroomResMgr::GetFileName(int32_t fileId) {
  return fileId == 1 ? m_path.c_str() : "";
}

namespace {

std::string StampOf(const std::string& definition) { return definition + ".stamp"; }

// True when the file's last write is after the time (a file that cannot be
// read is not).
bool WrittenAfter(const std::string& path, const platform::FileTime& time) {
  platform::FileTime written;
  if (!platform::GetFileTime(path, &written)) return false;
  // The nanoseconds decide within the same second; a file written at exactly the stamp's time is
  // not after it.
  return written.seconds > time.seconds ||
         (written.seconds == time.seconds && written.nanoseconds > time.nanoseconds);
}

}  // namespace

int32_t C_StockroomResMgr::IsChanged() {
  // Edits in memory are known without touching the disk. A definition with neither edits nor a
  // file counts as unchanged.
  if (m_changed) return 1;
  if (m_path.empty()) return 0;
  // Without the stamp of the last build nothing tells what was written
  // after it: the definition counts as changed.
  platform::FileTime stamp;
  if (!platform::GetFileTime(StampOf(m_path), &stamp)) return 1;
  if (WrittenAfter(m_path, stamp)) return 1;
  for (const auto& entry : m_resources.Entries()) {
    if (WrittenAfter(entry->Data().path, stamp)) return 1;
  }
  return 0;
}

void C_StockroomResMgr::OnBuildDone(int32_t) {
  // The counts are cleared before the stamp is written, so a warning about the stamp already
  // belongs to the next round, with a count of 1.
  m_chipSettings.warningCount = 0;
  m_chipSettings.errorCount = 0;
  m_changed = false;
  // The stamp is an empty file; what IsChanged uses is its write time.
  if (!m_path.empty() && !platform::WriteWholeFile(StampOf(m_path), "")) {
    Warning("Cannot write the stamp " + StampOf(m_path) + ".");
  }
}

int32_t C_StockroomResMgr::Command(int32_t code, const void* parameter, int32_t) {
  if (code == kVaResCmdSearchFolders) {
    // Each call replaces the whole list, and a null parameter leaves it empty.
    m_searchFolders.clear();
    const auto* list = static_cast<const I_CUStringList*>(parameter);
    if (list) {
      for (int32_t i = 0; i < list->GetCount(); ++i) m_searchFolders.push_back(list->GetAt(i));
    }
    return 1;
  }
  if (code == kVaResCmdImportSubFolder) {
    // A user sub-folder's older definition adds to the internal one that
    // Import read, with its settings; its sounds may lie beside either.
    const char* path = static_cast<const char*>(parameter);
    if (!m_converting) {
      Error("A sub-folder definition can only be imported after the internal one.");
      return 0;
    }
    if (!path || !*path) {
      Error("No older sub-folder definition given to import.");
      return 0;
    }
    const std::string file = SlashPath(path);
    // The snapshot is passed by value, so it stays unchanged for the next sub-folder.
    return ImportOlder(file, m_importedBase, FolderOf(m_importedFrom));
  }
  Error("Resource manager: unknown command " + std::to_string(code) + ".");
  return 0;
}

// On failure the answer is 0, with a null in `*out` if `out` was given. The pointer is cast to
// I_VaResMgr before it becomes void*, so the caller must turn it back into exactly that type;
// Release ends the object.
extern "C" PLATFORM_API int32_t CreateVaResMgr(void** out) {
  if (!out) return 0;
  *out = nullptr;
  C_StockroomResMgr* manager = new (std::nothrow) C_StockroomResMgr();
  if (!manager) return 0;
  *out = static_cast<I_VaResMgr*>(manager);
  return 1;
}
