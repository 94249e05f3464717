#include "project/HubSnapshot.h"

#include "project/ModuleStatInfoMgr.h"
#include "project/PrjStatAudioEquInfo.h"
#include "project/PrjStatLabelCallInfo.h"
#include "project/PrjStatRamAllocateInfo.h"
#include "project/PrjStatResInfo.h"
#include "project/PrjStatSectionInfo.h"
#include "project/PrjStatSrcFileInfo.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <functional>
#include <iterator>
#include <initializer_list>
#include <new>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The first line: what the text is and the version of its layout. A text
// of another version is refused.
constexpr std::string_view kHeader = "VaCmd hub statistics 1";

// The statistics lists in the order the text holds them.
enum E_ListNo : int32_t {
  kListRes,
  kListEqu,
  kListLabel,
  kListSection,
  kListRam,
  kListExtRes,
  kListExtEqu,
  kListCount
};

// The lists of a source-file record, in the order the text holds them.
enum E_FileListNo : int32_t {
  kFileRes,
  kFileEqu,
  kFileLabel,
  kFileSection,
  kFileRam,
  kFileListCount
};

struct S_IdState {
  uint32_t next = 1;
  std::vector<uint32_t> released;
};

// Whether ids in use fit the generator state: none is 0, none reaches the
// next id, none is used twice or waits among the released ones.
bool IdsFit(const std::vector<uint32_t>& ids, const S_IdState& state) {
  // Sorted, the ids show a repeat as two neighbours; a released id is
  // looked for among them by halving. (A statistic's references are few:
  // one small sorted copy, on the stack while it fits there, costs less
  // than a set of them.)
  uint32_t few[16];
  std::vector<uint32_t> many;
  uint32_t* sorted = few;
  if (ids.size() > std::size(few)) {
    many = ids;
    sorted = many.data();
  } else {
    std::copy(ids.begin(), ids.end(), few);
  }
  const size_t count = ids.size();
  std::sort(sorted, sorted + count);
  for (size_t i = 0; i < count; ++i) {
    if (sorted[i] == 0 || sorted[i] >= state.next || (i > 0 && sorted[i] == sorted[i - 1])) {
      return false;
    }
  }
  for (uint32_t id : state.released) {
    if (std::binary_search(sorted, sorted + count, id)) return false;
  }
  return true;
}

// Each statistic's face -> its list and id ("<list>:<id>"), for the
// source-file lists, which name a statistic once for every source that
// uses it. The faces sit in one open-addressed table, kept at most half
// full and probed from a hash of the address, so that a look-up reads one
// or two neighbouring slots instead of a bucket and a node apart.
class C_FaceNames {
 public:
  struct S_Name {
    int32_t list;
    uint32_t id;
  };

  explicit C_FaceNames(size_t expected) { Resize(SlotsFor(expected)); }

  // Names the face; a face named again keeps the later name.
  void Put(const void* face, S_Name name) {
    if (!face) return;
    if (2 * (m_used + 1) > m_slots.size()) Resize(m_slots.size() * 2);
    S_Slot& slot = m_slots[Probe(face)];
    if (!slot.face) ++m_used;
    slot = S_Slot{face, name};
  }
  // The face's name, or null for a face never named (or null).
  const S_Name* Find(const void* face) const {
    if (!face) return nullptr;
    const S_Slot& slot = m_slots[Probe(face)];
    return slot.face ? &slot.name : nullptr;
  }

 private:
  struct S_Slot {
    const void* face = nullptr;
    S_Name name{};
  };

  static size_t SlotsFor(size_t count) {
    size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    return slots;
  }
  // The slot that holds the face, or the empty one where it would go.
  size_t Probe(const void* face) const {
    const uint64_t bits = reinterpret_cast<uintptr_t>(face);
    size_t at = static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> m_shift);
    while (m_slots[at].face && m_slots[at].face != face) at = (at + 1) & (m_slots.size() - 1);
    return at;
  }
  void Resize(size_t slots) {
    std::vector<S_Slot> old = std::move(m_slots);
    m_slots.assign(slots, S_Slot{});
    m_shift = 64 - std::countr_zero(slots);
    m_used = 0;
    for (const S_Slot& slot : old) {
      if (slot.face) Put(slot.face, slot.name);
    }
  }

  std::vector<S_Slot> m_slots;
  int m_shift = 64;
  size_t m_used = 0;
};

}  // namespace

// ---- The text's lines --------------------------------------------------------
//
// One record a line, its fields separated by tabs, the first field naming
// the record. Texts have backslash, tab, line feed and carriage return
// escaped (\\ \t \n \r); numbers are decimal.

class C_HubSnapshot::Writer {
 public:
  Writer() = default;
  // A writer that keeps no text: it checks what it is given against
  // `expected` a few kilobytes at a time.
  explicit Writer(std::string_view expected) : m_expected(expected), m_checking(true) {}

