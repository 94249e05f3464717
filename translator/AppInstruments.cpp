// C_App's instruments: labels that name an instrument index, and DEFINS,
// which registers those indexes with its file and writes the file's
// definition line as the instrument library describes it.
#include "translator/App.h"

#include "common/LoopAddrTableLabel.h"
#include "common/ResInfo.h"
#include "common/ResSystematizer.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "interfaces/outside/InsInfoApi.h"
#include "platform/Path.h"
#include "translator/AppText.h"

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <cstring>

namespace {

constexpr uint32_t kSaturatedIndex = 0xFFFF;  // long digit runs stop here
constexpr uint32_t kFormatCodeA = 0x31C28;
constexpr uint32_t kFormatCodeB = 0x40030;

// The file's name without folder and extension.
std::string Title(const std::string& path) {
  // The cut is made at the last dot, so "A.B.INS" gives "A.B", and a name without a dot comes back
  // whole.
  std::string name = platform::PathFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The wavetable definition's macro and offset for the note flags and
// format code; false for a combination the library does not make.
bool WavetableForm(uint32_t flags, uint32_t formatCode, const char** macro, uint32_t* offset) {
  // The two low flag bits choose the form and exclude each other; with neither set the 2NOTES form
  // stands.
  const bool flag0 = flags & 1;
  const bool flag1 = flags & 2;
  if (flag0 && flag1) return false;
  int form = 1;  // 0 UNOTE2, 1 2NOTES, 2 UNOTE1
  *macro = "_DEFWTB2NOTES";
  if (flag0) {
    form = 0;
    *macro = "_DEFWTB_UNOTE2";
  } else if (flag1) {
    form = 2;
    *macro = "_DEFWTB_UNOTE1";
  }
  // Both tables are indexed by form, so their order must match the numbering above: flag0 with
  // kFormatCodeA gives 27, and no flag with kFormatCodeB gives 16.
  static const uint32_t kOffsetsA[] = {27, 24, 26};
  static const uint32_t kOffsetsB[] = {19, 16, 18};
  if (formatCode == kFormatCodeA) {
    *offset = kOffsetsA[form];
  } else if (formatCode == kFormatCodeB) {
    *offset = kOffsetsB[form];
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Collects the index that a label names for the next DEFINS: "INS5:" gives 5 and "DRUM3" gives 128
// + 3 = 131. Labels of any other shape are accepted without effect, so false comes back only for a
// well-formed instrument label in a project that does not support instruments.
bool C_App::CheckInstrumentLabel(const C_CUString& label) {
  std::string text = UpperCase(label);
  uint32_t base = 0;
  // The prefix may stand anywhere in the label, and "DRUM" is looked for only when "INS" does not
  // occur.
  size_t at = text.find("INS");
  size_t prefix = 3;
  if (at == std::string::npos) {
    at = text.find("DRUM");
    prefix = 4;
    base = 128;
  }
  if (at == std::string::npos) return true;
  // The colon that ends a label would fail the digit test below.
  text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
  const std::string digits = text.substr(at + prefix);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return true;
  uint32_t value = 0;
  // Clamping after each digit keeps value * 10 + 9 far below the 32-bit limit however long the run
  // is; "70000" ends as 65535. The drum base is added later, so a clamped drum label gives 65663.
  for (const char c : digits) value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), kSaturatedIndex);
  // Zero must be written as a single digit: "INS0" names index 0, while "INS00" passes as an
  // ordinary label.
  if (value == 0 && digits != "0") return true;
  if (m_instrumentsUnsupported) {
    C_CUString message;
    message.Format("Ins label for %s not support in current project.", label.c_str());
    ReportMessage(kLevelInstrument, message);
    return false;
  }
  // The pending list lasts until the next DEFINS consumes it; the second list is not cleared with
  // it.
  m_pendingInstrumentIndexes.push_back(base + value);
  m_allInstrumentIndexes.push_back(base + value);
  return true;
}

// The labels since the last DEFINS name indexes of this file: an index
// another file holds is a redefinition; one the hub cannot hold is an
// error; the rest are registered with the file.
bool C_App::RegisterInstrumentIndexes(const std::string& path) {
  auto* indexes = HubObject<I_InstrumentIndexInfo>(kHubInstrumentIndexInfo);
  bool result = true;
  for (const uint32_t index : m_pendingInstrumentIndexes) {
    // Without the hub object nothing is registered and the result stays true, but the pending list
    // is still emptied below.
    if (!indexes) break;
    const char* holder = indexes->GetFileAt(index, nullptr);
    C_CUString message;
    // Paths are compared without case, so a file that already holds the index may register it
    // again.
    if (holder && strcasecmp(holder, path.c_str()) != 0) {
      message.Format("%s Instrument Index Redefined!", platform::PathFileName(path).c_str());
    } else if (!indexes->SetIndex(index, path.c_str(), 0)) {
      message.Format("%s Instrument Index %u out of range!", platform::PathFileName(path).c_str(), index);
    } else {
      continue;
    }
    ReportMessage(kLevelInstrument, message);
    // A refused index does not stop the loop: the remaining ones are still registered and each
    // failure gets its own message.
    result = false;
  }
  // Emptied after failures too, or the next DEFINS would claim these labels for its own file.
  m_pendingInstrumentIndexes.clear();
  return result;
}

// Keeps names in order of first use and in their first spelling; the upper-cased key set filters
// out repeats that differ only in case.
void C_App::AddAudioExternal(const C_CUString& name) {
  if (m_audioExternalKeys.insert(UpperCase(name)).second) m_audioExternals.push_back(name);
}

bool C_App::DefineInstrument(const C_CUString& fileName) {
  C_CUString message;
  if (m_instrumentsUnsupported) {
    message.Format("DefIns %s not support in current project.", fileName.c_str());
    ReportMessage(kLevelInstrument, message);
    return false;
  }
  std::string path;
  if (!FindIncludeFile(fileName, &path)) {
    // The labels belonged to the missing file, so they must not pass to the next DEFINS.
    m_pendingInstrumentIndexes.clear();
    ReportMessage(kLevelFile, fileName + " file not found!");
    return false;
  }
  // Registration runs first and its result is only combined afterwards, so a refused index still
  // lets the definition line be written while the statement as a whole returns false.
  const bool registered = RegisterInstrumentIndexes(path);
  return WriteInstrumentLine(path) && registered;
}

// The definition line by chip group and the file's kind and subtype.
bool C_App::WriteInstrumentLine(const std::string& path) {
  const std::string fileName = platform::PathFileName(path);
  I_InsInfo* info = nullptr;
  const auto getInsInfo = reinterpret_cast<GetInsInfoFn>(m_getInsInfo);
  if (!getInsInfo || !getInsInfo(path.c_str(), &info) || !info) {
    ReportMessage(kLevelFile, fileName + " file format error!");
    return false;
  }
  const int32_t kind = info->GetFileKind();
  const int32_t subtype = info->GetFormat();
  const int32_t firstTone = info->GetFirstTone();
  const uint32_t further = info->GetFurtherValue();
  const uint32_t flags = info->GetNoteFlags();
  const uint32_t formatCode = info->GetFormatCode();
  // Everything needed has been copied into locals, because the object must not be used after this
  // call.
  info->Release();

  C_CUString line;
  const bool older = InGroup(Group::kOlder);
  if (!older && kind == 1 && subtype == 0) {
    // The tone is written counted from 0: a first tone of 1 appears as 0.
    line.Format("\t_DEFINS_TONE\t%s.INS , %d\n", Title(path).c_str(), static_cast<int16_t>(firstTone - 1));
    AddAudioExternal(Title(path) + ".INS");
  } else if (older && (kind == 3 || (kind == 2 && subtype == 3))) {
    line.Format("\t_DEFVMD\t%s,%xh\n", fileName.c_str(), further);
  } else if (older && kind == 2 && subtype == 2) {
    const char* macro = nullptr;
    uint32_t offset = 0;
    if (!WavetableForm(flags, formatCode, &macro, &offset)) {
      ReportMessage(kLevelFile, fileName + " file format error!");
      return false;
    }
    line.Format("\t%s\t%s, %xh, %xh\n", macro, fileName.c_str(), offset, further);
    AddAudioExternal(LoopAddrTableLabel(path.c_str()));
  } else if (!older && (kind == 2 || kind == 3)) {
    // Outside the older group, kinds 2 and 3 are refused here, so the next branch gets only what
    // is left, including kind 1 with a nonzero subtype.
    ReportMessage(kLevelFile, fileName + " file not evp format!");
    return false;
  } else if (!older) {
    // The systematizer takes the file as a resource in this case, and line stays empty, so no
    // definition text is added below.
    C_ResInfo resource;
    resource.SetName(path.c_str());
    if (!m_systematizer || !m_systematizer->AddFileResource(path.c_str(), GetMessageFileName().c_str(),
                                                            GetLineNumber(), &resource, m_lookupMode,
                                                            &m_searchFolders, nullptr)) {
      ReportMessage(kLevelFile, fileName + " file format error!");
      return false;
    }
  } else {
    ReportMessage(kLevelFile, fileName + " file format error!");
    return false;
  }
  WriteText(line);
  // Reached only on success; each failing branch returns before the file becomes a dependency.
  AddDependency(path);
  return true;
}
