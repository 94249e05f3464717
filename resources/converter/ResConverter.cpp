/*
 * Converts a resource file by finding its format in a catalogue library, loading the converter
 * library which that format names, and calling an export of it that writes the output and fills a
 * statistics entry. Both conversion entries set the output mode and then share RunConversion,
 * which skips the library's conversion when the output is current and otherwise reports the events
 * and runs the LED check if there is one. The catalogue stays loaded for the object's lifetime,
 * while a converter library is loaded and freed around each use. Messages go to the owner window.
 */
#include "resources/converter/ResConverter.h"

#include "common/CULoadDll.h"
#include "common/CUUtil.h"
#include "common/OutputLine.h"
#include "common/ResFileTypes.h"
#include "interfaces/tools/ResConverterApi.h"
#include "platform/File.h"
#include "resources/melody/ActionEventMgr.h"
#include "resources/melody/FlashFrequencyCheck.h"
#include "resources/melody/MidiActionReader.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kCatalogLibrary = "Fmtcatalog.dll";
constexpr const char* kCatalogCaption = "Fmtcatalog Reader";
constexpr const char* kConverterCaption = "Resource converter";
constexpr uint32_t kTypeMidi = 9;
// When the output is current, RunConversion does not ask the library for the events of this type
// or the next one.
constexpr uint32_t kConvTypeInstrument = 10;
constexpr uint32_t kTypeNoHeader = 11;

// What a file looked like before a library wrote it.
struct S_FileState {
  bool exists = false;
  platform::FileTime time;
  uint64_t size = 0;

  // A file whose time or size cannot be read counts as not existing, because exists joins all
  // three answers.
  static S_FileState Of(const char* path) {
    S_FileState state;
    state.exists = platform::FileExists(path) && platform::GetFileTime(path, &state.time) &&
                   platform::GetFileSize(path, &state.size);
    return state;
  }
  bool SameAs(const S_FileState& other) const {
    return exists == other.exists && time.seconds == other.time.seconds &&
           time.nanoseconds == other.time.nanoseconds && size == other.size;
  }
};

// Sends the items as lines: the head, then `perLine` items a line, each
// further line starting with `indent` spaces. A line without items is not
// sent.
template <typename Send>
void SendItemLines(const std::vector<std::string>& items, const char* head, size_t perLine,
                   size_t indent, Send send) {
  // With perLine 7, nine items give a line of seven after the head and an indented line of two.
  // Exactly seven give one line, since the rest is then empty and onLine is 0. The callers pass
  // the head's length as indent, so that further lines stand under the first item.
  std::string line = head;
  size_t onLine = 0;
  for (const std::string& item : items) {
    line += item;
    if (++onLine == perLine) {
      send(line);
      line.assign(indent, ' ');
      onLine = 0;
    }
  }
  if (onLine) send(line);
}

// Pads to three digits and ends with the space that separates items: 7 becomes "007 ".
std::string Number3(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "%03u ", value);
  return text;
}

}  // namespace

C_ResConverter::C_ResConverter(platform::HWND owner, const char* chip, I_ModuleStatInfoMgr* hub,
                               void* counterA, void* counterB)
    : m_hub(hub), m_owner(owner), m_chip(chip), m_counterA(counterA), m_counterB(counterB) {
  LoadCatalog();
}

C_ResConverter::~C_ResConverter() {
  // Only what was obtained: a missing catalogue library leaves both null.
  if (m_catalog) m_catalog->Release();
  // The catalogue object's code lies in this library, so the object has to be released before the
  // library is unloaded.
  if (m_catalogModule) platform::FreeLibrary(m_catalogModule);
}

// The module is kept even if no catalogue could be created, so a further call would only repeat
// the creation. Without a catalogue FindFormat finds nothing, and each conversion ends as an
// unsupported extension.
void C_ResConverter::LoadCatalog() {
  if (m_catalog) return;
  if (!m_catalogModule) {
    C_CUString folder;
    GetModuleDirectory(folder, 1);
    m_catalogModule = CULoadDll((folder + kCatalogLibrary).GetText(), kCatalogCaption, m_owner, 1);
  }
  auto create = CUGetDllProcAs<FmtcatalogCreateInstanceFn>(m_catalogModule, "CreateInstance",
                                                           kCatalogCaption, m_owner, 1);
  if (create) m_catalog = create();
}

