/*
 * Checks that no LED output changes state too often within one window. CollectTriggers must run
 * first: it resets everything, then reads the thresholds and the maps from pins and events to
 * outputs. Samples and action events then become lists of position and state per output, in two
 * tables; for a whole time line, ReadResourceTriggers instead joins the edges of other checks'
 * lists, in milliseconds. Check merges both tables per output in position order and stops at the
 * first output that fails, leaving a message. The tables can also be saved to and loaded from a
 * cache file.
 */
#include "resources/melody/FlashFrequencyCheck.h"

#include "common/CUIniFile.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

namespace {

// An output that switches this many times within one window fails.
constexpr size_t kToggleLimit = 7;
// The number the messages give: more than this many toggles per second.
constexpr int kAllowedToggles = 3;
constexpr const char* kCacheFile = "LFFC.cache";

// Positions are computed in 64 bits and stored in 32; a value out of range sticks to the nearest
// limit instead of wrapping.
int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A whole decimal number, surrounding blanks allowed; false for anything
// else (an empty text, other characters, a value beyond 64 bits).
bool ParseNumber(const std::string& text, int64_t* value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  long long parsed = std::strtoll(begin, &end, 10);
  if (end == begin || errno != 0) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = parsed;
  return true;
}

template <typename T>
T* LedHubFace(I_ModuleStatInfoMgr* hub, int32_t id) {
  // The cast from void* is unchecked, so T must be the interface that belongs to the id. A null
  // hub or a refused query gives null.
  void* face = nullptr;
  if (!hub || !hub->QueryInterface(id, &face)) return nullptr;
  return static_cast<T*>(face);
}

}  // namespace

// The list only points at the entries and owns nothing. Whoever clears or replaces the vector must
// set it again, or to null for an empty list.
void C_TimingStatList::SetEntries(std::vector<S_LFFC_TimingStat>* entries) {
  m_entries = entries;
  m_cursor = 0;
}

int32_t C_TimingStatList::GetCount() const {
  return m_entries ? static_cast<int32_t>(m_entries->size()) : 0;
}

void C_TimingStatList::ResetToHead() { m_cursor = 0; }

int32_t C_TimingStatList::ResetToTail() {
  int32_t count = GetCount();
  // The cursor stands on the entry to be returned next, so the tail is count - 1 and the following
  // GetPrev returns the last entry.
  m_cursor = count > 0 ? count - 1 : 0;
  return count;
}

S_LFFC_TimingStat* C_TimingStatList::GetNext() {
  if (m_cursor < 0 || m_cursor >= GetCount()) return nullptr;
  // The cursor steps past the entry it returns. After the last one it equals the count, where both
  // directions give null until a reset.
  return &(*m_entries)[static_cast<size_t>(m_cursor++)];
}

S_LFFC_TimingStat* C_TimingStatList::GetPrev() {
  if (m_cursor < 0 || m_cursor >= GetCount()) return nullptr;
  S_LFFC_TimingStat* entry = &(*m_entries)[static_cast<size_t>(m_cursor)];
  // Stepping back from the first entry goes to the end.
  m_cursor = m_cursor == 0 ? GetCount() : m_cursor - 1;
  return entry;
}

S_LFFC_TimingStat* C_TimingStatList::GetAt(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &(*m_entries)[static_cast<size_t>(index)];
}


void C_FlashFrequencyCheck::Reset() {
  m_enabled = false;
  m_offThreshold = 0;
  m_onThreshold = 255;
  // A window of 1000 is one second in milliseconds, the unit in use while no sample rate is set.
  m_window = 1000;
  m_lastSample = -1;
  m_timeOffset = 0;
  Clear();
  m_pinChannels.clear();
  m_events.clear();
  m_toggles.clear();
  m_segments.clear();
  m_cacheFolder.clear();
  m_cacheSection.clear();
}

