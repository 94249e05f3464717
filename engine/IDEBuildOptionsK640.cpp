/*
 * Adds the section "BuildOption" to the base options and carries some of them into the assembler
 * and linker records. Load and Save run the base class first and go on only when it succeeds. The
 * two record getters create their record on the first call and refresh the same one later, so a
 * pointer handed out earlier sees the new values. Each refresh of the assembler record also frees
 * the define text of the call before.
 */
#include "engine/IDEBuildOptionsK640.h"

#include "common/CUMsgHandler.h"

#include <cstring>
#include <new>

namespace {

constexpr const char* kBuildOption = "BuildOption";
// The ini file's path kind: a stored relative path comes back resolved
// against the project file's folder.
constexpr int kPathKind = 1;

// A missing key gives an empty path and shows no message.
C_CUString ReadPath(I_BuildSettingsStore* store, const char* key) {
  return C_CUString(store->GetString(kBuildOption, key, kPathKind, REPORT_SILENT));
}

int32_t ReadInt(I_BuildSettingsStore* store, const char* key, int32_t defaultValue) {
  return store->GetInt(kBuildOption, key, defaultValue);
}

int WriteInt(I_BuildSettingsStore* store, const char* key, int32_t value) {
  return store->SetInt(kBuildOption, key, value, 1);
}

int WritePath(I_BuildSettingsStore* store, const char* key, const C_CUString& path) {
  return store->SetString(kBuildOption, key, path.GetText(), 1, 1, 1);
}

void K640CopyList(C_CUStringList& target, const C_CUStringList& source) {
  target.RemoveAll();
  target.AddList(&source);
}

// The texts joined with "," into a new[] block; null for no texts.
char* JoinDefines(const C_CUStringList& first, const C_CUStringList& second) {
  // Both lists are gathered first, so one count and one size loop cover them; the texts of the
  // first list come before those of the second.
  C_CUStringList all;
  all.AddList(&first);
  all.AddList(&second);
  if (all.GetCount() == 0) return nullptr;
  size_t size = 0;
  // Each text pays for one extra character, which is the comma after it or, for the last one, the
  // closing null. "A=1" and "BC" need 4 + 3 = 7 bytes: "A=1,BC" is six characters plus the null.
  for (int32_t i = 0; i < all.GetCount(); ++i) size += strlen(all.GetAt(i)) + 1;
  char* text = new (std::nothrow) char[size];
  if (!text) return nullptr;
  char* end = text;
  for (int32_t i = 0; i < all.GetCount(); ++i) {
    // The comma goes before each text but the first, so none is left at the end and the block is
    // filled exactly.
    if (i > 0) *end++ = ',';
    const size_t length = strlen(all.GetAt(i));
    memcpy(end, all.GetAt(i), length);
    end += length;
  }
  *end = '\0';
  return text;
}

}  // namespace

// FreeDefineText reads through m_asmRecord, so it may run only inside this test, and it must come
// before the record that holds the pointer is deleted. The block in ownedBlock is released with
// delete[] as char, so whoever sets it must allocate it with new char[].
C_IDEBuildOptionsK640::~C_IDEBuildOptionsK640() {
  if (m_asmRecord) {
    FreeDefineText();
    delete[] static_cast<char*>(m_asmRecord->ownedBlock);
    delete m_asmRecord;
  }
  delete m_linkRecord;
}

C_IDEBuildOptionsK640& C_IDEBuildOptionsK640::operator=(const C_IDEBuildOptionsK640& other) {
  if (this == &other) return *this;
  // The base class copies its own fields; the lines below add only those of this class.
  C_IDEBuildOptions::operator=(other);
  m_mapWithRefTable = other.m_mapWithRefTable;
  m_listWithRefTable = other.m_listWithRefTable;
  m_useSynthLib = other.m_useSynthLib;
  m_synthLibFile = other.m_synthLibFile;
  K640CopyList(m_defineVariables, other.m_defineVariables);
  m_secondSystemClock = other.m_secondSystemClock;
  m_playBackFreq = other.m_playBackFreq;
  m_toneMelody = other.m_toneMelody;
  m_hqMelody = other.m_hqMelody;
  m_voiceMelody = other.m_voiceMelody;
  m_pitchUpperBound = other.m_pitchUpperBound;
  m_pitchLowerBound = other.m_pitchLowerBound;
  m_intShiftByteSize = other.m_intShiftByteSize;
  m_extShiftByteSize = other.m_extShiftByteSize;
  m_extProgramBeforeRes = other.m_extProgramBeforeRes;
  m_systemClock = other.m_systemClock;
  m_buildWithCWFKernelDisclosure = other.m_buildWithCWFKernelDisclosure;
  m_reloadCWFKernelFromTemplate = other.m_reloadCWFKernelFromTemplate;
  return *this;
}

