// The older sound-resource definition that Stockroom imports into a ".nres"
// definition (NresDefinition.h).
//
// An older definition is a text of lines; empty lines and lines beginning
// with ';' are comments. The first other line is the header "SOUNDLIST 2".
// Then, in any order, "KEY=value" lines whose fields are separated by
// commas (spaces around a field are ignored):
//   SHARE=percent                           internal ROM share (0-100)
//   SOUND=file,place[,nsc[,vel]]            place I (internal) or E (external);
//                                           nsc 0 (off) or an NSC level 1-65535;
//                                           vel 0-255
//   EQUATION=name,place,enabled,text        enabled 0 or 1; the text is the
//                                           rest of the line, commas included
// A sound's file is relative to the definition's folder or absolute, with
// "\" or "/". Readers accept LF and CRLF.
//
// An import fits the older entries to the chip: the settings record says
// whether the chip has external ROM and supports NSC and VEL; what it does
// not support is dropped with a warning. A sound file that is not beside
// the definition is looked for in the search folders, in order.
#pragma once
#include "NresDefinition.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What an import takes from the build's 290-byte settings record.
struct S_OlderImportSettings {
  bool externalRom = false;
  bool nscSupported = false;
  bool velSupported = false;
};

constexpr size_t kOlderSettingsRecordSize = 290;

// Reads the fields an import uses; false when the record is not of the
// layout the build sends (its constant fields differ).
bool ReadOlderImportSettings(const void* record, S_OlderImportSettings& out);

// One line an import reports: an error stops the import, a warning does not.
struct S_OlderMessage {
  bool error = false;
  int line = 0;  // 0: about the whole file
  std::string text;
};

// The resource kind of a file (1 to 4), or 0 when no kind takes it.
using OlderKindOfFile = std::function<int32_t(const std::string& path)>;

// Imports the text of an older definition whose file lies in `folder`
// (ending in a separator) into `out`, which may already hold entries (a
// sub-folder's definition adds to the internal one): a sound of a file
// already listed, or an equation of a name already defined, replaces that
// entry. False after the first error, `out` then unchanged.
bool ImportOlderDefinition(const std::string& text, const std::string& folder,
                           const std::vector<std::string>& searchFolders,
                           const S_OlderImportSettings& settings, const OlderKindOfFile& kindOf,
                           S_NresDefinition& out, std::vector<S_OlderMessage>& messages);