void C_ResConverter::SendLine(int kind, const std::string& text) const {
  if (m_owner) SendOutputLine(m_owner, kind, text.c_str(), nullptr, 0);
}

// A type code other than 0 decides alone; the path's extension counts only when the code is 0. The
// format still belongs to the catalogue and is not released by the callers here.
I_FmtFormat* C_ResConverter::FindFormat(const char* resourcePath, uint32_t typeCode) {
  if (!m_catalog) return nullptr;
  if (typeCode) return m_catalog->FindByTypeCode(typeCode);
  return m_catalog->FindByExtension(C_CUFilePath(resourcePath).GetExt().GetText());
}

uint32_t C_ResConverter::GetTypeCode(const char* resourcePath) {
  I_FmtFormat* format = FindFormat(resourcePath, 0);
  return format ? format->GetTypeCode() : 0;
}

// An empty path means that the format is unknown or names no library. LoadConverter then returns
// null without trying to load, so no load message appears even if showMessage is set.
C_CUString C_ResConverter::GetConverterPath(const char* resourcePath, uint32_t typeCode) {
  I_FmtFormat* format = FindFormat(resourcePath, typeCode);
  if (!format || !format->GetLibraryName()) return C_CUString();
  C_CUString folder;
  GetModuleDirectory(folder, 1);
  return folder + format->GetLibraryName();
}

// The caller frees the module that it gets, once for each successful call.
platform::HMODULE C_ResConverter::LoadConverter(const char* resourcePath, uint32_t typeCode,
                                                int showMessage) {
  const C_CUString path = GetConverterPath(resourcePath, typeCode);
  if (path.empty()) return nullptr;
  return CULoadDll(path.GetText(), kConverterCaption, m_owner, showMessage);
}

// ---- Conversion entries ------------------------------------------------------

bool C_ResConverter::Convert(const char* resourcePath, const char* outputBase, const char* text,
                             uint32_t kind, I_PrjStatResInfo* entry) {
  // The mode has to be set before RunConversion, because AppendOutputExtension chooses the
  // output's extension by it.
  m_outputMode = kTextOutput;
  return RunConversion(resourcePath, outputBase, text, kind, GetExportName(), 2, nullptr, entry);
}

bool C_ResConverter::ConvertEx(const char* resourcePath, const char* outputBase, const char* text,
                               uint32_t kind, void* extra, I_PrjStatResInfo* entry) {
  m_outputMode = kBinaryOutput;
  return RunConversion(resourcePath, outputBase, text, kind, kConvertToBinaryExExport, 3, extra,
                       entry);
}

bool C_ResConverter::ConvertSpecial(const char*, const char*, const char*, uint32_t,
                                    I_PrjStatResInfo*) {
  return false;
}

// The deleter carries the factory, so that the entry goes back through the factory that made it.
// The result is empty, with an error line sent, when there is no factory or it yields no entry.
C_ResConverter::ScratchEntry C_ResConverter::MakeScratchEntry(const char* resourcePath) const {
  ScratchEntry entry(nullptr, ScratchDeleter{m_scratchFactory});
  if (m_scratchFactory) entry.reset(m_scratchFactory->NewResInfo(resourcePath));
  if (!entry) SendLine(OUTPUT_ERROR, std::string("No statistics entry for ") + resourcePath + ".");
  return entry;
}

const char* C_ResConverter::GetExportName() { return kConvertToBinaryExport; }

// The extension is added and not exchanged: "a.mid" becomes "a.mid.app" in text mode and
// "a.mid.rbf" in binary mode.
C_CUString C_ResConverter::AppendOutputExtension(const C_CUString& path) {
  return path + (m_outputMode == kTextOutput ? ".app" : ".rbf");
}

bool C_ResConverter::IsOutOfDate(const char* resourcePath, const char* outputPath, uint32_t) {
  return IsFileNewer(resourcePath, outputPath);
}

