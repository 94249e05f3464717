/*
 * Turns a chip's entries of the firmware configuration into an include of EQU lines and into
 * matching "key=value" lines. CollectLines builds both forms in one pass over the sorted key
 * names, so the two list the same keys in the same order. GenerateFrom writes the include and then
 * remembers chip, output path and lines; GetLines reuses the remembered lines for the same chip,
 * or reads the file afresh and stores nothing. In both, a configuration that does not exist counts
 * as success without lines.
 */
#include "engine/ChipSpecInclude.h"

#include "common/CUIniFile.h"
#include "common/CUUtil.h"
#include "common/ItemProperty.h"
#include "platform/File.h"

#include <strings.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

constexpr const char* kConfigName = "ChipFWConfig.cfg";
constexpr const char* kIncludeName = "ChipSpecDefine.ini";

// A null list is allowed: the caller then gets the return code, and from GenerateFrom the include,
// without the lines.
void Append(I_CUStringList* out, C_CUStringList& lines) {
  if (!out) return;
  for (int i = 0; i < lines.GetCount(); ++i) out->Add(lines.GetAt(i));
}

// Every key of every section, each once, in ascending byte order.
std::set<std::string> KeyNames(C_CUIniFile& ini) {
  std::set<std::string> keys;
  for (int s = 0; s < ini.GetSectionCount(); ++s) {
    const char* section = ini.GetSectionName(s);
    if (!section) continue;
    for (int k = 0;; ++k) {
      const char* key = ini.GetKeyName(section, k);
      if (!key) break;
      keys.insert(key);
    }
  }
  return keys;
}

// The chip's lines for the caller and the include's text, from the
// configuration file; false when it cannot be read.
bool CollectLines(const char* configPath, const C_CUString& chip, C_CUStringList& lines,
                  std::string& text) {
  C_CUIniFile ini(configPath);
  if (!ini.Load()) return false;
  C_ItemProperty reader(static_cast<I_CUIniFile*>(&ini), chip.GetText());
  // An invalid reader counts as success with no lines, so GenerateFrom then still writes an
  // include, an empty one.
  if (!reader.IsValid()) return true;
  // The names come from every section of the file, so a key for which the reader has no text under
  // this chip is skipped below.
  for (const std::string& key : KeyNames(ini)) {
    if (strcasecmp(key.c_str(), "ISA") == 0) continue;
    const char* value = reader.GetText(key.c_str());
    if (!value || !*value) continue;
    // "%-40s": the key left-justified in 40 columns, never cut.
    const std::string padded = key.size() < 40 ? key + std::string(40 - key.size(), ' ') : key;
    uint32_t number = 0;
    std::string entry;
    if (ParseNumber(value, &number)) {
      // The include carries the unsigned value in hex, the caller's line the same bits as a signed
      // number: a parsed 255 gives FFH and =255, a parsed 4294967295 gives FFFFFFFFH and =-1.
      char hex[16];
      snprintf(hex, sizeof hex, "%X", number);
      text += padded + " EQU " + hex + "H\n";
      entry = key + "=" + std::to_string(static_cast<int32_t>(number));
    } else {
      text += padded + " EQU \"" + value + "\"\n";
      entry = key + "=\"" + value + "\"";
    }
    lines.Add(entry.c_str());
  }
  return true;
}

C_CUString ConfigBesideLibrary() {
  C_CUString config;
  GetModuleDirectory(config, 1);
  config += kConfigName;
  return config;
}

}  // namespace

int32_t C_ChipSpecInclude::GetLines(I_CUStringList* out, const char* chipName, C_CUString* error) {
  const C_CUString chip = chipName ? chipName : "";
  // Only the chip has to match here, as no include is involved; GenerateFrom compares the output
  // path too.
  if (!m_chipName.empty() && m_chipName.CompareNoCase(chip.GetText()) == 0) {
    Append(out, m_lines);
    return 1;
  }
  const C_CUString config = ConfigBesideLibrary();
  if (!FileExists(config.GetText())) return 1;
  C_CUStringList lines;
  std::string text;
  if (!CollectLines(config.GetText(), chip, lines, text)) {
    if (error) error->Format("Cannot read %s.", config.GetText());
    return 0;
  }
  Append(out, lines);
  return 1;
}

int32_t C_ChipSpecInclude::Generate(I_CUStringList* out, const char* projectPath,
                                    const char* chipName, C_CUString* error) {
  return GenerateFrom(ConfigBesideLibrary().GetText(), out, projectPath, chipName, error);
}

int32_t C_ChipSpecInclude::GenerateFrom(const char* configPath, I_CUStringList* out,
                                        const char* projectPath, const char* chipName,
                                        C_CUString* error) {
  const C_CUString chip = chipName ? chipName : "";
  const C_CUString output = C_CUFilePath(projectPath ? projectPath : "").GetFolder() + kIncludeName;
  // The cache answers only for the same chip and the same include file: a
  // second project of the same chip still gets its own include.
  if (!m_chipName.empty() && m_chipName.CompareNoCase(chip.GetText()) == 0 &&
      m_outputPath == output) {
    Append(out, m_lines);
    return 1;
  }
  // Emptied before any step that can fail, so that a failed run cannot leave an earlier chip's
  // lines to be answered from the cache.
  m_chipName.Empty();
  m_outputPath.Empty();
  m_lines.RemoveAll();
  if (!configPath || !FileExists(configPath)) return 1;  // no configuration: no include

  C_CUStringList lines;
  std::string text;
  if (!CollectLines(configPath, chip, lines, text)) {
    if (error) error->Format("Cannot read %s.", configPath);
    return 0;
  }
  platform::AtomicFile file;
  if (!file.Open(output.GetText()) || !file.Write(text) || !file.Commit()) {
    const std::string reason = platform::WriteFailureSuffix(output.GetText());
    if (error) error->Format("Cannot write %s%s; the old one is kept.", output.GetText(), reason.c_str());
    return 0;
  }
  // An empty chip name marks the cache as empty, so a call without a chip name is worked out anew
  // each time.
  m_chipName = chip;
  m_outputPath = output;
  for (int i = 0; i < lines.GetCount(); ++i) m_lines.Add(lines.GetAt(i));
  Append(out, m_lines);
  return 1;
}