  void Begin(std::string_view tag) { m_text.append(tag); }
  void Str(std::string_view text) {
    m_text.push_back('\t');
    // The runs between the characters that are escaped go in whole.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c > '\r' && c != '\\') continue;
      const char* escaped = c == '\\'   ? "\\\\"
                            : c == '\t' ? "\\t"
                            : c == '\n' ? "\\n"
                            : c == '\r' ? "\\r"
                                        : nullptr;
      if (!escaped) continue;
      m_text.append(text.data() + run, i - run);
      m_text.append(escaped, 2);
      run = i + 1;
    }
    m_text.append(text.data() + run, text.size() - run);
  }
  void Str(const char* text) { Str(std::string_view(text ? text : "")); }
  void Num(int64_t value) {
    m_text.push_back('\t');
    Digits(value);
  }
  // The next id and the released ids ("-" for none), comma-separated.
  void Ids(const C_UniqueIDGenerator& ids) {
    Num(ids.NextId());
    m_text.push_back('\t');
    if (ids.Released().empty()) m_text.push_back('-');
    for (size_t i = 0; i < ids.Released().size(); ++i) {
      if (i) m_text.push_back(',');
      Digits(ids.Released()[i]);
    }
  }
  void End() {
    m_text.push_back('\n');
    if (m_checking && m_text.size() >= kCheckedPiece) CheckPiece();
  }
  // The head line of a list of records: their count and the list's ids.
  void Head(std::string_view tag, int32_t count, const C_UniqueIDGenerator& ids) {
    Begin(tag);
    Num(count);
    Ids(ids);
    End();
  }
  // Text that holds nothing to escape, and a number in decimal, both
  // within the current field.
  void Raw(std::string_view text) { m_text.append(text); }
  void Raw(char c) { m_text.push_back(c); }
  void Digits(int64_t value) {
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;  // 24 characters hold every 64-bit number
    m_text.append(digits, static_cast<size_t>(end - digits));
  }
  std::string Take() { return std::move(m_text); }
  // For a checking writer: whether it was given exactly the expected text.
  bool Matches() {
    CheckPiece();
    return m_matches && m_checked == m_expected.size();
  }

 private:
  static constexpr size_t kCheckedPiece = 4096;
  void CheckPiece() {
    m_matches = m_matches && m_expected.size() - m_checked >= m_text.size() &&
                m_expected.compare(m_checked, m_text.size(), m_text) == 0;
    if (m_matches) m_checked += m_text.size();
    m_text.clear();
  }

  std::string m_text;
  std::string_view m_expected;
  bool m_checking = false;
  bool m_matches = true;
  size_t m_checked = 0;  // the length of the expected text matched so far
};

class C_HubSnapshot::Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  // Reads the next line, which must name the record and hold that many
  // fields after the name.
  bool Line(std::string_view tag, size_t fields) {
    ++m_lineNo;
    if (m_pos >= m_text.size()) return false;
    size_t end = m_text.find('\n', m_pos);
    if (end == std::string_view::npos) return false;  // every line ends with a line feed
    std::string_view line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    m_fields.clear();
    size_t at = 0;
    while (true) {
      size_t tab = line.find('\t', at);
      m_fields.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    m_next = 1;
    return m_fields.size() == fields + 1 && m_fields[0] == tag;
  }
  bool AtEnd() const { return m_pos == m_text.size(); }
  // The place of the next field on the line, to read from it again.
  size_t NextField() const { return m_next; }
  void ReadFieldsFrom(size_t next) { m_next = next; }
  size_t LineNo() const { return m_lineNo; }

  bool Str(std::string* out) {
    if (m_next >= m_fields.size()) return false;
    std::string_view field = m_fields[m_next++];
    // Most texts hold nothing escaped: they are taken whole.
    if (field.find('\\') == std::string_view::npos) {
      out->assign(field);
      return true;
    }
    out->clear();
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] != '\\') {
        out->push_back(field[i]);
        continue;
      }
      if (++i >= field.size()) return false;
      switch (field[i]) {
        case '\\': out->push_back('\\'); break;
        case 't': out->push_back('\t'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        default: return false;
      }
    }
    return true;
  }
  template <typename T>
  bool Num(T* out) {
    if (m_next >= m_fields.size()) return false;
    return Parse(m_fields[m_next++], out);
  }
  bool Ids(S_IdState* out) {
    if (!Num(&out->next) || m_next >= m_fields.size()) return false;
    std::string_view list = m_fields[m_next++];
    out->released.clear();
    if (list == "-") return true;
    size_t at = 0;
    while (true) {
      size_t comma = list.find(',', at);
      uint32_t id = 0;
      if (!Parse(list.substr(at, comma == std::string_view::npos ? comma : comma - at), &id)) {
        return false;
      }
      out->released.push_back(id);
      if (comma == std::string_view::npos) return true;
      at = comma + 1;
    }
  }
  // A head line that Writer::Head wrote.
  bool Head(std::string_view tag, int32_t* count, S_IdState* state) {
    return Line(tag, 3) && Num(count) && Ids(state) && *count >= 0;
  }
  // The raw field, for lists of pairs.
  bool Raw(std::string_view* out) {
    if (m_next >= m_fields.size()) return false;
    *out = m_fields[m_next++];
    return true;
  }

  template <typename T>
  static bool Parse(std::string_view text, T* out) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return error == std::errc() && end == text.data() + text.size();
  }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
  std::vector<std::string_view> m_fields;
  size_t m_next = 1;
  size_t m_lineNo = 0;
};

