// The objects through which the chip-information stand-in answers: one
// C_ChipFacts per chip of the table (it is interfaces 3, 4 and 7 at once),
// the small records it hands out in lists, the synthesis libraries, and the
// chip item that FindChipItem makes for each caller.
//
// Everything except the chip item belongs to the chip table and lives as
// long as the service that read it; a chip item is the caller's and is
// released through its slot 0.
#pragma once
#include "common/CUString.h"
#include "interfaces/outside/ChipInfo.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class C_AddrRange final : public I_ChipAddrRange, public C_CUItem {
 public:
  C_AddrRange(int32_t start, int32_t end) : m_start(start), m_end(end) {}
  int32_t GetStart() override { return m_start; }
  int32_t GetEnd() override { return m_end; }

 private:
  int32_t m_start, m_end;
};

struct S_PinGroup {
  std::string port;
  uint32_t firstBit = 0, lastBit = 0, firstPin = 0, lastPin = 0;
  int32_t preferred = 0;
};

class C_PinGroup final : public I_ChipPinGroup, public C_CUItem {
 public:
  explicit C_PinGroup(S_PinGroup group) : m_group(std::move(group)) {}
  const char* GetPortName() override { return m_group.port.c_str(); }
  uint32_t GetFirstBit() override { return m_group.firstBit; }
  uint32_t GetLastBit() override { return m_group.lastBit; }
  uint32_t GetFirstPin() override { return m_group.firstPin; }
  uint32_t GetLastPin() override { return m_group.lastPin; }
  int32_t GetPreferred() override { return m_group.preferred; }

 private:
  S_PinGroup m_group;
};

class C_RamRange final : public I_ChipRamRange, public C_CUItem {
 public:
  C_RamRange(std::string name, uint32_t first, uint32_t last)
      : m_name(std::move(name)), m_first(first), m_last(last) {}
  const char* GetName() override { return m_name.c_str(); }
  uint32_t GetFirstAddress() override { return m_first; }
  uint32_t GetLastAddress() override { return m_last; }

 private:
  std::string m_name;
  uint32_t m_first, m_last;
};

class C_OptionalFunction final : public I_ChipOptionalFunction, public C_CUItem {
 public:
  C_OptionalFunction(std::string name, uint32_t mask, uint32_t ram, int32_t kind)
      : m_name(std::move(name)), m_mask(mask), m_ram(ram), m_kind(kind) {}
  const char* GetName() override { return m_name.c_str(); }
  uint32_t GetMaskBit() override { return m_mask; }
  uint32_t GetRamSize() override { return m_ram; }
  int32_t GetKind() override { return m_kind; }

 private:
  std::string m_name;
  uint32_t m_mask, m_ram;
  int32_t m_kind;
};

// An owning list handed out through its interface. The list is made with a
// reference count of 1, which this holder gives back when it goes.
template <typename T, typename TI>
class C_ListHolder {
 public:
  C_ListHolder() : m_list(new C_CUList<T, TI, 1>) {}
  ~C_ListHolder() { m_list->Release(); }
  C_ListHolder(const C_ListHolder&) = delete;
  C_ListHolder& operator=(const C_ListHolder&) = delete;
  void Add(T* entry) { m_list->Add(entry); }
  I_CUList<TI>* Get() const { return m_list; }
  int32_t Count() const { return m_list->GetCount(); }

 private:
  C_CUList<T, TI, 1>* m_list;
};

using C_PinGroupList = C_ListHolder<C_PinGroup, I_ChipPinGroup>;

class C_LibRecord final : public I_ChipLibRecord {
 public:
  C_LibRecord(uint32_t ramUsed, uint32_t extraRam) : m_ramUsed(ramUsed), m_extraRam(extraRam) {}
  uint32_t GetRamUsed() override { return m_ramUsed; }
  uint32_t GetExtraRam() override { return m_extraRam; }

 private:
  uint32_t m_ramUsed, m_extraRam;
};

// The extension lists of a synthesis library or of a resource class.
class C_SynthFormats final : public I_ChipSynthFormats {
 public:
  uint32_t GetSpeechChannelCount() override { return speechChannels; }
  uint32_t GetMidiChannelCount() override { return midiChannels; }
  I_CUStringList* GetAudioExtensions() override { return &audio; }
  I_CUStringList* GetMidiExtensions() override { return &midi; }
  I_CUStringList* GetOtherExtensions() override { return &other; }
  I_ChipTypeCodeList* GetChannelTypeCodes(int32_t channel) override;

  uint32_t speechChannels = 0;
  uint32_t midiChannels = 0;
  C_CUStringList audio, midi, other;
  // Type codes by speech channel; a channel beyond the vector has none.
  std::vector<std::unique_ptr<C_CUElementList<uint32_t>>> channelTypes;
};