void C_ResConverter::WarnNotFiltered(const char* resourcePath) {
  SendLine(OUTPUT_WARNING, std::string(resourcePath) + " is not filtered!");
}

void C_ResConverter::UpdateStatistics(const char*, const char*, const char*, uint32_t) {}

// The index set here is what ConvertToBinary later passes to LoadConverter as the type code. A
// kind of 0 therefore lets the file extension choose the library.
void C_ResConverter::SetResourceKind(I_PrjStatResInfo* entry, uint32_t kind, uint32_t) {
  entry->SetIndex(static_cast<int32_t>(kind));
}

bool C_ResConverter::IsFiltered(const char* resourcePath) {
  // Silent: a missing library is reported once, by the conversion itself.
  platform::HMODULE module = LoadConverter(resourcePath, 0, 0);
  auto filter = CUGetDllProcAs<PFN_IsResourceFiltered>(module, kIsFilteredExport, nullptr,
                                                       m_owner, 0);
  // A library that is missing or lacks the export counts as not filtered, so a MIDI file then gets
  // the warning.
  const bool passed = filter && filter(m_owner, resourcePath) != 0;
  if (module) platform::FreeLibrary(module);
  return passed;
}

// Mode 3 first looks, without a message, for the extended export, which takes the entry and extra
// in one structure. If the library lacks it, the plain export is called instead and extra is not
// passed on. Mode 2 calls the named export directly. The result is the library's own, or 0 when
// the library or export cannot be had; RunConversion takes only 1 as success.
int C_ResConverter::ConvertToBinary(const char* resourcePath, const char* outputPath,
                                    I_PrjStatResInfo* entry, const char* exportName, int mode,
                                    void* extra) {
  platform::HMODULE module =
      LoadConverter(resourcePath, static_cast<uint32_t>(entry->GetIndex()), 1);
  if (!module) return 0;
  int result = 0;
  auto convertEx = mode == 3 ? CUGetDllProcAs<PFN_ConvertResourceByChipItemEx>(
                                   module, exportName, nullptr, m_owner, 0)
                             : nullptr;
  if (convertEx) {
    ResConverterParams params{};
    params.entry = entry;
    params.extra = extra;
    result = convertEx(m_owner, m_chip.GetText(), resourcePath, outputPath, &params);
  } else {
    const char* name = mode == 3 ? kConvertToBinaryExport : exportName;
    auto convert = CUGetDllProcAs<PFN_ConvertResourceByChipItem>(module, name, kConverterCaption,
                                                                 m_owner, 1);
    if (convert) result = convert(m_owner, m_chip.GetText(), resourcePath, outputPath, entry);
  }
  platform::FreeLibrary(module);
  return result;
}

// ---- The conversion ----------------------------------------------------------

I_FlashFrequencyCheck* C_ResConverter::TakeFlashCheck(const char* resourcePath,
                                                      const char* outputPath, bool* forced) {
  // The check belongs to the hub's entry for this resource, so without a hub or a known entry
  // there is none. The same holds unless the configuration enables it. In these cases *forced
  // keeps the caller's value.
  I_PrjStatResInfo* entry = m_hub ? m_hub->FindResInfo(resourcePath) : nullptr;
  if (!entry) return nullptr;
  void* config = nullptr;
  if (!m_hub->QueryInterface(kHubSynthLibConfig, &config) || !config ||
      static_cast<I_SynthLibConfigInfoMgr*>(config)->GetLFFC_Enable() != 1)
    return nullptr;
  I_FlashFrequencyCheck* check = entry->GetFlashFrequencyCheck();
  if (!check) return nullptr;
  // The cache lives beside the output, one section per resource file.
  check->CollectTriggers(m_hub, C_CUFilePath(outputPath).GetFolder().GetText(),
                         C_CUFilePath(resourcePath).GetFileName().GetText());
  if (!check->LoadCache()) *forced = true;
  return check;
}

