// The instrument-table check's world for the tests: sound files written
// byte for byte (8-bit or 16-bit mono PCM with a sampler chunk of loops),
// instrument files of the CIns630x stand-in, an IDT file read by the real
// Idtscan stand-in, a real project hub with its clock settings, and a
// recording window for the check's lines. The outside libraries come from
// the output folder; TMPDIR points at a folder of the test.
#pragma once
#include "common/AudioServiceLoader.h"
#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "common/SoundFixtures.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "interfaces/tools/IdtscanApi.h"
#include "platform/Module.h"
#include "project/ModuleStatInfoMgr.h"
#include "resources/instrument/IDTCheck720x.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace idt_test {

// A mono PCM wave file of `samples` samples of `bits` bits, with a sampler
// chunk of the given loops (first and last byte offsets) when `loops` is
// given (an empty list writes a chunk of no loops).
inline std::string Wave(uint32_t rate, uint32_t samples, uint16_t bits = 8,
                        const std::vector<std::pair<uint32_t, uint32_t>>* loops = nullptr) {
  return wav::File(wav::Format(1, 1, rate, bits) + wav::Data(samples * (bits / 8u), 13) +
                   (loops ? wav::Sampler(*loops) : std::string()));
}

inline std::string LoopedWave(uint32_t rate, uint32_t samples,
                              std::vector<std::pair<uint32_t, uint32_t>> loops, uint16_t bits = 8) {
  return Wave(rate, samples, bits, &loops);
}

// A voice file of the CIns630x stand-in with the given kind and items
// ("SIZE HEAD PITCH RATE [LOOP ...]"), item 1 absent when there is one
// item only.
inline std::string VoiceFile(int kind, const std::vector<std::string>& items, int transpose = 0) {
  std::string text = "CINS630X 1\nkind = " + std::to_string(kind) +
                     "\nsubtype = 0\nchip = K640L330\ntranspose = " + std::to_string(transpose) +
                     "\n";
  for (const std::string& item : items) text += "item = " + item + "\n";
  if (items.size() == 1) text += "absent = 1\n";
  return text;
}

// One line of the recording window as "FILE(LINE): TEXT" with the file's
// name only.
inline std::string LineText(const RecordingWindow::Line& line) {
  const size_t slash = line.file.find_last_of('/');
  return line.file.substr(slash == std::string::npos ? 0 : slash + 1) + "(" +
         std::to_string(line.line) + "): " + line.text;
}

// Points TMPDIR at a folder of the test for the life of the object.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& folder) {
    if (const char* old = std::getenv("TMPDIR")) m_old = old, m_had = true;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (m_had)
      ::setenv("TMPDIR", m_old.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::string m_old;
  bool m_had = false;
};

// The check's world: sound and voice files in `files`, the IDT file beside
// them, the real Idtscan reader, the hub and the window.
class IdtWorld {
 public:
  IdtWorld() : m_tmp(m_temp.Path()) {
    m_idtscan = platform::LoadLibraryFrom(OutputFolderModule(), "Idtscan.dll");
    auto create = reinterpret_cast<CreateIdtscanInstanceFn>(
        platform::GetProcAddress(m_idtscan, "CreateIdtscanInstance"));
    if (create) create(&reader, &window);
    SetClock(6144000, 1);
  }
  ~IdtWorld() {
    if (reader) reader->Release();
    platform::FreeLibrary(m_idtscan);
    ReleaseAudioServiceLoader();
  }
  IdtWorld(const IdtWorld&) = delete;
  IdtWorld& operator=(const IdtWorld&) = delete;

  void SetClock(int32_t clock, int32_t divider) {
    void* object = nullptr;
    hub.QueryInterface(kHubCueWeaveInfo, &object);
    auto* settings = static_cast<I_CueWeaveInfoMgr2*>(object);
    settings->SetSystemClockFrequency(clock);
    settings->SetExtraValue1(divider);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    return files.Write(name, bytes);
  }
  // Writes the table as "Table.idt" and reads it; false when the reader
  // refuses it.
  bool Read(const std::string& table) {
    idtPath = files.Write("Table.idt", table);
    return reader && reader->ReadFile(idtPath.c_str());
  }
  // The folder list as the build hands it over.
  std::string Folders() const { return files.Path(); }
  bool Check(const char* chip) {
    return check.Check(reader, chip, Folders().c_str(), 0, &window, &hub);
  }
  bool Init(const char* chip) { return check.Init(reader, chip, Folders().c_str(), &window, &hub); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const RecordingWindow::Line& line : window.lines) lines.push_back(LineText(line));
    return lines;
  }
  I_InstrumentIndexInfo* Indexes() {
    void* object = nullptr;
    hub.QueryInterface(kHubInstrumentIndexInfo, &object);
    return static_cast<I_InstrumentIndexInfo*>(object);
  }
  // The temporary files left in TMPDIR.
  size_t TemporaryCount() const { return m_temp.List().size(); }

  ScopedModule module{OutputFolderModule()};
  ScratchFolder files;
  RecordingWindow window;
  C_ModuleStatInfoMgr hub;
  I_Idtscan* reader = nullptr;
  C_IDTCheck720x check;
  std::string idtPath;

 private:
  ScratchFolder m_temp;
  ScopedTmpDir m_tmp;
  platform::HMODULE m_idtscan = nullptr;
};

}  // namespace idt_test