// ---- Writing ------------------------------------------------------------------

bool C_HubSnapshot::CanFormat(C_ModuleStatInfoMgr& hub) {
  for (C_PrjStatResInfoList* list : {hub.m_repository.ResInfos(), hub.m_repository.ExtResInfos()}) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      if (static_cast<C_PrjStatResInfo*>(list->GetAt(i))->HasEventsOrIds()) return false;
    }
  }
  return true;
}

bool C_HubSnapshot::IsEmpty(C_ModuleStatInfoMgr& hub) {
  C_ResInfoRepository& repo = hub.m_repository;
  auto fresh = [](C_SrcEventIndexInfo& place) {
    return *place.GetSrcFile() == '\0' && place.GetSrcLineNo() == 0 && place.GetMaxIndexNo() == -1;
  };
  return repo.ResInfos()->GetCount() == 0 && repo.AudioEquInfos()->GetCount() == 0 &&
         repo.LabelCalls()->GetCount() == 0 && repo.Sections()->GetCount() == 0 &&
         repo.RamAllocations()->GetCount() == 0 && repo.ExtResInfos()->GetCount() == 0 &&
         repo.ExtAudioEquInfos()->GetCount() == 0 && repo.SrcFiles()->GetCount() == 0 &&
         hub.m_instrumentIndexInfo.GetEntryCount() == 0 && fresh(hub.m_userCmdIndex) &&
         fresh(hub.m_instrumentIndex);
}

void C_HubSnapshot::Empty(C_ModuleStatInfoMgr& hub) {
  C_ResInfoRepository& repo = hub.m_repository;
  // The statistics go first: the source-file records only point at them.
  repo.ResInfos()->RemoveAll();
  repo.AudioEquInfos()->RemoveAll();
  repo.LabelCalls()->RemoveAll();
  repo.Sections()->RemoveAll();
  repo.RamAllocations()->RemoveAll();
  repo.ExtResInfos()->RemoveAll();
  repo.ExtAudioEquInfos()->RemoveAll();
  repo.SrcFiles()->RemoveAll();
  hub.m_userCmdIndex.Clear();
  hub.m_instrumentIndex.Clear();
  hub.m_instrumentIndexInfo.Clear();
}

namespace {

// The fields every kind shares, and its source references and ranges.
template <typename Writer, typename Stat>
void WriteShared(Writer& out, Stat* stat) {
  out.Num(stat->GetId());
  out.Num(stat->GetValue1());
  out.Num(stat->GetValue2());
  out.Num(stat->GetValue3());
  out.Num(stat->GetValue4());
  out.Num(stat->GetValue5());
  out.Num(stat->GetValue6());
  out.Num(stat->GetValue7());
  out.Str(stat->GetText());
}

}  // namespace

std::string C_HubSnapshot::Format(C_ModuleStatInfoMgr& hub, const std::string& project,
                                  const std::string& chip) {
  Writer out;
  Write(hub, project, chip, out);
  return out.Take();
}

