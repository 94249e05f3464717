// A small project for the locator tests: the real statistics hub with
// resources and audio equations added in a line each, and the pieces a
// placement recorded, read back as (label, start, end).
#pragma once
#include "interfaces/outside/AudioServiceApi.h"
#include "resources/Ld65CrossCheck.h"
#include "project/ModuleStatInfoMgr.h"
#include "resources/locator/ResourceLocatorK640H.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class LocatorProject {
 public:
  // A resource with its type code, its size for pass 0 and pass 1, its
  // memory (0 internal, 1 external), its pass and its flags word.
  I_PrjStatResUIDInfo* Resource(const char* key, int32_t type, int32_t size, int32_t memory = 0,
                                int32_t pass = 0, int32_t flags = 2) {
    I_PrjStatResInfo* resource = hub.AddResInfo(key, nullptr, 0);
    resource->SetIndex(type);
    void* part = nullptr;
    resource->QueryInterface(kPrjStatMainPartId, &part);
    return Fill(static_cast<I_PrjStatResUIDInfo*>(part), size, memory, pass, flags);
  }

  // An equation of `items` items in the given pass.
  I_PrjStatResUIDInfo* Equation(const char* name, const char* text, int32_t items,
                                int32_t memory = 0, int32_t pass = 0, int32_t flags = 2) {
    I_PrjStatAudioEquInfo* equation = hub.AddAudioEquInfo(text, nullptr, 0);
    equation->SetName(name);
    void* part = nullptr;
    equation->QueryInterface(kPrjStatMainPartId, &part);
    return Fill(static_cast<I_PrjStatResUIDInfo*>(part), items, memory, pass, flags);
  }

  I_SynthLibConfigInfoMgr* Synth() {
    void* config = nullptr;
    hub.QueryInterface(kHubSynthLibConfig, &config);
    return static_cast<I_SynthLibConfigInfoMgr*>(config);
  }

  static std::vector<Piece> Pieces(I_PrjStatResUIDInfo* part) {
    std::vector<Piece> pieces;
    I_CUList<I_PrjStatAddrRange>* list = part->GetAddrRangeList();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_PrjStatAddrRange* r = list->GetAt(i);
      Piece p{r->GetName(), 0, 0, 0, 0};
      r->GetStart(&p.startBank, &p.startAddress);
      r->GetEnd(&p.endBank, &p.endAddress);
      pieces.push_back(p);
    }
    return pieces;
  }

  C_ModuleStatInfoMgr hub;

 private:
  static I_PrjStatResUIDInfo* Fill(I_PrjStatResUIDInfo* part, int32_t size, int32_t memory,
                                   int32_t pass, int32_t flags) {
    part->SetValue3(size);
    part->SetValue4(size);
    part->SetMemory(memory);
    part->SetValue2(pass);
    part->SetFlagsWord(flags);
    return part;
  }
};

// A sound as the audio service would describe it: its data sizes and its
// loops (first and last byte offsets).
class FakeSound : public I_AudioSound, public I_AudioLoopInfo {
 public:
  FakeSound(uint32_t dataSize, std::vector<std::pair<uint32_t, uint32_t>> loops)
      : m_loops(std::move(loops)) {
    m_info = {};
    m_info.dataSize = dataSize;
    m_info.dataSize16 = dataSize * 2;
  }
  void Release() override {}
  int QueryInterface(uint32_t id, void** out) override {
    *out = nullptr;
    if (id != AUDIO_IID_LOOPS || m_loops.empty()) return 0;
    *out = static_cast<I_AudioLoopInfo*>(this);
    return 1;
  }
  uint32_t GetSampleRate() const override { return 8000; }
  uint16_t GetChannels() const override { return 1; }
  uint16_t GetBitsPerSample() const override { return 8; }
  uint32_t GetSampleCount() const override { return m_info.dataSize; }
  uint32_t GetDataSize() const override { return m_info.dataSize; }
  const AudioSoundInfo* GetInfo() const override { return &m_info; }
  const char* GetPath() const override { return ""; }
  uint32_t GetLoopCount() const override { return static_cast<uint32_t>(m_loops.size()); }
  int GetLoop(uint32_t index, uint32_t* first, uint32_t* last) const override {
    if (index >= m_loops.size()) return 0;
    *first = m_loops[index].first;
    *last = m_loops[index].second;
    return 1;
  }

 private:
  AudioSoundInfo m_info;
  std::vector<std::pair<uint32_t, uint32_t>> m_loops;
};

// A 640-family locator whose sound files are fakes found by file name.
template <typename L>
class FakeVoiceLocator : public L {
 public:
  FakeVoiceLocator() : L(0) {}
  std::map<std::string, std::unique_ptr<FakeSound>> sounds;

 protected:
  I_AudioSound* OpenSound(const char* path, std::string*) override {
    return sounds[FileNamePart(path)].get();
  }
};

// The K640H locator over fake sounds.
using PackingLocator = FakeVoiceLocator<C_ResourceLocatorK640H>;