bool C_ResConverter::RunFlashCheck(I_FlashFrequencyCheck* check, const char* resourcePath,
                                   const char* outputPath, uint32_t typeCode) {
  // The triggers of a MIDI file have to reach the check before Check judges them.
  if (typeCode == kTypeMidi) FeedMidiActionTriggers(resourcePath, check);
  // Only a failed check fails the conversion. A cache that cannot be written costs no more than a
  // warning and a new check in the next build.
  if (check->Check()) {
    // Said once: every sound of the build shares the one cache file.
    if (check->SaveCache() < 0 && !m_cacheWarned) {
      m_cacheWarned = true;
      const std::string cache = C_CUFilePath(outputPath).GetFolder().GetText() +
                                std::string("LFFC.cache");
      const std::string reason = platform::WriteFailureReason(cache);
      SendLine(OUTPUT_WARNING, cache + ": the LED flash check's cache cannot be written" +
                                   (reason.empty() ? "" : " (" + reason + ")") +
                                   "; the next build checks again.");
    }
    return true;
  }
  SendLine(OUTPUT_ERROR, check->GetMessage());
  return false;
}

bool C_ResConverter::RunConversion(const char* resourcePath, const char* outputBase,
                                   const char* text, uint32_t kind, const char* exportName,
                                   int mode, void* extra, I_PrjStatResInfo* entry) {
  // 1. The catalogue must know the format.
  const uint32_t typeCode = GetTypeCode(resourcePath);
  if (typeCode == 0) {
    SendLine(OUTPUT_ERROR,
             std::string("File extension of ") + resourcePath + " is not supported!");
    return false;
  }
  // 2. A MIDI file the library would not take gets a warning.
  if (IsMidiResType(typeCode) && !IsFiltered(resourcePath)) WarnNotFiltered(resourcePath);
  // 3. The output lies in the output base's folder, named after the resource.
  const C_CUString outputPath = AppendOutputExtension(
      C_CUFilePath(outputBase).GetFolder() + C_CUFilePath(resourcePath).GetFileName());
  // Points into outputPath, which must stay unchanged and alive until the end of the conversion.
  const char* output = outputPath.GetText();
  // 4. The LED check; a missing cache forces a conversion.
  bool forced = false;
  I_FlashFrequencyCheck* check = TakeFlashCheck(resourcePath, output, &forced);
  // 5. A current output only refreshes the statistics.
  if (!forced && !IsOutOfDate(resourcePath, output, kind)) {
    if (!m_hub) return true;
    UpdateStatistics(resourcePath, output, text, kind);
    if (typeCode != kConvTypeInstrument && typeCode != kTypeNoHeader)
      return GetEventInfo(resourcePath, kind);
    return true;
  }
  // 6. The statistics entry that the library fills.
  if (check) check->Clear();
  ScratchEntry temporary;
  // The entry is sought in this order: the caller's, the hub's existing one, a new one in the hub,
  // and last a temporary one that is dropped after the library call.
  I_PrjStatResInfo* target = entry;
  if (!target && m_hub) {
    target = m_hub->FindResInfo(resourcePath);
    if (!target) target = m_hub->AddResInfo(resourcePath, text, 0);
  }
  if (target) {
    target->ResetEvents();
  } else {
    temporary = MakeScratchEntry(resourcePath);
    if (!temporary) return false;
    target = temporary.get();
  }
  // 7. The library call.
  SetResourceKind(target, kind, typeCode);
  SendLine(OUTPUT_INFO, std::string("Process ") + resourcePath + " .....");
  // Taken before the library runs, so that step 9 can tell a file the library touched from an
  // older output, which is left in place.
  const S_FileState before = S_FileState::Of(output);
  // Cleared here and copied right after the call, so that an earlier error is not reported as the
  // reason and later calls cannot overwrite it.
  errno = 0;
  const int result = ConvertToBinary(resourcePath, output, target, exportName, mode, extra);
  const int error = errno;
  // From here on target may point to a released entry, so the steps below use entry, which is null
  // unless the caller gave one.
  temporary.reset();
  // 8. Reports and the LED check.
  if (result == 1 && platform::FileExists(output))
    return FinishConversion(resourcePath, output, text, kind, typeCode, entry, check);
  // 9. A library that failed after writing part of its output must not
  // leave a file newer than its source, which would count as current.
  if (!S_FileState::Of(output).SameAs(before)) platform::DeleteFile(output);
  // A binary that could not be written is said with the reason.
  const std::string reason = platform::WriteOnlyFailureReason(output, error);
  SendLine(OUTPUT_ERROR, std::string("Convert ") + resourcePath + " failed!!" +
                             (reason.empty() ? "" : " " + std::string(output) + ": " + reason + "."));
  return false;
}

