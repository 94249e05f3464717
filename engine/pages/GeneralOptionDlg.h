// The three "SysClk" pages (dialogs 175, 182, 183): the system clock in kHz
// through an edit, an up-down control and a track bar, the suggested Rosc
// values, and on dialog 175 the sample rate. C_GeneralOptionDlg holds what
// the three share; each page class gives its dialog, its upper end and its
// Rosc lines.
#pragma once
#include "engine/pages/IDEBaseTabDlg.h"
#include "common/CUString.h"

#include <cstdint>
#include <string>

class C_IDEBuildOptionsK640;
class I_BuildProject;

class C_GeneralOptionDlg : public C_IDEBaseTabDlg {
 public:
  static constexpr int kClockLabel = 6018, kClock = 9005, kUpDown = 9010, kUnit = 9025,
                       kTrackBar = 9011, kLowEnd = 6017, kHighEnd = 9013, kLocked = 9015,
                       kRosc = 6052, kSampleRate = 6022;
  static constexpr uint32_t kMinimumClock = 1000000;

  // Stores the edit's clock (kHz x 1000, clamped) into the options.
  int32_t ApplyPage() override;
  // The locked project's page: the clock is shown, never set.
  void MakeReadOnly();
  // The clock of a text in kHz, in Hz, brought into [1000000, maximum];
  // 64-bit, so that no typed number wraps.
  uint32_t ClampedClock(const std::string& kiloHertz) const;
  uint32_t GetMaximumClock() const { return m_maximumClock; }

 protected:
  C_GeneralOptionDlg(int dialogId, platform::HWND holder, I_BuildProject* project,
                     C_IDEBuildOptionsK640* options, uint32_t maximumClock);
  // The suggested Rosc lines, each without its line end (dialogs 175 and
  // 183: three lines; 182 has its own).
  virtual void RoscLines(std::string lines[3], int* count) const;
  // Dialog 175 shows the sample rate; the others have none.
  virtual void RefreshSampleRate() {}
  void WriteRosc();
  // Shows a clock in kHz in the edit, the up-down control and the track bar.
  void ShowClock(uint32_t kiloHertz);
  const char* ChipName() const;

  I_BuildProject* m_project;
  C_IDEBuildOptionsK640* m_options;
  uint32_t m_maximumClock;

 private:
  void OnCreateControls() override;
  void OnInitDialog() override;
  void OnShown() override;
  void OnFocusLost(int id) override;
  bool OnUpDown(int id, int position, int delta) override;
  void OnTrackBar(int id) override;
};

class C_GeneralOptionR640DDlg final : public C_GeneralOptionDlg {
 public:
  static constexpr int kDialogId = 175;
  C_GeneralOptionR640DDlg(platform::HWND holder, I_BuildProject* project,
                          C_IDEBuildOptionsK640* options)
      : C_GeneralOptionDlg(kDialogId, holder, project, options, 12000000) {}
  // The synthesis library's polyphony number, given before the page shows.
  void SetPolyphony(uint16_t polyphony) { m_polyphony = polyphony; }
  // The divisor whose rate for the clock (Hz) lies nearest 24000 Hz among
  // the polyphony's candidates (1, 2 below 17 voices, else 3, 4, 5).
  static uint32_t ChooseDivisor(uint32_t clock, uint16_t polyphony);

 private:
  void RefreshSampleRate() override;
  uint16_t m_polyphony = 0;
};

class C_GeneralOptionR720LDlg final : public C_GeneralOptionDlg {
 public:
  static constexpr int kDialogId = 182;
  C_GeneralOptionR720LDlg(platform::HWND holder, I_BuildProject* project,
                          C_IDEBuildOptionsK640* options)
      : C_GeneralOptionDlg(kDialogId, holder, project, options, 6144000) {}
  // The chip-name notice: the Rosc lines for that chip.
  int32_t QueryPage(platform::LPARAM chipName) override;

 private:
  void RoscLines(std::string lines[3], int* count) const override;
  C_CUString m_noticeChip;  // empty: the project's chip
  bool m_hasNotice = false;
};

class C_GeneralOptionR720DDlg final : public C_GeneralOptionDlg {
 public:
  static constexpr int kDialogId = 183;
  C_GeneralOptionR720DDlg(platform::HWND holder, I_BuildProject* project,
                          C_IDEBuildOptionsK640* options)
      : C_GeneralOptionDlg(kDialogId, holder, project, options, 12000000) {}
};
