// The locate files that place code and tables in the chip's banks, and the
// banked-address arithmetic they need: every address comes from the
// project's chip item, nothing is assumed about the bank layout.
//
// The writers build each file's whole text first and replace the files
// only when all of them can be written (platform::AtomicFile), so that a
// failed step never leaves a half-written locate file for the linker, and
// never destroys the previous one. Section and block names come from the
// sources and may hold "%": they only ever travel as "%s" arguments.
#include "engine/IDEBuildK640.h"

#include "engine/BuildObjectSteps.h"
#include "engine/LibFileGroups.h"
#include "engine/OutputNames.h"
#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "interfaces/tools/LinkerSectionInfo.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

constexpr const char kChipAddressError[] = "Get IC chip address";
constexpr const char kNoOutputFolder[] = "The host gives no output folder for the locate files.";
constexpr uint32_t kBankStep = 32768;       // the size by which addresses advance a bank
constexpr int32_t kEventTableSize = 0x300;  // the event table of a project with events
constexpr int32_t kListedMark = 2;          // a resource taken into a build list

// Indexes of the table address record.
enum E_TableAddress {
  kIntStartBank, kIntStartOffset, kIntEndBank, kIntEndOffset,
  kExtStartBank, kExtStartOffset, kExtEndBank, kExtEndOffset,
};

struct ChipItemRelease {
  void operator()(I_ChipItem* item) const {
    if (item) item->Release();
  }
};
using ChipItemPtr = std::unique_ptr<I_ChipItem, ChipItemRelease>;

struct Banked {
  uint32_t bank = 0;
  uint32_t offset = 0;
};

uint64_t Key(uint32_t bank, uint32_t offset) { return uint64_t{bank} * 65536 + offset; }

// Advances by a byte count: whole 32,768-byte steps go to the bank, the
// rest to the offset, which is never carried into the bank.
Banked Advance(Banked address, uint32_t bytes) {
  if (bytes >= kBankStep) address.bank += bytes / kBankStep;
  address.offset += bytes % kBankStep;
  return address;
}

bool BankRange(I_ChipItem* item, uint32_t bank, uint32_t* first, uint32_t* last) {
  return item->GetBankFirstAddress(bank, first) && item->GetBankLastAddress(bank, last) &&
         *first <= *last;
}

// Takes `size` bytes off the top of the internal range ending in bank
// `bank`: the new end, or false when the range from `lowest` up holds no
// byte more (the caller keeps its end).
bool ShiftDown(I_ChipItem* item, uint32_t lowest, uint32_t bank, uint32_t size, Banked* end) {
  uint64_t rest = size;
  uint32_t first = 0, last = 0;
  while (BankRange(item, bank, &first, &last)) {
    if (first + rest <= last) {
      *end = {bank, static_cast<uint32_t>(last - rest)};
      return true;
    }
    rest -= uint64_t{last} - first + 1;
    if (bank <= lowest) return false;
    --bank;
    // Whole banks taken: the end is the last address of the bank below.
    if (rest == 0) {
      if (!item->GetBankLastAddress(bank, &last)) return false;
      *end = {bank, last};
      return true;
    }
  }
  return false;
}

// Takes `size` bytes off the bottom of the external range starting in bank
// `bank`, measured from the bank's first address: the new start, or false
// when the range up to `highest` holds no byte more.
bool ShiftUp(I_ChipItem* item, uint32_t highest, uint32_t bank, uint32_t size, Banked* start) {
  uint64_t rest = size;
  uint32_t first = 0, last = 0;
  while (bank <= highest && BankRange(item, bank, &first, &last)) {
    if (first + rest <= last) {
      *start = {bank, static_cast<uint32_t>(first + rest)};
      return true;
    }
    rest -= uint64_t{last} - first + 1;
    if (bank >= highest) return false;
    ++bank;
    // Whole banks taken: the start is the first address of the next bank.
    if (rest == 0) {
      if (!item->GetBankFirstAddress(bank, &first)) return false;
      *start = {bank, first};
      return true;
    }
  }
  return false;
}

