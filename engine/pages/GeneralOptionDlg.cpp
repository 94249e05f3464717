/*
 * Keeps one clock value in step across an edit, an up-down control and a track bar, all in kHz,
 * while the options hold it in Hz. The edit is what counts: ApplyPage reads only its text, so each
 * handler that moves another control also writes the edit. The sample rate is worked out from the
 * edit and the track bar together, so both must be set before RefreshSampleRate runs. The derived
 * pages differ through the virtual RoscLines and RefreshSampleRate and through the maximum clock
 * they pass in.
 */
#include "engine/pages/GeneralOptionDlg.h"

#include "engine/IDEBuildOptionsK640.h"
#include "interfaces/host/HostObjects.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

using platform::ControlKind;

namespace {

// A run of decimal digits as a 64-bit number, saturating instead of
// wrapping; anything else reads as 0.
uint64_t ReadKiloHertz(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    // Once saturated, the value stays above the limit and so remains UINT64_MAX for every further
    // digit.
    value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

// The maximum must not be below kMinimumClock, since std::clamp needs its low end first; the page
// classes pass 12000000 or 6144000.
C_GeneralOptionDlg::C_GeneralOptionDlg(int dialogId, platform::HWND holder, I_BuildProject* project,
                                       C_IDEBuildOptionsK640* options, uint32_t maximumClock)
    : C_IDEBaseTabDlg(dialogId, holder),
      m_project(project),
      m_options(options),
      m_maximumClock(maximumClock) {}

const char* C_GeneralOptionDlg::ChipName() const {
  const char* chip = m_project ? m_project->GetChipName() : nullptr;
  return chip ? chip : "";
}

// With a maximum of 12000000, "8000" gives 8000000, "500" is raised to 1000000 and "20000" is cut
// to 12000000. Empty text reads as 0 and so also gives the minimum.
uint32_t C_GeneralOptionDlg::ClampedClock(const std::string& kiloHertz) const {
  const uint64_t value = ReadKiloHertz(kiloHertz);
  const uint64_t hertz = value > UINT64_MAX / 1000 ? UINT64_MAX : value * 1000;
  return static_cast<uint32_t>(std::clamp<uint64_t>(hertz, kMinimumClock, m_maximumClock));
}

void C_GeneralOptionDlg::OnCreateControls() {
  const std::string high = std::to_string(m_maximumClock / 1000);
  AddControl(kClockLabel, ControlKind::Label, "System Clock &Frequency:");
  AddControl(kClock, ControlKind::Edit).digitsOnly = true;
  platform::Control& upDown = AddControl(kUpDown, ControlKind::UpDown);
  upDown.rangeLow = kMinimumClock / 1000;
  upDown.rangeHigh = static_cast<int>(m_maximumClock / 1000);
  AddControl(kUnit, ControlKind::Label, "KHz");
  platform::Control& track = AddControl(kTrackBar, ControlKind::TrackBar);
  // The same range as the up-down control, so that a position means the same kHz value in both.
  track.rangeLow = upDown.rangeLow;
  track.rangeHigh = upDown.rangeHigh;
  AddControl(kLowEnd, ControlKind::Label, "1000");
  AddControl(kHighEnd, ControlKind::Label, high);
  AddControl(kLocked, ControlKind::Label,
             "(Select one synthsis library in Linker option to enable setting)");
  AddControl(kRosc, ControlKind::Label);
  if (GetTemplateId() == C_GeneralOptionR640DDlg::kDialogId) {
    AddControl(-1, ControlKind::Label, "SSR:");
    AddControl(kSampleRate, ControlKind::Edit).readOnly = true;
  }
}

void C_GeneralOptionDlg::ShowClock(uint32_t kiloHertz) {
  SetText(kClock, std::to_string(kiloHertz));
  Item(kUpDown)->position = static_cast<int>(kiloHertz);
  Item(kTrackBar)->position = static_cast<int>(kiloHertz);
}

void C_GeneralOptionDlg::OnInitDialog() {
  // Without options the clock starts at 0, which the clamp lifts to 1000 kHz.
  const uint32_t clock = m_options ? static_cast<uint32_t>(m_options->m_systemClock) : 0;
  const uint32_t shown = std::clamp(clock, kMinimumClock, m_maximumClock) / 1000;
  ShowClock(shown);
  ShowItem(kLocked, false);
  WriteRosc();
  RefreshSampleRate();
}

void C_GeneralOptionDlg::OnShown() {
  // Worked out again each time the page is shown. C_LinkerOptionR720Dlg::OnHidden writes these two
  // options, so with a shared options object a library chosen there unlocks the clock here without
  // an apply.
  const bool settable =
      m_options && m_options->m_useSynthLib && !m_options->m_synthLibFile.empty();
  Enable(kClock, settable);
  Enable(kUpDown, settable);
  Enable(kTrackBar, settable);
  ShowItem(kLocked, !settable);
}

void C_GeneralOptionDlg::OnFocusLost(int id) {
  if (id != kClock) return;
  // The clamp waits until the edit is left, so a half-typed number is not changed under the user's
  // hands.
  ShowClock(ClampedClock(GetText(kClock)) / 1000);
  RefreshSampleRate();
}

bool C_GeneralOptionDlg::OnUpDown(int, int position, int delta) {
  // At the end of the range a step has no effect: with a high end of 6144, position 6144 and delta
  // 1 stay at 6144.
  const int moved = std::clamp(position + delta, Item(kUpDown)->rangeLow, Item(kUpDown)->rangeHigh);
  // The up-down control's buddy shows its position.
  SetText(kClock, std::to_string(moved));
  Item(kTrackBar)->position = moved;
  RefreshSampleRate();
  return true;
}

void C_GeneralOptionDlg::OnTrackBar(int) {
  SetText(kClock, std::to_string(Item(kTrackBar)->position));
  RefreshSampleRate();
}

int32_t C_GeneralOptionDlg::ApplyPage() {
  if (!m_options) return 0;
  // Clamped again here, because the edit may still hold text that has not been through
  // OnFocusLost.
  m_options->m_systemClock = static_cast<int32_t>(ClampedClock(GetText(kClock)));
  return 1;
}

void C_GeneralOptionDlg::MakeReadOnly() {
  SetReadOnly(kClock, true);
  for (int id : {kTrackBar, kUpDown, kLowEnd, kHighEnd}) ShowItem(id, false);
}

void C_GeneralOptionDlg::WriteRosc() {
  std::string lines[3];
  int count = 0;
  RoscLines(lines, &count);
  std::string text = "Suggested Rosc Value:\n";
  for (int i = 0; i < count; ++i) text += lines[i] + " \n";
  SetText(kRosc, text);
}

// ---- Dialog 175 ---------------------------------------------------------------

uint32_t C_GeneralOptionR640DDlg::ChooseDivisor(uint32_t clock, uint16_t polyphony) {
  // Entry 0 only shifts the table so that indices start at 1; the loop never divides by it.
  static const uint32_t kDivisors[] = {0, 192, 256, 320, 384, 448};
  const int first = polyphony < 17 ? 1 : 3;
  const int last = polyphony < 17 ? 2 : 5;
  uint32_t chosen = kDivisors[first];
  int64_t nearest = -1;
  // With 20 voices at 8000000 Hz, 320 gives 25000, 384 gives 20833 and 448 gives 17857, so 320 is
  // chosen. The result is the divisor itself, not its index as in ChoosePlaybackDivisor.
  for (int index = first; index <= last; ++index) {
    const int64_t distance = std::llabs(static_cast<int64_t>(clock / kDivisors[index]) - 24000);
    if (nearest < 0 || distance < nearest) {
      nearest = distance;
      chosen = kDivisors[index];
    }
  }
  return chosen;
}

void C_GeneralOptionR640DDlg::RefreshSampleRate() {
  const uint32_t clock = ClampedClock(GetText(kClock));
  const uint32_t divisor = ChooseDivisor(clock, m_polyphony);
  // Widened to 64 bits before the multiplication; position 8000 with divisor 320 shows 25000.
  const uint64_t rate = static_cast<uint64_t>(Item(kTrackBar)->position) * 1000 / divisor;
  SetText(kSampleRate, std::to_string(rate));
}

// ---- Dialog 182 ---------------------------------------------------------------

int32_t C_GeneralOptionR720LDlg::QueryPage(platform::LPARAM chipName) {
  m_noticeChip = reinterpret_cast<const char*>(chipName);
  // This flag, not the text, makes RoscLines prefer the notice's chip to the project's.
  m_hasNotice = true;
  WriteRosc();
  return 1;
}

void C_GeneralOptionR720LDlg::RoscLines(std::string lines[3], int* count) const {
  // Blanks are trimmed because the comparisons below take the whole name: "R720L150 " would
  // otherwise not match and would get the 360K line.
  C_CUString chip = m_hasNotice ? m_noticeChip : C_CUString(ChipName());
  chip.TrimLeft();
  chip.TrimRight();
  const bool slow = chip.CompareNoCase("R720L150") == 0 || chip.CompareNoCase("R720L170") == 0;
  lines[0] = "1. Fsys 4096K -> Rosc 560K +- 3%";
  lines[1] = slow ? "2. Fsys 6144K -> Rosc 390K +- 3%" : "2. Fsys 6144K -> Rosc 360K +- 3%";
  *count = 2;
}

void C_GeneralOptionDlg::RoscLines(std::string lines[3], int* count) const {
  lines[0] = "1. Fsys 4096K -> Rosc 590K +- 3%";
  lines[1] = "2. Fsys 6144K -> Rosc 390K +- 3%";
  lines[2] = "3. Fsys 8000K -> Rosc 300K +- 3%";
  *count = 3;
}
