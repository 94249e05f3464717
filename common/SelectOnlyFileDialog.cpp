/*
 * Packs the caller's settings into a request, passes it to the platform's file dialog and turns
 * the answer into IDOK or IDCANCEL.
 */
#include "common/SelectOnlyFileDialog.h"

C_SelectOnlyFileDialog::C_SelectOnlyFileDialog(int open, const char* defaultExt,
                                               const char* fileName, platform::UINT flags,
                                               const char* filter, platform::HWND parent)
    : m_defaultExt(defaultExt ? defaultExt : ""), m_flags(flags) {
  m_request.owner = parent;
  m_request.fileName = fileName ? fileName : "";
  m_request.filter = filter ? filter : "";
  m_request.open = open != 0;
}

C_SelectOnlyFileDialog::~C_SelectOnlyFileDialog() = default;

int C_SelectOnlyFileDialog::DoModal() {
  OnInitDone();
  // A local takes the answer, so a cancelled run leaves the path of an earlier one in place.
  std::string path;
  if (!platform::RunFileDialog(m_request, &path)) return platform::IDCANCEL;
  m_path = path;
  return platform::IDOK;
}