// A caller's own entry is only reported. Otherwise the statistics are updated first and the hub's
// entry is looked up afterwards, so that the report shows the updated state. Without a check the
// conversion counts as successful.
bool C_ResConverter::FinishConversion(const char* resourcePath, const char* outputPath,
                                      const char* text, uint32_t kind, uint32_t typeCode,
                                      I_PrjStatResInfo* given, I_FlashFrequencyCheck* check) {
  if (given) {
    ReportEvents(given);
  } else if (m_hub) {
    UpdateStatistics(resourcePath, outputPath, text, kind);
    ReportEvents(m_hub->FindResInfo(resourcePath));
  }
  return !check || RunFlashCheck(check, resourcePath, outputPath, typeCode);
}

// Result 1 is success, and 0 gives a warning but still returns true, so that missing event
// information does not fail a resource whose output is current. Another result, or a library or
// export that cannot be had, returns false.
bool C_ResConverter::GetEventInfo(const char* resourcePath, uint32_t) {
  platform::HMODULE module = LoadConverter(resourcePath, 0, 1);
  auto info = CUGetDllProcAs<PFN_GetResourceEventInfo>(module, kGetResourceEventInfoExport,
                                                       kConverterCaption, m_owner, 1);
  if (!info) {
    if (module) platform::FreeLibrary(module);
    return false;
  }
  I_PrjStatResInfo* entry = nullptr;
  if (m_hub) {
    entry = m_hub->FindResInfo(resourcePath);
    if (!entry) entry = m_hub->AddResInfo(resourcePath, nullptr, 0);
    // The library fills the entry anew, so the events of an earlier run are cleared first.
    if (entry) entry->ResetEvents();
  }
  const int32_t result = info(m_owner, resourcePath, entry);
  platform::FreeLibrary(module);
  if (result == 0) {
    SendLine(OUTPUT_WARNING,
             std::string("Cannot get resource information of ") + resourcePath + ".");
    return true;
  }
  return result == 1;
}

void C_ResConverter::ReportEvents(I_PrjStatResInfo* entry) {
  if (!entry) return;
  auto send = [this](const std::string& line) { SendLine(OUTPUT_INFO, line); };
  std::vector<std::string> events;
  I_ActionEventMgr* manager = entry->GetActionEventMgr();
  I_CUList<I_ActionEvent>* list = manager ? manager->GetEventList() : nullptr;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    I_ActionEvent* event = list->GetAt(i);
    // Event types from 128 up are left out of the report. Type 5 with parameter 12 is listed as
    // "005-012 ".
    if (!event || event->GetType() >= 128) continue;
    char item[32];
    snprintf(item, sizeof item, "%03u-%03u ", event->GetType(), event->GetParam());
    events.push_back(item);
  }
  SendItemLines(events, "--> Event(s) defined: ", 7, 22, send);

  // Instruments are the ids below 128, drums the rest (as 128 + note).
  std::vector<std::string> instruments, drums;
  I_CUElementList<uint32_t>* ids = entry->GetIDList();
  for (int32_t i = 0; ids && i < ids->GetCount(); ++i) {
    uint32_t id = 0;
    if (!ids->GetAt(i, &id)) continue;
    // Id 5 is listed as instrument 005, and id 163 as drum 035, since 163 - 128 = 35.
    if (id < 128)
      instruments.push_back(Number3(id));
    else
      drums.push_back(Number3(id - 128));
  }
  SendItemLines(instruments, "--> Instrument(s) used: ", 14, 24, send);
  SendItemLines(drums, "--> Drum(s) used: ", 15, 18, send);
}