int32_t C_FlashFrequencyCheck::CollectTriggers(I_ModuleStatInfoMgr* hub, const char* cacheFolder,
                                               const char* cacheSection) {
  Reset();
  auto* config = LedHubFace<I_SynthLibConfigInfoMgr>(hub, kHubSynthLibConfig);
  // Without a configuration the result is still 1: m_enabled stays false, and the sample, action
  // and check calls then return 1 without doing anything.
  if (!config) return 1;
  m_enabled = config->GetLFFC_Enable() != 0;
  if (!m_enabled) return 1;
  m_cacheFolder = cacheFolder ? cacheFolder : "";
  m_cacheSection = cacheSection ? cacheSection : "";
  m_onThreshold = config->GetLFFC_LightOnTh();
  m_offThreshold = config->GetLFFC_LightOffTh();
  ReadPins(hub);
  int32_t eventCount = config->GetLFFCEventCount();
  for (int32_t e = 0; e < eventCount; ++e) {
    int32_t mainIndex = 0, subIndex = 0, count = 0;
    const int32_t* outputs = nullptr;
    if (!config->GetLFFCEvent(e, &mainIndex, &subIndex, &count, &outputs) || !outputs) continue;
    // The main index goes in the high byte and the sub index in the low one: 2 and 5 give 0x0205.
    // SetActionTriggers looks events up by a key of the same form.
    uint16_t key = static_cast<uint16_t>(((mainIndex & 0xFF) << 8) | (subIndex & 0xFF));
    std::vector<S_EventOutput>& list = m_events[key];
    // The count comes from the configuration and is capped at kLFFCMaxBreakpoints; a negative
    // count reads nothing.
    for (int32_t i = 0; i < std::min(count, kLFFCMaxBreakpoints); ++i) {
      // Each word packs the output id in its low 16 bits and the level in the next 8: 0x00010203
      // is output 0x0203 with level 1.
      list.push_back({static_cast<uint16_t>(outputs[i] & 0xFFFF), (outputs[i] >> 16) & 0xFF});
    }
  }
  return 1;
}

// Each converted Flexpin pin drives its own output and every other bit of
// its multi-pin mask on the same port; the sample channel of pin i is
// 253 - i.
void C_FlashFrequencyCheck::ReadPins(I_ModuleStatInfoMgr* hub) {
  auto* pins = LedHubFace<I_FlexpinPinMapInfoMgr>(hub, kHubFlexpinPinMap);
  if (!pins) return;
  bool fromOne = pins->GetMapValueC() == 2;
  for (int32_t i = 0; i < kFlexpinPinCount; ++i) {
    uint16_t port = 0;
    uint8_t bit = 0;
    uint64_t mask = 0;
    const S_FlexpinCurveRecord* record = pins->GetPin(i, &port, &bit, nullptr, nullptr, nullptr, &mask);
    if (!record || record->Convert == 0) continue;
    // Output ids count ports from 0, so a map that counts from 1 is shifted down.
    if (fromOne) --port;
    uint16_t base = static_cast<uint16_t>((port & 0xFF) << 8);
    std::vector<uint16_t>& outputs = m_pinChannels[static_cast<uint8_t>(253 - i)];
    // An output id is the port in the high byte and the bit in the low one: port 1, bit 3 gives
    // 0x0103.
    outputs.push_back(static_cast<uint16_t>(base + bit));
    for (uint32_t b = 0; b < 64; ++b) {
      // The pin's own bit was added above and is skipped here. With bit 1 and mask 0b1010 only bit
      // 3 is added.
      if ((mask >> b) & 1 && b != bit) outputs.push_back(static_cast<uint16_t>(base + (b & 0xFF)));
    }
  }
}

void C_FlashFrequencyCheck::AppendShifted(I_FlashFrequencyCheck* other, bool flexpin,
                                          int64_t length, int64_t offset, C_TriggerTable* into) {
  int64_t rate = other->GetSampleRate();
  int32_t count = 0;
  const uint16_t* ids = flexpin ? other->GetFpnTriggerIds(&count) : other->GetUsrTriggerIds(&count);
  // The ids are copied because the pointer leads into storage owned by the other check. It may be
  // null when there are none, which gives an empty list.
  std::vector<uint16_t> idList(ids, ids + (ids ? count : 0));
  for (uint16_t id : idList) {
    // The other check may answer every id with the same view object, so each list is used up
    // before the next one is asked for.
    I_TimingStatList* list = flexpin ? other->GetFpnTriggerList(id) : other->GetUsrTriggerList(id);
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      const S_LFFC_TimingStat* entry = list->GetAt(i);
      // Sample positions become milliseconds, widened first so the product cannot overflow: 22050
      // at rate 44100 is 500. With rate 0 they are milliseconds already. For a length of 5000,
      // positions up to 1000 and from 4000 on are kept by the test below.
      int64_t p = rate > 0 ? int64_t{entry->position} * 1000 / rate : entry->position;
      // The inside of a resource is covered by its own check; only its edges
      // can meet the neighbours on the time line.
      if (p > 1000 && p < length - 1000) continue;
      (*into)[id].push_back({ClampToInt32(offset + p), entry->state});
    }
  }
}

