// Stand-in of the chip family's linker library.
//
// Exports (each takes the link parameter block, LinkParamBlock.h):
//   RunLink         links the inputs into the internal image (output name 1)
//                   and the external image (output name 2, when given), and
//                   writes the map beside output 1 with the extension ".map"
//   RunLib          bundles the objects into one library file (output name 1)
//   SetSectionInfo  (path, section name or null): the section's size in an
//                   object, or the sum of its code sections; -1 for a bad
//                   file or an absent section
//
// Inputs. A name with no folder is looked for in the block's folders in
// order; a name with a folder is taken as it is. Inputs are told apart by
// their content: an object file, a library of this linker (all of its
// members are linked), or else a text of LOCATE lines.
//
// Resources. The resource locator has placed every sound resource in the
// chip's ROM and recorded each placed range, with its name, in the project
// data; the resource objects hold one section per range, named like the
// range. When the block's options record carries the project data, each
// range becomes a LOCATE AT rule at its start, ahead of the rules of the
// LOCATE texts, so that the image and the map agree with the placement
// that the resource tables and the report were made from.
//
// Messages. Every failure sends at least one error line to the owner window,
// since the caller does not read the result; further error lines go out
// only while the block's error budget lasts, warnings while the warning
// budget lasts. A failed link writes nothing: the old outputs stay.
#include "common/ModuleHandle.h"
#include "common/OutputLine.h"
#include "common/PartfactsLoader.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/tools/LinkOptionsRecord.h"
#include "interfaces/tools/LinkParamBlock.h"
#include "outside/L720x/LinkLibrary.h"
#include "outside/L720x/Linker.h"
#include "outside/L720x/LocateFile.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <string>
#include <vector>

namespace {

__attribute__((constructor)) void L720xInit() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&L720xInit)));
}

__attribute__((destructor)) void L720xExit() {
  C_PartfactsLoader::Unload();
  CUExitModule();
}

// Sends the lines within the budgets; the first error always goes out.
class C_BlockSink final : public I_LinkSink {
 public:
  C_BlockSink(const LinkParamBlock& block, std::string defaultFile)
      : m_window(block.hwndOwner), m_errors(block.errorBudget), m_warnings(block.warningBudget),
        m_defaultFile(std::move(defaultFile)) {}
  void Error(const std::string& file, int line, const std::string& text) override {
    if (m_sentErrors == 0 || m_errors > 0) Send(OUTPUT_ERROR, file, line, text);
    ++m_sentErrors;
    --m_errors;
  }
  void Warning(const std::string& file, int line, const std::string& text) override {
    if (m_warnings-- > 0) Send(OUTPUT_WARNING, file, line, text);
  }
  void Info(const std::string& text) { Send(OUTPUT_INFO, "", 0, text); }
  void SetDefaultFile(const std::string& file) { m_defaultFile = file; }
  bool Failed() const { return m_sentErrors > 0; }

 private:
  void Send(int kind, const std::string& file, int line, const std::string& text) {
    SendOutputLine(m_window, kind, text.c_str(), (file.empty() ? m_defaultFile : file).c_str(), line);
  }
  platform::HWND m_window;
  int64_t m_errors, m_warnings;
  int m_sentErrors = 0;
  std::string m_defaultFile;
};

// The checked contents of a block.
struct BlockTexts {
  std::string chip;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> folders;
};

// A multi-string of exactly `count` entries (count < 0: any number).
bool ReadMultiString(const char* text, int64_t count, std::vector<std::string>* out) {
  out->clear();
  if (!text) return count <= 0;
  while (*text) {
    if (count >= 0 && static_cast<int64_t>(out->size()) == count) return false;
    out->emplace_back(text);
    text += out->back().size() + 1;
  }
  return count < 0 || static_cast<int64_t>(out->size()) == count;
}

