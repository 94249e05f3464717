// The pre-code step of the packing: for an OTP part built on the pre-code
// body, the converter beside this library turns the packed image into the
// OTP programming files, and its ".bin" is cut to the chip's size.
//
// The converter runs as a child process on a command line of the form
// "tool" "image" variant. A path holding a '"' or a variant holding a blank
// would split that line differently, so such input is refused rather than
// passed on. The converter's name comes from the chip properties; it must
// stay below this library's folder.
#include "engine/IDEBuildK640.h"

#include "engine/PipedProcess.h"
#include "common/ChipPropertyLoader.h"
#include "common/CUUtil.h"
#include "common/ItemProperty.h"
#include "common/OutputLine.h"
#include "platform/File.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr char kPrecodeBody[] = "BODY_K630LP320";
constexpr char kDefaultPrecodeTool[] = "K630LP";

// A tool name that stays below the library's folder.
bool IsContainedName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) {
    return false;
  }
  return name.find("..") == std::string::npos;
}

// Cuts the file to `size` bytes when it is longer; a missing file is left alone.
bool CutToSize(const std::string& path, uint64_t size) {
  uint64_t length = 0;
  if (!platform::GetFileSize(path, &length) || length <= size) return true;
  std::error_code error;
  std::filesystem::resize_file(path, size, error);
  return !error;
}

}  // namespace

// The converter's name for the chip of the project when the pre-code step
// applies to it (an OTP part of the pre-code body built as a program);
// empty otherwise.
std::string C_IDEBuildK640::PrecodeToolName() {
  const char* variant = m_project ? m_project->GetChipVariant() : nullptr;
  I_ItemProperty* chip = variant && *variant ? LoadChipProperty(variant) : nullptr;
  if (!chip || !chip->IsA(kPrecodeBody) || !m_project || m_project->GetModeCode() != 1) return {};
  const char* property = chip->GetValue("PrecodeTool");
  return property && *property ? property : kDefaultPrecodeTool;
}

std::string C_IDEBuildK640::PrecodeOutputOf(const char* packedOutput) {
  if (!packedOutput || !*packedOutput) return {};
  const std::string toolName = PrecodeToolName();
  if (toolName.empty() || !IsContainedName(toolName)) return {};
  const std::string tool = C_CUFilePath(m_libraryPath.GetText()).GetFolder().GetText() + toolName;
  const std::string binary = C_CUFilePath(packedOutput).GetPathWithoutExt() + ".bin";
  if (SameFilePath(binary.c_str(), packedOutput) || !platform::FileExists(tool)) return {};
  return binary;
}

int32_t C_IDEBuildK640::RunPrecodeTool(const char* packedOutput) {
  const std::string toolName = PrecodeToolName();
  if (toolName.empty()) return 1;
  // Without a packed image (the fixed code is packed) there is nothing to convert.
  if (!packedOutput || !*packedOutput) return 1;
  const char* variant = m_project->GetChipVariant();
  if (!IsContainedName(toolName)) {
    SendLineF(OUTPUT_ERROR, "The pre-code converter %s must lie below the folder of the build library.",
              toolName.c_str());
    return 0;
  }
  const std::string tool = C_CUFilePath(m_libraryPath.GetText()).GetFolder().GetText() + toolName;
  const std::string input = packedOutput;
  const std::string binary = C_CUFilePath(packedOutput).GetPathWithoutExt() + ".bin";
  if (SameFilePath(binary.c_str(), input.c_str())) {
    // The converter's output would replace the image it reads.
    SendLineF(OUTPUT_ERROR, "The packed image %s has the extension of the pre-code output; it is not converted.",
              input.c_str());
    return 0;
  }
  if (!platform::FileExists(tool)) {
    SendLineF(OUTPUT_WARNING,
              "Precode Tool(%s) was not found. The file \"%s\" was not processed and will not be able to write to EVB.",
              tool.c_str(), binary.c_str());
    return 1;
  }
  if (tool.find('"') != std::string::npos || input.find('"') != std::string::npos ||
      std::string(variant).find_first_of(" \t\"") != std::string::npos) {
    SendLineF(OUTPUT_ERROR, "The pre-code command line cannot carry %s, %s or the variant '%s'.",
              tool.c_str(), input.c_str(), variant);
    return 0;
  }
  std::string command = "\"" + tool + "\" \"" + input + "\" " + variant;
  platform::DeleteFile(binary);
  C_PipedProcess process;
  if (process.Run(command) != 1) {
    SendLineF(OUTPUT_ERROR, "The pre-code converter %s could not be started.", tool.c_str());
    return 0;
  }
  // A failed run replaces the log whole (an unwritable log keeps the old
  // one); a good run leaves no log of an earlier failure behind.
  const std::string log = C_CUFilePath(packedOutput).GetPathWithoutExt() + "_OTPPrecode.log";
  if (process.GetExitCode() != 0) {
    std::string text, line;
    while (process.ReadLine(line)) text += line + "\n";
    if (!platform::WriteWholeFile(log, text)) {
      const std::string reason = platform::WriteFailureSuffix(log);
      SendLineF(OUTPUT_ERROR, "The pre-code converter failed (exit code %u); its log %s cannot be written%s.",
                process.GetExitCode(), log.c_str(), reason.c_str());
    } else {
      SendLineF(OUTPUT_ERROR, "The pre-code converter failed (exit code %u); see %s.",
                process.GetExitCode(), log.c_str());
    }
    return 0;
  }
  platform::DeleteFile(log);
  // The converter's image covers the whole ROM; the part holds its ROM
  // less the tail that it keeps for its own test code.
  I_ChipItem* item = LookUpChipItem(ProjectChipName());
  uint32_t tailStart = 0, tailSize = 0;
  const int64_t size = item && item->GetRomTail(&tailStart, &tailSize)
                           ? int64_t(item->GetRomSize()) - int64_t(tailSize)
                           : 0;
  if (item) item->Release();
  if (size <= 0) {
    SendLineF(OUTPUT_ERROR, "The ROM size of chip %s is unknown; %s is not cut to it.",
              ProjectChipName(), binary.c_str());
    return 0;
  }
  if (!CutToSize(binary, static_cast<uint64_t>(size))) {
    SendLineF(OUTPUT_ERROR, "Cannot cut %s to %lld bytes.", binary.c_str(), static_cast<long long>(size));
    return 0;
  }
  return 1;
}
