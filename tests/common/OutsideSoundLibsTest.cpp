// The MIDI-information library and the frame-file reader, loaded from the
// output folder as the checker and the systematizer load them.
#include "ScratchFolder.h"
#include "SoundFixtures.h"
#include "interfaces/outside/MidiInfoApi.h"
#include "interfaces/outside/SlabscanApi.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps a library loaded for as long as the object lives. Functions taken from Entry, and objects
// those functions create, must not be used after it is destroyed.
class LoadedLibrary {
 public:
  // The name is appended without a separator, so BinDir has to end with one.
  explicit LoadedLibrary(const char* name)
      : module_(platform::LoadLibrary((std::string(va::test::BinDir()) + name).c_str())) {}
  ~LoadedLibrary() {
    if (module_) platform::FreeLibrary(module_);
  }
  template <typename Fn>
  Fn Entry(const char* name) const {
    // A library that did not load gives a null entry, so the caller's check for null covers both a
    // missing library and a missing function.
    return module_ ? reinterpret_cast<Fn>(platform::GetProcAddress(module_, name)) : nullptr;
  }

 private:
  platform::HMODULE module_;
};

// The division and tempo are compared only when ok is true; refused files carry zeros as fillers.
struct MidiCase {
  const char* what;
  std::string bytes;
  bool ok;
  uint32_t division;
  uint32_t tempo;
};

TEST(MidiInfoLibraryTest, ReadsTheHeaderAndTheFirstTempoAndRefusesAnythingElse) {
  LoadedLibrary library("Midiconv.dll");
  auto getMidiInfo = library.Entry<PFN_GetMidiInfo>(kGetMidiInfoName);
  ASSERT_NE(getMidiInfo, nullptr);
  // Two tempo events follow the notes, so a reader that takes the last one reports 250000 instead
  // of 400000.
  const std::string good = MidiBytes(96, NoteEvents() + TempoEvent(400000) + TempoEvent(250000));
  // Without a tempo event the MIDI default of 500000 microseconds per quarter is expected. A
  // division with its top bit set, as in 0xE728, counts SMPTE frames and is refused. The oversized
  // track keeps the 14 header bytes and the 4-byte track tag, then claims 0x7FFFFFF0 bytes where 4
  // follow, so the length must be checked against the file.
  const std::vector<MidiCase> cases = {
      {"tempo after notes", good, true, 96, 400000},
      {"no tempo event", MidiBytes(480, NoteEvents()), true, 480, 500000},
      {"tempo of 0 is reported as it is", MidiBytes(120, TempoEvent(0)), true, 120, 0},
      {"SMPTE division", MidiBytes(0xE728, NoteEvents()), false, 0, 0},
      {"division 0", MidiBytes(0, NoteEvents()), false, 0, 0},
      {"truncated track", good.substr(0, good.size() - 3), false, 0, 0},
      {"truncated header", good.substr(0, 10), false, 0, 0},
      {"not MIDI", WaveBytes(8000), false, 0, 0},
      {"track length past the end",
       MidiBytes(96, "").substr(0, 18) + BigEndian(0x7FFFFFF0, 4) + std::string(4, '\0'), false,
       0, 0},
      {"data byte without a status", MidiBytes(96, std::string("\x00\x3C\x40", 3)), false, 0, 0},
      {"empty file", "", false, 0, 0},
  };
  ScratchFolder folder;
  for (const MidiCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = folder.Write("song.mid", c.bytes);
    // 77 is a marker that no case expects, so a field the library did not write is noticed.
    MidiInfo info = {77, 77, 77};
    ASSERT_EQ(getMidiInfo(path.c_str(), &info) != 0, c.ok);
    if (c.ok) {
      EXPECT_EQ(info.format, 0u);
      EXPECT_EQ(info.division, c.division);
      EXPECT_EQ(info.microsPerQuarter, c.tempo);
    } else {
      EXPECT_EQ(info.division, 77u) << "a refused file leaves the record untouched";
    }
  }
  MidiInfo info = {};
  EXPECT_EQ(getMidiInfo((folder / "missing.mid").c_str(), &info), 0);
  EXPECT_EQ(getMidiInfo(nullptr, &info), 0);
  EXPECT_EQ(getMidiInfo(folder.Write("x.mid", good).c_str(), nullptr), 0);
}

// A missing list and an empty list both give an empty vector here, so tests that care about the
// difference ask GetFrameList themselves.
std::vector<std::string> FrameNames(I_SlabscanReader* reader) {
  std::vector<std::string> names;
  I_SlabscanFrameList* list = reader->GetFrameList();
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    const char* name = nullptr;
    // GetName reports success as 0, the opposite of create and Open, which return nonzero.
    EXPECT_EQ(list->GetItem(i)->GetName(&name), 0);
    names.push_back(name ? name : "<null>");
  }
  return names;
}

TEST(SlabscanLibraryTest, ReadsOneNamePerLineKeepingNameAndExtensionOnly) {
  LoadedLibrary library("Slabscan.Dll");
  auto create = library.Entry<PFN_CreateSlabscan>(kCreateSlabscanName);
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create(nullptr), 0);
  I_SlabscanReader* reader = nullptr;
  ASSERT_NE(create(&reader), 0);
  ASSERT_NE(reader, nullptr);
  ScratchFolder folder;

  EXPECT_EQ(reader->GetFrameList(), nullptr);
  std::string frames =
      folder.Write("walk.lfm", "one.bmp\r\n\r\n  C:\\art\\two.BMP \nsub/three.bmp\n\n");
  ASSERT_NE(reader->Open(frames.c_str()), 0);
  // Blank lines are skipped, spaces and line ends trimmed, and folders cut at either kind of
  // slash: "  C:\art\two.BMP " becomes "two.BMP" with its case kept.
  EXPECT_EQ(FrameNames(reader), (std::vector<std::string>{"one.bmp", "two.BMP", "three.bmp"}));
  EXPECT_EQ(reader->GetFrameList()->GetItem(3), nullptr);
  EXPECT_EQ(reader->GetFrameList()->GetItem(-1), nullptr);
  EXPECT_EQ(reader->GetFrameList()->GetItem(0)->TakeResolvedPath("/x/one.bmp"), 1);

  // A missing file, and a line with a folder but no name, fail and leave
  // no list.
  EXPECT_EQ(reader->Open((folder / "missing.lfm").c_str()), 0);
  EXPECT_EQ(reader->GetFrameList(), nullptr);
  // The first line is good, yet "art/" fails the whole file, and the list from the earlier
  // successful Open is not kept either.
  EXPECT_EQ(reader->Open(folder.Write("bad.lfm", "one.bmp\nart/\n").c_str()), 0);
  EXPECT_EQ(reader->GetFrameList(), nullptr);
  // A file with only blank lines opens and gives a list with no items, unlike a failed Open, which
  // gives a null list.
  ASSERT_NE(reader->Open(folder.Write("empty.lfm", "\n\n").c_str()), 0);
  EXPECT_EQ(reader->GetFrameList()->GetCount(), 0);
  // The reader's code lives in the library, so it must be released before the LoadedLibrary above
  // unloads it.
  reader->Release();
}

}  // namespace
