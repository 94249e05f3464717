// Helpers of the hub, repository and build report tests: a scratch folder
// that removes itself, a window that records output lines, and readers of
// a statistic's source references.
#pragma once
#include "common/OutputLine.h"
#include "common/SrcFileLineList.h"
#include "platform/Window.h"
#include "project/ModuleStatInfoMgr.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace hub_test {

// A fresh folder under the system's temporary folder; removed with its
// content when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "va-hub-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Copies every output line it receives.
class LineRecorder : public platform::Window {
 public:
  struct Line {
    int kind;
    std::string file;
    int line;
    std::string text;
  };

  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM,
                               platform::LPARAM lParam) override {
    if (msg != WM_OUTPUT_LINE) return 0;
    const auto* record = reinterpret_cast<const tagOutputLine*>(lParam);
    lines.push_back({record->kind, record->file, record->line, record->text});
    return 1;
  }

  std::vector<Line> lines;
};

// "file:line" for every source reference, in list order.
inline std::vector<std::string> RefsOf(C_SrcFileLineList* refs) {
  std::vector<std::string> texts;
  for (int32_t i = 0; refs && i < refs->GetCount(); ++i) {
    I_SrcFileLine* ref = refs->GetAt(i);
    texts.push_back(std::string(ref->GetFileName()) + ":" + std::to_string(ref->GetLineNo()));
  }
  return texts;
}

// The file names of a hub's source-file list, in list order.
inline std::vector<std::string> SrcFilesOf(I_ModuleStatInfoMgr& hub) {
  std::vector<std::string> names;
  I_CUList<I_PrjStatSrcFileInfo>* files = hub.GetSrcFileInfoList();
  for (int32_t i = 0; i < files->GetCount(); ++i) names.push_back(files->GetAt(i)->GetFileName());
  return names;
}

// The main part of any statistic face.
template <typename Face>
I_PrjStatResUIDInfo* MainPart(Face* face) {
  void* out = nullptr;
  if (!face || !face->QueryInterface(kPrjStatMainPartId, &out)) return nullptr;
  return static_cast<I_PrjStatResUIDInfo*>(out);
}

}  // namespace hub_test
