// Helpers of the pin-mapping tests: a chip-information service over chips
// built in code (the stand-in's own chip facts) and over the shipped chip
// table, a project world (hub, service, scratch folder with an I/O map
// file), and a one-line dump of the pins a pass placed.
#pragma once
#include "common/CUElementList.h"
#include "interfaces/hub/ExtStorageSettings.h"
#include "outside/Partfacts/ChipObjects.h"
#include "outside/Partfacts/ChipTable.h"
#include "project/HubTestSupport.h"
#include "project/ModuleStatInfoMgr.h"
#include "project/PFPinMappingR720.h"
#include "support/TestChipService.h"
#include "support/TestPaths.h"

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace pin_test {

inline void AddGroup(C_PinGroupList& list, const char* port, uint32_t firstBit, uint32_t lastBit,
                     uint32_t firstPin, uint32_t lastPin, int32_t preferred = 0) {
  S_PinGroup group;
  group.port = port;
  group.firstBit = firstBit;
  group.lastBit = lastBit;
  group.firstPin = firstPin;
  group.lastPin = lastPin;
  group.preferred = preferred;
  list.Add(new C_PinGroup(group));
}

// A chip with pin and chip information and nothing else: `pins` pins,
// block sizes 4 and 4, no groups.
inline std::unique_ptr<C_ChipFacts> MakeChip(const char* name, uint32_t pins, uint32_t chipId = 0x1) {
  auto chip = std::make_unique<C_ChipFacts>();
  chip->name = name;
  chip->chipId = chipId;
  chip->interfaces = {3, 4};
  chip->pinCounts = {0, pins, 0};
  chip->blockSizes = {4, 4};
  return chip;
}

using FakeChipService = testsupport::TestChipService;

// The host's external-storage settings, reached through the hub's outer
// object by id 257.
class FakeStorageSettings final : public I_ExtStorageSettings, public I_InterfaceQuery {
 public:
  int32_t QueryInterface(int32_t id, void** out) override {
    *out = id == kExtStorageSettingsId ? static_cast<I_ExtStorageSettings*>(this) : nullptr;
    return *out ? 1 : 0;
  }
  int32_t GetSetting(int32_t id, int32_t* value) override {
    auto found = values.find(id);
    if (found == values.end() || !value) return 0;
    *value = found->second;
    return 1;
  }
  int32_t SetSetting(int32_t id, int32_t value) override {
    values[id] = value;
    return 1;
  }
  std::map<int32_t, int32_t> values;
};

// Pin counts a project asks for.
struct S_Request {
  int32_t adc = 0, mode = 0, triggers = 0, keyInputs = 0, keyOutputs = 0, outputs = 0, volumeMeters = 0;
};

// One project: a hub, the chip service, and a folder holding the I/O map
// file the mapping reads (the shipped one unless a test writes its own).
class PinWorld {
 public:
  PinWorld() {
    service.LoadTable(std::string(va::test::BinDir()) + "Partfacts.cfg");
    mapping.SetChipService(&service);
    mapping.SetLibraryFolder(folder.Path().c_str());
    CopyShippedIOMap("IOMap.ini");
    CopyShippedIOMap("K640H001_IOMap.ini");
    hub.QueryInterface(kHubCueWeaveInfo, reinterpret_cast<void**>(&cw));
    hub.QueryInterface(kHubSynthLibConfig, reinterpret_cast<void**>(&synth));
    hub.QueryInterface(kHubFlexpinPinMap, reinterpret_cast<void**>(&flexpin));
    cw->SetUserFunctionCallLevel(0);
  }

  void Ask(const S_Request& r) {
    cw->SetADCPinNum(r.adc);
    cw->SetModePinNum(r.mode);
    cw->SetDirectTriggerNum(r.triggers);
    cw->SetKeyMatrixInputPinNum(r.keyInputs);
    cw->SetKeyMatrixOutputPinNum(r.keyOutputs);
    cw->SetOutputPinNum(r.outputs);
    cw->SetVolumeMeterPinNum(r.volumeMeters);
  }
  void WriteIOMap(const std::string& text, const char* name = "IOMap.ini") {
    std::ofstream(folder / name) << text;
  }
  void CopyShippedIOMap(const char* name) {
    std::ifstream in(std::string(va::test::BinDir()) + name);
    std::ofstream(folder / name) << in.rdbuf();
  }
  int Load(const char* chip) { return mapping.Load(chip, &hub); }

  C_ModuleStatInfoMgr hub;
  FakeChipService service;
  hub_test::ScratchFolder folder;
  C_PFPinMappingR720 mapping;
  I_CueWeaveInfoMgr2* cw = nullptr;
  I_SynthLibConfigInfoMgr* synth = nullptr;
  I_FlexpinPinMapInfoMgr* flexpin = nullptr;
};

// "kind:label,label ..." for every kind the mapping answers, in the order
// the queries give them; kinds without pins are left out.
inline std::string Dump(C_PFPinMapping& mapping, I_CueWeaveInfoMgr2* cw) {
  std::string text;
  auto list = [&text](const char* kind, int32_t count, auto query) {
    std::string pins;
    C_CUString port;
    int32_t bit = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (!query(i, &port, &bit)) break;
      pins += (pins.empty() ? "" : ",") + std::string(port.c_str()) + "." + std::to_string(bit);
    }
    if (!pins.empty()) text += (text.empty() ? "" : " ") + std::string(kind) + ":" + pins;
  };
  list("A", cw->GetADCPinNum(), [&](int32_t i, C_CUString* p, int32_t* b) { return mapping.GetAdcPin(i, p, b); });
  list("M", cw->GetModePinNum(), [&](int32_t i, C_CUString* p, int32_t* b) { return mapping.GetModePin(i, p, b); });
  list("T", cw->GetDirectTriggerNum(),
       [&](int32_t i, C_CUString* p, int32_t* b) { return mapping.GetDirectTriggerPin(i, p, b); });
  list("KI", cw->GetKeyMatrixInputPinNum(), [&](int32_t i, C_CUString* p, int32_t* b) {
    // Key i (i < inputs) of output line 0 uses input i.
    C_CUString out;
    int32_t outBit = 0, order = 0;
    return mapping.GetKeyPins(i, &order, p, &out, b, &outBit);
  });
  list("KO", cw->GetKeyMatrixOutputPinNum(), [&](int32_t i, C_CUString* p, int32_t* b) {
    C_CUString in;
    int32_t inBit = 0, order = 0;
    return mapping.GetKeyPins(i * cw->GetKeyMatrixInputPinNum(), &order, &in, p, &inBit, b);
  });
  list("O", cw->GetOutputPinNum(), [&](int32_t i, C_CUString* p, int32_t* b) { return mapping.GetOutputPin(i, p, b); });
  list("V", cw->GetVolumeMeterPinNum(),
       [&](int32_t i, C_CUString* p, int32_t* b) { return mapping.GetVolumeMeterPin(i, p, b); });
  return text;
}

// The pins with a state, as "pin=state" in pin order.
inline std::string States(C_PFPinMapping& mapping) {
  std::string text;
  for (int32_t pin = 0; pin < mapping.GetPinCount(); ++pin) {
    if (mapping.GetPinState(pin) == 0) continue;
    text += (text.empty() ? "" : " ") + std::to_string(pin) + "=" + std::to_string(mapping.GetPinState(pin));
  }
  return text;
}

}  // namespace pin_test
