// The sound and voice files that an instrument table names: found in the
// project's search folders, measured, and written into the reader's
// entries.
#include "common/AudioServiceLoader.h"
#include "common/CUUtil.h"
#include "common/ResFileTypes.h"
#include "platform/Path.h"
#include "resources/instrument/IDTCheck720x.h"
#include "resources/instrument/InsInfoAgent.h"
#include "resources/locator/PlainSoundCopy.h"
#include "resources/locator/Released.h"

#include <cstring>
#include <string>

namespace {

// Resource classes searched for sound files (enciphered, then plain) and
// for voice files.
constexpr uint32_t kClassEncipheredSound = 0x26;
// Second choice for sound files: FindNamedFile turns to this class only after
// kClassEncipheredSound found nothing.
constexpr uint32_t kClassSound = 2;
// Passed by OpenVoiceFile as both first and second class, so voice files are searched for once,
// and also given to the agent that reads the file.
constexpr uint32_t kClassVoiceFile = 10;
constexpr int32_t kDrumLoopLimit = 0x4000;
// Beside the 640-type chips, the chips whose drums take a voice file of
// any kind.
const char* const kR390[] = {"R390", nullptr};

// A null name counts as having no space. Only the blank character is looked for, not tabs.
bool HasSpace(const char* name) { return name && std::strchr(name, ' ') != nullptr; }

// A relative name with a folder part ("Sounds/Piano.wav") names a file
// below a search folder; other names are searched as they are.
bool FindInFolders(const char* chip, C_CUStringList* folders, const char* name, C_CUString& path,
                   uint32_t resourceClass) {
  // A null name is split as an empty string, so the tests below work on valid text.
  const platform::PathParts parts = platform::SplitPath(name ? name : "");
  if (parts.dir.empty() || !parts.drive.empty() || IsAbsolutePath(name))
    return FindFileInSearchPath(chip, folders, name, path, resourceClass);
  // Folders are tried in list order and the first hit wins, so the order of the search list
  // decides between files of the same relative name.
  for (int32_t i = 0; i < folders->GetCount(); ++i) {
    const std::string candidate = WithSeparator(folders->GetAt(i)) + name;
    if (FindFileInSearchPath(chip, folders, candidate.c_str(), path, resourceClass))
      return true;
  }
  return false;
}

}  // namespace

// The first class is tried over the whole search list before the second, so for a relative name an
// enciphered sound in a late folder wins over a plain one in an early folder. Equal classes skip
// the second search. Each failure reports one error here, so callers just return. The sink is used
// without a test: callers must have checked m_sink first.
bool C_IDTCheck720x::FindNamedFile(const char* name, int32_t line, uint32_t firstClass,
                                   uint32_t secondClass, C_CUString* path) {
  if (HasSpace(name)) {
    m_sink->ReportError(kIdtMsgNotSupported, line, "Filename has space character");
    return false;
  }
  const char* chip = m_chipName.c_str();
  if (FindInFolders(chip, &m_searchFolders, name, *path, firstClass) ||
      (secondClass != firstClass &&
       FindInFolders(chip, &m_searchFolders, name, *path, secondClass))) {
    return true;
  }
  m_sink->ReportError(kIdtMsgNotExisted, line, name);
  return false;
}