int32_t C_IDEBuildOptionsK640::Load(I_BuildSettingsStore* store) {
  // The base answers 0 only for a null store, so the reads below can use the store without another
  // test.
  if (!C_IDEBuildOptions::Load(store)) return 0;
  // Except for the two clocks, the integer defaults here equal the initial values in the class, so
  // a new object and one loaded from a file without these keys agree. Change both places together.
  m_mapWithRefTable = ReadInt(store, "MapFileWithRefTable", 0);
  m_listWithRefTable = ReadInt(store, "ListFileWithRefTable", 0);
  m_useSynthLib = ReadInt(store, "UseSynthlibFile", 1);
  // Emptied even when the store has no list, so the defines of an earlier project do not survive.
  m_defineVariables.RemoveAll();
  if (I_CUStringList* read = store->GetStringList(kBuildOption, "DefineVariables", 0, 1)) {
    m_defineVariables.AddList(read);
  }
  m_synthLibFile = ReadPath(store, "SynthlibFile");
  // Both clocks fall back to m_defaultSystemClock. It has to be set before Load, or a project
  // without these keys gets whatever that field still holds, initially 0.
  m_systemClock = ReadInt(store, "SysClockFreq", m_defaultSystemClock);
  m_secondSystemClock = ReadInt(store, "SecondSysClockFreq", m_defaultSystemClock);
  m_playBackFreq = ReadInt(store, "PlayBackFreq", 12544);
  m_toneMelody = ReadInt(store, "ToneMelodyChecked", 1);
  m_hqMelody = ReadInt(store, "HQMelodyChecked", 0);
  m_voiceMelody = ReadInt(store, "VoiceMelodyChecked", 0);
  m_pitchUpperBound = ReadInt(store, "PitchUpperBound", 91);
  m_pitchLowerBound = ReadInt(store, "PitchLowerBound", 36);
  // Kept whole: a path cut to a fixed length would name another file, and
  // the next save would write the cut text back.
  m_userCmdSrcFile = ReadPath(store, "UserCmdSrcFile");
  m_userCmdSrcLineNo = ReadInt(store, "UserCmdSrcLineNo", 0);
  m_userCmdMaxIndexNo = ReadInt(store, "UserCmdMaxIndexNo", -1);
  m_extShiftByteSize = ReadInt(store, "ExtShiftByteSize", 1);
  m_intShiftByteSize = ReadInt(store, "IntShiftByteSize", 1);
  m_extProgramBeforeRes = ReadInt(store, "ExtProgramBeforeRes", 0);
  m_buildWithCWFKernelDisclosure = ReadInt(store, "BuildWithCWFKernelDisclosure", 0);
  m_reloadCWFKernelFromTemplate = ReadInt(store, "ReloadCWFKernelFromTemplate", 1);
  return 1;
}