bool CheckBlock(const LinkParamBlock& block, C_BlockSink& sink, BlockTexts* texts) {
  const size_t chipLength = strnlen(block.chipName, sizeof block.chipName);
  if (chipLength == sizeof block.chipName) {
    sink.Error("", 0, "the chip name of the parameter block has no end within its 20 bytes");
    return false;
  }
  texts->chip.assign(block.chipName, chipLength);
  if (texts->chip.empty()) sink.Error("", 0, "the parameter block names no chip");
  if (!ReadMultiString(block.objectFiles, block.objectFileCount, &texts->inputs)) {
    sink.Error("", 0, "the input list of the parameter block does not hold the " +
                          std::to_string(block.objectFileCount) + " names that its count gives");
  } else if (texts->inputs.empty()) {
    sink.Error("", 0, "the parameter block names no input file");
  }
  ReadMultiString(block.outputNames, -1, &texts->outputs);
  if (texts->outputs.empty()) sink.Error("", 0, "the parameter block names no output file");
  if (block.libraryFolders) {
    std::string list = block.libraryFolders;
    for (size_t start = 0; start <= list.size();) {
      const size_t end = std::min(list.find(',', start), list.size());
      const std::string folder = list.substr(start, end - start);
      if (folder.find(';') != std::string::npos) {
        sink.Error("", 0, "the library folder \"" + folder + "\" holds a ';', which separates folders");
      } else if (!folder.empty()) {
        texts->folders.push_back(folder);
      }
      start = end + 1;
    }
  }
  for (uint8_t b : block.reserved) {
    if (b != 0) {
      sink.Error("", 0, "the reserved bytes of the parameter block are not zero");
      break;
    }
  }
  if (block.projectType != 0 && block.projectType != kLinkProjectCueWeave) {
    sink.Error("", 0, "the project type " + std::to_string(block.projectType) + " of the parameter block is unknown");
  }
  return !sink.Failed();
}

