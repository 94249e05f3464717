// The pre-code step of the packing: for an OTP part built on the pre-code
// body, the converter beside this library turns the packed image into the
// OTP programming files, and its ".bin" is cut to the chip's size (with
// its checksum file written again for what is left).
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

#include <cstdint>
#include <cstdio>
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

// The converter's checksum file of a ".bin": its base name followed by "_bin.chk".
std::string BinaryChecksumPath(const std::string& binary) {
  return C_CUFilePath(binary.c_str()).GetPathWithoutExt().GetText() + std::string("_bin.chk");
}

// Writes the checksum file of the ".bin" in the converter's own form: "0x%X"
// of the 32-bit sum of all its bytes, no line end. A missing ".bin" has
// none written; false when the ".bin" cannot be read or the file written.
bool WriteBinaryChecksum(const std::string& binary) {
  if (!platform::FileExists(binary)) return true;
  std::string bytes;
  if (!platform::ReadWholeFile(binary, &bytes)) return false;
  uint32_t sum = 0;
  for (const char byte : bytes) sum += static_cast<unsigned char>(byte);
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(sum));
  return platform::WriteWholeFile(BinaryChecksumPath(binary), text);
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
  // The old checksum file goes with the old ".bin" it describes.
  platform::DeleteFile(binary);
  platform::DeleteFile(BinaryChecksumPath(binary));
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
  // The converter summed the whole image it wrote; the checksum file is
  // written again for the ".bin" that the cut leaves, so that the pair
  // always agrees.
  if (!WriteBinaryChecksum(binary)) {
    SendLineF(OUTPUT_ERROR, "Cannot write the checksum file %s of %s.",
              BinaryChecksumPath(binary).c_str(), binary.c_str());
    return 0;
  }
  return 1;
}
