// Stand-in of the frame-file reader Slabscan.
//
// Frame-file format (ours): a text file with one frame file name per line.
// Lines end in LF or CRLF; blanks and tabs around a name are dropped; blank
// lines are skipped. Only the name and extension of each line count: a
// folder written before the name is dropped, since the caller resolves the
// name along its own search folders. A line that holds a folder but no
// file name makes the file malformed.
#include "interfaces/outside/SlabscanApi.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

class C_Frame final : public I_SlabscanFrame {
 public:
  explicit C_Frame(std::string name) : m_name(std::move(name)) {}
  int32_t GetName(const char** name) override {
    if (!name) return 1;
    *name = m_name.c_str();
    return 0;
  }
  int32_t TakeResolvedPath(const char* path) override {
    m_path = path ? path : "";
    return 1;
  }

 private:
  std::string m_name;
  std::string m_path;
};

class C_FrameList final : public I_SlabscanFrameList {
 public:
  int32_t GetCount() override { return static_cast<int32_t>(m_frames.size()); }
  I_SlabscanFrame* GetItem(int32_t index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_frames[static_cast<size_t>(index)].get();
  }
  std::vector<std::unique_ptr<C_Frame>> m_frames;
};

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The frames of the text; false for a line without a file name.
bool ParseFrames(const std::string& text, C_FrameList* list) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    std::string name = platform::PathFileName(line);
    if (name.empty()) return false;
    list->m_frames.push_back(std::make_unique<C_Frame>(name));
  }
  return true;
}

class C_Reader final : public I_SlabscanReader {
 public:
  int32_t Open(const char* path) override {
    m_list.reset();
    if (!path || !*path) return 0;
    std::string text;
    if (!platform::ReadWholeFile(platform::ResolvePathCase(path), &text)) return 0;
    auto list = std::make_unique<C_FrameList>();
    if (!ParseFrames(text, list.get())) return 0;
    m_list = std::move(list);
    return 1;
  }
  I_SlabscanFrameList* GetFrameList() override { return m_list.get(); }
  void Release() override { delete this; }

 private:
  ~C_Reader() = default;
  std::unique_ptr<C_FrameList> m_list;
};

}  // namespace

extern "C" PLATFORM_API int32_t CreateSlabscan(I_SlabscanReader** reader) {
  if (!reader) return 0;
  *reader = new (std::nothrow) C_Reader();
  return *reader ? 1 : 0;
}
