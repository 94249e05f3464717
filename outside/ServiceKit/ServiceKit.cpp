/*
 * Gives a firmware service library its chip lookup, its message lines, its count of live objects
 * and a few text helpers. A service derived from C_ChipService opens a chip first: OpenChip sets
 * the window for the messages, then C_ChipLookup cuts the chip name out of the text, loads the
 * table if needed and keeps the entry found. The later operations rely on that entry and check it
 * through RequireChip. The table's folder and the module record both come from the address of a
 * function in this code, so they belong to the library it is linked into.
 */
#include "outside/ServiceKit/ServiceKit.h"

#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "platform/Module.h"
#include "platform/Path.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <cstdio>
#include <vector>

namespace {

// Atomic, so that objects made and released on different threads do not lose a count.
std::atomic<int32_t> g_live{0};

platform::HMODULE ThisLibrary() {
  // The address of a function of this very copy identifies the library, where asking for the main
  // module would give the host program.
  return platform::ModuleFromAddress(reinterpret_cast<const void*>(&ThisLibrary));
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string ChipNameOfText(const char* chipText) {
  if (!chipText) return std::string();
  std::string text(chipText);
  // Cutting comes before trimming, so "K640L330 -A" loses the blank before the "-" too. A text
  // such as "-A" gives an empty name, which Find reports as no chip given.
  return Trimmed(text.substr(0, text.find('-')));
}

C_LiveObject::C_LiveObject() { ++g_live; }
C_LiveObject::~C_LiveObject() { --g_live; }
int32_t C_LiveObject::Count() { return g_live.load(); }

// The window receives the kind as a value; on standard error the kind shows only as the "Error: "
// prefix.
void C_ServiceReporter::Send(int kind, const std::string& text) const {
  std::string line = std::string(m_name) + ": " + text;
  if (m_owner) {
    SendOutputLine(m_owner, kind, line.c_str(), nullptr, 0);
  } else {
    std::fprintf(stderr, "%s%s\n", kind == OUTPUT_ERROR ? "Error: " : "", line.c_str());
  }
}

void C_ServiceReporter::Error(const std::string& text) const { Send(OUTPUT_ERROR, text); }

void C_ServiceReporter::Info(const std::string& text) const { Send(OUTPUT_INFO, text); }

bool C_ChipLookup::Find(const char* chipText, const C_ServiceReporter& report) {
  // Cleared first, so that no failing path below leaves the chip of an earlier call in place.
  m_chip = nullptr;
  std::string chip = ChipNameOfText(chipText);
  if (chip.empty()) {
    report.Error("no chip given");
    return false;
  }
  // A failed load leaves the flag false, so the next Find tries to read the table again.
  if (!m_loaded) {
    std::string path = platform::PathAppend(ServiceLibraryFolder(), kPartfactsConfigName);
    std::vector<std::string> errors;
    if (!m_table.Load(path.c_str(), &errors)) {
      report.Error("cannot read the chip table " + path +
                   (errors.empty() ? std::string() : ": " + errors.front()));
      return false;
    }
    m_loaded = true;
  }
  m_chip = m_table.Find(chip.c_str());
  if (!m_chip) report.Error("chip " + chip + " is not in the chip table");
  return m_chip != nullptr;
}

// The outputs are written only on success; LayOut in the RAM planning service relies on this for
// its zero start values.
bool C_ChipLookup::RamRange(const char* name, uint32_t* first, uint32_t* last) const {
  if (!m_chip) return false;
  I_ChipRamRangeList* ranges = m_chip->GetRamRanges();
  for (int32_t i = 0; i < ranges->GetCount(); ++i) {
    I_ChipRamRange* range = ranges->GetAt(i);
    if (platform::CompareNoCase(range->GetName(), name) == 0) {
      *first = range->GetFirstAddress();
      *last = range->GetLastAddress();
      return true;
    }
  }
  return false;
}

std::string C_ChipLookup::DefaultSynthLibrary() const {
  if (!m_chip || m_chip->synthLibraries.empty()) return std::string();
  return m_chip->synthLibraries.front()->fileName;
}

int32_t C_ChipService::OpenChip(platform::HWND owner, const char* chipText) {
  // Set before the lookup, so that a failure of this very call already reaches the new window. A
  // failed call also closes the chip that was open before.
  m_report.SetOwner(owner);
  m_open = m_chip.Find(chipText, m_report);
  return m_open ? 1 : 0;
}

bool C_ChipService::RequireChip() const {
  if (!m_open) m_report.Error("no chip opened");
  return m_open;
}

std::string ServiceLibraryFolder() { return platform::GetModuleFolder(ThisLibrary()); }

void ServiceLibraryLoaded() { CUInitModule(ThisLibrary()); }
void ServiceLibraryUnloaded() { CUExitModule(); }

bool CopyToBuffer(char* buffer, uint32_t size, const std::string& text) {
  // A text as long as the buffer is refused, because the NUL needs a byte too: 8 characters need a
  // size of 9.
  if (!buffer || size == 0 || text.size() >= size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// With `first` "main", the list "a.lib; b.lib" and the suffix "_m" the result is "main,a_m,b_m".
std::string LibraryModuleNames(const char* first, const char* libraryNames, const char* suffix) {
  std::string modules = first ? first : "";
  const std::string list = libraryNames ? libraryNames : "";
  size_t start = 0;
  // `start` may equal the size, which handles the empty item after a final separator; the step
  // past `end` then ends the loop.
  while (start <= list.size()) {
    size_t end = list.find_first_of(",;", start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    const size_t begin = item.find_first_not_of(" \t");
    item = begin == std::string::npos ? std::string() : item.substr(begin, item.find_last_not_of(" \t") + 1 - begin);
    std::string name = platform::PathFileName(item);
    const size_t dot = name.rfind('.');
    // A dot in first place is kept, so ".lib" stays a name instead of becoming empty.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (!name.empty()) {
      if (!modules.empty()) modules += ',';
      modules += name + (suffix ? suffix : "");
    }
    start = end + 1;
  }
  return modules;
}

std::string FileNamedByLine(const char* line, const char* extension) {
  if (!line || !extension || !*extension) return std::string();
  const char* begin = line;
  while (*begin == ' ' || *begin == '\t') ++begin;
  const size_t extLength = std::strlen(extension);
  // Each position of the first word is tried, not just the first dot. With ".c", "a.c.c(12)" fails
  // at the first ".c", since "." follows it, and gives "a.c.c" at the second; "main.cpp(3)" gives
  // nothing.
  for (const char* at = begin; *at && *at != ' ' && *at != '\t'; ++at) {
    if (strncasecmp(at, extension, extLength) != 0) continue;
    const char next = at[extLength];
    if (next == '\0' || next == '(' || next == ':' || next == ' ' || next == '\t') {
      return std::string(begin, static_cast<size_t>(at + extLength - begin));
    }
  }
  return std::string();
}

int32_t C_ChipService::OpenPageLine(const char* page) {
  if (!RequireChip()) return 0;
  m_report.Info(std::string(page) + " page of " + m_chip.Chip()->name);
  return 1;
}

int32_t C_ChipService::TakeToolLine(char* buffer, const char* line, uint32_t size,
                                    const char* extension, int32_t otherLine) {
  if (!buffer || !line || size == 0) {
    m_report.Error("tool message: no buffer or line");
    return 0;
  }
  const std::string file = FileNamedByLine(line, extension);
  if (file.empty()) return otherLine;
  // A name too long for the buffer gives 0 without an error line.
  return CopyToBuffer(buffer, size, file) ? 1 : 0;
}
