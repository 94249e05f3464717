// A file dialog in which the user may pick a file but not type a name, as a
// headless model: the platform's file-dialog answerer gives the path (or
// cancels), and the file-name box (control 1152) is read-only once the
// dialog is set up.
#pragma once
#include "platform/MessageBox.h"

#include <string>

class C_SelectOnlyFileDialog {
 public:
  // The id of the file-name edit box that the dialog makes read-only.
  static constexpr int kFileNameControlId = 1152;

  // open: an open dialog (else save); the filter is "Text (*.txt)|*.txt||".
  C_SelectOnlyFileDialog(int open, const char* defaultExt, const char* fileName,
                         platform::UINT flags, const char* filter, platform::HWND parent);
  virtual ~C_SelectOnlyFileDialog();

  // Sets the dialog up, then asks the answerer; IDOK with the chosen path,
  // or IDCANCEL.
  int DoModal();
  // The chosen path after IDOK.
  const std::string& GetPathName() const { return m_path; }
  // Whether the file-name box is read-only (after set-up).
  bool IsFileNameReadOnly() const { return m_fileNameReadOnly; }
  platform::UINT GetFlags() const { return m_flags; }
  const std::string& GetDefaultExt() const { return m_defaultExt; }

 private:
  void OnInitDone() { m_fileNameReadOnly = true; }

  platform::FileDialogRequest m_request;
  std::string m_defaultExt;
  platform::UINT m_flags;
  std::string m_path;
  bool m_fileNameReadOnly = false;
};