// The text of one locate file, line by line. Only fixed formats come here;
// names are their "%s" arguments.
class C_LocateText {
 public:
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length > 0) {
      const size_t at = m_text.size();
      m_text.resize(at + static_cast<size_t>(length) + 1);
      vsnprintf(&m_text[at], static_cast<size_t>(length) + 1, format, args);
      m_text.resize(at + static_cast<size_t>(length));
    }
    va_end(args);
  }
  std::string& Text() { return m_text; }

 private:
  std::string m_text;
};

// The lines of the project's sections in a CueWeave project. The first
// internal section goes to bank 1's first address, every later one into the
// internal table range. The first external section that fits in the room
// after `at` goes there (after the last placed block, when there is one)
// and records its range; every other external section gets the external
// table range, or, with the program before the resources, the range from
// the external start up to the tables.
class C_SectionPlacement {
 public:
  C_SectionPlacement(const uint32_t* table, bool programAfter)
      : m_t(table), m_programAfter(programAfter) {}

  void Internal(C_LocateText& file, const char* name) {
    if (!m_internalPlaced) {
      file.Line("LOCATE  :  %s   AT   %X%04XH\n", name, 1u, 0x8000u);
    } else {
      file.Line("LOCATE  :  %s   FROM %02X%04XH To %02X%04XH\n", name, m_t[kIntStartBank],
                m_t[kIntStartOffset], m_t[kIntEndBank], m_t[kIntEndOffset]);
    }
    m_internalPlaced = true;
  }

  void External(C_LocateText& file, const char* name, uint32_t size, I_PrjStatResUIDInfo* description) {
    if (!m_programAfter) {
      file.Line("LOCATE  :  %s   FROM %02X%04XH To %02X%04XH\n", name, 0x80u, 0x8001u,
                m_t[kExtStartBank], m_t[kExtStartOffset]);
    } else if (size > room || m_externalPlaced) {
      file.Line("LOCATE  :  %s   FROM %02X%04XH To %02X%04XH\n", name, m_t[kExtStartBank],
                m_t[kExtStartOffset], m_t[kExtEndBank], m_t[kExtEndOffset]);
    } else if (afterBlock) {
      // After the block that ends at `at`: the section begins one past it.
      description->RecordRange(name, at.bank, at.offset + 1, at.bank, at.offset + size);
      file.Line("LOCATE  :  %s   AFTER   %s\n", name, lastBlock.GetText());
      m_externalPlaced = true;
    } else {
      // At `at`: the section's bytes begin there.
      description->RecordRange(name, at.bank, at.offset, at.bank, at.offset + size - 1);
      file.Line("LOCATE  :  %s   AT   %X%04XH\n", name, at.bank, at.offset);
      m_externalPlaced = true;
    }
  }

  Banked at;               // the first free address, or the last block's last address
  uint32_t room = 0;       // bytes of at's bank after it
  bool afterBlock = false;
  C_CUString lastBlock;    // the last placed block's name

 private:
  const uint32_t* m_t;  // the table address record
  bool m_programAfter;
  bool m_internalPlaced = false;
  bool m_externalPlaced = false;
};

template <typename Stat>
I_PrjStatResUIDInfo* LocateMainPart(Stat* stat) {
  void* object = nullptr;
  if (!stat || !stat->QueryInterface(kPrjStatMainPartId, &object)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(object);
}

template <typename Face>
Face* HubObject(I_ModuleStatInfoMgr* hub, int32_t id) {
  void* object = nullptr;
  if (!hub || !hub->QueryInterface(id, &object)) return nullptr;
  return static_cast<Face*>(object);
}

bool StartsWithAny(const char* text, std::initializer_list<const char*> prefixes) {
  for (const char* prefix : prefixes) {
    if (StartsWithNoCase(text, prefix)) return true;
  }
  return false;
}

bool IsObjectFile(const char* path) {
  return C_CUFilePath(path).GetExt().CompareNoCase(".oc") == 0;
}

}  // namespace

// ---- The chip item ------------------------------------------------------------

