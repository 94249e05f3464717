// Stand-in of the family's RAM-variable services (I_RamplanService); the
// same source is built once for each library name (RAMPLAN_NAME).
//
// Operation 0 lays out the firmware library's RAM variables that the RAM
// section of the project's "Configuration.ini" lists (the layout is in
// FirmwareServices.h) in the chip's RAM ranges, and writes them with their
// addresses to "RamVar.ini". Nothing is written unless the whole
// configuration is good.
#include "common/CUUtil.h"
#include "interfaces/outside/FirmwareServices.h"
#include "outside/ServiceKit/ServiceKit.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Profile.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#ifndef RAMPLAN_NAME
#error RAMPLAN_NAME names the library being built
#endif

namespace {

// Longest name that IsSymbol accepts; a name of 32 characters is refused.
constexpr size_t kMaxNameLength = 31;

// One listed variable on its way to "RamVar.ini". ParseVariable fills the name, the size and the
// requested placement; the address stays 0 until LayOut, which also turns `page0` from the request
// into the real placement.
struct S_RamVariable {
  std::string name;
  uint32_t size = 0;
  bool page0 = false;
  uint32_t address = 0;
};

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The comma-separated fields of a value, each trimmed; a ";" ends the value.
std::vector<std::string> Fields(std::string value) {
  // Without a ";" find gives npos and substr keeps the whole value.
  value = value.substr(0, value.find(';'));
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = value.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.push_back(Trim(value.substr(start, comma - start)));
  }
  // The last field has no comma behind it and is added even when empty, so "A, 4," gives three
  // fields and an empty value gives one.
  fields.push_back(Trim(value.substr(start)));
  return fields;
}

