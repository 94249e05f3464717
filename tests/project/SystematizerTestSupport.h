// A small project for the checker and systematizer tests: a hub with its
// system clock, a search folder with the sound files the test writes, a
// window that records every output line, and the common library's module
// pointed at the output folder (where the stand-ins and "Silence.mid" lie).
#pragma once
#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "common/SoundFixtures.h"
#include "common/CUStringList.h"
#include "common/ResStatEntry.h"
#include "project/ModuleStatInfoMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SoundProjectTest : public ::testing::Test {
 protected:
  SoundProjectTest() {
    folders_.Add(folder_.Path().c_str());
    CueWeave()->SetSystemClockFrequency(8192000);
  }

  I_CueWeaveInfoMgr2* CueWeave() {
    void* out = nullptr;
    hub_.QueryInterface(kHubCueWeaveInfo, &out);
    return static_cast<I_CueWeaveInfoMgr2*>(out);
  }

  std::string Wave(const std::string& name, uint32_t rate = 8000) {
    return folder_.Write(name, WaveBytes(rate));
  }
  std::string Midi(const std::string& name, uint32_t division = 96, uint32_t tempo = 500000) {
    return folder_.Write(name, MidiBytes(division, TempoEvent(tempo) + NoteEvents()));
  }

  // "kind file(line): text" for every line the window received; the
  // scratch folder's path reads "<dir>/".
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const RecordingWindow::Line& line : window_.lines)
      lines.push_back(std::to_string(line.kind) + " " + Relative(line.file) + "(" +
                      std::to_string(line.line) + "): " + Relative(line.text));
    return lines;
  }

  std::string Relative(std::string text) const {
    for (size_t at = text.find(folder_.Path()); at != std::string::npos;
         at = text.find(folder_.Path()))
      text.replace(at, folder_.Path().size(), "<dir>/");
    return text;
  }

  static std::string Refs(C_SrcFileLineList* refs) {
    std::string text;
    I_CUList<I_SrcFileLine>* list = refs;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
      text += std::string(i ? "," : "") + list->GetAt(i)->GetFileName() + ":" +
              std::to_string(list->GetAt(i)->GetLineNo());
    return text;
  }

  // Every resource entry as "key type=T state=S fixed=F size=Z refs=..."
  // and every equation entry as "key name=N state=S refs=...", in list
  // order.
  std::vector<std::string> Statistics() { return Statistics(hub_); }
  std::vector<std::string> Statistics(C_ModuleStatInfoMgr& hub) const {
    std::vector<std::string> rows;
    I_PrjStatResInfoList* resources = hub.GetResInfoList();
    for (int32_t i = 0; i < resources->GetCount(); ++i) {
      I_PrjStatResInfo* entry = resources->GetAt(i);
      I_PrjStatResUIDInfo* main = MainPartOf(entry);
      rows.push_back(Relative(entry->GetKey()) + " type=" + std::to_string(entry->GetIndex()) +
                     " state=" + std::to_string(main->GetValue1()) +
                     " fixed=" + std::to_string(entry->GetValue7() & 1) +
                     " size=" + std::to_string(main->GetValue3()) +
                     " refs=" + Refs(entry->GetSourceRefs()));
    }
    I_PrjStatAudioEquInfoList* equations = hub.GetAudioEquInfoList();
    for (int32_t i = 0; i < equations->GetCount(); ++i) {
      I_PrjStatAudioEquInfo* entry = equations->GetAt(i);
      I_PrjStatResUIDInfo* main = MainPartOf(entry);
      rows.push_back(Relative(entry->GetKey()) + " name=" + entry->GetName() +
                     " state=" + std::to_string(main->GetValue1()) +
                     " refs=" + Refs(entry->GetSourceRefs()));
    }
    return rows;
  }

  ScopedModule module_{OutputFolderModule()};
  C_ModuleStatInfoMgr hub_;
  ScratchFolder folder_;
  C_CUStringList folders_;
  RecordingWindow window_;
};