I_ChipItem* C_IDEBuildK640::LookUpChipItem(const char* chipName) const {
  I_ChipInfoService* service = C_PartfactsLoader().GetInstance();
  return (service && chipName && *chipName) ? service->FindChipItem(chipName) : nullptr;
}

I_ChipItem* C_IDEBuildK640::FindProjectChipItem() const {
  I_ChipItem* item = LookUpChipItem(ProjectChipName());
  if (!item) SendLine(OUTPUT_ERROR, kChipAddressError);
  return item;
}

// ---- Table addresses and capacities --------------------------------------------

int32_t C_IDEBuildK640::SetDefaultTableAddresses() {
  ChipItemPtr item(FindProjectChipItem());
  if (!item || !m_currentOptions) return 0;
  const uint32_t banks = item->GetBankCount();
  uint32_t record[8] = {};
  uint32_t extBank = 0, extOffset = 0;
  // A chip without internal banks has no table range: nothing is written.
  if (banks == 0 || !item->GetBankFirstAddress(0, &record[kIntStartOffset]) ||
      !item->GetBankLastAddress(banks - 1, &record[kIntEndOffset]) ||
      !item->GetFirstExtAddress(&extBank, &extOffset)) {
    SendLine(OUTPUT_ERROR, kChipAddressError);
    return 0;
  }
  record[kIntEndBank] = banks - 1;
  record[kExtStartBank] = extBank;
  record[kExtStartOffset] = extOffset;
  // Without external banks the external range is its first address alone.
  const uint32_t extBanks = item->GetExtBankCount();
  record[kExtEndBank] = extBanks ? extBank - 1 + extBanks : extBank;
  if (!item->GetBankLastAddress(record[kExtEndBank], &record[kExtEndOffset])) {
    record[kExtEndOffset] = extOffset;
  }
  m_currentOptions->SetTableAddresses(record);
  return 0;
}

int32_t C_IDEBuildK640::GetTableAddresses(uint32_t record[8]) {
  const uint32_t* stored = m_currentOptions ? m_currentOptions->GetTableAddresses() : nullptr;
  for (int i = 0; i < 8; ++i) record[i] = stored ? stored[i] : 0;
  ChipItemPtr item(FindProjectChipItem());
  if (!item) return 0;
  if (item->GetBankCount() == 0) {
    SendLine(OUTPUT_ERROR, kChipAddressError);
    return 0;
  }
  // A part that keeps the end of its ROM for its own code (an OTP part's
  // tail) takes no table and no resource there: the tail is shifted off the
  // internal end as well, beside the option's bytes.
  uint32_t tailStart = 0, tailSize = 0;
  if (!item->GetRomTail(&tailStart, &tailSize)) tailSize = 0;
  const uint64_t intShiftTotal =
      uint64_t{static_cast<uint32_t>(m_currentOptions ? m_currentOptions->m_intShiftByteSize : 0)} + tailSize;
  const uint32_t intShift = static_cast<uint32_t>(std::min<uint64_t>(intShiftTotal, UINT32_MAX));
  const uint32_t extShift = static_cast<uint32_t>(m_currentOptions ? m_currentOptions->m_extShiftByteSize : 0);
  Banked moved;
  if (intShift != 0 &&
      ShiftDown(item.get(), record[kIntStartBank], record[kIntEndBank], intShift, &moved)) {
    record[kIntEndBank] = moved.bank;
    record[kIntEndOffset] = moved.offset;
  }
  if (item->GetExtRomSize() != 0 && extShift != 0 &&
      ShiftUp(item.get(), record[kExtEndBank], record[kExtStartBank], extShift, &moved)) {
    record[kExtStartBank] = moved.bank;
    record[kExtStartOffset] = moved.offset;
  }
  return 1;
}