// The name becomes a key of "RamVar.ini", so it must be a letter or "_" followed by letters,
// digits or "_". The casts to unsigned char are needed because the cctype functions are undefined
// for negative char values.
bool IsSymbol(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// PlanRamVariables does the work in a fixed order: find the chip, read the list, lay it out, add
// it up, write it. SetStackRam and SetPage0UserRam must come before it, since a plan reads their
// values once; a later call changes neither the written file nor the figures.
class C_RamplanService final : public I_RamplanService, public C_LiveObject {
 public:
  uint16_t PlanRamVariables(const char* configIni, const char* ramVarIni, int32_t /*reserved*/,
                            const char* chipName) override {
    if (!configIni || !*configIni || !ramVarIni || !*ramVarIni) {
      m_report.Error("configuration or RamVar.ini path missing");
      return 0;
    }
    if (!m_chip.Find(chipName, m_report)) return 0;
    std::vector<S_RamVariable> variables;
    if (!ReadConfiguration(configIni, &variables) || !LayOut(configIni, &variables)) return 0;
    S_Figures figures = Sum(variables);
    if (!WriteRamVar(ramVarIni, variables, figures)) return 0;
    // Replaced only after the file is written, so a failed plan leaves the two RamUsed getters at
    // the figures of the last good one.
    m_figures = figures;
    return static_cast<uint16_t>(figures.ramBytes);
  }

  // The object must come from `new`, as CreateServiceInstance makes it; the pointer is dead after
  // this call.
  void Release() override { delete this; }

  // The size is reported in the figures, but LayOut sets no addresses aside for it.
  int32_t SetStackRam(uint16_t bytes) override {
    m_stackBytes = bytes;
    return 1;
  }

  int32_t SetPage0UserRam(int32_t enabled) override {
    m_page0Enabled = enabled != 0;
    return 1;
  }

  // Both getters answer 0 until a plan has succeeded.
  int32_t GetPage0RamUsed() override { return static_cast<int32_t>(m_figures.page0Bytes); }
  int32_t GetNonPage0RamUsed() override {
    return static_cast<int32_t>(m_figures.ramBytes + m_figures.stackBytes);
  }

 private:
  struct S_Figures {
    uint32_t page0Bytes = 0, ramBytes = 0, stackBytes = 0;
  };

  void Fault(const char* configIni, const std::string& what) const {
    m_report.Error(std::string(configIni) + " [" + kRamConfigSection + "]: " + what);
  }

  // Var1, Var2, ... up to the first missing key; at least one.
  bool ReadConfiguration(const char* configIni, std::vector<S_RamVariable>* variables) const {
    if (!platform::FileExists(configIni)) {
      m_report.Error(std::string("configuration file ") + configIni + " does not exist");
      return false;
    }
    // The numbering must have no gap: with Var1, Var2 and Var4 the loop stops at Var3 and Var4 is
    // not read.
    for (int index = 1;; ++index) {
      std::string key = kRamConfigKeyPrefix + std::to_string(index);
      std::string value = platform::GetProfileText(kRamConfigSection, key, "", configIni);
      // A key with a blank value ends the list like a missing key. A value that holds just a ";"
      // comment is not blank; it goes on to ParseVariable and fails there for having one field.
      if (Trim(value).empty()) break;
      S_RamVariable variable;
      if (!ParseVariable(configIni, key, value, *variables, &variable)) return false;
      variables->push_back(variable);
    }
    if (variables->empty()) Fault(configIni, "no variable (" + std::string(kRamConfigKeyPrefix) + "1)");
    return !variables->empty();
  }

  bool ParseVariable(const char* configIni, const std::string& key, const std::string& value,
                     const std::vector<S_RamVariable>& earlier, S_RamVariable* variable) const {
    std::vector<std::string> fields = Fields(value);
    if (fields.size() < 2 || fields.size() > 3) {
      Fault(configIni, key + ": expected NAME, SIZE[, PAGE0]");
      return false;
    }
    variable->name = fields[0];
    if (!IsSymbol(variable->name)) {
      Fault(configIni, key + ": bad variable name \"" + variable->name + "\"");
      return false;
    }
    // Names that differ only in case count as the same variable.
    for (const S_RamVariable& other : earlier) {
      if (platform::CompareNoCase(other.name.c_str(), variable->name.c_str()) == 0) {
        Fault(configIni, key + ": variable " + variable->name + " listed twice");
        return false;
      }
    }
    // Refusing size 0 also keeps `next + size - 1` in LayOut from falling below the start of the
    // variable.
    if (!ParseNumber(fields[1].c_str(), &variable->size) || variable->size == 0 ||
        variable->size > 0xFFFF) {
      Fault(configIni, key + ": bad size \"" + fields[1] + "\"");
      return false;
    }
    variable->page0 = fields.size() == 3;
    if (variable->page0 && platform::CompareNoCase(fields[2].c_str(), kRamConfigPage0Mark) != 0) {
      Fault(configIni, key + ": unknown placement \"" + fields[2] + "\"");
      return false;
    }
    return true;
  }

  // Each variable gets the next address of its range, in key order.
  bool LayOut(const char* configIni, std::vector<S_RamVariable>* variables) const {
    uint32_t ramFirst = 0, ramLast = 0, page0First = 0, page0Last = 0;
    if (!m_chip.RamRange("RAM", &ramFirst, &ramLast)) {
      Fault(configIni, "the chip has no RAM range");
      return false;
    }
    // False when page 0 is switched off or the chip has no such range. A PAGE0 request then falls
    // back to RAM instead of failing the plan.
    bool page0 = m_page0Enabled && m_chip.RamRange("PAGE0", &page0First, &page0Last);
    // The cursors are 64 bits wide so that the sum in the range check cannot wrap for a range near
    // the top of the 32-bit addresses.
    uint64_t nextRam = ramFirst, nextPage0 = page0First;
    for (S_RamVariable& variable : *variables) {
      // The request is overwritten with the real placement because Sum later counts the bytes by
      // this flag.
      variable.page0 = variable.page0 && page0;
      uint64_t& next = variable.page0 ? nextPage0 : nextRam;
      uint32_t last = variable.page0 ? page0Last : ramLast;
      // `last` is the last usable address. With a range ending at 0x01FF and the cursor at 0x01F0,
      // 16 bytes end at 0x01FF and fit, while 17 end at 0x0200 and fail. A variable too big for
      // what is left of page 0 is not moved to RAM.
      if (next + variable.size - 1 > last) {
        Fault(configIni, "variable " + variable.name + " does not fit the chip's " +
                             (variable.page0 ? "PAGE0" : "RAM") + " range");
        return false;
      }
      variable.address = static_cast<uint32_t>(next);
      // `next` is a reference to the chosen cursor, so this moves that range on and leaves the
      // other alone.
      next += variable.size;
    }
    return true;
  }

  S_Figures Sum(const std::vector<S_RamVariable>& variables) const {
    S_Figures figures;
    for (const S_RamVariable& variable : variables) {
      (variable.page0 ? figures.page0Bytes : figures.ramBytes) += variable.size;
    }
    figures.stackBytes = m_stackBytes;
    return figures;
  }

  bool WriteRamVar(const char* path, const std::vector<S_RamVariable>& variables,
                   const S_Figures& figures) const {
    // The whole text is built in memory and written in one call. The chip is not null here, since
    // PlanRamVariables goes on only after a good Find.
    std::string text = "; RAM variables of the firmware library for chip " +
                       m_chip.Chip()->name + " (" RAMPLAN_NAME ")\n";
    text += "[" + std::string(kRamVarSection) + "]\n";
    // Large enough for the longest use, the three figures below: two 10-digit numbers and a 16-bit
    // stack size need 60 bytes with the NUL. The variable name is added outside this buffer.
    char line[64];
    for (const S_RamVariable& variable : variables) {
      std::snprintf(line, sizeof line, "=0x%04X\n", variable.address);
      text += variable.name + line;
    }
    std::snprintf(line, sizeof line, "Page0Bytes=%u\nRamBytes=%u\nStackBytes=%u\n",
                  figures.page0Bytes, figures.ramBytes, figures.stackBytes);
    text += "[" + std::string(kRamUseSection) + "]\n" + line;
    if (!platform::WriteWholeFile(path, text)) {
      m_report.Error(std::string("cannot write ") + path + platform::WriteFailureSuffix(path));
      return false;
    }
    return true;
  }

  // No owner window is set on this reporter, so its lines go to standard error.
  C_ServiceReporter m_report{RAMPLAN_NAME};
  C_ChipLookup m_chip;
  uint16_t m_stackBytes = 0;
  bool m_page0Enabled = true;
  S_Figures m_figures;
};

}  // namespace

// Creation hands out a C_RamplanService through its I_RamplanService base, which matters because
// the class has two bases and the pointer travels as void*.
FIRMWARE_SERVICE_ENTRIES(I_RamplanService, C_RamplanService)
