// One package of the package service: a zip archive (libzip).
//
// Writing: Create starts the archive in a temporary file beside the
// package's path; AddFile adds a file under its plain name (a name already
// taken, without regard to case, becomes "name~2.ext", "name~3.ext", ...)
// with its path as the entry's comment; Close writes the archive and
// renames it over the path, so a failure leaves the previous package.
// Reading: Open refuses a package whose structure or any entry's checksum
// is damaged; ExtractEntry writes an entry under its plain name, through a
// temporary file, refusing a name that could leave the folder.
#pragma once
#include "interfaces/outside/FirmwareServices.h"
#include "outside/ServiceKit/ServiceKit.h"

#include <zip.h>

#include <string>
#include <unordered_map>
#include <unordered_set>

class C_BundleEntry final : public I_BundleEntry {
 public:
  int32_t GetFileName(char* buffer, uint32_t size) override;
  int32_t GetOriginalPath(char* buffer, uint32_t size) override;

  std::string name;
  std::string originalPath;
};

class C_BundlePackage final : public I_BundlePackage, public C_LiveObject {
 public:
  C_BundlePackage() = default;
  int32_t Create(const char* path) override;
  int32_t Open(const char* path) override;
  int32_t Close(int32_t reserved) override;
  int32_t GetEntryCount() override;
  int32_t AddFile(const char* path) override;
  I_BundleEntry* GetEntry(uint16_t index) override;
  int32_t ExtractEntry(uint16_t index, const char* folder) override;

  // True for a name that stays in the folder it is extracted into: not
  // empty, not "." or "..", without "/", "\" or ":".
  static bool IsPlainName(const std::string& name);

 private:
  ~C_BundlePackage();
  enum class E_Mode { None, Writing, Reading };

  std::string UniqueEntryName(const std::string& name);
  bool AllEntriesReadable();
  bool ExtractTo(zip_uint64_t index, const std::string& path);
  int32_t FinishWriting();
  void Abandon();

  C_ServiceReporter m_report{"Bundlekit"};
  E_Mode m_mode = E_Mode::None;
  zip_t* m_zip = nullptr;
  std::string m_path;  // the package
  std::string m_temp;  // the archive being written
  std::unordered_set<std::string> m_names;  // entry names written, upper-cased
  std::unordered_map<std::string, int> m_nextSuffix;  // by upper-cased name
  C_BundleEntry m_entry;
};