int32_t C_IDEBuildK640::GetRomCapacities(uint32_t* internalCapacity, uint32_t* externalSize) {
  ChipItemPtr item(FindProjectChipItem());
  if (!item) return 0;
  uint32_t startHigh = 0, startLow = 0;
  item->GetProgramStart(&startHigh, &startLow);
  const uint32_t romSize = item->GetRomSize();
  if (internalCapacity) *internalCapacity = romSize > startLow ? romSize - startLow : 0;
  if (externalSize) *externalSize = item->GetExtRomSize();
  return 1;
}

uint32_t C_IDEBuildK640::GetBankRoomAfter(uint32_t bank, uint32_t offset) {
  ChipItemPtr item(FindProjectChipItem());
  uint32_t last = 0;
  if (!item || !item->GetBankLastAddress(bank, &last)) return 0;
  return offset < last ? last - offset : 0;
}

int32_t C_IDEBuildK640::GetNextAddress(uint32_t size, uint32_t bank, uint32_t offset,
                                       uint32_t* nextBank, uint32_t* nextOffset) {
  ChipItemPtr item(FindProjectChipItem());
  uint32_t last = 0;
  if (!item || !item->GetBankLastAddress(bank, &last)) return 0;
  // A block that reaches the bank's last address is followed by the next
  // bank's first address, never by an offset past the bank.
  if (uint64_t{offset} + size >= last) {
    uint32_t first = 0;
    if (!item->GetBankFirstAddress(bank + 1, &first)) return 0;
    *nextBank = bank + 1;
    *nextOffset = first;
  } else {
    *nextBank = bank;
    *nextOffset = offset + 1;
  }
  return 1;
}

// ---- What the project data says -------------------------------------------------

int32_t C_IDEBuildK640::GetEventTableSize() {
  auto* data = HubObject<I_ModuleStatInfoMgr2>(m_projectData, kHubInfoMgr2);
  I_PrjStatLabelCallInfoList* events = data ? data->GetLabelCallInfoList() : nullptr;
  return (events && events->GetCount() != 0) ? kEventTableSize : 0;
}

int32_t C_IDEBuildK640::FindLastPlacedBlock(C_CUString& name, uint32_t* bank, uint32_t* offset,
                                            int32_t memory) {
  uint64_t best = 0;
  const auto consider = [&](I_PrjStatResUIDInfo* main) {
    if (!main || !(main->GetFlagsWord() & kListedMark) || main->GetMemory() != memory) return;
    I_CUList<I_PrjStatAddrRange>* blocks = main->GetPlacedBlocks();
    for (int32_t i = 0; blocks && i < blocks->GetCount(); ++i) {
      I_PrjStatAddrRange* block = blocks->GetAt(i);
      uint32_t startBank = 0, startOffset = 0;
      if (!block) continue;
      block->GetStart(&startBank, &startOffset);
      if (Key(startBank, startOffset) <= best) continue;
      best = Key(startBank, startOffset);
      name = block->GetName();
      block->GetEnd(bank, offset);
    }
  };
  if (I_PrjStatResInfoList* resources = m_projectData ? m_projectData->GetResInfoList() : nullptr) {
    for (int32_t i = 0; i < resources->GetCount(); ++i) consider(LocateMainPart(resources->GetAt(i)));
  }
  if (I_PrjStatAudioEquInfoList* equations = m_projectData ? m_projectData->GetAudioEquInfoList() : nullptr) {
    for (int32_t i = 0; i < equations->GetCount(); ++i) consider(LocateMainPart(equations->GetAt(i)));
  }
  return best != 0 ? 1 : 0;
}

void C_IDEBuildK640::ScanResourcePlacement(int32_t flags[4]) {
  for (int i = 0; i < 4; ++i) flags[i] = 0;
  I_PrjStatAudioEquInfoList* equations = m_projectData ? m_projectData->GetAudioEquInfoList() : nullptr;
  for (int32_t i = 0; equations && i < equations->GetCount(); ++i) {
    I_PrjStatResUIDInfo* main = LocateMainPart(equations->GetAt(i));
    if (!main) continue;
    const int external = main->GetMemory() != 0 ? 1 : 0;
    flags[external] = 1;
    if (main->GetFlagsWord() & kListedMark) flags[2 + external] = 1;
  }
}