void C_HubSnapshot::Write(C_ModuleStatInfoMgr& hub, const std::string& project,
                          const std::string& chip, Writer& out) {
  C_ResInfoRepository& repo = hub.m_repository;
  out.Begin(kHeader);
  out.End();
  out.Begin("project");
  out.Str(project);
  out.End();
  out.Begin("chip");
  out.Str(chip);
  out.End();
  out.Begin("hub");
  out.Num(hub.m_flag2);
  out.Str(hub.m_textA.GetText());
  out.Str(hub.m_textB.GetText());
  out.End();
  for (C_SrcEventIndexInfo* place : {&hub.m_userCmdIndex, &hub.m_instrumentIndex}) {
    out.Begin("place");
    out.Str(place->GetName());
    out.Str(place->GetSrcFile());
    out.Num(place->GetSrcLineNo());
    out.Num(place->GetMaxIndexNo());
    out.End();
  }

  // The instrument index table: the entries, then each used index with
  // the position of its entry.
  C_InstrumentIndexInfo& instruments = hub.m_instrumentIndexInfo;
  out.Head("instruments", instruments.m_entries.GetCount(), instruments.m_entries.IdGenerator());
  for (int32_t i = 0; i < instruments.m_entries.GetCount(); ++i) {
    C_InstrumentIndexInfo::C_InstrumentInfo* entry = instruments.m_entries.GetAt(i);
    out.Begin("instrument");
    out.Num(entry->GetUniqueID());
    out.Num(entry->m_value);
    out.Str(entry->m_fileName.GetText());
    out.End();
  }
  out.Begin("table");
  std::string table;
  for (uint32_t index = 0; index < C_InstrumentIndexInfo::kIndexCount; ++index) {
    C_InstrumentIndexInfo::C_InstrumentInfo* entry = instruments.m_table[index];
    if (!entry) continue;
    int32_t position = -1;
    for (int32_t i = 0; i < instruments.m_entries.GetCount(); ++i) {
      if (instruments.m_entries.GetAt(i) == entry) position = i;
    }
    if (!table.empty()) table.push_back(',');
    table += std::to_string(index) + ":" + std::to_string(position);
  }
  out.Str(table.empty() ? std::string("-") : table);
  out.End();

  // The source-file records in list order; their statistics follow the
  // statistics lists.
  C_PrjStatSrcFileInfoList* files = repo.SrcFiles();
  out.Head("files", files->GetCount(), files->IdGenerator());
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    I_PrjStatSrcFileInfo* file = files->GetAt(i);
    out.Begin("file");
    out.Num(static_cast<C_PrjStatSrcFileInfo*>(file)->GetUniqueID());
    out.Str(file->GetFileName());
    out.End();
  }

  // Each statistic's face -> its list and id, for the source-file lists.
  C_FaceNames names(static_cast<size_t>(
      repo.ResInfos()->GetCount() + repo.ExtResInfos()->GetCount() +
      repo.AudioEquInfos()->GetCount() + repo.ExtAudioEquInfos()->GetCount() +
      repo.LabelCalls()->GetCount() + repo.Sections()->GetCount() +
      repo.RamAllocations()->GetCount()));
  auto writeShared = [&out](auto* stat, int32_t list, C_FaceNames& known) {
    known.Put(stat->Face(), C_FaceNames::S_Name{list, stat->GetId()});
    WriteShared(out, stat);
  };
  auto writeRefsAndRanges = [&out](auto* stat) {
    C_SrcFileLineList* refs = stat->GetSourceRefs();
    out.Head("refs", refs->GetCount(), refs->IdGenerator());
    for (int32_t r = 0; r < refs->GetCount(); ++r) {
      I_SrcFileLine* ref = refs->GetAt(r);
      out.Begin("ref");
      out.Num(static_cast<C_SrcFileLine*>(ref)->GetUniqueID());
      out.Num(ref->GetLineNo());
      out.Str(ref->GetFileName());
      out.End();
    }
    C_PrjStatAddrRangeList& ranges = stat->m_ranges;
    out.Head("ranges", ranges.GetCount(), ranges.IdGenerator());
    for (int32_t r = 0; r < ranges.GetCount(); ++r) {
      C_PrjStatAddrRange* range = static_cast<C_PrjStatAddrRange*>(ranges.GetAt(r));
      uint32_t startBank = 0, startAddress = 0, endBank = 0, endAddress = 0;
      range->GetStart(&startBank, &startAddress);
      range->GetEnd(&endBank, &endAddress);
      out.Begin("range");
      out.Num(range->GetUniqueID());
      out.Str(range->GetName());
      out.Str(range->GetSectionName());
      out.Num(startBank);
      out.Num(startAddress);
      out.Num(endBank);
      out.Num(endAddress);
      out.End();
    }
  };
  // One list: its head, then a line of each statistic (the fields every
  // kind shares, then its own) with its references and ranges.
  auto writeList = [&]<typename Stat>(int32_t no, auto* list, const char* tag, auto&& ownFields) {
    out.Begin("list");
    out.Num(no);
    out.Num(list->GetCount());
    out.Ids(list->IdGenerator());
    out.End();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      Stat* stat = static_cast<Stat*>(list->GetAt(i));
      out.Begin(tag);
      writeShared(stat, no, names);
      ownFields(stat);
      out.End();
      writeRefsAndRanges(stat);
    }
  };

  for (int32_t no : {kListRes, kListExtRes}) {
    writeList.template operator()<C_PrjStatResInfo>(
        no, no == kListRes ? repo.ResInfos() : repo.ExtResInfos(), "res", [&out](C_PrjStatResInfo* stat) {
          out.Str(stat->m_key.GetText());
          out.Num(stat->m_resType);
          out.Num(stat->m_index);
          // What only a conversion fills is not written: such a resource is
          // converted again.
          out.Num(stat->HasEventsOrIds() ? 1 : stat->m_changed);
          out.Str(stat->m_replaceName.GetText());
          out.Str(stat->m_sourceText.GetText());
          const ResSettingsRecord& settings = stat->m_settings;
          out.Num(settings.PowerSavingEnable);
          out.Num(settings.PowerRatio);
          out.Num(settings.PowerCompare);
          out.Num(settings.NscSwitch);
          out.Num(settings.NscLevel);
          out.Num(settings.VelLevel);
        });
  }
  for (int32_t no : {kListEqu, kListExtEqu}) {
    writeList.template operator()<C_PrjStatAudioEquInfo>(
        no, no == kListEqu ? repo.AudioEquInfos() : repo.ExtAudioEquInfos(), "equ",
        [&out](C_PrjStatAudioEquInfo* stat) {
          out.Str(stat->GetKey());
          out.Str(stat->GetName());
          out.Str(stat->GetReplaceName());
        });
  }
  writeList.template operator()<C_PrjStatLabelCallInfo>(
      kListLabel, repo.LabelCalls(), "label", [&out](C_PrjStatLabelCallInfo* stat) {
        out.Str(stat->m_name.GetText());
        out.Str(stat->m_tableIndexLabel.GetText());
        out.Num(stat->m_flag);
        out.Num(stat->m_callGroup);
      });
  writeList.template operator()<C_PrjStatSectionInfo>(
      kListSection, repo.Sections(), "section",
      [&out](C_PrjStatSectionInfo* stat) { out.Str(stat->GetName()); });
  writeList.template operator()<C_PrjStatRamAllocateInfo>(
      kListRam, repo.RamAllocations(), "ram", [&out](C_PrjStatRamAllocateInfo* stat) {
        out.Str(stat->m_name.GetText());
        out.Num(stat->m_size);
        out.Num(stat->m_start);
        out.Num(stat->m_end);
      });

  // Each source-file record's lists: the element ids with the statistic
  // each names ("<element id>:<list>:<statistic id>").
  auto writeElements = [&out, &names](auto* elements) {
    out.Num(elements->GetCount());
    out.Ids(elements->IdGenerator());
    // The items hold digits, colons, commas and "?" alone: nothing to
    // escape.
    out.Raw('\t');
    if (elements->GetCount() == 0) out.Raw('-');
    for (int32_t e = 0; e < elements->GetCount(); ++e) {
      uint32_t id = 0;
      auto value = elements->ValueAt(e);
      elements->GetAt(e, &value, &id);
      const C_FaceNames::S_Name* known = names.Find(value);
      if (e) out.Raw(',');
      out.Digits(id);
      out.Raw(':');
      if (!known) {
        out.Raw('?');
      } else {
        out.Digits(known->list);
        out.Raw(':');
        out.Digits(known->id);
      }
    }
  };
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    C_PrjStatSrcFileInfo* file = static_cast<C_PrjStatSrcFileInfo*>(files->GetAt(i));
    for (int32_t kind = 0; kind < kFileListCount; ++kind) {
      out.Begin("items");
      out.Num(i);
      out.Num(kind);
      switch (kind) {
        case kFileRes: writeElements(static_cast<C_PrjStatElementList<I_PrjStatResInfo*>*>(file->GetResInfoList())); break;
        case kFileEqu: writeElements(static_cast<C_PrjStatElementList<I_PrjStatAudioEquInfo*>*>(file->GetAudioEquInfoList())); break;
        case kFileLabel: writeElements(file->GetLabelCallInfoList()); break;
        case kFileSection: writeElements(file->GetSectionInfoList()); break;
        default: writeElements(file->GetRamAllocateInfoList()); break;
      }
      out.End();
    }
  }
  out.Begin("end");
  out.End();
}