// False means that there is no audio service or that it gave no sound for the path. A sound
// without loop information still counts as measured. Since oneShot is written only for zero loops
// or one, the caller must preset it.
bool C_IDTCheck720x::MeasureWaveFile(const char* path, IdtWaveMeasure* measure) {
  C_AudioServiceLoader* loader = GetAudioServiceLoader();
  Released<I_AudioSound> sound{loader ? loader->CreateAudioService(path) : nullptr};
  if (!sound.object) return false;
  measure->sampleRate = static_cast<int32_t>(sound.object->GetSampleRate());
  measure->length = static_cast<int32_t>(sound.object->GetSampleCount());
  measure->loopCount = 0;
  measure->loopLength = 0;
  // Stands for a sound without loops: the loop starts at the end of the data and has length 0. The
  // values are overwritten below only when at least one loop exists.
  measure->loopStart = measure->length;
  void* object = nullptr;
  // Without the loop interface the defaults above stay and oneShot keeps the caller's preset,
  // unlike the zero-loop case below, which sets it to 1.
  if (!sound.object->QueryInterface(AUDIO_IID_LOOPS, &object) || !object) return true;
  Released<I_AudioLoopInfo> loops{static_cast<I_AudioLoopInfo*>(object)};
  const uint32_t count = loops.object->GetLoopCount();
  measure->loopCount = static_cast<int32_t>(count);
  if (count == 0) {
    measure->oneShot = 1;
    return true;
  }
  // The 640-type chips play a loop from its start to its end inclusive;
  // the others count one more.
  const int32_t extra = Is640Type() ? 1 : 2;
  // Several loops are measured as one span from the start of the first to the end of the last;
  // with a single loop both calls read the same one. A loop from 100 to 199 gives length 100 on
  // the 640-type chips (199 + 1 - 100) and 101 on the others.
  uint32_t first = 0, last = 0, lastFirst = 0, lastEnd = 0;
  loops.object->GetLoop(0, &first, &last);
  loops.object->GetLoop(count - 1, &lastFirst, &lastEnd);
  measure->loopStart = static_cast<int32_t>(first);
  measure->loopLength = static_cast<int32_t>(lastEnd) + extra - static_cast<int32_t>(first);
  if (count == 1) measure->oneShot = 0;
  return true;
}

bool C_IDTCheck720x::CheckSampleFile(I_IdtSample* sample) { return CheckSoundFile(sample, false); }

bool C_IDTCheck720x::CheckDrumSampleFile(I_IdtSample* sample) {
  return CheckSoundFile(sample, true);
}

// Finds the file, measures it and copies the results into the entry. A missing or unreadable file
// stops at once, while a broken loop rule only clears the result, so the entry is still completed.
// For a drum with several loops the result is false although only a warning was reported, so the
// return value and the error count can differ.
bool C_IDTCheck720x::CheckSoundFile(I_IdtSample* sample, bool drum) {
  if (!m_sink) return false;
  const int32_t line = sample->GetLine();
  C_CUString path;
  if (!FindNamedFile(sample->GetFileName(), line, kClassEncipheredSound, kClassSound, &path))
    return false;
  // A ".wax" is measured through a deciphered temporary copy, deleted
  // again on every path (the object removes it).
  C_PlainSoundCopy plain;
  if (!plain.Open(path.c_str())) {
    m_sink->ReportError(kIdtMsgNotFormat, line, path.c_str(), ".wax");
    return false;
  }
  // The entry gets the path of the file found, not that of the temporary copy, and gets it before
  // measuring, so it stays set when the measurement fails.
  sample->SetPath(path.c_str());
  IdtWaveMeasure measure;
  // This preset survives when the sound has no loop information or more than one loop: a drum then
  // counts as one-shot, an instrument does not.
  measure.oneShot = drum ? 1 : 0;
  const bool measured = MeasureWaveFile(plain.Path().c_str(), &measure);
  plain.Remove();
  if (!measured) {
    m_sink->ReportError(kIdtMsgNotFormat, line, path.c_str(), ".wav");
    return false;
  }
  bool result = true;
  if (measure.loopCount > 1) {
    if (drum)
      m_sink->ReportWarning(kIdtMsgDrumLoops, line, sample->GetPath());
    else
      ReportText(kIdtMsgNotSupported, line, "%s has multiple loops", path.c_str());
    result = false;
  }
  sample->SetLoopStart(measure.loopStart);
  sample->SetLoopLength(measure.loopLength);
  // An instrument takes the measured rate each time. A drum keeps a nonzero rate it already has,
  // and the file's rate only fills in a zero.
  if (!drum || sample->GetSampleRate() == 0)
    sample->SetSampleRate(static_cast<uint32_t>(measure.sampleRate));
  sample->SetOneShot(measure.oneShot);
  if (drum && measure.oneShot == 1 && measure.loopLength > kDrumLoopLimit) {
    ReportText(kIdtMsgNotSupported, line, "%s loop length %ld bytes (0ver 16K byte)",
               sample->GetPath(), static_cast<long>(measure.loopLength));
    result = false;
  }
  return result;
}