int32_t C_IDEBuildOptionsK640::Save(I_BuildSettingsStore* store) {
  // When the base class is refused a write, nothing of "BuildOption" is written.
  if (!C_IDEBuildOptions::Save(store)) return 0;
  // The chain ends at the first refusal: if "SysClockFreq" is refused, "SecondSysClockFreq" and
  // the keys after it are not tried, while "SynthlibFile" is already written.
  const bool written =
      WriteInt(store, "MapFileWithRefTable", m_mapWithRefTable) &&
      WriteInt(store, "ListFileWithRefTable", m_listWithRefTable) &&
      WriteInt(store, "UseSynthlibFile", m_useSynthLib) &&
      store->SetStringList(kBuildOption, "DefineVariables", &m_defineVariables, 1, 0, 1) &&
      WritePath(store, "SynthlibFile", m_synthLibFile) &&
      WriteInt(store, "SysClockFreq", m_systemClock) &&
      WriteInt(store, "SecondSysClockFreq", m_secondSystemClock) &&
      WriteInt(store, "PlayBackFreq", m_playBackFreq) &&
      WritePath(store, "UserCmdSrcFile", m_userCmdSrcFile) &&
      WriteInt(store, "UserCmdSrcLineNo", m_userCmdSrcLineNo) &&
      WriteInt(store, "UserCmdMaxIndexNo", m_userCmdMaxIndexNo) &&
      WriteInt(store, "ExtShiftByteSize", m_extShiftByteSize) &&
      WriteInt(store, "IntShiftByteSize", m_intShiftByteSize);
  if (!written) return 0;
  // This one key may be refused without failing the save.
  WriteInt(store, "ExtProgramBeforeRes", m_extProgramBeforeRes);
  // These two count again: a refusal of either makes the save fail, whatever happened to the key
  // above.
  return (WriteInt(store, "BuildWithCWFKernelDisclosure", m_buildWithCWFKernelDisclosure) &&
          WriteInt(store, "ReloadCWFKernelFromTemplate", m_reloadCWFKernelFromTemplate))
             ? 1
             : 0;
}

// Needs an existing m_asmRecord. The pointer is set to null after the delete, so a second call, or
// the destructor after it, deletes null and does no harm.
void C_IDEBuildOptionsK640::FreeDefineText() {
  delete[] m_asmRecord->defineText;
  m_asmRecord->defineText = nullptr;
}

AsmOptionsRecord* C_IDEBuildOptionsK640::GetAsmOptionsRecord(uint32_t systemClock) {
  if (!m_asmRecord) {
    // The braces clear the new record. The FreeDefineText call below depends on that, since on the
    // first call it must find a null text and not a stray pointer.
    m_asmRecord = new (std::nothrow) AsmOptionsRecord{};
    if (!m_asmRecord) return nullptr;
  }
  // The old text goes before a new one is made, so a caller must not keep a defineText pointer
  // across two calls.
  FreeDefineText();
  m_asmRecord->upListFile = static_cast<uint32_t>(m_upListFile);
  m_asmRecord->listWithRefTable = static_cast<uint32_t>(m_listWithRefTable);
  m_asmRecord->pitchLowerBound = static_cast<uint32_t>(m_pitchLowerBound);
  m_asmRecord->pitchUpperBound = static_cast<uint32_t>(m_pitchUpperBound);
  // The main clock is the caller's argument and not m_systemClock, whereas the second clock comes
  // from the options.
  m_asmRecord->systemClock = systemClock;
  m_asmRecord->secondSystemClock = static_cast<uint32_t>(m_secondSystemClock);
  // Cleared at each refresh, so the caller has to set it again after every call.
  m_asmRecord->projectData = nullptr;
  // The extra defines are joined here and emptied only afterwards. With the define "A" and the
  // extra define "B", this call gives "A,B" and the next one "A", unless new extras are added.
  m_asmRecord->defineText = JoinDefines(m_defineVariables, m_extraDefines);
  // The extra defines belong to one assembly only.
  m_extraDefines.RemoveAll();
  return m_asmRecord;
}

LinkOptionsRecord* C_IDEBuildOptionsK640::GetLinkOptionsRecord() {
  if (!m_linkRecord) {
    m_linkRecord = new (std::nothrow) LinkOptionsRecord{};
    if (!m_linkRecord) return nullptr;
  }
  // Only these two fields are refreshed; the rest of the record keeps what it held after the
  // previous call.
  m_linkRecord->mapWithRefTable = static_cast<uint32_t>(m_mapWithRefTable);
  m_linkRecord->useSynthLib = static_cast<uint32_t>(m_useSynthLib);
  return m_linkRecord;
}

void C_IDEBuildOptionsK640::SetTableAddresses(const uint32_t addresses[8]) {
  // A null argument keeps the addresses set before. Otherwise exactly eight values are read.
  if (!addresses) return;
  for (int i = 0; i < 8; ++i) m_tableAddresses[i] = addresses[i];
}
