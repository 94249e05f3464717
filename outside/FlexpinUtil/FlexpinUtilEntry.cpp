// Stand-in of the family's Flexpin utility (I_FlexpinService).
//
// Operation 3 writes the project's Flexpin pin map (hub id 8) as assembler
// source: "NAME EQU value" lines, 32-bit values in upper-case hexadecimal
// with a leading digit and "H", for the system clock, the PWM settings and every
// pin that is converted to an output. The file goes through a temporary
// file, so a failed write leaves the previous one.
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/outside/FirmwareServices.h"
#include "outside/ServiceKit/ServiceKit.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstdio>
#include <string>

namespace {

class C_FlexpinSource {
 public:
  void Comment(const std::string& text) { m_text += "; " + text + "\n"; }
  void Equ(const std::string& name, uint32_t value) {
    char number[16];
    std::snprintf(number, sizeof number, "0%XH", value);
    m_text += name + " EQU " + number + "\n";
  }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};

void AddPin(C_FlexpinSource* source, I_FlexpinPinMapInfoMgr* map, int32_t pin) {
  uint16_t port = 0;
  uint8_t bit = 0, pwmType = 0, stopValue = 0, keepLevel = 0;
  uint64_t multiPin = 0;
  const S_FlexpinCurveRecord* curve =
      map->GetPin(pin, &port, &bit, &pwmType, &stopValue, &keepLevel, &multiPin);
  if (!curve || curve->Convert == 0) return;
  std::string prefix = "FPN_PIN" + std::to_string(pin) + "_";
  source->Equ(prefix + "PORT", port);
  source->Equ(prefix + "BIT", bit);
  source->Equ(prefix + "PWM_TYPE", pwmType);
  source->Equ(prefix + "STOP_VALUE", stopValue);
  source->Equ(prefix + "KEEP_LEVEL", keepLevel);
  // Two 32-bit halves: an assembler's expressions are 32-bit at most.
  source->Equ(prefix + "MULTI_PIN_LO", static_cast<uint32_t>(multiPin));
  source->Equ(prefix + "MULTI_PIN_HI", static_cast<uint32_t>(multiPin >> 32));
  source->Equ(prefix + "EVENT", curve->MapEventIndex);
  source->Equ(prefix + "X_RESOLUTION", curve->XResolution);
  source->Equ(prefix + "Y_RESOLUTION", curve->YResolution);
  source->Equ(prefix + "CURVE_POINTS", curve->AdjustCurveCtrlPointNum);
}

class C_FlexpinService final : public I_FlexpinService, public C_LiveObject, C_ChipService {
 public:
  C_FlexpinService() : C_ChipService("FlexpinUtil") {}
  void Release() override { delete this; }

  int32_t Open(platform::HWND owner, const char* chipText) override {
    return OpenChip(owner, chipText);
  }

  int32_t WritePinMapSource(int32_t typeCode, I_ModuleStatInfoMgr* hub, uint32_t clockHz,
                            const char* outputPath) override {
    if (!CheckRequest(typeCode, clockHz, outputPath)) return 0;
    void* object = nullptr;
    if (!hub || hub->QueryInterface(kHubFlexpinPinMap, &object) == 0 || !object) {
      m_report.Error("the project has no Flexpin pin map");
      return 0;
    }
    auto* map = static_cast<I_FlexpinPinMapInfoMgr*>(object);
    C_FlexpinSource source;
    source.Comment("Flexpin pin map of chip " + m_chip.Chip()->name + ", written by FlexpinUtil.");
    source.Equ("FPN_PROJECT_TYPE", static_cast<uint32_t>(typeCode));
    source.Equ("FPN_SYSTEM_CLOCK", clockHz);
    source.Equ("FPN_PWM_FREQUENCY", static_cast<uint32_t>(map->GetFirmwarePWMFrequency()));
    source.Equ("FPN_HW_PWM_CLOCK_SOURCE", static_cast<uint32_t>(map->GetHWPwmClockSource()));
    for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) AddPin(&source, map, pin);
    if (!platform::WriteWholeFile(outputPath, source.Text())) {
      m_report.Error(std::string("cannot write ") + outputPath + platform::WriteFailureSuffix(outputPath));
      return 0;
    }
    return 1;
  }

  void Close() override { CloseChip(); }

  int32_t OpenPage(int32_t /*flags*/) override { return OpenPageLine("I/O Settings"); }

  int32_t Forward(int32_t value, char* second, char* text, uint32_t size) override {
    const std::string answer = "FlexpinUtil " + std::to_string(value);
    if (!CopyToBuffer(second, size, answer) || !CopyToBuffer(text, size, answer)) {
      m_report.Error("forward: a buffer is missing");
      return 0;
    }
    return 1;
  }

  // A line whose first word names a Flexpin pin-map source (".fpn") is the
  // utility's (1, its name in the buffer); any other line goes on (2).
  int32_t HandleToolMessage(char* buffer, const char* line, uint32_t size) override {
    return TakeToolLine(buffer, line, size, ".fpn", 2);
  }

  int32_t EndToolMessage(int32_t /*value*/) override { return 1; }

 private:
  bool CheckRequest(int32_t typeCode, uint32_t clockHz, const char* outputPath) const {
    if (!RequireChip()) return false;
    if (typeCode < 0 || typeCode > kFlexpinMaxTypeCode) {
      m_report.Error("unknown project type code " + std::to_string(typeCode));
      return false;
    }
    if (clockHz < kFlexpinMinClock || clockHz > kFlexpinMaxClock) {
      m_report.Error("system clock " + std::to_string(clockHz) + " Hz out of range");
      return false;
    }
    if (!outputPath || !*outputPath || platform::PathFileName(outputPath).empty()) {
      m_report.Error("no output file given");
      return false;
    }
    if (!platform::IsDirectory(platform::PathFolder(outputPath))) {
      m_report.Error(std::string("folder of ") + outputPath + " does not exist");
      return false;
    }
    return true;
  }

};

}  // namespace

FIRMWARE_SERVICE_ENTRIES(I_FlexpinService, C_FlexpinService)