// Stores the found path in the voice file entry before opening it. The callers read that path back
// to fill and recognise their sample entries, so it must be set before they go on. The kind of the
// file is left for the callers to test; kindText is only the wording of the error.
std::unique_ptr<C_InsInfoAgent> C_IDTCheck720x::OpenVoiceFile(I_IdtVoiceFile* voiceFile,
                                                              const char* kindText) {
  const int32_t line = voiceFile->GetLine();
  C_CUString path;
  if (!FindNamedFile(voiceFile->GetFileName(), line, kClassVoiceFile, kClassVoiceFile, &path))
    return nullptr;
  voiceFile->SetPath(path.c_str());
  auto agent = std::make_unique<C_InsInfoAgent>(m_window, path.c_str(), kClassVoiceFile);
  // A file the instrument library cannot read is no voice file of any
  // kind: asking it further would only give zeros.
  if (!agent->Open()) {
    m_sink->ReportError(kIdtMsgNotFormat, line, path.c_str(), kindText);
    return nullptr;
  }
  return agent;
}

// Only entries with the same path are counted, because the comparison stands before the increment.
// With entries A, B, B, part 1 of B is the third entry. This keeps a repeated check from adding
// the parts again. Null means that the reader made no new entry.
I_IdtSample* C_IDTCheck720x::VoicePartEntry(I_IdtInstrument* instrument, const char* path,
                                            uint32_t part) {
  uint32_t seen = 0;
  for (uint32_t i = 0; i < instrument->GetSampleCount(); ++i) {
    I_IdtSample* sample = instrument->GetSample(i);
    if (sample && std::strcmp(sample->GetPath(), path) == 0 && seen++ == part) return sample;
  }
  I_IdtSample* sample = instrument->NewSample();
  if (sample) instrument->AddSample(sample);
  return sample;
}

// The 720-type chips take a kind 1 file and get one entry with mostly fixed values. Other chips
// take kind 2 or 3 and get one entry for each item present, at most two. Type 2 is set before the
// file is opened and so stays after a failure; type 1 is set only once the tone melody entry is
// complete.
bool C_IDTCheck720x::CheckVoiceMelody(I_IdtVoiceFile* voiceFile, I_IdtInstrument* instrument) {
  if (!m_sink || !voiceFile) return false;
  const bool toneMelody = Is720Type();
  if (!toneMelody) instrument->SetType(2);
  const char* kindText = toneMelody ? "Tone Melody instrument" : "HQ / Voice Melody instrument";
  std::unique_ptr<C_InsInfoAgent> agent = OpenVoiceFile(voiceFile, kindText);
  if (!agent) return false;
  const char* path = voiceFile->GetPath();
  const int32_t line = voiceFile->GetLine();
  if (toneMelody ? !agent->IsFileKind1() : !(agent->IsFileKind2() || agent->IsFileKind3())) {
    m_sink->ReportError(kIdtMsgNotFormat, line, path, kindText);
    return false;
  }
  // The path written here is what VoicePartEntry matches on in a later check, so each entry must
  // pass through this before the method returns, or the next check would add a new one.
  const auto describe = [&](I_IdtSample* sample) {
    sample->SetFileName(voiceFile->GetFileName());
    sample->SetPath(path);
    sample->SetLine(line);
  };
  if (toneMelody) {
    I_IdtSample* sample = VoicePartEntry(instrument, path, 0);
    if (!sample) return false;
    sample->SetUnityNote(255);
    sample->SetUpperKey(255);
    sample->SetLowerKey(255);
    sample->SetCent(0);
    sample->SetSampleRate(8000);
    sample->SetOneShot(1);
    sample->SetLoopStart(agent->GetItemDataSize(0));
    sample->SetLoopLength(0);
    describe(sample);
    instrument->SetType(1);
    return true;
  }
  int32_t partCount = 0;
  // Counted before the main loop because the key range of the first part already depends on
  // whether there is a second. If both items are absent, no entry is made and the result is true.
  for (int32_t p = 0; p < 2; ++p) partCount += agent->IsItemAbsent(p) == 0;
  // Counts the entries made, not the item numbers: if item 0 is absent, item 1 becomes part 0.
  uint32_t made = 0;
  for (int32_t p = 0; p < 2; ++p) {
    if (agent->IsItemAbsent(p) != 0) continue;
    // Only the low 16 bits of the pitch count, raised by 12. An item pitch of 48 gives root pitch
    // 60, and with transpose 2 the unity note is 62. The key range is looked up by root pitch,
    // before transposing.
    const int32_t rootPitch = (agent->GetItemPitch(p) & 0xFFFF) + 12;
    const int32_t transpose = agent->GetTranspose();
    const int32_t unity = transpose + rootPitch;
    const int32_t loops = agent->GetLoopCount(p);
    // Several loops are an error, but the return waits until the entry is filled and described. A
    // following part is then not looked at.
    bool stop = false;
    if (loops > 1) {
      m_sink->ReportError(kIdtMsgNotSupported, line, "multiple loops");
      stop = true;
    }
    const int32_t oneShot = loops == 0 ? 1 : 0;
    int32_t upper = 0, lower = 0;
    // Fails for a root pitch the chip's rule does not list. This part then gets no entry, but one
    // made for an earlier part stays in the instrument.
    if (!GetVoiceMelodyKeyRange(rootPitch, transpose, partCount, &upper, &lower)) {
      ReportText(kIdtMsgNotSupported, line, "%s Unity note pitch %s", voiceFile->GetFileName(),
                 NoteName(unity).c_str());
      return false;
    }
    I_IdtSample* sample = VoicePartEntry(instrument, path, made++);
    if (!sample) return false;
    sample->SetUnityNote(unity);
    sample->SetLoopStart(agent->GetItemTotal(p));
    sample->SetLoopLength(oneShot ? 0 : agent->GetItemsSum(p));
    sample->SetOneShot(oneShot);
    sample->SetCent(0);
    sample->SetUpperKey(upper);
    sample->SetLowerKey(lower);
    sample->SetSampleRate(static_cast<uint32_t>(agent->GetItemSampleRate(p)));
    describe(sample);
    if (stop) return false;
  }
  return true;
}

