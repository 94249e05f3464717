// The instrument-table reader stand-in: reads the IDT text format
// described in IdtscanApi.h into instrument and drum entries.
#include "outside/Idtscan/IdtscanReader.h"

#include "common/OutputLine.h"
#include "platform/File.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Parses a text table of instruments and drums line by line and keeps the result for lookup by
// index. ReadFile splits each line into words and hands them to ReadStatement, which opens a new
// entry or adds a sample, envelope or voice file to the one in m_current. An entry is checked for
// content only when the next one starts or the text ends. Any error goes through Fail, which
// reports it and empties the whole table, so a failed read leaves no entries. The reader owns its
// entries, and they own the samples and envelopes they make.
constexpr int32_t kLastIndex = 127;
// Highest note accepted for the unity, lower and upper keys of a sample.
constexpr int32_t kLastNote = 119;

// Plain storage for one sample line. The setters check nothing, since ReadSample tests the ranges
// before it calls them; a null text is stored as an empty one.
class C_IdtSample final : public I_IdtSample {
 public:
  const char* GetFileName() override { return m_fileName.c_str(); }
  void SetFileName(const char* name) override { m_fileName = name ? name : ""; }
  const char* GetPath() override { return m_path.c_str(); }
  void SetPath(const char* path) override { m_path = path ? path : ""; }
  uint32_t GetSampleRate() override { return m_rate; }
  void SetSampleRate(uint32_t rate) override { m_rate = rate; }
  int32_t GetLoopStart() override { return m_loopStart; }
  void SetLoopStart(int32_t start) override { m_loopStart = start; }
  int32_t GetLine() override { return m_line; }
  void SetLine(int32_t line) override { m_line = line; }
  int32_t GetUnityNote() override { return m_unity; }
  void SetUnityNote(int32_t note) override { m_unity = note; }
  float GetCent() override { return m_cent; }
  void SetCent(float cent) override { m_cent = cent; }
  int32_t GetUpperKey() override { return m_upper; }
  void SetUpperKey(int32_t key) override { m_upper = key; }
  int32_t GetLowerKey() override { return m_lower; }
  void SetLowerKey(int32_t key) override { m_lower = key; }
  int32_t GetLoopLength() override { return m_loopLength; }
  void SetLoopLength(int32_t length) override { m_loopLength = length; }
  uint8_t IsHQ() override { return m_hq; }
  void SetOneShot(int32_t oneShot) override { m_oneShot = oneShot; }
  int32_t GetOneShot() override { return m_oneShot; }

  // Not part of the interface as an override, so it is called on the concrete class; this is why
  // Made returns C_IdtSample.
  void SetHQ(uint8_t hq) { m_hq = hq; }

 private:
  std::string m_fileName, m_path;
  uint32_t m_rate = 0;
  int32_t m_loopStart = 0, m_line = 0, m_unity = 0, m_upper = 0, m_lower = 0;
  int32_t m_loopLength = 0, m_oneShot = 0;
  float m_cent = 0;
  uint8_t m_hq = 0;
};

// Holds the name from a VoiceFile statement and the line it stood in. The path stays empty until a
// caller sets it, as the reader fills in only the name.
class C_IdtVoiceFile final : public I_IdtVoiceFile {
 public:
  C_IdtVoiceFile(std::string name, int32_t line) : m_fileName(std::move(name)), m_line(line) {}
  const char* GetFileName() override { return m_fileName.c_str(); }
  void SetFileName(const char* name) override { m_fileName = name ? name : ""; }
  const char* GetPath() override { return m_path.c_str(); }
  void SetPath(const char* path) override { m_path = path ? path : ""; }
  int32_t GetLine() override { return m_line; }

 private:
  std::string m_fileName, m_path;
  int32_t m_line;
};

// One entry of the table, instrument or drum. It either names a voice file or holds samples;
// ReadStatement and ReadSample enforce that choice, not this class. Samples and envelopes made
// here live as long as the entry, and pointers to them stay valid while more are added, because
// the vectors hold them through unique_ptr.
class C_IdtInstrument final : public I_IdtInstrument {
 public:
  C_IdtInstrument(int32_t index, int32_t line, bool drum)
      : m_index(index), m_line(line), m_drum(drum) {}

