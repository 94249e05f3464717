// The reader and the writer against csvmidi and midicsv: CSV fixtures become
// MIDI files at test time; the project reads each track's events as the CSV
// rows say (select runs folded), and what it writes midicsv reads back as
// the source, byte for byte csvmidi's file where the fixture allows.
#include "MidiTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using miditest::Rows;
using miditest::TempFolder;

std::string Fixture(const std::string& name) { return std::string(va::test::FixturesDir()) + "midi/" + name; }

int RunQuiet(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

// The fields of one CSV row, quotes removed.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else if (!(c == ' ' && field.empty() && !quoted)) {
      field += c;
    }
  }
  fields.push_back(field);
  return fields;
}

std::string Hex(const std::vector<int>& bytes) {
  std::string out;
  char text[4];
  for (int b : bytes) {
    snprintf(text, sizeof text, "%02X", b & 0xFF);
    out += text;
  }
  return out;
}

std::string Event(long tick, int status, int d1, int d2, int d3, unsigned length) {
  char text[64];
  snprintf(text, sizeof text, "%ld:%02X %02X %02X %02X/%u", tick, status, d1, d2, d3, length);
  return text;
}

// Expected events of every track from a midicsv text, select runs folded
// as the reader folds them: a data entry completes the run selected last
// on its channel; selects and lone data entries give no event.
class C_ExpectedTracks {
 public:
  explicit C_ExpectedTracks(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line)) Add(Fields(line));
  }
  std::vector<std::vector<std::string>> tracks;

 private:
  struct S_Run {
    int kind = 0;
    int msb[2] = {0, 0};
    int lsb[2] = {0, 0};
  };

  void Add(const std::vector<std::string>& f) {
    if (f.size() < 3) return;
    const std::string& type = f[2];
    long tick = std::stol(f[1]);
    auto n = [&](size_t i) { return std::stoi(f[i]); };
    auto meta = [&](int kind, const std::string& text) {
      std::vector<int> bytes(text.begin(), text.end());
      Push(Event(tick, 0xFF, kind, 0, 0, static_cast<unsigned>(bytes.size())) +
           (bytes.empty() ? "" : "=" + Hex(bytes)));
    };
    if (type == "Start_track") {
      tracks.emplace_back();
      for (S_Run& run : m_runs) run = S_Run{};
    } else if (type == "Note_on_c") {
      Push(Event(tick, 0x90 + n(3), n(4), n(5), 0, 3));
    } else if (type == "Note_off_c") {
      Push(Event(tick, 0x80 + n(3), n(4), n(5), 0, 3));
    } else if (type == "Poly_aftertouch_c") {
      Push(Event(tick, 0xA0 + n(3), n(4), n(5), 0, 3));
    } else if (type == "Pitch_bend_c") {
      Push(Event(tick, 0xE0 + n(3), n(4) & 127, n(4) >> 7, 0, 3));
    } else if (type == "Program_c") {
      Push(Event(tick, 0xC0 + n(3), n(4), 0, 0, 2));
    } else if (type == "Channel_aftertouch_c") {
      Push(Event(tick, 0xD0 + n(3), n(4), 0, 0, 2));
    } else if (type == "Control_c") {
      Controller(tick, n(3), n(4), n(5));
    } else if (type == "System_exclusive") {
      std::vector<int> bytes;
      for (size_t i = 4; i < f.size(); ++i) bytes.push_back(std::stoi(f[i]));
      Push(Event(tick, 0xF0, 0, 0, 0, static_cast<unsigned>(bytes.size())) + "=" + Hex(bytes));
    } else if (type == "Text_t" || type == "Copyright_t" || type == "Title_t" || type == "Lyric_t") {
      static const std::map<std::string, int> kinds = {
          {"Text_t", 1}, {"Copyright_t", 2}, {"Title_t", 3}, {"Lyric_t", 5}};
      meta(kinds.at(type), f[3]);
    } else if (type == "Tempo") {
      int t = n(3);
      Push(Event(tick, 0xFF, 0x51, 0, 0, 3) + "=" + Hex({t >> 16, t >> 8, t}));
    } else if (type == "Time_signature") {
      Push(Event(tick, 0xFF, 0x58, 0, 0, 4) + "=" + Hex({n(3), n(4), n(5), n(6)}));
    } else if (type == "Key_signature") {
      Push(Event(tick, 0xFF, 0x59, 0, 0, 2) + "=" + Hex({n(3), f[4] == "minor" ? 1 : 0}));
    } else if (type == "End_track") {
      Push(Event(tick, 0xFF, 0x2F, 0, 0, 0));
    }
  }

  void Controller(long tick, int channel, int controller, int value) {
    S_Run& run = m_runs[channel];
    if (controller == 99 || controller == 98 || controller == 101 || controller == 100) {
      int kind = controller >= 100 ? 1 : 0;
      (controller & 1 ? run.msb : run.lsb)[kind] = value;
      run.kind = kind == 0 ? 99 : 101;
    } else if (controller == 6 || controller == 38) {
      if (run.kind == 0) {
        for (S_Run& each : m_runs) each = S_Run{};
        return;
      }
      int kind = run.kind == 99 ? 0 : 1;
      Push(Event(tick, 0xB0 + channel, run.kind, run.msb[kind], run.lsb[kind], 12));
      run = S_Run{};
    } else {
      Push(Event(tick, 0xB0 + channel, controller, value, 0, 3));
    }
  }

  void Push(const std::string& row) {
    if (!tracks.empty()) tracks.back().push_back(row);
  }

  S_Run m_runs[16];
};