// Fills the single sample entry of a drum from item 0 of the voice file. The 640-type chips and
// those matching kR390 skip the kind test; the others need kind 3.
bool C_IDTCheck720x::CheckDrumVoiceFile(I_IdtVoiceFile* voiceFile, I_IdtInstrument* drum) {
  if (!m_sink || !voiceFile) return false;
  const bool anyKind = Is640Type() || ChipStartsWith(kR390);
  std::unique_ptr<C_InsInfoAgent> agent = OpenVoiceFile(voiceFile, "Voice Melody instrument");
  if (!agent) return false;
  if (!anyKind && !agent->IsFileKind3()) {
    m_sink->ReportError(kIdtMsgNotFormat, voiceFile->GetLine(), voiceFile->GetPath(),
                        "Voice Melody instrument");
    return false;
  }
  // A drum checked again keeps the entry the earlier check made.
  I_IdtSample* sample = drum->GetDrumSample();
  // A drum has one sample entry, so comparing the path is enough. An entry for another file is
  // replaced by a new one.
  if (!sample || std::strcmp(sample->GetPath(), voiceFile->GetPath()) != 0) {
    sample = drum->NewDrumSample();
    if (!sample) return false;
    drum->SetDrumSample(sample);
  }
  sample->SetLoopStart(agent->GetItemTotal(0));
  sample->SetFileName(voiceFile->GetFileName());
  sample->SetPath(voiceFile->GetPath());
  sample->SetLine(voiceFile->GetLine());
  // A nonzero rate in the entry is kept, so a repeated check does not overwrite it.
  if (sample->GetSampleRate() == 0)
    sample->SetSampleRate(static_cast<uint32_t>(agent->GetItemSampleRate(0)));
  // On the chips that take any kind, both fields keep whatever the entry already held.
  if (!anyKind) {
    sample->SetOneShot(agent->IsFileKind3() ? 1 : 0);
    sample->SetLoopLength(agent->GetItemsSum(0));
  }
  return true;
}