int64_t C_IDEBuildK640::ChipRamSize() {
  ChipItemPtr item(LookUpChipItem(ProjectChipName()));
  I_ChipInfo* info = item ? QueryServiceInterface4(item.get()) : nullptr;
  return info ? info->GetRamSize() : 0;
}

int32_t C_IDEBuildK640::GetFlexpinRamAddress() {
  auto* pinMap = HubObject<I_FlexpinPinMapInfoMgr>(m_projectData, kHubFlexpinPinMap);
  auto* synth = HubObject<I_SynthLibConfigInfoMgr>(m_projectData, kHubSynthLibConfig);
  const int64_t ram = ChipRamSize();
  const int64_t used = pinMap ? pinMap->GetUsedRAMSize() : 0;
  const int64_t stack = pinMap ? pinMap->GetUsedStackSize() : 0;
  const int64_t library = synth ? synth->GetStackUsedRAM() : 0;
  const C_CUString chip = ProjectChipName();
  int64_t address = ram - used - stack - library;
  if (StartsWithAny(chip.GetText(), {"R830C", "R720", "K720H", "K720J"})) {
    if (ram > 0x100) address = ram - used + 0x100;
  } else if (StartsWithAny(chip.GetText(), {"R640", "K640", "K720L", "K630"})) {
    if (ram > 0x200) address = ram - used;
  }
  return address < 1 ? 0 : static_cast<int32_t>(address);
}

int32_t C_IDEBuildK640::IsK640H001Type(const char* chipName) {
  C_CUString name = chipName ? chipName : "";
  name.TrimLeft();
  name.TrimRight();
  if (!StartsWithAny(name.GetText(), {"K640", "K720L"})) return 0;
  ChipItemPtr item(LookUpChipItem(name.GetText()));
  return (item && (item->GetChipId() & 0x0FFFF000u) == 0x6406000u) ? 1 : 0;
}

int32_t C_IDEBuildK640::IsSynthesisLibraryAccepted(const char* fileName) {
  ChipItemPtr item(LookUpChipItem(ProjectChipName()));
  I_ChipInfo* info = QueryServiceInterface4(item.get());
  return (info && fileName && info->FindSynthLibrary(fileName)) ? 1 : 0;
}

bool C_IDEBuildK640::UsesPage0Template(const char* chipName) {
  if (m_projectMode != 2 || !StartsWithAny(chipName, {"R640", "K640", "K720L", "K630"})) return false;
  auto* synth = HubObject<I_SynthLibConfigInfoMgr>(m_projectData, kHubSynthLibConfig);
  return StartsWithAny(chipName, {"R640C000", "K640H000"}) || IsK640H001Type(chipName) ||
         (synth && synth->GetExtraValue4() != 0);
}

int32_t C_IDEBuildK640::GetTemplateLocateFile(C_CUString& path) {
  path.Empty();
  const C_CUString chip = ProjectChipName();
  const C_LibFileGroups groups(m_libraryPath.GetText(), chip.GetText());
  const char* list =
      m_projectMode == 2 ? C_LibFileGroups::kCwfTemplateFiles : C_LibFileGroups::kTemplateFiles;
  C_CUString folder, name;
  if (!groups.GetGroupFolder(list, folder)) return 0;
  if (UsesPage0Template(chip.GetText())) {
    name = IsK640H001Type(chip.GetText()) ? "CWFTemplate_Page0_K640H001.loc" : "CWFTemplate_Page0.loc";
  } else {
    groups.ReadGroupValue(list, "LocFile", name);
  }
  path = folder + name;
  return 1;
}

// ---- Object files and section sizes ------------------------------------------------

