// Helpers of the linker stand-in's tests: the library loaded from the
// output folder, a parameter block built from lists, objects made with the
// object writer, and the map read back as the build reads it.
#pragma once

#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "interfaces/tools/LinkParamBlock.h"
#include "platform/Module.h"
#include "resources/object/ConvertToObjFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace linktest {

using RunFn = int (*)(LinkParamBlock*);
using SectionInfoFn = int32_t (*)(const char*, const char*);

// L720x.so of the output folder with its three entries.
struct Library {
  Library() {
    module = platform::LoadLibrary(va::test::BinDir("L720x.so"));
    if (!module) return;
    runLink = platform::GetProc<RunFn>(module, "RunLink");
    runLib = platform::GetProc<RunFn>(module, "RunLib");
    sectionInfo = platform::GetProc<SectionInfoFn>(module, "SetSectionInfo");
  }
  ~Library() {
    if (module) platform::FreeLibrary(module);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  platform::HMODULE module = nullptr;
  RunFn runLink = nullptr;
  RunFn runLib = nullptr;
  SectionInfoFn sectionInfo = nullptr;
};

inline std::string MultiString(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += item + '\0';
  return text + '\0';
}

// A block over texts that it owns.
struct Block {
  Block(platform::HWND window, const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
        const std::string& folders, const char* chip = "K640L330")
      : inputText(MultiString(inputs)), outputText(MultiString(outputs)), folderText(folders) {
    std::memset(&block, 0, sizeof block);
    block.hwndOwner = window;
    std::strncpy(block.chipName, chip, sizeof block.chipName - 1);
    block.objectFiles = inputs.empty() ? nullptr : inputText.data();
    block.objectFileCount = static_cast<uint32_t>(inputs.size());
    block.outputNames = outputText.data();
    block.libraryFolders = folderText.data();
    block.errorBudget = 100;
    block.warningBudget = 100;
    block.mapOrListFlag = 1;
  }
  std::string inputText, outputText, folderText;
  LinkParamBlock block;
};

// An object of the object writer: `fill` makes its contents.
inline std::string MakeObject(const std::string& path, const std::function<void(C_ConvertToObjFile&)>& fill) {
  C_ConvertToObjFile w(path.c_str(), 0);
  fill(w);
  EXPECT_EQ(w.Finish(), 1) << path;
  return path;
}

inline void Bytes(C_ConvertToObjFile& w, std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> v(bytes);
  ASSERT_EQ(w.WriteData(v.data(), static_cast<uint32_t>(v.size()), static_cast<uint32_t>(v.size())), 1);
}

// An object of two external sections: EXT_A, a whole bank of 0x11 bytes,
// and EXT_B, the bytes 1 to 5.
inline std::string MakeExternalObject(const std::string& path) {
  return MakeObject(path, [](C_ConvertToObjFile& w) {
    w.WriteSection("EXT_A");
    std::vector<uint8_t> bank(0x8000, 0x11);
    ASSERT_EQ(w.WriteData(bank.data(), 0x8000, 0x8000), 1);
    w.WriteSection("EXT_B");
    Bytes(w, {1, 2, 3, 4, 5});
  });
}

// The figures the build takes from a map: each line read as the program
// information report reads it (cut at the character after "(" or "=").
struct MapFigures {
  uint32_t usedRom = 0;
  uint32_t unused = 0;
  uint32_t extUsedRom = 0;
  bool total = false, end = false;
};

inline MapFigures ReadMap(const std::string& text) {
  MapFigures f;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    std::string line = text.substr(start, stop - start);
    start = stop + 1;
    const auto number = [](std::string rest) {
      const size_t open = rest.find('(', 20);
      if (open != std::string::npos) rest.erase(0, open + 2);
      return static_cast<uint32_t>(std::strtoul(rest.c_str(), nullptr, 10));
    };
    if (line.find("Total size of used memory") != std::string::npos) {
      f.usedRom = number(line);
      f.total = true;
      break;
    }
    if (line.find("External ROM unused space") != std::string::npos) f.unused += number(line);
    if (line.find("External End Address") != std::string::npos) {
      const size_t eq = line.find('=');
      const uint32_t a = static_cast<uint32_t>(std::strtoul(line.substr(eq + 2).c_str(), nullptr, 16));
      f.extUsedRom = ((a >> 16) - 0x80) * 0x8000 + ((a & 0xFFFF) - 0x8000) - f.unused;
      f.end = true;
    }
  }
  return f;
}

}  // namespace linktest