std::vector<std::vector<std::string>> AllRows(C_MelodyData* data) {
  std::vector<std::vector<std::string>> rows;
  for (int32_t t = 0; t < data->GetTrackCount(); ++t) rows.push_back(Rows(data, t));
  return rows;
}

const char* const kFixtures[] = {"nrpn_rounds.csv", "format0_running.csv", "selects_loose.csv",
                                 "one_track_format1.csv"};
// Fixtures whose written file is csvmidi's own: select runs already on one
// tick with data entry value 0, a supported division, no format-1 file of
// one track.
const char* const kExact[] = {"nrpn_rounds.csv", "format0_running.csv"};

class MidiCsv : public testing::Test {
 protected:
  void SetUp() override {
    if (!miditest::HaveMidiCsv()) GTEST_SKIP() << "csvmidi is not installed";
  }
  std::string Make(const std::string& fixture, const char* option = "") {
    std::string path = m_temp.Path() + fixture + option + ".mid";
    EXPECT_EQ(RunQuiet("csvmidi " + std::string(option) + " " + Fixture(fixture) + " " + path), 0);
    return path;
  }
  TempFolder m_temp;
};

TEST_F(MidiCsv, ReadEventsEqualTheCsvRows) {
  for (const char* fixture : kFixtures) {
    C_ExpectedTracks expected(miditest::ReadText(Fixture(fixture)));
    for (const char* option : {"", "-x"}) {
      SCOPED_TRACE(std::string(fixture) + " " + option);
      C_MelodyData data;
      C_MidiReadEx reader;
      ASSERT_EQ(reader.Read(Make(fixture, option).c_str(), &data), 1);
      EXPECT_EQ(AllRows(&data), expected.tracks);
    }
  }
}

TEST_F(MidiCsv, WrittenFilesReadBackAsTheSource) {
  for (const char* fixture : kFixtures) {
    SCOPED_TRACE(fixture);
    C_ExpectedTracks expected(miditest::ReadText(Fixture(fixture)));
    C_MelodyData data;
    C_MidiReadEx reader;
    ASSERT_EQ(reader.Read(Make(fixture).c_str(), &data), 1);
    std::string written = m_temp.Path() + fixture + ".out.mid";
    ASSERT_EQ(data.WriteMidiFile(1, written.c_str()), 1);
    EXPECT_EQ(RunQuiet("midicsv " + written + " >/dev/null"), 0);
    C_MelodyData again;
    C_MidiReadEx second;
    ASSERT_EQ(second.Read(written.c_str(), &again), 1);
    EXPECT_EQ(AllRows(&again), expected.tracks);
    EXPECT_EQ(again.GetTrackCount() > 1 ? 1 : 0, again.GetFormat());
  }
}

TEST_F(MidiCsv, ExactFixturesRoundTripByteForByte) {
  for (const char* fixture : kExact) {
    SCOPED_TRACE(fixture);
    std::string source = Make(fixture);
    C_MelodyData data;
    C_MidiReadEx reader;
    ASSERT_EQ(reader.Read(source.c_str(), &data), 1);
    std::string written = m_temp.Path() + fixture + ".out.mid";
    ASSERT_EQ(data.WriteMidiFile(1, written.c_str()), 1);
    std::string csv = m_temp.Path() + fixture + ".out.csv";
    ASSERT_EQ(RunQuiet("midicsv " + written + " " + csv), 0);
    EXPECT_EQ(miditest::ReadText(csv), miditest::ReadText(Fixture(fixture)));
    EXPECT_EQ(miditest::ReadText(written), miditest::ReadText(source));
  }
}

}  // namespace

namespace {

// A channel event after a meta or SysEx event with the last channel status
// is written without its status byte (csvmidi writes it); midicsv, as the
// reader, keeps the running status over them and reads the events back as
// the source.
TEST_F(MidiCsv, RunningStatusOverMetaAndSysExReadsBackInMidiCsv) {
  const char* fixture = "running_over_meta.csv";
  const std::string source = Make(fixture);
  C_MelodyData data;
  C_MidiReadEx reader;
  ASSERT_EQ(reader.Read(source.c_str(), &data), 1);
  const std::string written = m_temp.Path() + "running.out.mid";
  ASSERT_EQ(data.WriteMidiFile(1, written.c_str()), 1);
  // The two statuses after the text and the SysEx event are left out.
  EXPECT_EQ(miditest::ReadText(written).size() + 2, miditest::ReadText(source).size());
  const std::string csv = m_temp.Path() + "running.out.csv";
  ASSERT_EQ(RunQuiet("midicsv " + written + " " + csv), 0);
  EXPECT_EQ(miditest::ReadText(csv), miditest::ReadText(Fixture(fixture)));
}

}  // namespace