int32_t C_IDEBuildK640::CollectObjectFiles(I_CUStringList* internalObjects,
                                           I_CUStringList* externalObjects, const char* targetPath,
                                           I_CUStringList* libraries) {
  CheckDependencies(1, m_folders[kFolderInternalSource], internalObjects, targetPath, libraries);
  CheckDependencies(1, m_folders[kFolderExternalSource], externalObjects, targetPath, libraries);
  if (!internalObjects) return 1;
  const C_LibFileGroups groups(m_libraryPath.GetText(), ProjectChipName());
  I_BuildFolder* internal = m_folders[kFolderInternalSource];
  if (m_projectMode == 2 && internal) {
    C_CUString folder, kernel;
    GetInternalOutputFolder(folder);
    if (groups.GetCwfKernelObject(m_currentOptions ? m_currentOptions->m_buildWithCWFKernelDisclosure : 0,
                                  folder.GetText(), internal->GetObjectExtension(), kernel)) {
      internalObjects->Add(kernel.GetText());
    }
  }
  groups.GetFixedCodeFiles(internalObjects);
  return 1;
}

int32_t C_IDEBuildK640::GetObjectCodeSizes(uint32_t* internalSize, uint32_t* externalSize,
                                           const char* targetPath, I_CUStringList* libraries) {
  C_CUStringList internalObjects, externalObjects;
  CollectObjectFiles(&internalObjects, &externalObjects, targetPath, libraries);
  *internalSize = 0;
  *externalSize = 0;
  const int32_t internalDone = SetLinkerSectionInfo(&internalObjects, internalSize, nullptr);
  const int32_t externalDone = SetLinkerSectionInfo(&externalObjects, externalSize, nullptr);
  return (internalDone && externalDone) ? 1 : 0;
}

int32_t C_IDEBuildK640::SetLinkerSectionInfo(I_CUStringList* files, uint32_t* total,
                                             const char* section) {
  const C_CUString library =
      m_linkerLibrary.empty() ? C_CUFilePath(m_libraryPath.GetText()).GetFolder() + kLinkerLibraryName
                              : m_linkerLibrary;
  platform::HMODULE module = CULoadDll(library.GetText(), "Builder", m_hwndOwner, 1);
  if (!module) return 0;
  auto entry = CUGetDllProcAs<SetSectionInfoFn>(module, kSetSectionInfoEntry, "Builder", m_hwndOwner, 1);
  if (!entry) {
    platform::FreeLibrary(module);
    return 0;
  }
  for (int32_t i = 0; files && i < files->GetCount(); ++i) {
    const char* path = files->GetAt(i);
    if (!path || !IsObjectFile(path)) continue;
    const int32_t size = entry(path, section);
    if (size != kSectionInfoNone) *total += static_cast<uint32_t>(size);
  }
  platform::FreeLibrary(module);
  return 1;
}

int32_t C_IDEBuildK640::GetSectionSize(const char* section, uint32_t* size, I_CUStringList* files) {
  *size = 0;
  return SetLinkerSectionInfo(files, size, section);
}

// ---- Locate file names -------------------------------------------------------------

int32_t C_IDEBuildK640::GetInternalLocName(C_CUString& path) {
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  C_CUString folder;
  const int found = names.GetInternalOutputFolder(folder);
  path = folder + names.GetProjectBaseName() + "_%Internal%.loc";
  return found ? 1 : 0;
}

int32_t C_IDEBuildK640::GetExternalLocName(C_CUString& path) {
  C_BuildObjectOutputFolders hostFolders(m_host);
  const C_OutputNames names = MakeOutputNames(*this, hostFolders);
  C_CUString folder, external;
  const int found = names.GetExternalOutputFolder(folder);
  names.GetExternalFolderName(external);
  path = folder + names.GetProjectBaseName() + "_%" + external + "%.loc";
  return found ? 1 : 0;
}

// ---- The writers -------------------------------------------------------------------

int32_t C_IDEBuildK640::WriteLocateTexts(const std::string* paths, const std::string* texts,
                                         int count) {
  std::unique_ptr<platform::AtomicFile[]> files(new platform::AtomicFile[static_cast<size_t>(count)]);
  for (int i = 0; i < count; ++i) {
    // A folder in the file's place would refuse only the final rename.
    if (platform::IsDirectory(paths[i]) || !files[i].Open(paths[i]) || !files[i].Write(texts[i])) {
      SendLineF(OUTPUT_ERROR, "The locate file %s cannot be written%s.", paths[i].c_str(),
                platform::WriteFailureSuffix(paths[i]).c_str());
      return 0;
    }
  }
  for (int i = 0; i < count; ++i) {
    if (!files[i].Commit()) {
      SendLineF(OUTPUT_ERROR, "The locate file %s cannot be written%s.", paths[i].c_str(),
                platform::WriteFailureSuffix(paths[i]).c_str());
      return 0;
    }
  }
  return 1;
}

