// The "Linker" page (dialog 170): the linked output's name, the map file
// switches, the synthesis library with its version, the other library
// modules.
#pragma once
#include "engine/pages/IDEBaseTabDlg.h"
#include "common/CUString.h"

class C_IDEBuildOptionsK640;

class C_LinkerOptionR720Dlg final : public C_IDEBaseTabDlg {
 public:
  static constexpr int kDialogId = 170;
  static constexpr int kOutputName = 1011, kMapFile = 1072, kCrossReference = 1073,
                       kUseSynthLib = 9004, kVersionLabel = 1065, kVersion = 1066,
                       kSynthLib = 1013, kBrowse = 9000, kModules = 1012;
  static constexpr int kOutputNameLimit = 256;
  static constexpr const char* kBrowseFilter =
      "Synthesis Library (*.oc)|*.oc|Synthesis Library (*.lic)|*.lic||";

  // Takes the page values from the options (borrowed).
  C_LinkerOptionR720Dlg(platform::HWND holder, C_IDEBuildOptionsK640* options);
  int32_t ApplyPage() override;

  void LockLibraryChoice();
  void LockModules();
  // As a click of 9004, but the path is always read-only, and a ".lic"
  // library cannot be switched off.
  void LockLibraryChoiceByType();

  // "%s.%s.%s" of a library's version; "X.XX.X" when it cannot be read;
  // empty for an empty path.
  static C_CUString VersionText(const char* libraryPath);

 private:
  void OnCreateControls() override;
  void OnInitDialog() override;
  void OnChange(int id) override;
  void OnClick(int id) override;
  void OnFocusLost(int id) override;
  void OnHidden() override;
  void ShowVersion();
  void EnableLibraryControls();
  bool OptionsLibraryIsLicence() const;

  C_IDEBuildOptionsK640* m_options;
  C_CUString m_acceptedName;  // the last output name without "."
};