  int32_t GetIndex() override { return m_index; }
  int32_t GetLine() override { return m_line; }
  int32_t GetType() override { return m_type; }
  void SetType(int32_t type) override { m_type = type; }
  int32_t Reserved4() override { return 0; }
  int32_t Reserved5() override { return 0; }
  IdtEnvelope* GetEnvelope() override { return m_envelope; }
  void SetEnvelope(IdtEnvelope* envelope) override { m_envelope = envelope; }
  // Makes an envelope of zeros marked with the entry's line and keeps ownership, but does not
  // select it: GetEnvelope returns it only after SetEnvelope.
  IdtEnvelope* NewEnvelope() override {
    m_envelopes.push_back(std::make_unique<IdtEnvelope>(IdtEnvelope{0, 0, 0, 0, m_line}));
    return m_envelopes.back().get();
  }
  // The presence of a voice file is what marks a voice-melody entry; there is no separate flag to
  // keep in step.
  bool IsVoiceMelody() override { return m_voice != nullptr; }
  int32_t Reserved10() override { return 0; }
  int32_t Reserved11() override { return 0; }
  I_IdtVoiceFile* GetVoiceFile() override { return m_voice.get(); }
  int32_t Reserved13() override { return 0; }
  int32_t Reserved14() override { return 0; }
  int32_t Reserved15() override { return 0; }
  I_IdtSample* GetDrumSample() override { return m_drumSample; }
  void SetDrumSample(I_IdtSample* sample) override { m_drumSample = sample; }
  // Only creates the sample; it becomes the drum's sample once it is passed to SetDrumSample.
  I_IdtSample* NewDrumSample() override { return Made(); }
  uint32_t GetSampleCount() override { return static_cast<uint32_t>(m_samples.size()); }
  I_IdtSample* GetSample(uint32_t index) override {
    return index < m_samples.size() ? m_samples[index] : nullptr;
  }
  I_IdtSample* NewSample() override { return Made(); }
  // Stores the bare pointer without taking ownership, so a sample that was not made by this entry
  // must outlive it. Null is ignored.
  void AddSample(I_IdtSample* sample) override {
    if (sample) m_samples.push_back(sample);
  }
  int32_t GetTakenCount() override { return m_taken; }

  bool IsDrum() const { return m_drum; }
  // An envelope alone does not count as content, so an entry with nothing else is refused by
  // FinishEntry.
  bool HasContent() const { return m_voice || !m_samples.empty() || m_drumSample; }
  void SetVoiceFile(std::string name, int32_t line) {
    m_voice = std::make_unique<C_IdtVoiceFile>(std::move(name), line);
  }
  // Shared by NewSample and NewDrumSample. The sample is owned from here on, even if it is never
  // attached to the entry.
  C_IdtSample* Made() {
    m_made.push_back(std::make_unique<C_IdtSample>());
    return m_made.back().get();
  }
  // Counts how often the entry was reported as taken through InstrumentTaken or DrumTaken.
  void Take() { ++m_taken; }

 private:
  int32_t m_index, m_line;
  bool m_drum;
  int32_t m_type = 0, m_taken = 0;
  IdtEnvelope* m_envelope = nullptr;
  std::vector<std::unique_ptr<IdtEnvelope>> m_envelopes;
  std::unique_ptr<C_IdtVoiceFile> m_voice;
  // Owns every sample made by this entry; m_samples and m_drumSample only point at samples.
  std::vector<std::unique_ptr<C_IdtSample>> m_made;
  std::vector<I_IdtSample*> m_samples;
  I_IdtSample* m_drumSample = nullptr;
};

// Splits a line into words: blanks separate them, double quotes hold a
// word with blanks, ';' or '#' outside quotes ends the line. False for an
// unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // '\r' counts as a blank, so lines of a CRLF file split the same way as others.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == ';' || c == '#') {
      break;
    } else if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos) return false;
      // The quotes are dropped and the text between them is taken as it is, with no escapes. An
      // empty pair "" still gives a word, which counts towards the number a statement expects.
      words->push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      // An unquoted word runs to the next blank, so a quote inside it is an ordinary character.
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
        ++end;
      words->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

