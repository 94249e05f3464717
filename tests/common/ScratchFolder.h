// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the test ends; small file helpers beside it.
#pragma once

#include "platform/File.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolder {
public:
  ScratchFolder() {
    std::string pattern = platform::GetTempPath() + "h4scratchXXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) path_ = std::string(made) + "/";
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, ending with '/'.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  // Writes the bytes (no atomic rename: this is test set-up).
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + name;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return file;
  }
  static std::string Read(const std::string& file) {
    std::string bytes;
    if (!platform::ReadWholeFile(file, &bytes)) return "<unreadable>";
    return bytes;
  }
  // The names in the folder, sorted.
  std::vector<std::string> List() const { return platform::ListDirectory(path_); }

private:
  std::string path_;
};

// Installs file faults for the life of the object.
class ScopedFileFaults {
public:
  explicit ScopedFileFaults(const platform::FileFaults& faults) { platform::SetFileFaults(&faults); }
  ~ScopedFileFaults() { platform::SetFileFaults(nullptr); }
};
