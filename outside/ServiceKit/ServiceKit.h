// What the firmware-library stand-ins share: the chip lookup in the chip
// table beside the service library, the chip name of a chip text, the
// count of live objects and the services' error lines.
//
// Each stand-in links its own copy of this static library (hidden, and
// unloaded with the stand-in), so each library counts only its own objects.
#pragma once
#include "interfaces/outside/FirmwareServices.h"
#include "outside/Partfacts/ChipTable.h"
#include "platform/Export.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

// The chip name of a chip text ("K640L330-A" gives "K640L330"): the part
// before the first "-", blanks around it trimmed; empty for null.
std::string ChipNameOfText(const char* chipText);

// Every object that a library hands out derives from this, so that the
// library's GetLiveServiceCount sees it made and released.
class C_LiveObject {
 public:
  C_LiveObject();
  C_LiveObject(const C_LiveObject&) = delete;
  C_LiveObject& operator=(const C_LiveObject&) = delete;
  static int32_t Count();

 protected:
  ~C_LiveObject();
};

// The error lines of one service: to its owner window when it has one
// (kind 3, "Error: " before the text), else to standard error; each text
// begins with the service's name.
class C_ServiceReporter {
 public:
  explicit C_ServiceReporter(const char* serviceName) : m_name(serviceName) {}
  void SetOwner(platform::HWND owner) { m_owner = owner; }
  void Error(const std::string& text) const;
  // An information line (kind 1), the same way.
  void Info(const std::string& text) const;
  const char* Name() const { return m_name; }

 private:
  void Send(int kind, const std::string& text) const;

  const char* m_name;
  platform::HWND m_owner = nullptr;
};

// A chip of the chip table "Partfacts.cfg" in the folder of the library
// that this code is linked into. The table is read on the first Find and
// kept with the lookup.
class C_ChipLookup {
 public:
  // Finds the chip of a chip text (ChipNameOfText). False, with an error
  // line, when the table cannot be read or does not hold the chip; the
  // previous chip is forgotten either way.
  bool Find(const char* chipText, const C_ServiceReporter& report);
  // The chip of the last good Find; null before one. Owned by the lookup.
  C_ChipFacts* Chip() const { return m_chip; }
  // The chip's first RAM range of that name (without regard to case);
  // false when the chip has none.
  bool RamRange(const char* name, uint32_t* first, uint32_t* last) const;
  // The file name of the chip's default synthesis library (the first the
  // table lists); empty when it lists none.
  std::string DefaultSynthLibrary() const;

 private:
  C_ChipTable m_table;
  bool m_loaded = false;
  C_ChipFacts* m_chip = nullptr;
};

// What a service that serves one chip from its operation 1 on keeps: its
// error lines and the chip.
class C_ChipService {
 protected:
  explicit C_ChipService(const char* serviceName) : m_report(serviceName) {}
  // Operation 1: the owner window receives the error lines from now on;
  // 1 when the chip of the chip text is in the chip table, else 0.
  int32_t OpenChip(platform::HWND owner, const char* chipText);
  // True when a chip is open; else false with an error line.
  bool RequireChip() const;
  bool ChipOpen() const { return m_open; }
  // Forgets the open chip (operation 1 opens one again).
  void CloseChip() { m_open = false; }
  // The headless settings page: an information line naming the page and
  // the chip; 1, or 0 (an error line) without an open chip.
  int32_t OpenPageLine(const char* page);
  // A tool line whose first word names a file with the extension: 1 with
  // the name in the buffer; `otherLine` for any other line; 0 with an error
  // line for a null buffer or line.
  int32_t TakeToolLine(char* buffer, const char* line, uint32_t size, const char* extension,
                       int32_t otherLine);

  C_ServiceReporter m_report;
  C_ChipLookup m_chip;

 private:
  bool m_open = false;
};

// Copies the text with its NUL into the caller's buffer of `size` bytes;
// false (nothing written) for a null buffer or a text that does not fit.
bool CopyToBuffer(char* buffer, uint32_t size, const std::string& text);
// The modules that the library files of a list bring: for each item of
// the list (items separated by ',' or ';', blanks around them dropped,
// empty items skipped) its file name without folder and extension followed
// by `suffix`; joined with ',' after `first` (when not empty).
std::string LibraryModuleNames(const char* first, const char* libraryNames, const char* suffix);
// The file a tool line names when its first word ends in the extension
// (without regard to case): the text from the line's first non-blank
// character to the extension's end, where a "(", ":" or blank or the line's
// end follows; empty when the line names no such file.
std::string FileNamedByLine(const char* line, const char* extension);

// The folder (with a trailing separator) of the library this code is
// linked into.
std::string ServiceLibraryFolder();

// The entries every stand-in exports (see FirmwareServices.h), and the
// load-time record of its module for its copy of the common library. Used
// once, in the stand-in's entry source: exports of the static kit itself
// would stay hidden.
void ServiceLibraryLoaded();
void ServiceLibraryUnloaded();
#define FIRMWARE_SERVICE_ENTRIES(Interface, Class)                                          \
  __attribute__((constructor)) static void FirmwareServiceInit() { ServiceLibraryLoaded(); } \
  __attribute__((destructor)) static void FirmwareServiceExit() { ServiceLibraryUnloaded(); } \
  extern "C" PLATFORM_API int32_t CreateServiceInstance(int32_t kind, void** out) {          \
    if (kind != kServiceKindCreate || !out) return 0;                                         \
    *out = static_cast<Interface*>(new Class);                                                \
    return 1;                                                                                 \
  }                                                                                           \
  extern "C" PLATFORM_API int32_t GetLiveServiceCount() { return C_LiveObject::Count(); }