// Adds one resource at the current end of the time line and moves that end behind it. After a
// resource of 2500 ms and AddTimeOffset(100), the next one starts at 2600. The joined positions
// are in milliseconds, which fits the rate of 0 and the window of 1000 that Reset leaves.
int32_t C_FlashFrequencyCheck::ReadResourceTriggers(I_FlashFrequencyCheck* other, const char* name) {
  if (!other) return 0;
  int64_t rate = other->GetSampleRate();
  int64_t length = rate > 0 ? int64_t{other->GetTotalLength()} * 1000 / rate : other->GetTotalLength();
  AppendShifted(other, true, length, m_timeOffset, &m_fpnTriggers);
  AppendShifted(other, false, length, m_timeOffset, &m_usrTriggers);
  m_segments.push_back({name ? name : "", m_timeOffset, m_timeOffset + length - 1});
  m_timeOffset += length;
  return 1;
}

int32_t C_FlashFrequencyCheck::AddTimeOffset(int32_t ms) {
  m_timeOffset += ms;
  return 1;
}

int32_t C_FlashFrequencyCheck::SetSampleTriggers(uint32_t channel, const int16_t* samples,
                                                 uint32_t count, uint32_t sampleRate) {
  if (!m_enabled) return 1;
  m_sampleRate = sampleRate;
  // Positions are sample indexes here, so a window of one second is as many samples as the rate.
  m_window = static_cast<int32_t>(std::min<uint32_t>(sampleRate, INT32_MAX));
  m_totalLength = count;
  m_lastSample = -1;
  std::vector<S_LFFC_TimingStat> list;
  // Writing i + 1 < count rather than i < count - 1 keeps a count of 0 from wrapping. The last
  // sample is not examined.
  for (uint32_t i = 0; samples && i + 1 < count; ++i) {
    int32_t v = samples[i];
    // Runs of one value are skipped early, as they cannot change the state.
    if (m_lastSample != -1 && m_lastSample == v) continue;
    m_lastSample = v;
    // State 1 is on, 0 is off and 2 lies between the thresholds. With on at 200 and off at 50, a
    // sample of 200 gives 1, 120 gives 2 and 50 gives 0.
    int32_t state = v >= m_onThreshold ? 1 : v > m_offThreshold ? 2 : 0;
    // An in-between state is stored only as the very first entry, so wavering around one threshold
    // adds no toggles. With the same thresholds, samples 0, 120, 220, 120, 220, 10, 10 store state
    // 0 at 0, 1 at 2 and 0 at 5.
    if (list.empty() || (state != list.back().state && state != 2)) {
      list.push_back({ClampToInt32(i), state});
    }
  }
  auto outputs = m_pinChannels.find(static_cast<uint8_t>(channel & 0xFF));
  if (outputs == m_pinChannels.end()) return 1;
  // The list is assigned, not appended: a later call that reaches the same output replaces what an
  // earlier one stored.
  for (uint16_t id : outputs->second) m_fpnTriggers[id] = list;
  return 1;
}

int32_t C_FlashFrequencyCheck::SetActionTriggers(I_CUList<I_ActionEvent>* events,
                                                 uint32_t totalLength, uint32_t sampleRate) {
  if (!m_enabled) return 1;
  // Null removes the action triggers and leaves those made from samples. A list that is given adds
  // to the triggers already there.
  if (!events) {
    m_usrTriggers.clear();
    m_usrView.SetEntries(nullptr);
    return 1;
  }
  m_totalLength = totalLength;
  m_sampleRate = sampleRate;
  m_window = sampleRate > 0 ? static_cast<int32_t>(std::min<uint32_t>(sampleRate, INT32_MAX)) : 1000;
  events->ResetToHead();
  while (I_ActionEvent* event = events->GetNext()) {
    if (event->GetType() > 127) continue;
    // The position must be in the same unit as m_window: samples when there is a rate,
    // milliseconds otherwise.
    uint32_t position = sampleRate > 0 ? event->GetSamplePos() : event->GetTime();
    uint16_t key = static_cast<uint16_t>(((event->GetType() << 8) + event->GetParam()) & 0xFFFF);
    auto outputs = m_events.find(key);
    if (outputs == m_events.end()) continue;
    for (const S_EventOutput& output : outputs->second) {
      m_usrTriggers[output.outputId].push_back({ClampToInt32(position), output.level});
    }
  }
  return 1;
}

