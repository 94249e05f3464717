// The MIDI reader on byte arrays: bad input of every kind answers 0 with its
// line on the standard error stream and never reads outside the image;
// good files give their events, folded select runs, header values, texts
// and playing time.
#include "MidiTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using miditest::Bytes;
using miditest::Parse;
using miditest::Rows;
using miditest::Smf;

// Smallest track body in use here: delta 0 and an end-of-track meta of length 0. It counts as one
// event, which is why a track made of it alone is expected to hold 1 and not 0.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The length argument changes only the declared header length, never how much is written: six
// bytes of format 0, track count 1 and division follow in each case. Header(96, 7) therefore
// declares one byte more than it holds, and its caller appends {0} to supply the seventh.
Bytes Header(uint16_t division, uint32_t length = 6) {
  Bytes out = {'M', 'T', 'h', 'd'};
  miditest::PutBig(&out, length, 4);
  miditest::PutBig(&out, 0, 2);
  miditest::PutBig(&out, 1, 2);
  miditest::PutBig(&out, division, 2);
  return out;
}

// A run of 17 note events each 0x0FFFFFFF ticks apart: past 2^32 - 1.
Bytes TickOverflow() {
  Bytes body = {0x00, 0x90, 0x3C, 0x40};
  // The deltas rely on the running status of the first note. Sixteen of them add up to 16 x
  // 268435455 = 4294967280, which still fits in 32 bits; the seventeenth takes the tick past
  // 4294967295, so a shorter loop would no longer overflow.
  for (int i = 0; i < 17; ++i) body.insert(body.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x3C, 0x40});
  return body;
}

// The message is compared with the whole captured text, so a missing or additional newline fails
// the case; some of the reader's messages end in one and others do not.
struct BadCase {
  const char* name;
  Bytes image;
  const char* message;
};

