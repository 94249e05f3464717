/*
 * Loads libraries and looks up their exported functions, turning a failure into an optional
 * message box, and separately builds a line describing the operating system. CULoadDll and
 * CUGetDllProc take the same path: try the platform call, return at once on success or when no box
 * is wanted, else format a text with the loader's code and reason for ShowFailureBox.
 * GetOSVersionText uses none of that; it joins the prefix from PlatformPrefix to the release
 * numbers read from the platform layer.
 */
#include "common/CULoadDll.h"

#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "platform/System.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Longest text of a failure box.
constexpr size_t kMaxBoxText = 2079;

void ShowFailureBox(platform::HWND owner, const char* caption, const std::string& text) {
  std::string cut = text.size() > kMaxBoxText ? text.substr(0, kMaxBoxText) : text;
  platform::MessageBox(owner, cut.c_str(), caption, platform::MB_OK);
}

std::string PlatformPrefix(uint32_t platformId, int major, int minor) {
  switch (platformId) {
    case OS_PLATFORM_WIN32S:
      return "Microsoft Win32s ";
    case OS_PLATFORM_WIN9X:
      return major < 4 || (major == 4 && minor == 0) ? "Microsoft Windows 95 "
                                                     : "Microsoft Windows 98 ";
    case OS_PLATFORM_NT: {
      // Majors above 5 have no name here: 4 gives "Microsoft Windows NT ", 5 gives "Microsoft
      // Windows 2000 ", and 6 adds nothing, so the text then starts with the product word or
      // directly with "version".
      std::string text = major < 5 ? "Microsoft Windows NT " : major == 5 ? "Microsoft Windows 2000 " : "";
      std::string product;
      if (platform::RegistryReadString("SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                                       "ProductType", &product)) {
        if (platform::CompareNoCase(product.c_str(), "WINNT") == 0) text += "Workstation ";
        if (platform::CompareNoCase(product.c_str(), "SERVERNT") == 0) text += "Server ";
      }
      return text;
    }
    default:
      return std::string();
  }
}

}  // namespace

platform::HMODULE CULoadDll(const char* path, const char* caption, platform::HWND owner,
                            int showMessage) {
  platform::HMODULE module = path ? platform::LoadLibrary(path) : nullptr;
  if (module || !showMessage) return module;
  char text[kMaxBoxText + 1];
  std::snprintf(text, sizeof(text), "Load '%s' failed !\r\nError Code %u: %s", path ? path : "",
                static_cast<unsigned>(platform::GetLoadErrorCode()),
                platform::GetLoadError().c_str());
  ShowFailureBox(owner, caption ? caption : "Load Dll Library", text);
  return nullptr;
}

void* CUGetDllProc(platform::HMODULE module, const char* name, const char* caption,
                   platform::HWND owner, int showMessage) {
  // The result of a failed load can be passed straight in: this return comes before any box, so a
  // load that already showed one is not reported twice.
  if (!module) return nullptr;
  void* address = name ? platform::GetProcAddress(module, name) : nullptr;
  if (address || !showMessage) return address;
  char text[kMaxBoxText + 1];
  std::snprintf(text, sizeof(text), "Get '%s()' address from '%s' failed !\r\nError Code %u: %s",
                name ? name : "", platform::GetModuleFileName(module).c_str(),
                static_cast<unsigned>(platform::GetLoadErrorCode()),
                platform::GetLoadError().c_str());
  ShowFailureBox(owner, caption ? caption : "Get Procedure Address", text);
  return nullptr;
}

int GetOSVersionText(uint32_t* platformId, char* text, size_t size, uint32_t* major,
                     uint32_t* minor) {
  int maj = 0, min = 0, build = 0;
  // Nothing has been written yet, so on failure the out places keep their old values.
  if (!platform::GetSystemVersion(&maj, &min, &build)) return 0;
  // The kernel release stands where the system's service-pack text stood.
  std::string full = PlatformPrefix(OS_PLATFORM_NT, maj, min);
  char tail[512];
  std::snprintf(tail, sizeof(tail), "version %d.%d %s (Build %d)\n", maj, min,
                platform::GetSystemVersionText().c_str(), build);
  full += tail;
  if (platformId) *platformId = OS_PLATFORM_NT;
  if (major) *major = static_cast<uint32_t>(maj);
  if (minor) *minor = static_cast<uint32_t>(min);
  if (text && size > 0) {
    // One byte is kept for the terminator: size 10 takes at most 9 characters, size 1 only the
    // terminator. The size > 0 test keeps size - 1 from wrapping round.
    size_t n = full.size() < size - 1 ? full.size() : size - 1;
    std::memcpy(text, full.data(), n);
    text[n] = '\0';
  }
  return 1;
}