// The internal sections are placed without their sizes: only the external
// objects are read.
int32_t C_IDEBuildK640::WriteLocateFile(I_CUStringList* /*internalObjects*/,
                                        I_CUStringList* externalObjects) {
  uint32_t t[8];
  GetTableAddresses(t);
  ChipItemPtr item(LookUpChipItem(ProjectChipName()));
  const bool externalRom = item && item->GetExtRomSize() != 0;
  // Program before resources: the external sections go below the tables.
  const bool programAfter =
      !(externalRom && m_projectMode == 2 && m_currentOptions && m_currentOptions->m_extProgramBeforeRes);

  C_CUString internalPath, externalPath;
  if (!GetInternalLocName(internalPath) || !GetExternalLocName(externalPath)) {
    SendLine(OUTPUT_ERROR, kNoOutputFolder);
    return 0;
  }
  I_BuildFolder* templates = m_folders[kFolderTemplate];
  const char* templatePath = templates ? templates->GetCurrentEntry(-1, 0) : nullptr;
  C_LocateText internalFile, externalFile;
  if (!templatePath || !*templatePath || !platform::ReadWholeFile(templatePath, &internalFile.Text())) {
    SendLineF(OUTPUT_ERROR, "The locate template %s cannot be read.", templatePath ? templatePath : "");
    return 0;
  }

  internalFile.Line("\nLOCATE  :  INT_JP_TABLE_SECTION   AFTER CODE\n");
  const bool playByIndex = m_playByIndexValues[0] == 1;
  if (playByIndex && platform::FileExists(m_playByIndexFiles[0].GetText())) {
    internalFile.Line("LOCATE  :  INTERNAL_TABLE   FROM %02X%04XH To %02X%04XH\n", t[kIntStartBank],
                      t[kIntStartOffset], t[kIntEndBank], t[kIntEndOffset]);
  }
  if (!UsesPage0Template(ProjectChipName())) {
    internalFile.Line("LOCATE  :  FPN_USED_RAM   AT   %xH\n",
                      static_cast<uint32_t>(GetFlexpinRamAddress()));
  }

  const uint32_t events = static_cast<uint32_t>(GetEventTableSize());
  if (events == 0) {
    externalFile.Line("LOCATE  :  EXT_JP_TABLE_SECTION   AFTER    CODE\n");
  } else {
    externalFile.Line("LOCATE  :  EXT_JP_TABLE_SECTION   AT   %X%04XH\n", t[kExtStartBank],
                      t[kExtStartOffset]);
  }
  const uint32_t table = playByIndex ? static_cast<uint32_t>(m_playByIndexValues[1]) : 0;
  if (table != 0) {
    externalFile.Line("LOCATE  :  EXTERNAL_TABLE  AT %X%04XH\n", t[kExtStartBank],
                      t[kExtStartOffset] + events);
  }

  // Where the first external section may go: after the tables, or after
  // the highest placed external resource block.
  C_SectionPlacement place(t, programAfter);
  place.at = Advance({t[kExtStartBank], t[kExtStartOffset]}, table + events);
  place.afterBlock = FindLastPlacedBlock(place.lastBlock, &place.at.bank, &place.at.offset, 1) != 0;
  place.room = GetBankRoomAfter(place.at.bank, place.at.offset);

  auto* data = HubObject<I_ModuleStatInfoMgr2>(m_projectData, kHubInfoMgr2);
  I_PrjStatSectionInfoList* sections = data ? data->GetSectionInfoList() : nullptr;
  for (int32_t i = 0; sections && i < sections->GetCount(); ++i) {
    I_PrjStatSectionInfo* section = sections->GetAt(i);
    I_PrjStatResUIDInfo* description = LocateMainPart(section);
    if (!description) continue;
    if (description->GetMemory() != 1) {
      place.Internal(internalFile, section->GetName());
      continue;
    }
    uint32_t size = 0;
    GetSectionSize(section->GetName(), &size, externalObjects);
    description->SetPass0Size(static_cast<int32_t>(size));
    description->SetPass1Size(static_cast<int32_t>(size));
    place.External(externalFile, section->GetName(), size, description);
  }
  const std::string paths[2] = {internalPath, externalPath};
  const std::string texts[2] = {internalFile.Text(), externalFile.Text()};
  return WriteLocateTexts(paths, texts, 2);
}