TEST(MidiRead, BadInputFailsWithItsMessage) {
  // Kept in a named vector because the 13-byte case needs begin() and begin() + 13 from the same
  // object; two calls of Header would give iterators into different temporaries.
  const Bytes header = Header(96);
  // The bad tag and the bad header length get a trailing {0}, which makes them 15 bytes long, so
  // they differ from the 14-byte case, a good header with nothing after it. The huge meta length
  // 8F FF FF 7F decodes to 33554431 while a single data byte follows.
  const std::vector<BadCase> cases = {
      {"empty", {}, "Error in MIDI data\n"},
      {"4 bytes", {'M', 'T', 'h', 'd'}, "Error in MIDI data\n"},
      {"13 bytes", Bytes(header.begin(), header.begin() + 13), "Error in MIDI data\n"},
      {"14 bytes", Header(96), "Error in MIDI data\n"},
      {"not MThd", Cat({{'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, {0}}), "Error in MIDI data\n"},
      {"header length 7", Cat({Header(96, 7), {0}}), "Error in MIDI data\n"},
      {"SMPTE division", Smf({kEnd}, 0xE728), "Error in MIDI data\n"},
      {"truncated chunk data", Cat({Header(96), {'M', 'T', 'r', 'k', 0, 0, 0, 9, 0x00, 0x90, 0x3C}}),
       "Error in MIDI data\n"},
      {"first delta cut", Cat({Header(96), {'M', 'T', 'r', 'k', 0, 0, 0, 1, 0x81}}), "Error in MIDI data\n"},
      {"delta cut", Smf({{0x00, 0x90, 0x3C, 0x40, 0x81}}), "Error in MIDI data\n"},
      {"delta over 4 bytes", Smf({{0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40}}), "Error in MIDI data\n"},
      {"meta type missing", Smf({{0x00, 0xFF}}), "Meta event truncated"},
      {"meta length cut", Smf({{0x00, 0xFF, 0x01, 0x81}}), "Meta event truncated (length)"},
      {"meta data cut", Smf({{0x00, 0xFF, 0x01, 0x05, 'a'}}), "Meta event truncated"},
      {"meta length huge", Smf({{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}}), "Meta event truncated"},
      {"sysex length cut", Smf({{0x00, 0xF0, 0x85}}), "SysEx event truncated (length)"},
      {"sysex data cut", Smf({{0x00, 0xF0, 0x05, 0x01, 0x02}}), "SysEx event truncated"},
      {"status F1", Smf({{0x00, 0xF1, 0x00, 0x00}}), "Error in MIDI data\n"},
      {"status F8", Smf({{0x00, 0xF8, 0x00, 0x00}}), "Error in MIDI data\n"},
      {"status FE", Smf({{0x00, 0xFE, 0x00, 0x00}}), "Error in MIDI data\n"},
      {"data byte with bit 7", Smf({{0x00, 0x90, 0x3C, 0x80, 0x00, 0xFF, 0x2F, 0x00}}), "Error in MIDI data\n"},
      {"no running status", Smf({{0x00, 0x3C, 0x40}}), "Reference to missing running status."},
      {"ticks past 2^32-1", Smf({TickOverflow()}), "Error in MIDI data\n"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    C_MelodyData data;
    std::string err;
    // A copy of exactly the image's size, so that the sanitizers see any
    // read past its end.
    std::vector<uint8_t> exact(c.image);
    EXPECT_EQ(Parse(exact, &data, &err), 0);
    EXPECT_EQ(err, c.message);
  }
}

TEST(MidiRead, MissingFileFails) {
  C_MelodyData data;
  C_MidiReadEx reader;
  testing::internal::CaptureStderr();
  // The folder does not exist either, so the open fails whatever rights the test runs with.
  EXPECT_EQ(reader.Read("/nonexistent/x.mid", &data), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open the file");
}

// A tune that is no regular file (a folder, a FIFO that no one writes, a
// device that never ends) is not opened, and one larger than the memory
// there is for its image fails with its own text; none of them waits.
TEST(MidiRead, UnreadableFilesFailWithTheirMessages) {
  miditest::TempFolder temp;
  const std::string pipe = temp.Path() + "pipe.mid", zero = temp.Path() + "zero.mid";
  // The set-up has to be asserted: if the FIFO or the link were missing, the read would give the
  // same "Can't open the file" and the case would pass without testing anything. A plain blocking
  // open of a FIFO without a writer waits forever, so a reader that tried it would hang here and
  // not report a failure.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  const std::string huge = temp.Path() + "huge.mid";
  // Sparse: it takes no room on the disk, and no machine holds its image.
  miditest::WriteBytes(huge, {});
  // The shift needs off_t, since 1 << 43 overflows an int. Skipping leaves the whole test, so the
  // folder, FIFO and device cases do not run on such a file system either.
  if (truncate(huge.c_str(), off_t{1} << 43) != 0) {
    GTEST_SKIP() << "the file system holds no file of 8 TiB";
  }
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {temp.Path(), "Can't open the file"},
      {pipe, "Can't open the file"},
      {zero, "Can't open the file"},
      {huge, "Out of memory during malloc call"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    C_MelodyData data;
    C_MidiReadEx reader;
    testing::internal::CaptureStderr();
    EXPECT_EQ(reader.Read(c.path.c_str(), &data), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    // A failed read must also leave the tune without tracks, not only return 0.
    EXPECT_EQ(data.GetTrackCount(), 0);
  }
}

// The file is read whole whatever its size: a large file gives the events
// of the image itself.
TEST(MidiRead, ALargeFileIsReadWhole) {
  Bytes body = {0x00, 0x90, 0x3C, 0x40};
  // Each turn adds three bytes: delta 1, a key and a velocity under running status. The mask keeps
  // the key below 0x80, because a byte with bit 7 set is not valid data.
  for (int i = 0; i < 200000; ++i) body.insert(body.end(), {0x01, static_cast<uint8_t>(i & 0x7F), 0x40});
  body.insert(body.end(), kEnd.begin(), kEnd.end());
  const Bytes image = Smf({body});
  C_MelodyData expected;
  // The expected rows come from the same bytes parsed in memory, so a difference further down
  // points to the way the file is loaded and not to the parsing.
  ASSERT_EQ(Parse(image, &expected), 1);
  const std::vector<std::string> rows = Rows(&expected, 0);
  // First note, 200000 running-status notes and the end of track. Without this check, two equally
  // shortened results would compare as equal.
  ASSERT_EQ(rows.size(), 200002u);

  miditest::TempFolder temp;
  const std::string file = temp.Path() + "a.mid";
  miditest::WriteBytes(file, image);
  C_MelodyData data;
  C_MidiReadEx reader;
  EXPECT_EQ(reader.Read(file.c_str(), &data), 1);
  ASSERT_EQ(data.GetTrackCount(), 1);
  EXPECT_EQ(data.GetFileSize(), image.size());
  EXPECT_EQ(Rows(&data, 0), rows);
}

TEST(MidiRead, DivisionIsSnapped) {
  // Pairs of given and stored division. The nearest supported value wins and a tie goes up: 60
  // lies halfway between 48 and 72 and gives 72, while 59 gives 48. Values past the largest give
  // 960, and 0 is a case of its own that gives 120, not 48. 0x7FFF is the largest value with the
  // top bit clear; with that bit set the division is SMPTE and is refused.
  const std::vector<std::pair<uint16_t, uint16_t>> cases = {
      {0, 120}, {1, 48}, {48, 48}, {60, 72}, {59, 48}, {100, 96}, {108, 120},
      {300, 360}, {299, 240}, {959, 960}, {960, 960}, {1000, 960}, {0x7FFF, 960}};
  for (auto [given, stored] : cases) {
    C_MelodyData data;
    ASSERT_EQ(Parse(Smf({kEnd}, given), &data), 1) << given;
    EXPECT_EQ(data.GetDivision(), stored) << given;
  }
}

TEST(MidiRead, PlayingTimeFollowsTempo) {
  // Division 96, tempo 500000 at 0, last event at 384: four quarters, 2 s.
  Bytes body = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x00, 0x90, 0x3C, 0x40};
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  C_MelodyData data;
  ASSERT_EQ(Parse(Smf({body}, 96, 1), &data), 1);
  // Milliseconds. Whole µs per tick would give 5208 x 384 / 1000 = 1999, so 2000 shows that the
  // last segment is not rounded per tick.
  EXPECT_EQ(data.GetPlayingTime(), 2000u);
  EXPECT_EQ(data.GetFormat(), 1);
  // A second tempo (250000 at 192) halves the rest: the closed segment is
  // counted in whole µs per tick (5208 x 192 / 1000 = 999), the rest exactly.
  Bytes two = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x81, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,
               0x81, 0x40, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
  C_MelodyData second;
  ASSERT_EQ(Parse(Smf({two}, 96), &second), 1);
  // The rest is 192 ticks, two quarters of 250000 µs, hence 500; whole µs per tick would give 2604
  // x 192 / 1000 = 499.
  EXPECT_EQ(second.GetPlayingTime(), 999u + 500u);
}

TEST(MidiRead, RunningStatusGivesOneEventPerNote) {
  C_MelodyData data;
  ASSERT_EQ(Parse(Smf({{0x00, 0x90, 0x3C, 0x40, 0x10, 0x3E, 0x40, 0x10, 0x3C, 0x00, 0x00, 0xC1, 0x05,
                        0x08, 0x06, 0x00, 0xFF, 0x2F, 0x00}}),
                  &data),
            1);
  // The length after the slash includes the status byte even where the file leaves it out: 3 for
  // notes, 2 for program changes. The note-on with velocity 0 stays a 90 and is not turned into an
  // 80.
  EXPECT_EQ(Rows(&data, 0), (std::vector<std::string>{
                                "0:90 3C 40 00/3", "16:90 3E 40 00/3", "32:90 3C 00 00/3",
                                "32:C1 05 00 00/2", "40:C1 06 00 00/2", "40:FF 2F 00 00/0"}));
}

TEST(MidiRead, SelectRunsFoldIntoOneRecord) {
  struct Case {
    const char* name;
    Bytes body;
    std::vector<std::string> rows;
  };
  // Bodies give controllers in decimal, rows in hex: 63 is 99 and 65 is 101. A folded record has
  // the tick of its data entry, so deltas 0, 5 and 5 give tick 10, and the entry's value does not
  // show in the row. A completed run is used up: in the fourth case the second data entry gives no
  // event, and the earlier 99 is lost. A select that never came counts as 0, as in the last case.
  const std::vector<Case> cases = {
      {"NRPN 99, 98, 6",
       {0x00, 0xB0, 99, 5, 0x00, 98, 7, 0x0A, 6, 0, 0x00, 0xFF, 0x2F, 0x00},
       {"10:B0 63 05 07/12", "10:FF 2F 00 00/0"}},
      {"98 before 99, entry 38",
       {0x00, 0xB2, 98, 7, 0x05, 99, 5, 0x05, 38, 9, 0x00, 0xFF, 0x2F, 0x00},
       {"10:B2 63 05 07/12", "10:FF 2F 00 00/0"}},
      {"RPN 101, 100, 6",
       {0x00, 0xB0, 101, 0, 0x00, 100, 2, 0x00, 6, 64, 0x00, 0xFF, 0x2F, 0x00},
       {"0:B0 65 00 02/12", "0:FF 2F 00 00/0"}},
      {"the kind selected last completes",
       {0x00, 0xB0, 99, 3, 0x00, 101, 1, 0x00, 100, 2, 0x00, 6, 0, 0x00, 6, 0, 0x00, 0xFF, 0x2F, 0x00},
       {"0:B0 65 01 02/12", "0:FF 2F 00 00/0"}},
      {"lone data entry is dropped",
       {0x00, 0xB0, 6, 1, 0x00, 7, 100, 0x00, 0xFF, 0x2F, 0x00},
       {"0:B0 07 64 00/3", "0:FF 2F 00 00/0"}},
      {"a lone select is dropped",
       {0x00, 0xB0, 99, 1, 0x00, 0xFF, 0x2F, 0x00},
       {"0:FF 2F 00 00/0"}},
      {"channels keep their own runs",
       {0x00, 0xB0, 99, 1, 0x00, 0xB1, 99, 2, 0x00, 0xB0, 6, 0, 0x00, 0xB1, 6, 0, 0x00, 0xFF, 0x2F, 0x00},
       {"0:B0 63 01 00/12", "0:B1 63 02 00/12", "0:FF 2F 00 00/0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_MelodyData data;
    ASSERT_EQ(Parse(Smf({c.body}), &data), 1);
    EXPECT_EQ(Rows(&data, 0), c.rows);
  }
}

TEST(MidiRead, MetaEventsSetTextsAndSignatures) {
  Bytes body = {0x00, 0xFF, 0x03, 0x03, 'O', 'n', 'e', 0x00, 0xFF, 0x03, 0x03, 'T', 'w', 'o',
                0x00, 0xFF, 0x02, 0x01, 'c', 0x00, 0xFF, 0x02, 0x02, 'c', '2',
                0x00, 0xFF, 0x58, 0x04, 0x03, 0x03, 0x18, 0x08, 0x00, 0xFF, 0x58, 0x04, 0x02, 0x01, 0x18, 0x08,
                0x00, 0xFF, 0x59, 0x02, 0xFE, 0x01, 0x00, 0xFF, 0x2F, 0x00};
  C_MelodyData data;
  ASSERT_EQ(Parse(Smf({body}), &data), 1);
  // Repeated metas follow different rules: the first name and the first time signature stay, while
  // the last notice replaces the one before.
  EXPECT_STREQ(data.GetName(), "One");
  EXPECT_STREQ(data.GetNotice(), "c2");
  EXPECT_EQ(data.GetSecondText(), nullptr);
  // A text keeps exactly the bytes given; an empty one leaves none.
  const uint8_t bytes[] = {'a', 'b', 'c'};
  data.SetThirdText(bytes, 2);
  EXPECT_STREQ(data.GetThirdText(), "ab");
  // Length 0 also removes the text set just before.
  data.SetThirdText(bytes, 0);
  EXPECT_EQ(data.GetThirdText(), nullptr);
  uint16_t num = 0, den = 0, key = 0, mode = 0;
  data.GetTimeSignature(&num, &den);
  EXPECT_EQ(num, 3);
  // The file stores the denominator as a power of two: exponent 3 gives 8.
  EXPECT_EQ(den, 8);
  data.GetKeySignature(&key, &mode);
  // The key travels in an unsigned 16-bit value, so the byte 0xFE has to be cast back to a signed
  // type to compare as -2.
  EXPECT_EQ(static_cast<int16_t>(key), -2);
  EXPECT_EQ(mode, 1);
}

TEST(MidiRead, ShortMetasAreNotActedOn) {
  // Tempo of length 0 and 1, a time signature with exponent 31, a key of
  // length 1: none is taken, and nothing is read past the event.
  Bytes body = {0x00, 0xFF, 0x51, 0x00, 0x00, 0xFF, 0x51, 0x01, 0x07, 0x00, 0xFF, 0x58, 0x02, 0x03, 31,
                0x00, 0xFF, 0x59, 0x01, 0x02, 0x83, 0x00, 0xFF, 0x2F, 0x00};
  C_MelodyData data;
  C_MidiReadEx reader;
  Bytes image = Smf({body}, 96);
  // Called on the reader directly, because the tempo and signature checked next are read from the
  // reader and not from the tune.
  ASSERT_EQ(reader.ReadImage(image.data(), image.size(), &data), 1);
  EXPECT_EQ(reader.GetTempo(), 500000u);
  EXPECT_EQ(reader.GetNumerator(), 4);
  EXPECT_EQ(reader.GetDenominator(), 4);
  // The end of track at tick 384 counts as the last event: four quarters at the default tempo,
  // with no note in the track.
  EXPECT_EQ(data.GetPlayingTime(), 2000u);
}

TEST(MidiRead, TracksAreFoundAndEnded) {
  struct Case {
    const char* name;
    Bytes image;
    std::vector<size_t> eventsPerTrack;
  };
  Bytes junk = Smf({kEnd});
  // Offset 14 is just past the header. The junk ends in 'M', 'T', 'r', directly before the real
  // "MTrk", so the search must be able to start again at the second 'M' after a partial match.
  junk.insert(junk.begin() + 14, {'x', 'y', 'M', 'T', 'r'});
  // Delta 77, running-status data 'T' 'r', delta 107: "MTrk" inside a chunk.
  Bytes mtrkInside = {0x00, 0x90, 0x3C, 0x40, 'M', 'T', 'r', 'k', 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  Bytes garbageLength = Smf({{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}, kEnd});
  // Offset 18 is the high byte of the length, after 14 header bytes and the 4-byte tag, which
  // turns 8 into 0x7F000008. The second track is still expected, so the end-of-track event has to
  // close the first one, not the declared length.
  garbageLength[18] = 0x7F;  // the first chunk's length: far past the image
  // The last track has no end-of-track event; its count stays 1, so none is made up for it.
  Bytes noEndAtFileEnd = Smf({kEnd, {0x00, 0x90, 0x3C, 0x40}});
  // The last argument of Smf is the track count in the header. It acts as an upper limit: 65535
  // with one chunk gives one track, and 1 with two chunks leaves the second unread.
  const std::vector<Case> cases = {
      {"junk before the first chunk", junk, {1}},
      {"MTrk bytes inside a track", Smf({mtrkInside, kEnd}), {4, 1}},
      {"a garbage chunk length", garbageLength, {2, 1}},
      {"last track ends with the file", noEndAtFileEnd, {1, 1}},
      {"empty chunk", Smf({{}, kEnd}), {0, 1}},
      {"track count beyond the file", Smf({kEnd}, 96, 1, 65535), {1}},
      {"fewer chunks than counted stop early", Smf({kEnd, kEnd}, 96, 1, 1), {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_MelodyData data;
    ASSERT_EQ(Parse(c.image, &data), 1);
    // Must be an ASSERT, since the loop below indexes the track list by the expected count.
    ASSERT_EQ(data.GetTrackCount(), static_cast<int32_t>(c.eventsPerTrack.size()));
    for (size_t i = 0; i < c.eventsPerTrack.size(); ++i) {
      EXPECT_EQ(data.GetTrackList()->GetAt(static_cast<int32_t>(i))->GetEventList()->GetCount(),
                static_cast<int32_t>(c.eventsPerTrack[i]))
          << "track " << i;
    }
  }
  C_MelodyData data;
  ASSERT_EQ(Parse(Smf({mtrkInside}), &data), 1);
  // The bytes of the tag are read as ordinary events: key 54 and velocity 72 are 'T' and 'r', and
  // the delta 'k' takes the tick from 77 to 77 + 107 = 184.
  EXPECT_EQ(Rows(&data, 0), (std::vector<std::string>{"0:90 3C 40 00/3", "77:90 54 72 00/3",
                                                       "184:90 3C 00 00/3", "184:FF 2F 00 00/0"}));
}

TEST(MidiRead, SysExBytesAreKept) {
  C_MelodyData data;
  ASSERT_EQ(Parse(Smf({{0x00, 0xF0, 0x03, 0x7E, 0x01, 0xF7, 0x05, 0xF7, 0x01, 0x7F, 0x00, 0xFF, 0x2F, 0x00}}),
                  &data),
            1);
  // For F0 and F7 the length counts the data bytes alone, without the status. The closing F7 of
  // the first event is part of its three data bytes, whereas the F7 after delta 5 is a status that
  // starts an event of its own.
  EXPECT_EQ(Rows(&data, 0), (std::vector<std::string>{"0:F0 00 00 00/3=7E01F7", "5:F7 00 00 00/1=7F",
                                                       "5:FF 2F 00 00/0"}));
}

}  // namespace