// A whole decimal integer within [low, high].
bool ParseInt(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // The end test refuses trailing characters, as in "12x", and the value is stored only after all
  // tests, so a failure leaves the caller's variable alone.
  if (*end != '\0' || errno == ERANGE || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// A decimal number; "nan", "inf" and hexadecimal forms are not numbers
// here. A value beyond the float range is kept (it becomes infinite).
bool ParseReal(const std::string& text, double* value) {
  // This character test is what shuts out "nan", "inf" and "0x10", all of which strtod would
  // accept.
  if (text.empty() || text.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // A text such as "e" passes the character test, but strtod consumes nothing and the end test
  // refuses it. "1e999" overflows a double and is refused as not finite.
  if (*end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// The reader itself. It may read several tables in turn, each ReadFile replacing the last one, and
// it ends with Release, which deletes it along with all entries.
class C_Idtscan final : public I_Idtscan {
 public:
  explicit C_Idtscan(platform::HWND owner) : m_owner(owner) {}

  void Release() override { delete this; }
  bool ReadFile(const char* path) override;
  int32_t Reserved2() override { return 0; }
  const char* GetFileName() override { return m_fileName.c_str(); }
  // Gives null for an index the table did not define. The entry stays owned by the reader and dies
  // with the next ReadFile or Release.
  I_IdtInstrument* GetInstrument(int32_t index) override { return Find(m_instruments, index); }
  I_IdtInstrument* GetDrum(int32_t index) override { return Find(m_drums, index); }
  int32_t Reserved6() override { return 0; }
  int32_t Reserved7() override { return 0; }
  int32_t InstrumentTaken(int32_t index) override { return Take(m_instruments, index); }
  int32_t DrumTaken(int32_t index) override { return Take(m_drums, index); }
  int32_t Reserved10() override { return 0; }
  int32_t GetOctaveBase() override { return m_octaveBase; }
  int32_t Reserved12() override { return 0; }
  int32_t Reserved13() override { return 0; }
  // Narrows the indexes that Instrument statements may use; drums keep 0 to 127. It has to be
  // called before ReadFile to affect that read, and it stays in force for later ones. A bad range
  // returns 0 and leaves the old one in place.
  int32_t SetIndexRange(int32_t low, int32_t high) override {
    if (low < 0 || high > kLastIndex || low > high) return 0;
    m_low = low;
    m_high = high;
    return 1;
  }

 private:
  using EntryMap = std::map<int32_t, std::unique_ptr<C_IdtInstrument>>;

  // Uses find because operator[] would insert an empty entry for an index that is merely asked
  // about.
  static C_IdtInstrument* Find(EntryMap& map, int32_t index) {
    const auto found = map.find(index);
    return found == map.end() ? nullptr : found->second.get();
  }
  // Returns 1 when the entry exists and was counted, otherwise 0.
  static int32_t Take(EntryMap& map, int32_t index) {
    C_IdtInstrument* entry = Find(map, index);
    if (!entry) return 0;
    entry->Take();
    return 1;
  }

  bool Fail(int32_t line, const std::string& text);
  bool ReadStatement(const std::vector<std::string>& words, int32_t line);
  bool StartEntry(const std::vector<std::string>& words, int32_t line, bool drum);
  bool ReadSample(const std::vector<std::string>& words, int32_t line);
  bool ReadEnvelope(const std::vector<std::string>& words, int32_t line);
  bool FinishEntry();

  platform::HWND m_owner;
  std::string m_fileName;
  int32_t m_octaveBase = 4;
  // ReadFile does not reset this range, unlike the octave base.
  int32_t m_low = 0, m_high = kLastIndex;
  EntryMap m_instruments, m_drums;
  // Points into one of the two maps, or is null before the first entry, so it must be cleared
  // whenever they are.
  C_IdtInstrument* m_current = nullptr;
};

// Returns false in every case, so callers can report and leave in one statement. The message goes
// to the owner window if there is one, otherwise to stderr.
bool C_Idtscan::Fail(int32_t line, const std::string& text) {
  if (m_owner) {
    SendOutputLine(m_owner, OUTPUT_ERROR, text.c_str(), m_fileName.c_str(), line);
  } else {
    std::fprintf(stderr, "%s(%d): Error: %s\n", m_fileName.c_str(), line, text.c_str());
  }
  // Discards entries that were read correctly too, so a caller cannot mistake half a table for a
  // whole one. Callers pass the line by value and a finished text, so both outlive the entries
  // they were taken from.
  m_instruments.clear();
  m_drums.clear();
  m_current = nullptr;
  return false;
}

bool C_Idtscan::ReadFile(const char* path) {
  // Drops the previous table first; pointers handed out from it end here, even if the new file
  // cannot be read.
  m_instruments.clear();
  m_drums.clear();
  m_current = nullptr;
  m_octaveBase = 4;
  // Set before the file is opened because Fail prints it.
  m_fileName = path ? path : "";
  // Read as an input: a FIFO or a device in the table's place is refused.
  std::string bytes, problem;
  if (!path || !platform::ReadWholeFile(m_fileName, &bytes, &problem)) {
    return Fail(0, "Cannot open the instrument table '" + m_fileName + "'" +
                       (problem.empty() ? std::string() : ": " + problem) + ".");
  }
  std::istringstream in(bytes);
  std::string text;
  int32_t line = 0;
  while (std::getline(in, text)) {
    ++line;
    std::vector<std::string> words;
    if (!SplitWords(text, &words)) return Fail(line, "A quoted name is not closed.");
    // ReadStatement looks at words[0] at once, so blank and comment lines, which give no words,
    // must be skipped here. It has already reported its own errors.
    if (!words.empty() && !ReadStatement(words, line)) return false;
  }
  // The last entry has no following statement to close it, so it is checked here. FinishEntry is
  // false only while an entry is open, so m_current is not null when its line is fetched.
  return FinishEntry() || Fail(m_current->GetLine(), "The entry has neither a sample nor a voice file.");
}

bool C_Idtscan::ReadStatement(const std::vector<std::string>& words, int32_t line) {
  // Keywords are compared exactly, including case, so "sample" is an unknown statement.
  const std::string& keyword = words[0];
  if (keyword == "Instrument" || keyword == "Drum") {
    // The previous entry must be complete before m_current moves on. The error names the line
    // where that entry began, not the line of the new statement.
    if (!FinishEntry())
      return Fail(m_current->GetLine(), "The entry has neither a sample nor a voice file.");
    return StartEntry(words, line, keyword == "Drum");
  }
  // Allowed anywhere, even inside an entry, and it does not close the entry; if it is repeated,
  // the last value holds.
  if (keyword == "OctaveBase") {
    long long value = 0;
    if (words.size() != 2 || !ParseInt(words[1], 0, 9, &value))
      return Fail(line, "OctaveBase needs one number from 0 to 9.");
    m_octaveBase = static_cast<int32_t>(value);
    return true;
  }
  if (keyword != "Sample" && keyword != "Envelope" && keyword != "VoiceFile")
    return Fail(line, "Unknown statement '" + keyword + "'.");
  if (!m_current) return Fail(line, keyword + " outside an instrument or drum.");
  if (keyword == "Sample") return ReadSample(words, line);
  if (keyword == "Envelope") return ReadEnvelope(words, line);
  // Only VoiceFile gets this far, since the other keywords have returned above.
  if (words.size() != 2) return Fail(line, "VoiceFile needs one file name.");
  if (m_current->IsVoiceMelody()) return Fail(line, "A second voice file.");
  // Together with the opposite check in ReadSample this keeps voice file and samples apart,
  // whichever statement comes first.
  if (m_current->GetSampleCount() || m_current->GetDrumSample())
    return Fail(line, "A voice-melody entry has no samples.");
  m_current->SetVoiceFile(words[1], line);
  return true;
}

bool C_Idtscan::StartEntry(const std::vector<std::string>& words, int32_t line, bool drum) {
  long long index = 0;
  // After SetIndexRange(10, 20), "Instrument 21" is refused while "Drum 21" is still accepted.
  const int32_t low = drum ? 0 : m_low, high = drum ? kLastIndex : m_high;
  if (words.size() != 2 || !ParseInt(words[1], low, high, &index)) {
    return Fail(line, words[0] + " needs one index from " + std::to_string(low) + " to " +
                          std::to_string(high) + ".");
  }
  // Instruments and drums are numbered separately, so "Instrument 5" and "Drum 5" can stand in the
  // same table.
  EntryMap& map = drum ? m_drums : m_instruments;
  const int32_t at = static_cast<int32_t>(index);
  if (map.count(at)) {
    return Fail(line, words[0] + " " + std::to_string(at) + " is defined twice (first in line " +
                          std::to_string(map[at]->GetLine()) + ").");
  }
  map[at] = std::make_unique<C_IdtInstrument>(at, line, drum);
  // The map owns the entry through a unique_ptr, so this pointer stays good while further entries
  // are added.
  m_current = map[at].get();
  return true;
}

bool C_Idtscan::ReadSample(const std::vector<std::string>& words, int32_t line) {
  // The keyword and its seven values.
  if (words.size() != 8)
    return Fail(line, "Sample needs FILE RATE UNITY LOWER UPPER CENT HQ.");
  long long rate = 0, unity = 0, lower = 0, upper = 0, hq = 0;
  double cent = 0;
  // The limits make the casts further down lossless: the largest rate is exactly the largest
  // 32-bit unsigned value.
  if (!ParseInt(words[2], 0, UINT32_MAX, &rate) || !ParseInt(words[3], 0, kLastNote, &unity) ||
      !ParseInt(words[4], 0, kLastNote, &lower) || !ParseInt(words[5], 0, kLastNote, &upper) ||
      !ParseReal(words[6], &cent) || !ParseInt(words[7], 0, 1, &hq)) {
    return Fail(line, "A sample value is not a number in its range.");
  }
  // An instrument may hold many samples, but a drum has a single slot that a second line would
  // overwrite.
  if (m_current->IsDrum() && m_current->GetDrumSample())
    return Fail(line, "A drum has one sample.");
  if (m_current->IsVoiceMelody()) return Fail(line, "A voice-melody entry has no samples.");
  // The entry owns the sample from this point; attaching it below only stores a pointer.
  C_IdtSample* sample = m_current->Made();
  sample->SetFileName(words[1].c_str());
  sample->SetSampleRate(static_cast<uint32_t>(rate));
  sample->SetUnityNote(static_cast<int32_t>(unity));
  sample->SetLowerKey(static_cast<int32_t>(lower));
  sample->SetUpperKey(static_cast<int32_t>(upper));
  sample->SetCent(static_cast<float>(cent));
  sample->SetHQ(static_cast<uint8_t>(hq));
  sample->SetLine(line);
  if (m_current->IsDrum())
    m_current->SetDrumSample(sample);
  else
    m_current->AddSample(sample);
  return true;
}

bool C_Idtscan::ReadEnvelope(const std::vector<std::string>& words, int32_t line) {
  double values[4] = {};
  if (words.size() != 5) return Fail(line, "Envelope needs ATTACK DECAY SUSTAIN RELEASE.");
  for (int i = 0; i < 4; ++i) {
    // The values follow the keyword, so value i is word i + 1.
    if (!ParseReal(words[static_cast<size_t>(i) + 1], &values[i]))
      return Fail(line, "An envelope value is not a number.");
  }
  // Checked before a new envelope is made, so each entry ends up with one at most.
  if (m_current->GetEnvelope()) return Fail(line, "A second envelope.");
  IdtEnvelope* envelope = m_current->NewEnvelope();
  *envelope = {static_cast<float>(values[0]), static_cast<float>(values[1]),
               static_cast<float>(values[2]), static_cast<float>(values[3]), line};
  // NewEnvelope only creates it; without this call GetEnvelope would still return null and a
  // second Envelope line would pass the check above.
  m_current->SetEnvelope(envelope);
  return true;
}

// False when the entry being read has neither a sample nor a voice file.
bool C_Idtscan::FinishEntry() { return !m_current || m_current->HasContent(); }

}  // namespace

// Gives null instead of throwing when memory runs out, which CreateIdtscanInstance turns into its
// 0 result. The caller ends the reader with Release.
I_Idtscan* NewIdtscanReader(platform::HWND owner) { return new (std::nothrow) C_Idtscan(owner); }