int32_t C_IDEBuildK640::WriteProjectLocateFiles() {
  if (m_projectMode == 2) {
    // The sources were assembled before the resources: their objects give
    // the sizes of the external sections.
    C_CUStringList internalObjects, externalObjects, libraries;
    if (m_currentOptions) libraries = m_currentOptions->m_upLibraryNames;
    CollectObjectFiles(&internalObjects, &externalObjects, m_outputTextA.GetText(), &libraries);
    if (!WriteLocateFile(&internalObjects, &externalObjects)) return 0;
  }
  return WriteExtLocateFile();
}

int32_t C_IDEBuildK640::AppendSubProjectLocateLines(std::string& text) {
  I_BuildFolder* external = m_folders[kFolderExternalSource];
  I_BuildFolder* companion = m_folders[kFolderExternalCompanion];
  const int32_t index = external ? external->GetSelectedSubFolder() : -1;
  I_CUStringList* files = (index != -1 && companion) ? companion->GetSubFolderFiles(index) : nullptr;
  const char* path = (files && files->GetCount() > 0) ? files->GetAt(0) : nullptr;
  if (!path) return 1;
  std::string lines;
  if (!platform::ReadWholeFile(path, &lines)) {
    SendLineF(OUTPUT_ERROR, "The locate lines of %s cannot be read.", path);
    return 0;
  }
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) text += line + "\n";
    start = end + 1;
  }
  return 1;
}

int32_t C_IDEBuildK640::WriteExtLocateFile() {
  // A CueWeave project's external locate file has the same path.
  if (m_projectMode == 2) return 1;
  C_CUString path;
  if (!GetExternalLocName(path)) {
    SendLine(OUTPUT_ERROR, kNoOutputFolder);
    return 0;
  }
  uint32_t t[8];
  GetTableAddresses(t);
  C_LocateText file;
  if (m_playByIndexValues[0] == 1) {
    file.Line("LOCATE  :  INTERNAL_TABLE   FROM %02X%04XH To %02X%04XH\n", t[kIntStartBank],
              t[kIntStartOffset], t[kIntEndBank], t[kIntEndOffset]);
    if (m_playByIndexValues[1] != 0) {
      file.Line("LOCATE  :  EXTERNAL_TABLE   AT   %X%04XH\n", t[kExtStartBank], t[kExtStartOffset]);
    }
  }
  C_CUString lastBlock;
  Banked end, next;
  if (!FindLastPlacedBlock(lastBlock, &end.bank, &end.offset, 1)) {
    file.Line("LOCATE  :  EXT_PROGRAM   AT   %X%04XH\n", t[kExtStartBank], t[kExtStartOffset]);
  } else if (GetNextAddress(0, end.bank, end.offset, &next.bank, &next.offset)) {
    file.Line("LOCATE  :  EXT_PROGRAM   AT    %X%04XH\n", next.bank, next.offset);
  } else {
    file.Line("LOCATE  :  EXT_PROGRAM   After %s\n", lastBlock.GetText());
  }
  if (!AppendSubProjectLocateLines(file.Text())) return 0;
  const std::string paths[1] = {path};
  const std::string texts[1] = {file.Text()};
  return WriteLocateTexts(paths, texts, 1);
}