class C_SynthLib final : public I_ChipSynthLibInfo {
 public:
  uint32_t GetBzCount() override { return bzCount; }
  uint32_t GetBzMSwitch() override { return bzM; }
  const char* GetFileName() override { return fileName.c_str(); }
  uint32_t GetRamUsed() override { return ramUsed; }
  uint32_t GetFlags() override { return flags; }

  std::string fileName;
  uint32_t bzCount = 0, bzM = 0, ramUsed = 0, flags = 0;
  C_SynthFormats formats;
};

// Everything the table says about one chip.
struct S_ChipMemory {
  uint32_t romSize = 0;
  uint32_t banks = 0;
  uint32_t bankFirst = 0, bankLast = 0;    // every internal bank but bank 0
  uint32_t bank0First = 0, bank0Last = 0;
  uint32_t extBanks = 0, extFirstBank = 0, extFirstOffset = 0;
  uint32_t programStart = 0;
  uint32_t romTail = 0;
};

struct S_ChipRam {
  uint32_t ramSize = 0;
  bool hasFlexpinLocation = false;
  std::string flexpinRange;
  uint32_t flexpinAddress = 0;
  bool hasLibRecord = false;
  uint32_t libRamUsed = 0, libExtraRam = 0;
  uint32_t kernel = 0, inputScan = 0, keyInputPort = 0, keyOutputPort = 0;
  uint32_t keyScanBase = 0, keyScanPerOutput = 0, randomRange = 0, randomRangeVar = 0;
};

class C_ChipFacts final : public I_ChipPinInfo, public I_ChipInfo, public I_ChipInfo2 {
 public:
  C_ChipFacts() = default;
  C_ChipFacts(const C_ChipFacts&) = delete;
  C_ChipFacts& operator=(const C_ChipFacts&) = delete;

  // ---- I_ChipPinInfo
  uint32_t GetInputPinCount() override { return pinCounts[0]; }
  uint32_t GetIoPinCount() override { return pinCounts[1]; }
  uint32_t GetOutputPinCount() override { return pinCounts[2]; }
  uint32_t GetInputBlockSize() override { return blockSizes[0]; }
  uint32_t GetOutputBlockSize() override { return blockSizes[1]; }

  // ---- I_ChipInfo
  int32_t GetEquationOption() override { return equationOption; }
  int32_t GetVolumeLimits(int32_t* lower, int32_t* upper) override;
  uint32_t GetRamSize() override { return ram.ramSize; }
  I_ChipPinGroupList* GetKeyInputGroups() override { return keyInputGroups.Get(); }
  I_ChipPinGroupList* GetKeyOutputGroups() override { return keyOutputGroups.Get(); }
  I_ChipPinGroupList* GetAdcGroups() override { return adcGroups.Get(); }
  I_ChipPinGroupList* GetInputGroups() override { return inputGroups.Get(); }
  I_ChipPinGroupList* GetOutputGroups() override { return outputGroups.Get(); }
  I_ChipPinGroupList* GetSynthPinGroups() override { return synthPinGroups.Get(); }
  I_ChipPinGroupList* GetSharedPinGroups() override { return sharedPinGroups.Get(); }
  I_ChipPinGroupList* GetStoragePinGroups() override { return storagePinGroups.Get(); }
  I_ChipRamRangeList* GetRamRanges() override { return ramRanges.Get(); }
  int32_t GetFlexpinRamLocation(const char** name, uint32_t* address) override;
  I_ChipLibRecord* GetLibraryRecord() override { return libRecord.get(); }
  I_ChipOptionalFunctionList* GetOptionalFunctions() override { return optionalFunctions.Get(); }
  I_CUStringList* GetSpeechChannelNames() override { return &speechChannels; }
  I_CUStringList* GetMidiChannelNames() override { return &midiChannels; }
  // The formats of the synthesis library that the project's CueWeave
  // information names (hub query 3); null when the chip does not accept
  // that library. Without a hub, or while the project names no library,
  // the chip's first (default) library answers.
  I_ChipSynthFormats* GetSynthFormats(I_ModuleStatInfoMgr* hub) override;
  I_ChipSynthFormats* GetResClass(uint32_t classCode) override;
  const char* GetDefaultSpeechChannel() override { return defaultSpeechChannel.c_str(); }
  const char* GetDefaultMidiChannel() override { return defaultMidiChannel.c_str(); }
  I_CUStringList* GetAudioExtensions() override { return &audioExtensions; }
  I_CUStringList* GetMidiExtensions() override { return &midiExtensions; }
  I_CUStringList* GetOtherExtensions() override { return &otherExtensions; }
  uint32_t GetKernelRam() override { return ram.kernel; }
  uint32_t GetInputScanRam() override { return ram.inputScan; }
  uint32_t GetKeyInputPortRam() override { return ram.keyInputPort; }
  uint32_t GetKeyOutputPortRam() override { return ram.keyOutputPort; }
  const char* GetParserLibrary() override;
  uint32_t GetKeyScanBaseRam() override { return ram.keyScanBase; }
  uint32_t GetKeyScanRamPerOutput() override { return ram.keyScanPerOutput; }
  uint32_t GetRandomRangeRam() override { return ram.randomRange; }
  I_ChipSynthLibInfo* FindSynthLibrary(const char* fileName) override;
  uint32_t GetMaxSampleRate() override { return maxSampleRate; }
  int32_t GetChannelCounts(uint32_t* speech, uint32_t* midi) override;
  uint32_t GetDefaultVelocity() override { return defaultVelocity; }
  const char* GetIceKeyPrefix() override { return icePrefixes[0].c_str(); }
  const char* GetIceTriggerPrefix() override { return icePrefixes[1].c_str(); }
  const char* GetIceOutputPrefix() override { return icePrefixes[2].c_str(); }
  uint32_t GetRandomRangeVarRam() override { return ram.randomRangeVar; }