// ---- Reading ------------------------------------------------------------------

namespace {

// Whether the text is a number as Writer::Digits writes one that is not
// negative: digits alone, without a leading zero.
bool IsPlainNumber(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the shared fields after the id into a statistic.
template <typename Reader, typename Stat>
bool ReadShared(Reader& in, Stat* stat) {
  int32_t values[7] = {};
  for (int32_t& value : values) {
    if (!in.Num(&value)) return false;
  }
  std::string text;
  if (!in.Str(&text)) return false;
  stat->SetValue1(values[0]);
  stat->SetValue2(values[1]);
  stat->SetValue3(values[2]);
  stat->SetValue4(values[3]);
  stat->SetValue5(values[4]);
  stat->SetValue6(values[5]);
  stat->SetValue7(values[6]);
  stat->SetText(text.c_str());
  return true;
}

}  // namespace

bool C_HubSnapshot::Load(const std::string& text, const std::string& project,
                         const std::string& chip, C_ModuleStatInfoMgr& hub, std::string* reason) {
  std::string why;
  auto refuse = [&](const std::string& because) {
    if (reason) *reason = because;
    return false;
  };
  if (!IsEmpty(hub)) return refuse("the statistics were already filled");
  const int32_t flag2 = hub.m_flag2;
  const std::string textA = hub.m_textA.GetText();
  const std::string textB = hub.m_textB.GetText();
  bool filled = Fill(text, project, chip, hub, &why);
  // What the hub holds now must be what the text says, to the last id: a
  // text that passes every line's check but describes something the lists
  // would not hold (out of order, a pair twice) is refused too.
  if (filled) {
    Writer check(text);
    Write(hub, project, chip, check);
    if (!check.Matches()) {
      filled = false;
      why = "it does not describe statistics the lists can hold";
    }
  }
  if (filled) return true;
  Empty(hub);
  hub.m_flag2 = flag2;
  hub.m_textA = textA.c_str();
  hub.m_textB = textB.c_str();
  return refuse(why);
}

bool C_HubSnapshot::Fill(const std::string& text, const std::string& project,
                         const std::string& chip, C_ModuleStatInfoMgr& hub, std::string* why) {
  Reader in(text);
  auto damaged = [&in, why]() {
    *why = "line " + std::to_string(in.LineNo()) + " is damaged";
    return false;
  };
  if (!in.Line(kHeader, 0)) {
    *why = "it is not of this version";
    return false;
  }
  std::string value;
  if (!in.Line("project", 1) || !in.Str(&value)) return damaged();
  if (value != project) {
    *why = "it is another project's";
    return false;
  }
  if (!in.Line("chip", 1) || !in.Str(&value)) return damaged();
  if (value != chip) {
    *why = "it was made for another chip";
    return false;
  }
  {
    int32_t flag2 = 0;
    std::string textA, textB;
    if (!in.Line("hub", 3) || !in.Num(&flag2) || !in.Str(&textA) || !in.Str(&textB)) {
      return damaged();
    }
    hub.m_flag2 = flag2;
    hub.m_textA = textA.c_str();
    hub.m_textB = textB.c_str();
  }
  for (C_SrcEventIndexInfo* place : {&hub.m_userCmdIndex, &hub.m_instrumentIndex}) {
    std::string name, file;
    int32_t line = 0, maxIndex = 0;
    if (!in.Line("place", 4) || !in.Str(&name) || name != place->GetName() || !in.Str(&file) ||
        !in.Num(&line) || !in.Num(&maxIndex)) {
      return damaged();
    }
    place->Set(file.c_str(), line, maxIndex);
  }

  // Each list's ids are set after its entries came in, then its generator.
  auto takeIds = [](auto& list, const std::vector<uint32_t>& ids, const S_IdState& state) {
    if (!IdsFit(ids, state) || static_cast<size_t>(list.GetCount()) != ids.size()) return false;
    for (size_t i = 0; i < ids.size(); ++i) {
      using Entry = typename std::remove_reference_t<decltype(list)>::Entry;
      static_cast<C_CUItem*>(static_cast<Entry*>(list.GetAt(static_cast<int32_t>(i))))
          ->SetUniqueID(ids[i]);
    }
    return list.IdGenerator().Restore(state.next, state.released);
  };

  C_InstrumentIndexInfo& instruments = hub.m_instrumentIndexInfo;
  {
    int32_t count = 0;
    S_IdState state;
    if (!in.Head("instruments", &count, &state)) return damaged();
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t id = 0;
      int32_t entryValue = 0;
      std::string file;
      if (!in.Line("instrument", 3) || !in.Num(&id) || !in.Num(&entryValue) || !in.Str(&file)) {
        return damaged();
      }
      auto* entry = new (std::nothrow) C_InstrumentIndexInfo::C_InstrumentInfo(file.c_str());
      if (!entry) return damaged();
      entry->m_value = entryValue;
      instruments.m_entries.Add(entry);
      ids.push_back(id);
    }
    if (!takeIds(instruments.m_entries, ids, state)) return damaged();
    std::string_view table;
    if (!in.Line("table", 1) || !in.Raw(&table)) return damaged();
    if (table != "-") {
      size_t at = 0;
      while (true) {
        const size_t comma = table.find(',', at);
        const std::string_view pair =
            table.substr(at, comma == std::string_view::npos ? comma : comma - at);
        const size_t colon = pair.find(':');
        uint32_t index = 0;
        int32_t position = 0;
        if (colon == std::string_view::npos || !Reader::Parse(pair.substr(0, colon), &index) ||
            !Reader::Parse(pair.substr(colon + 1), &position) ||
            index >= C_InstrumentIndexInfo::kIndexCount || instruments.m_table[index] ||
            !instruments.m_entries.GetAt(position)) {
          return damaged();
        }
        instruments.m_table[index] = instruments.m_entries.GetAt(position);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
      }
    }
  }