int32_t C_FlashFrequencyCheck::Check() {
  if (!m_enabled) return 1;
  // The set joins the ids of both tables, so an output driven by samples and by events is tested
  // once, with all its triggers together.
  std::set<uint16_t> ids;
  for (const auto& entry : m_fpnTriggers) ids.insert(entry.first);
  for (const auto& entry : m_usrTriggers) ids.insert(entry.first);
  std::vector<S_LFFC_TimingStat> entries;
  for (uint16_t id : ids) {
    entries.clear();
    for (const C_TriggerTable* table : {&m_fpnTriggers, &m_usrTriggers}) {
      auto found = table->find(id);
      // Sample triggers go in before event triggers, and the stable sort keeps that order at equal
      // positions.
      if (found != table->end()) entries.insert(entries.end(), found->second.begin(), found->second.end());
    }
    // In position order, equal positions as they came; triggers collected
    // in time order already are, and are not sorted again.
    auto byPosition = [](const S_LFFC_TimingStat& a, const S_LFFC_TimingStat& b) {
      return a.position < b.position;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), byPosition)) {
      std::stable_sort(entries.begin(), entries.end(), byPosition);
    }
    for (const S_LFFC_TimingStat& entry : entries) {
      // The first failure ends the check, so one run reports one output at most.
      if (!TestToggle(id, entry)) return 0;
    }
  }
  return 1;
}

// The window test: an output's changes of state are kept while they lie
// within one window of the newest; the 7th within a window fails.
int32_t C_FlashFrequencyCheck::TestToggle(uint16_t outputId, const S_LFFC_TimingStat& entry) {
  std::deque<S_LFFC_TimingStat>& history = m_toggles[outputId];
  // An in-between state or a repeat of the last state is no toggle. Entries must arrive in
  // position order, since the last one kept is taken as the newest.
  if (entry.state != 2 && (history.empty() || history.back().state != entry.state)) {
    history.push_back(entry);
  }
  if (history.size() < kToggleLimit) return 1;
  // Held in 64 bits so that the subtraction below cannot overflow for positions far apart.
  int64_t newest = history.back().position;
  std::erase_if(history, [&](const S_LFFC_TimingStat& old) {
    // With a window of 1000, changes at 0, 100 and so on to 600 all stay and fail. Changes every
    // 200 up to 1200 lose those at 0 and 200, which leaves five and passes.
    return newest - old.position >= m_window;
  });
  if (history.size() < kToggleLimit) return 1;
  Report(outputId, history);
  return 0;
}

void C_FlashFrequencyCheck::Report(uint16_t outputId, const std::deque<S_LFFC_TimingStat>& history) {
  C_CUString line;
  // A sample rate means the positions are sample indexes; otherwise they are milliseconds and can
  // be traced back to a resource on the time line.
  if (m_sampleRate > 0) {
    line.Format("LED Flash frequency exceed %d times in one second between sample pos(%d) and sample pos(%d).\n",
                kAllowedToggles, history.front().position, history.back().position);
  } else {
    line.Format("LED Flash frequency exceed %d times in one second between %s and %s.\n", kAllowedToggles,
                PositionText(history.front().position).c_str(),
                PositionText(history.back().position).c_str());
  }
  m_message += line;
  // Splits the output id into port and bit again: 0x0103 is shown as (BP1.3).
  line.Format("(BP%d.%d)", outputId >> 8, outputId & 0xFF);
  m_message += line;
}

std::string C_FlashFrequencyCheck::PositionText(int32_t position) {
  std::string text = std::to_string(position) + " ms";
  C_CUString where;
  DescribeTime(&where, position);
  if (!where.empty()) text += "(" + where + ")";
  return text;
}

// Names the first segment that holds the time, counted from the segment's own start: 1500 in a
// segment starting at 1200 reads "at 300 ms of" its name. A time outside every segment, such as a
// gap, leaves the text empty.
C_CUString* C_FlashFrequencyCheck::DescribeTime(C_CUString* out, int32_t ms) {
  if (!out) return out;
  out->Empty();
  for (const S_Segment& segment : m_segments) {
    if (segment.start <= ms && ms < segment.end) {
      out->Format("at %d ms of %s", ClampToInt32(ms - segment.start), segment.name.c_str());
      break;
    }
  }
  return out;
}