  // ---- I_ChipInfo2
  I_CUStringList* GetEvoChannelNames() override { return &evoChannels; }
  const char* GetDefaultText3() override { return defaultText3.c_str(); }

  // ---- Item facts (the chip item answers them)
  bool HasInterface(int32_t id) const;
  // The accepted synthesis library of that file name (a path counts by its
  // file name; the extension may be left out), or null.
  C_SynthLib* FindLibrary(const char* fileName) const;
  int32_t BankAddress(uint32_t bank, bool last, uint32_t* address) const;

  std::string name;
  std::string family, body, counterpart, precodeOption;
  uint32_t chipId = 0;
  bool otp = false;
  std::vector<int32_t> interfaces;
  S_ChipMemory memory;
  std::unique_ptr<C_ListHolder<C_AddrRange, I_ChipAddrRange>> reservedRanges;  // null: none
  std::array<uint32_t, 3> pinCounts{};
  std::array<uint32_t, 2> blockSizes{};
  C_PinGroupList keyInputGroups, keyOutputGroups, adcGroups, inputGroups, outputGroups,
      synthPinGroups, sharedPinGroups, storagePinGroups;
  S_ChipRam ram;
  C_ListHolder<C_RamRange, I_ChipRamRange> ramRanges;
  std::unique_ptr<C_LibRecord> libRecord;
  C_ListHolder<C_OptionalFunction, I_ChipOptionalFunction> optionalFunctions;
  std::array<std::string, 3> icePrefixes;
  int32_t equationOption = 0;
  int32_t volumeLower = 0, volumeUpper = 0;
  uint32_t maxSampleRate = 0, defaultVelocity = 0;
  C_CUStringList speechChannels, midiChannels, evoChannels;
  std::string defaultSpeechChannel, defaultMidiChannel, defaultText3;
  C_CUStringList audioExtensions, midiExtensions, otherExtensions;
  std::map<uint32_t, std::unique_ptr<C_SynthFormats>> resClasses;
  std::string parserLibrary;
  std::vector<C_SynthLib*> synthLibraries;  // owned by the table; the first is the default
  std::array<std::string, 7> tools;         // by E_ChipTool
};

// What FindChipItem hands out: one per call, released by the caller.
class C_ChipItem final : public I_ChipItem {
 public:
  explicit C_ChipItem(C_ChipFacts* facts) : m_facts(facts) {}

  void Release() override { delete this; }
  int32_t QueryInterface(int32_t id, void** out) override;
  const char* GetName() override { return m_facts->name.c_str(); }
  int32_t GetRomTail(uint32_t* start, uint32_t* size) override;
  int32_t GetProgramStart(uint32_t* high, uint32_t* low) override;
  int32_t GetFirstExtAddress(uint32_t* bank, uint32_t* offset) override;
  uint32_t GetChipId() override { return m_facts->chipId; }
  uint32_t GetRomSize() override { return m_facts->memory.romSize; }
  uint32_t GetExtRomSize() override;
  uint32_t GetBankCount() override { return m_facts->memory.banks; }
  uint32_t GetExtBankCount() override { return m_facts->memory.extBanks; }
  int32_t GetBankFirstAddress(uint32_t bank, uint32_t* address) override;
  int32_t GetBankLastAddress(uint32_t bank, uint32_t* address) override;
  I_ChipAddrRangeList* GetReservedRanges() override;

 private:
  C_ChipFacts* m_facts;
};