// The path of an input: a bare name from the first folder holding it.
bool FindInput(const std::string& name, const std::vector<std::string>& folders, std::string* path) {
  if (platform::PathFileName(name) != name) {
    *path = name;
    return platform::FileExists(name);
  }
  for (const std::string& folder : folders) {
    const std::string candidate = platform::PathAppend(folder, name);
    if (platform::FileExists(candidate)) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsObject(const std::string& bytes) { return bytes.size() >= 4 && bytes.compare(0, 4, "\x7F" "ELF") == 0; }

enum class InputKind { kObject, kLibrary, kText };

// Finds and reads each input in list order and hands it to `take` with its
// kind; an input that is in no folder or cannot be read gets an error line.
template <class Take>
void ReadEachInput(const BlockTexts& texts, C_BlockSink& sink, Take take) {
  for (const std::string& name : texts.inputs) {
    std::string path, bytes;
    // An input named by its path (every object of a build) is read at once;
    // only a failed read asks whether it is there.
    const bool named = C_Linker::FileNameStart(name) != 0;
    if (named && platform::ReadWholeFile(name, &bytes)) {
      path = name;
    } else if (!FindInput(name, texts.folders, &path)) {
      sink.Error(name, 0, "input " + name + " is in none of the library folders");
      continue;
    } else if (!platform::ReadWholeFile(path, &bytes)) {
      sink.Error(path, 0, "input " + path + " cannot be read");
      continue;
    }
    const InputKind kind = IsObject(bytes)                            ? InputKind::kObject
                           : C_LinkLibrary::LooksLikeLibrary(bytes) ? InputKind::kLibrary
                                                                      : InputKind::kText;
    take(kind, path, bytes);
  }
}

// The members of a library; none, with an error line, for a bad one.
std::vector<C_LinkLibrary::Member> LibraryMembers(const std::string& path, const std::string& bytes,
                                                  C_BlockSink& sink) {
  std::vector<C_LinkLibrary::Member> members;
  std::string error;
  if (!C_LinkLibrary::Read(bytes, path, &members, &error)) sink.Error(path, 0, error);
  return members;
}

// Reads every input into the linker: objects, library members, LOCATE lines.
void ReadInputs(const BlockTexts& texts, C_Linker& linker, C_BlockSink& sink) {
  ReadEachInput(texts, sink, [&](InputKind kind, const std::string& path, const std::string& bytes) {
    if (kind == InputKind::kObject) {
      linker.AddObject(path, bytes);
    } else if (kind == InputKind::kLibrary) {
      for (const C_LinkLibrary::Member& m : LibraryMembers(path, bytes, sink)) {
        linker.AddObject(path + "(" + m.name + ")", m.bytes);
      }
    } else {
      std::vector<LocateRule> rules;
      std::vector<LocateError> errors;
      C_LocateFile::Parse(bytes, path, &rules, &errors);
      for (const LocateError& e : errors) sink.Error(e.file, e.line, e.text);
      linker.AddRules(std::move(rules));
    }
  });
}

// One AT rule per named, non-empty placed range of a resource or an audio
// equation; the rule names the resource as its file.
template <class Stat>
void AddPlacementRules(Stat* stat, std::vector<LocateRule>* rules) {
  void* object = nullptr;
  if (!stat || !stat->QueryInterface(kPrjStatMainPartId, &object) || !object) return;
  I_CUList<I_PrjStatAddrRange>* ranges = static_cast<I_PrjStatResUIDInfo*>(object)->GetAddrRangeList();
  for (int32_t i = 0; ranges && i < ranges->GetCount(); ++i) {
    const I_PrjStatAddrRange* range = ranges->GetAt(i);
    const char* name = range ? range->GetName() : nullptr;
    if (!name || !*name) continue;
    uint32_t startBank = 0, start = 0, endBank = 0, end = 0;
    range->GetStart(&startBank, &start);
    range->GetEnd(&endBank, &end);
    // An empty range (its end one below its start) holds no section.
    if ((uint64_t{endBank} << 16 | end) < (uint64_t{startBank} << 16 | start)) continue;
    LocateRule rule;
    rule.section = name;
    rule.kind = LocateRule::kAt;
    rule.first = startBank << 16 | (start & 0xFFFF);
    const char* key = stat->GetKey();
    rule.file = key ? key : "";
    rules->push_back(std::move(rule));
  }
}

std::vector<LocateRule> PlacementRules(const LinkParamBlock& block) {
  std::vector<LocateRule> rules;
  I_ModuleStatInfoMgr* hub = block.options ? block.options->projectData : nullptr;
  if (!hub) return rules;
  // Most resources and equations hold one placed range.
  I_PrjStatResInfoList* resourceList = hub->GetResInfoList();
  I_PrjStatAudioEquInfoList* equationList = hub->GetAudioEquInfoList();
  rules.reserve(static_cast<size_t>(std::max(0, resourceList ? resourceList->GetCount() : 0)) +
                static_cast<size_t>(std::max(0, equationList ? equationList->GetCount() : 0)));
  if (I_PrjStatResInfoList* resources = resourceList) {
    for (int32_t i = 0; i < resources->GetCount(); ++i) AddPlacementRules(resources->GetAt(i), &rules);
  }
  if (I_PrjStatAudioEquInfoList* equations = equationList) {
    for (int32_t i = 0; i < equations->GetCount(); ++i) AddPlacementRules(equations->GetAt(i), &rules);
  }
  return rules;
}

bool ReadChip(const std::string& name, platform::HWND owner, LinkChip* chip, C_BlockSink& sink) {
  // Loading twice from this library's folder loads the service once.
  C_PartfactsLoader loader;
  I_ChipInfoService* service = loader.Load(owner) ? loader.GetInstance() : nullptr;
  I_ChipItem* item = service ? service->FindChipItem(name.c_str()) : nullptr;
  if (!item) {
    sink.Error("", 0, "chip " + name + " is unknown to the chip information");
    return false;
  }
  chip->name = name;
  chip->romSize = item->GetRomSize();
  uint32_t high = 0, low = 0;
  item->GetProgramStart(&high, &low);
  chip->programStart = high * 65536 + low;
  item->GetFirstExtAddress(&chip->extFirstBank, &chip->extFirstOffset);
  const auto addBank = [&](uint32_t bank, std::vector<LinkChip::Bank>* banks) {
    LinkChip::Bank b{0, 0};
    if (item->GetBankFirstAddress(bank, &b.first) && item->GetBankLastAddress(bank, &b.last) && b.first <= b.last) {
      banks->push_back(b);
    }
  };
  for (uint32_t b = 0; b < item->GetBankCount(); ++b) addBank(b, &chip->banks);
  for (uint32_t b = 0; b < item->GetExtBankCount(); ++b) addBank(chip->extFirstBank + b, &chip->extBanks);
  if (I_ChipInfo* info = QueryServiceInterface4(item)) {
    I_ChipRamRangeList* ranges = info->GetRamRanges();
    for (int32_t i = 0; ranges && i < ranges->GetCount(); ++i) {
      I_ChipRamRange* r = ranges->GetAt(i);
      chip->ram.push_back({r->GetName() ? r->GetName() : "", r->GetFirstAddress(), r->GetLastAddress()});
    }
  }
  item->Release();
  return true;
}

bool WriteOutput(const std::string& path, const std::string& bytes, C_BlockSink& sink) {
  if (platform::WriteWholeFile(path, bytes)) return true;
  sink.Error(path, 0, "cannot write " + path + platform::WriteFailureSuffix(path) + "; the old file stays");
  return false;
}

bool Link(LinkParamBlock* block) {
  C_BlockSink sink(*block, "");
  BlockTexts texts;
  if (!CheckBlock(*block, sink, &texts)) return false;
  const std::string& output = texts.outputs[0];
  sink.SetDefaultFile(output);
  LinkChip chip;
  if (!ReadChip(texts.chip, block->hwndOwner, &chip, sink)) return false;
  C_Linker linker(chip, sink);
  linker.AddRules(PlacementRules(*block));
  ReadInputs(texts, linker, sink);
  if (sink.Failed() || !linker.Link()) return false;
  const std::string map = linker.MapText(output, block->mapOrListFlag != 0);
  if (!WriteOutput(output, linker.InternalImage(), sink)) return false;
  if (texts.outputs.size() > 1 && !WriteOutput(texts.outputs[1], linker.ExternalImage(), sink)) return false;
  if (!WriteOutput(platform::PathRenameExtension(output, ".map"), map, sink)) return false;
  sink.Info("Linked " + std::to_string(texts.inputs.size()) + " input(s): internal image " +
            std::to_string(linker.InternalImage().size()) + " bytes, external image " +
            std::to_string(linker.ExternalImage().size()) + " bytes.");
  return true;
}

// One member per object, and the members of every library given; LOCATE
// texts have no place in a library and are passed over.
bool Bundle(LinkParamBlock* block) {
  C_BlockSink sink(*block, "");
  BlockTexts texts;
  if (!CheckBlock(*block, sink, &texts)) return false;
  const std::string& output = texts.outputs[0];
  sink.SetDefaultFile(output);
  std::vector<C_LinkLibrary::Member> members;
  ReadEachInput(texts, sink, [&](InputKind kind, const std::string& path, const std::string& bytes) {
    if (kind == InputKind::kObject) members.push_back({platform::PathFileName(path), bytes, {}});
    if (kind == InputKind::kLibrary) {
      for (C_LinkLibrary::Member& m : LibraryMembers(path, bytes, sink)) members.push_back(std::move(m));
    }
  });
  // Every member must be a sound object; its globals make the index, and
  // no two members may define one global.
  std::unordered_map<std::string, std::string> owners;  // upper-cased global -> member
  for (C_LinkLibrary::Member& m : members) {
    C_ObjReader reader;
    if (!reader.ReadBuffer(m.bytes.data(), m.bytes.size(), m.name)) {
      sink.Error(m.name, 0, reader.Error());
      continue;
    }
    m.globals.clear();
    for (const C_ObjReader::Symbol& s : reader.Symbols()) {
      if (s.Binding() != 1 || s.sectionIndex == 0 || s.name.empty()) continue;
      m.globals.push_back(s.name);
      const auto [it, made] = owners.emplace(Upper(s.name), m.name);
      if (!made) sink.Error(m.name, 0, "global " + s.name + " is defined twice: in " + it->second + " and in " + m.name);
    }
  }
  if (sink.Failed()) return false;
  return WriteOutput(output, C_LinkLibrary::Build(members, block->libraryVersion), sink);
}

}  // namespace

extern "C" PLATFORM_API int RunLink(LinkParamBlock* block) {
  if (!block || !block->hwndOwner) return 0;
  return Link(block) ? 1 : 0;
}

extern "C" PLATFORM_API int RunLib(LinkParamBlock* block) {
  if (!block || !block->hwndOwner) return 0;
  return Bundle(block) ? 1 : 0;
}

extern "C" PLATFORM_API int32_t SetSectionInfo(const char* path, const char* sectionName) {
  if (!path) return -1;
  C_ObjReader reader;
  if (!reader.ReadFile(path)) return -1;
  uint64_t total = 0;
  bool found = false;
  for (const C_ObjReader::Section& s : reader.Sections()) {
    if (s.type != C_ObjReader::kTypeCode) continue;
    if (sectionName && platform::CompareNoCase(s.name.c_str(), sectionName) != 0) continue;
    total += s.size;
    found = true;
  }
  if ((sectionName && !found) || total > 0x7FFFFFFF) return -1;
  return static_cast<int32_t>(total);
}