std::string C_FlashFrequencyCheck::CachePath() const {
  std::string path = m_cacheFolder;
  // An empty folder gets no slash, which would point at the root; the bare file name is then
  // relative to the working directory.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kCacheFile;
}

namespace {

// "id,position,state,position,state..." of one output.
std::string CacheLine(uint16_t id, const std::vector<S_LFFC_TimingStat>& entries) {
  // The id is written as a signed 16-bit number, so 0xFF01 appears as -255. Reading masks it with
  // 0xFFFF and gets 0xFF01 back.
  std::string line = std::to_string(static_cast<int16_t>(id));
  for (const S_LFFC_TimingStat& entry : entries) {
    line += "," + std::to_string(entry.position) + "," + std::to_string(entry.state);
  }
  return line;
}

// One cache line back into an output's entries; a last unpaired number is
// ignored. False for a token that is not a number.
bool ParseCacheLine(const std::string& line, uint16_t* id, std::vector<S_LFFC_TimingStat>* entries) {
  std::vector<int64_t> numbers;
  size_t start = 0;
  // The <= lets an empty line or a trailing comma yield one empty token, which ParseNumber
  // rejects. Past the loop there is therefore at least one number, the id.
  while (start <= line.size()) {
    size_t comma = line.find(',', start);
    if (comma == std::string::npos) comma = line.size();
    int64_t value = 0;
    if (!ParseNumber(line.substr(start, comma - start), &value)) return false;
    numbers.push_back(value);
    start = comma + 1;
  }
  *id = static_cast<uint16_t>(numbers[0] & 0xFFFF);
  for (size_t i = 1; i + 1 < numbers.size(); i += 2) {
    entries->push_back({ClampToInt32(numbers[i]), ClampToInt32(numbers[i + 1])});
  }
  return true;
}

bool ReadNumber(C_CUIniFile* ini, const char* section, const char* key, int64_t fallback,
                int64_t* value) {
  const char* text = ini->GetString(section, key, 0, 0);
  // A missing key is no error and gives the fallback; only text that is present but not a number
  // fails.
  if (!text) {
    *value = fallback;
    return true;
  }
  return ParseNumber(text, value);
}

// The table written under prefix: "<prefix>Num" lines "<prefix>0"... The
// whole table is read before anything is kept: a count beyond the lines
// present or a bad number fails.
bool ReadCacheTable(C_CUIniFile* ini, const char* section, const std::string& prefix,
                    std::map<uint16_t, std::vector<S_LFFC_TimingStat>>* table) {
  int64_t count = 0;
  if (!ReadNumber(ini, section, (prefix + "Num").c_str(), 0, &count)) return false;
  // No table can have more lines than its section has keys, so a damaged count is refused before
  // the loop starts. A missing count reads as 0 and gives an empty table.
  if (count < 0 || count > ini->GetKeyCount(section)) return false;
  for (int64_t i = 0; i < count; ++i) {
    const char* line = ini->GetString(section, (prefix + std::to_string(i)).c_str(), 0, 0);
    uint16_t id = 0;
    std::vector<S_LFFC_TimingStat> entries;
    if (!line || !ParseCacheLine(line, &id, &entries)) return false;
    // Lines with the same id are joined in file order rather than replacing one another.
    std::vector<S_LFFC_TimingStat>& kept = (*table)[id];
    kept.insert(kept.end(), entries.begin(), entries.end());
  }
  return true;
}

void WriteCacheTable(C_CUIniFile* ini, const char* section, const std::string& prefix,
                     const std::map<uint16_t, std::vector<S_LFFC_TimingStat>>& table) {
  ini->SetString(section, (prefix + "Num").c_str(), std::to_string(table.size()).c_str(), 1, 0, 0);
  int index = 0;
  for (const auto& [id, entries] : table) {
    ini->SetString(section, (prefix + std::to_string(index++)).c_str(), CacheLine(id, entries).c_str(), 1,
                   0, 0);
  }
}

}  // namespace

