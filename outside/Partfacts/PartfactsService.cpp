/*
 * Answers the service's questions about chips from one C_ChipTable that Initialize loads. Most
 * queries look the chip up by name and copy a text or return a number, with a neutral answer for
 * an unknown chip. Names are listed from m_listStart, which SetListStart moves and Initialize
 * resets. A table that fails to load is shown to the user in a message box and leaves the service
 * without chips.
 */
#include "outside/Partfacts/PartfactsService.h"

#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <cstring>
#include <set>

namespace {

constexpr size_t kMaxFaultsShown = 10;

// Copies the text as the service's text slots promise: at most size - 1
// characters and a NUL; the result is the whole text's length.
uint32_t CopyText(const std::string& text, char* buffer, uint32_t size) {
  // A size of 0 must be kept out, because size - 1 would wrap. "ABCDE" with size 4 stores "ABC"
  // and returns 5, so a result not below size means the text was cut; a null buffer just asks for
  // the length.
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<uint32_t>(text.size());
}

}  // namespace

void ReportTableFaults(const std::vector<std::string>& faults) {
  static std::set<std::string> shown;
  std::string text = "The chip table cannot be used:";
  for (size_t i = 0; i < faults.size() && i < kMaxFaultsShown; ++i) text += "\n" + faults[i];
  if (faults.size() > kMaxFaultsShown) {
    text += "\n(and " + std::to_string(faults.size() - kMaxFaultsShown) + " more)";
  }
  // The same message appears once per process, however often a caller retries. The comparison
  // covers the text as shown: the first ten faults and the number of the rest.
  if (!shown.insert(text).second) return;
  platform::MessageBox(nullptr, text.c_str(), "Partfacts", platform::MB_OK | platform::MB_ICONERROR);
}

void C_PartfactsService::Release() {
  // A shared service ignores this, since other callers may still use it; PartfactsExit deletes it
  // on unload.
  if (!m_shared) delete this;
}

int32_t C_PartfactsService::Initialize(const char* configPath) {
  m_configPath = configPath ? configPath : "";
  // An old start index would refer to the previous table.
  m_listStart = 0;
  std::vector<std::string> faults;
  if (m_table.Load(configPath, &faults)) return 1;
  ReportTableFaults(faults);
  return 0;
}

I_ChipItem* C_PartfactsService::FindChipItem(const char* chipName) {
  C_ChipFacts* chip = m_table.Find(chipName);
  // A new item per call, built on a chip the table owns; another Initialize destroys these chips.
  return chip ? new C_ChipItem(chip) : nullptr;
}

int32_t C_PartfactsService::GetRelatedChips(const char* chipName, I_CUStringList* list,
                                            int32_t relations, int32_t flags) {
  return m_table.GetRelatedChips(chipName, list, relations, flags);
}

uint32_t C_PartfactsService::GetChipCount() {
  return static_cast<uint32_t>(m_table.Chips().size());
}

// The buffer needs 20 bytes per name, as each takes up to 19 characters plus a comma or the final
// NUL. A maxCount of 0 lists everything from the start index. The index isn't advanced, so reading
// in portions takes a SetListStart between calls.
uint32_t C_PartfactsService::ListChipNames(uint32_t maxCount, uint32_t /*reserved*/, char* buffer) {
  if (!buffer) return 0;
  std::string text;
  uint32_t written = 0;
  const auto& chips = m_table.Chips();
  for (size_t i = m_listStart; i < chips.size(); ++i) {
    if (maxCount != 0 && written == maxCount) break;
    if (written > 0) text += ',';
    text += chips[i]->name;  // at most 19 characters: the table refuses longer names
    ++written;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return written;
}

int32_t C_PartfactsService::SetListStart(uint32_t index) {
  // An index equal to the count is accepted and makes the next listing empty; a higher one leaves
  // the start unchanged.
  if (index > m_table.Chips().size()) return 0;
  m_listStart = index;
  return 1;
}

uint32_t C_PartfactsService::GetToolLibrary(const char* chipName, uint32_t tool, char* buffer,
                                            uint32_t size) {
  C_ChipFacts* chip = m_table.Find(chipName);
  // An unknown chip or tool number gives empty text and 0, the same as a tool without an entry.
  if (!chip || tool >= chip->tools.size()) return CopyText("", buffer, size);
  return CopyText(chip->tools[tool], buffer, size);
}

uint32_t C_PartfactsService::GetPrecodeOption(const char* chipName, char* buffer, uint32_t size) {
  C_ChipFacts* chip = m_table.Find(chipName);
  return CopyText(chip ? chip->precodeOption : "", buffer, size);
}

uint32_t C_PartfactsService::GetFamily(const char* chipName, char* buffer, uint32_t size) {
  C_ChipFacts* chip = m_table.Find(chipName);
  return CopyText(chip ? chip->family : "", buffer, size);
}

uint32_t C_PartfactsService::GetChipId(const char* chipName) {
  C_ChipFacts* chip = m_table.Find(chipName);
  return chip ? chip->chipId : 0;
}

int32_t C_PartfactsService::IsOtpPart(const char* chipName) {
  C_ChipFacts* chip = m_table.Find(chipName);
  // -1 sets an unknown chip apart from a known one that is not OTP.
  if (!chip) return -1;
  return chip->otp ? 1 : 0;
}

uint32_t C_PartfactsService::GetCounterpart(const char* chipName, char* buffer, uint32_t size) {
  C_ChipFacts* chip = m_table.Find(chipName);
  return CopyText(chip ? chip->counterpart : "", buffer, size);
}