  C_ResInfoRepository& repo = hub.m_repository;
  C_PrjStatSrcFileInfoList* files = repo.SrcFiles();
  {
    int32_t count = 0;
    S_IdState state;
    if (!in.Head("files", &count, &state)) return damaged();
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t id = 0;
      std::string name;
      if (!in.Line("file", 2) || !in.Num(&id) || !in.Str(&name)) return damaged();
      auto* file = new (std::nothrow) C_PrjStatSrcFileInfo(name.c_str());
      if (!file) return damaged();
      files->Add(file);
      ids.push_back(id);
    }
    if (!takeIds(*files, ids, state)) return damaged();
  }

  // A statistic's list and id -> its face, for the source-file lists.
  const auto faceKey = [](int32_t list, uint32_t id) {
    return static_cast<uint64_t>(static_cast<uint32_t>(list)) << 32 | id;
  };
  std::unordered_map<uint64_t, void*> faces;
  // Texts and ids read for one statistic after another: their room is
  // made once.
  std::string refFile, rangeName, rangeSection, key, equName, replaceName, sourceText;
  std::vector<uint32_t> ids;
  // The source references and ranges after a statistic's own line.
  auto readRefsAndRanges = [&](auto* stat) {
    int32_t count = 0;
    S_IdState state;
    if (!in.Head("refs", &count, &state)) return false;
    ids.clear();
    for (int32_t r = 0; r < count; ++r) {
      uint32_t id = 0, line = 0;
      if (!in.Line("ref", 3) || !in.Num(&id) || !in.Num(&line) || !in.Str(&refFile)) return false;
      // The reference goes into the statistic alone: the source files'
      // lists are read whole further on, and would drop what registering
      // the statistic with its file put there. A file that has no record
      // gets one, as that registering gives it (the text then lacks the
      // record's lists and is refused).
      stat->GetSourceRefs()->AddLine(refFile.c_str(), line, 1);
      if (!files->FindByFileName(refFile.c_str())) {
        auto* file = new (std::nothrow) C_PrjStatSrcFileInfo(refFile.c_str());
        if (!file) return false;
        files->Add(file);
      }
      ids.push_back(id);
    }
    if (!takeIds(*stat->GetSourceRefs(), ids, state)) return false;
    if (!in.Head("ranges", &count, &state)) return false;
    ids.clear();
    for (int32_t r = 0; r < count; ++r) {
      uint32_t id = 0, startBank = 0, startAddress = 0, endBank = 0, endAddress = 0;
      if (!in.Line("range", 7) || !in.Num(&id) || !in.Str(&rangeName) || !in.Str(&rangeSection) ||
          !in.Num(&startBank) || !in.Num(&startAddress) || !in.Num(&endBank) ||
          !in.Num(&endAddress) ||
          !stat->CreateAddrRange(rangeName.c_str(), startBank, startAddress, endBank, endAddress)) {
        return false;
      }
      stat->m_ranges.GetAt(stat->m_ranges.GetCount() - 1)->SetSectionName(rangeSection.c_str());
      ids.push_back(id);
    }
    return takeIds(stat->m_ranges, ids, state);
  };
  // A list's head, then each statistic: its line (made by `make` from the
  // id, after the shared fields), its references and ranges.
  auto readList = [&](int32_t no, auto* list, const char* tag, size_t ownFields, auto make) {
    int32_t listNo = 0, count = 0;
    S_IdState state;
    if (!in.Line("list", 4) || !in.Num(&listNo) || listNo != no || !in.Num(&count) ||
        !in.Ids(&state) || count < 0) {
      return false;
    }
    std::vector<uint32_t> listIds;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t id = 0;
      if (!in.Line(tag, 9 + ownFields) || !in.Num(&id)) return false;
      // The shared fields come first on the line but are set once the
      // statistic is made from its own fields, which follow them.
      const size_t shared = in.NextField();
      for (int32_t skip = 0; skip < 8; ++skip) {
        std::string_view ignored;
        if (!in.Raw(&ignored)) return false;
      }
      auto* stat = make(in);
      if (!stat) return false;
      list->Add(stat);
      in.ReadFieldsFrom(shared);
      if (!ReadShared(in, stat)) return false;
      faces[faceKey(no, id)] = stat->Face();
      listIds.push_back(id);
      if (!readRefsAndRanges(stat)) return false;
    }
    return takeIds(*list, listIds, state);
  };

  C_PrjStatSrcFileInfoList* srcFiles = files;
  auto makeRes = [&](Reader& line) -> C_PrjStatResInfo* {
    int32_t resType = 0, index = 0, changed = 0, nscSwitch = 0;
    uint32_t powerSaving = 0, powerRatio = 0, powerCompare = 0, nscLevel = 0, velLevel = 0;
    if (!line.Str(&key) || !line.Num(&resType) || !line.Num(&index) || !line.Num(&changed) ||
        !line.Str(&replaceName) || !line.Str(&sourceText) || !line.Num(&powerSaving) ||
        !line.Num(&powerRatio) || !line.Num(&powerCompare) || !line.Num(&nscSwitch) ||
        !line.Num(&nscLevel) || !line.Num(&velLevel) || powerSaving > 0xFF ||
        powerRatio > 0xFFFF || powerCompare > 0xFFFF || nscLevel > 0xFFFF || velLevel > 0xFF) {
      return nullptr;
    }
    auto* stat = new (std::nothrow) C_PrjStatResInfo(key.c_str(), srcFiles);
    if (!stat) return nullptr;
    stat->m_resType = resType;
    stat->m_index = index;
    stat->m_changed = changed;
    stat->m_replaceName = replaceName.c_str();
    stat->m_sourceText = sourceText.c_str();
    stat->m_settings.PowerSavingEnable = static_cast<uint8_t>(powerSaving);
    stat->m_settings.PowerRatio = static_cast<uint16_t>(powerRatio);
    stat->m_settings.PowerCompare = static_cast<uint16_t>(powerCompare);
    stat->m_settings.NscSwitch = nscSwitch;
    stat->m_settings.NscLevel = static_cast<uint16_t>(nscLevel);
    stat->m_settings.VelLevel = static_cast<uint8_t>(velLevel);
    return stat;
  };
  auto makeEqu = [&](Reader& line) -> C_PrjStatAudioEquInfo* {
    if (!line.Str(&key) || !line.Str(&equName) || !line.Str(&replaceName)) return nullptr;
    auto* stat = new (std::nothrow) C_PrjStatAudioEquInfo(key.c_str(), srcFiles);
    if (!stat) return nullptr;
    stat->SetName(equName.c_str());
    stat->SetReplaceName(replaceName.c_str());
    return stat;
  };
  auto makeLabel = [srcFiles](Reader& line) -> C_PrjStatLabelCallInfo* {
    std::string name, tableIndexLabel;
    int32_t labelFlag = 0, group = 0;
    if (!line.Str(&name) || !line.Str(&tableIndexLabel) || !line.Num(&labelFlag) ||
        !line.Num(&group)) {
      return nullptr;
    }
    auto* stat = new (std::nothrow) C_PrjStatLabelCallInfo(name.c_str(), srcFiles);
    if (!stat) return nullptr;
    stat->m_tableIndexLabel = tableIndexLabel.c_str();
    stat->m_flag = labelFlag;
    stat->m_callGroup = group;
    return stat;
  };
  auto makeSection = [srcFiles](Reader& line) -> C_PrjStatSectionInfo* {
    std::string name;
    if (!line.Str(&name)) return nullptr;
    return new (std::nothrow) C_PrjStatSectionInfo(name.c_str(), srcFiles);
  };
  auto makeRam = [srcFiles](Reader& line) -> C_PrjStatRamAllocateInfo* {
    std::string name;
    uint32_t size = 0, start = 0, end = 0;
    if (!line.Str(&name) || !line.Num(&size) || !line.Num(&start) || !line.Num(&end)) {
      return nullptr;
    }
    auto* stat = new (std::nothrow) C_PrjStatRamAllocateInfo(name.c_str(), srcFiles, size);
    if (!stat) return nullptr;
    stat->m_start = start;
    stat->m_end = end;
    return stat;
  };
  if (!readList(kListRes, repo.ResInfos(), "res", 12, makeRes) ||
      !readList(kListExtRes, repo.ExtResInfos(), "res", 12, makeRes) ||
      !readList(kListEqu, repo.AudioEquInfos(), "equ", 3, makeEqu) ||
      !readList(kListExtEqu, repo.ExtAudioEquInfos(), "equ", 3, makeEqu) ||
      !readList(kListLabel, repo.LabelCalls(), "label", 4, makeLabel) ||
      !readList(kListSection, repo.Sections(), "section", 1, makeSection) ||
      !readList(kListRam, repo.RamAllocations(), "ram", 4, makeRam)) {
    return damaged();
  }

  // The source-file records' lists, made again element by element in the
  // order and with the ids they had.
  auto readElements = [&](auto* elements, std::initializer_list<int32_t> lists) {
    using Value = std::remove_reference_t<decltype(elements->ValueAt(0))>;
    int32_t count = 0;
    S_IdState state;
    std::string_view items;
    if (!in.Num(&count) || !in.Ids(&state) || !in.Raw(&items) || count < 0) return false;
    elements->RemoveAll();
    std::vector<uint32_t> ids;
    if (items != "-") {
      size_t at = 0;
      while (true) {
        const size_t comma = items.find(',', at);
        const std::string_view item =
            items.substr(at, comma == std::string_view::npos ? comma : comma - at);
        const size_t colon = item.find(':');
        uint32_t id = 0;
        int32_t listNo = -1;
        if (colon == std::string_view::npos || !Reader::Parse(item.substr(0, colon), &id)) {
          return false;
        }
        const std::string_view name = item.substr(colon + 1);
        const size_t second = name.find(':');
        uint32_t statId = 0;
        // The list and the id are written as numbers are written (no sign,
        // no leading zero): any other spelling names no statistic.
        if (second == std::string_view::npos || !Reader::Parse(name.substr(0, second), &listNo) ||
            std::find(lists.begin(), lists.end(), listNo) == lists.end() ||
            !IsPlainNumber(name.substr(0, second)) || !IsPlainNumber(name.substr(second + 1)) ||
            !Reader::Parse(name.substr(second + 1), &statId)) {
          return false;
        }
        auto face = faces.find(faceKey(listNo, statId));
        if (face == faces.end()) return false;
        elements->Add(static_cast<std::remove_const_t<Value>>(face->second));
        elements->SetIdAt(elements->GetCount() - 1, id);
        ids.push_back(id);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
      }
    }
    return static_cast<size_t>(count) == ids.size() && IdsFit(ids, state) &&
           elements->IdGenerator().Restore(state.next, state.released);
  };
  for (int32_t i = 0; i < files->GetCount(); ++i) {
    C_PrjStatSrcFileInfo* file = static_cast<C_PrjStatSrcFileInfo*>(files->GetAt(i));
    for (int32_t kind = 0; kind < kFileListCount; ++kind) {
      int32_t fileNo = -1, kindNo = -1;
      if (!in.Line("items", 6) || !in.Num(&fileNo) || fileNo != i || !in.Num(&kindNo) ||
          kindNo != kind) {
        return damaged();
      }
      bool read = false;
      switch (kind) {
        case kFileRes:
          read = readElements(
              static_cast<C_PrjStatElementList<I_PrjStatResInfo*>*>(file->GetResInfoList()),
              {kListRes, kListExtRes});
          break;
        case kFileEqu:
          read = readElements(
              static_cast<C_PrjStatElementList<I_PrjStatAudioEquInfo*>*>(file->GetAudioEquInfoList()),
              {kListEqu, kListExtEqu});
          break;
        case kFileLabel: read = readElements(file->GetLabelCallInfoList(), {kListLabel}); break;
        case kFileSection: read = readElements(file->GetSectionInfoList(), {kListSection}); break;
        default: read = readElements(file->GetRamAllocateInfoList(), {kListRam}); break;
      }
      if (!read) return damaged();
    }
  }
  if (!in.Line("end", 0) || !in.AtEnd()) return damaged();
  return true;
}