// Returns 0 when no section was set, which is also the case while the check is disabled, 1 when
// written and -1 when the file could not be saved.
int32_t C_FlashFrequencyCheck::SaveCache() {
  if (m_cacheSection.empty()) return 0;
  std::string path = CachePath();
  C_CUIniFile ini(path.c_str());
  ini.Load();  // other sections survive; a missing file starts empty
  const char* section = m_cacheSection.c_str();
  // Lines of a larger earlier table must not linger.
  if (ini.FindSection(section) >= 0) ini.DeleteSection(section);
  ini.SetString(section, "TotalLength", std::to_string(m_totalLength).c_str(), 1, 0, 0);
  ini.SetString(section, "SampleRate", std::to_string(m_sampleRate).c_str(), 1, 0, 0);
  WriteCacheTable(&ini, section, "FpnTrgBP", m_fpnTriggers);
  WriteCacheTable(&ini, section, "UsrTrgBP", m_usrTriggers);
  // A cache that cannot be written is only a cache: the caller warns, and
  // the next build checks again.
  return ini.Save() ? 1 : -1;
}

int32_t C_FlashFrequencyCheck::LoadCache() {
  if (m_cacheSection.empty()) return 0;
  std::string path = CachePath();
  C_CUIniFile ini(path.c_str());
  if (!ini.Load()) return 0;
  const char* section = m_cacheSection.c_str();
  int64_t total = -1, rate = 0;
  // The fallback of -1 makes a missing length fail the range test, so a file without this section
  // is not taken for an empty result.
  if (!ReadNumber(&ini, section, "TotalLength", -1, &total) || total <= 0 || total > UINT32_MAX) return 0;
  if (!ReadNumber(&ini, section, "SampleRate", m_sampleRate, &rate) || rate < 0 || rate > UINT32_MAX) {
    return 0;
  }
  // Both tables are read into locals first, so a cache that fails halfway leaves the current state
  // untouched.
  C_TriggerTable fpn, usr;
  if (!ReadCacheTable(&ini, section, "FpnTrgBP", &fpn) || !ReadCacheTable(&ini, section, "UsrTrgBP", &usr)) {
    return 0;
  }
  m_totalLength = static_cast<uint32_t>(total);
  m_sampleRate = static_cast<uint32_t>(rate);
  m_fpnTriggers = std::move(fpn);
  m_usrTriggers = std::move(usr);
  // The views may still point at lists of the replaced tables, so they are emptied.
  m_fpnView.SetEntries(nullptr);
  m_usrView.SetEntries(nullptr);
  return 1;
}

// The returned pointer leads into the ids vector and holds until the same getter is called again.
// With no outputs it is null and the count is 0.
const uint16_t* C_FlashFrequencyCheck::CollectIds(const C_TriggerTable& table,
                                                  std::vector<uint16_t>* ids, int32_t* count) {
  ids->clear();
  for (const auto& entry : table) ids->push_back(entry.first);  // the map is ascending
  if (count) *count = static_cast<int32_t>(ids->size());
  return ids->empty() ? nullptr : ids->data();
}

const uint16_t* C_FlashFrequencyCheck::GetFpnTriggerIds(int32_t* count) {
  return CollectIds(m_fpnTriggers, &m_fpnIds, count);
}

const uint16_t* C_FlashFrequencyCheck::GetUsrTriggerIds(int32_t* count) {
  return CollectIds(m_usrTriggers, &m_usrIds, count);
}

I_TimingStatList* C_FlashFrequencyCheck::ViewOf(C_TriggerTable& table, uint16_t outputId,
                                                C_TimingStatList* view) {
  auto found = table.find(outputId);
  if (found == table.end()) return nullptr;
  // Each table has one view, so asking for another output redirects the list handed out before. An
  // unknown id returns null and leaves the view as it was.
  view->SetEntries(&found->second);
  return view;
}

I_TimingStatList* C_FlashFrequencyCheck::GetFpnTriggerList(uint16_t outputId) {
  return ViewOf(m_fpnTriggers, outputId, &m_fpnView);
}

I_TimingStatList* C_FlashFrequencyCheck::GetUsrTriggerList(uint16_t outputId) {
  return ViewOf(m_usrTriggers, outputId, &m_usrView);
}

// Drops only the collected triggers, length and rate. Thresholds, pin and event maps, toggle
// histories and segments stay until Reset.
int32_t C_FlashFrequencyCheck::Clear() {
  m_totalLength = 0;
  m_sampleRate = 0;
  m_fpnTriggers.clear();
  m_usrTriggers.clear();
  // The views pointed into the tables just emptied.
  m_fpnView.SetEntries(nullptr);
  m_usrView.SetEntries(nullptr);
  return 1;
}

