// Stand-in of the family's CueWeave builder (I_CueWeaveBuilder).
//
// Operation 3 makes a project file from a CueWeave template: the template's
// text with the chip text of operation 1 in place of every chip marker.
// The file goes through a temporary file, so a failed write leaves the
// previous one. A CueWeave source (".cwf") is made once, for the user to
// edit: it is the user's file, and a link in its place is followed. Every
// other file (the text, table and parameter files) is made again from its
// template at every build: it is an output, and a link in its place is
// replaced, never written through.
//
// The refresh callback of operation 7 is called after each module list
// the builder gives: the build shows its program information again.
#include "interfaces/outside/FirmwareServices.h"
#include "outside/ServiceKit/ServiceKit.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstring>
#include <string>

namespace {

std::string ReplaceMarkers(const std::string& text, const std::string& chipText) {
  std::string result;
  const size_t markerLength = std::strlen(kCueWeaveChipMarker);
  size_t start = 0;
  for (size_t at; (at = text.find(kCueWeaveChipMarker, start)) != std::string::npos;
       start = at + markerLength) {
    result.append(text, start, at - start).append(chipText);
  }
  return result.append(text, start, std::string::npos);
}

platform::WriteKind KindOfProjectFile(const char* path) {
  return platform::CompareNoCase(platform::PathExtensionOf(path), ".cwf") == 0
             ? platform::WriteKind::kUserFile
             : platform::WriteKind::kBuildOutput;
}

class C_CueWeaveBuilder final : public I_CueWeaveBuilder, public C_LiveObject, C_ChipService {
 public:
  C_CueWeaveBuilder() : C_ChipService("PFWizardK640x") {}
  void Release() override { delete this; }

  int32_t Open(platform::HWND owner, const char* chipText) override {
    int32_t opened = OpenChip(owner, chipText);
    m_chipText = opened ? chipText : "";
    return opened;
  }

  // The kernel's own module, then one per library file of the project.
  int32_t GenerateModules(int32_t /*valueA*/, int32_t /*valueB*/, char* buffer, uint32_t size,
                          const char* libraryNames) override {
    if (buffer && size > 0) buffer[0] = '\0';
    if (!RequireChip()) return 0;
    const std::string modules = LibraryModuleNames("CWKernel", libraryNames, "_CW");
    if (!CopyToBuffer(buffer, size, modules)) {
      m_report.Error("the module names need " + std::to_string(modules.size() + 1) + " bytes");
      return 0;
    }
    if (m_refresh) m_refresh();
    return 1;
  }

  int32_t MakeProjectFile(I_ModuleStatInfoMgr* /*hub*/, const char* templatePath,
                          const char* projectFile, int32_t /*reserved*/) override {
    if (!RequireChip()) return 0;
    if (!templatePath || !*templatePath || !projectFile || !*projectFile) {
      m_report.Error("template or project file missing");
      return 0;
    }
    std::string text;
    if (!platform::FileExists(templatePath) || !platform::ReadWholeFile(templatePath, &text)) {
      m_report.Error(std::string("template ") + templatePath + " cannot be read");
      return 0;
    }
    if (!platform::WriteWholeFile(projectFile, ReplaceMarkers(text, m_chipText),
                                  KindOfProjectFile(projectFile))) {
      m_report.Error(std::string("cannot write ") + projectFile + platform::WriteFailureSuffix(projectFile));
      return 0;
    }
    return 1;
  }

  void Close() override { CloseChip(); }

  int32_t OpenPage(int32_t /*flags*/) override { return OpenPageLine("Synthesis"); }

  // The CueWeave text file and the source folder handed with the callback
  // are the build's; this stand-in reads neither.
  int32_t SetRefreshCallback(PFN_ServiceRefresh callback, const char* /*textFile*/,
                             const char* /*folder*/) override {
    m_refresh = callback;
    return 1;
  }

  int32_t Forward(int32_t value, char* text, uint32_t size) override {
    if (!CopyToBuffer(text, size, "PFWizardK640x " + std::to_string(value))) {
      m_report.Error("forward: no text buffer");
      return 0;
    }
    return 1;
  }

  // A line whose first word names a CueWeave source is the builder's: the
  // source's name goes into the buffer.
  int32_t HandleToolMessage(char* buffer, const char* line, uint32_t size) override {
    return TakeToolLine(buffer, line, size, ".cwf", 0);
  }

 private:
  std::string m_chipText;
  PFN_ServiceRefresh m_refresh = nullptr;
};

}  // namespace

FIRMWARE_SERVICE_ENTRIES(I_CueWeaveBuilder, C_CueWeaveBuilder)
