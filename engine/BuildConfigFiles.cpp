/*
 * Turns the chip name, library path and project path of a borrowed context into version flags,
 * user RAM sizes, library defaults and file choices for a build. The page-0 rules share
 * FindUserConfigurationCopies: UpdateUserConfiguration creates or merges the project copy, and
 * GetPage0UserRamSize runs it before reading that copy. The size it answers is what
 * AvailableRamFor expects as its first argument. ApplyLibraryDefaults writes counts into the
 * synthesis configuration, and ChooseChipConfigIni later reads counts back from that object to
 * pick an ini name, so defaults have to be applied before the name is chosen. Failures are
 * answered by return values, fallbacks or output lines.
 */
#include "engine/BuildConfigFiles.h"

#include "common/CUUtil.h"

#include "engine/LibFileGroups.h"
#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "common/ResFileTypes.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "platform/File.h"
#include "project/SDSVersion.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Answers 1 when the stamp was read. The triple is zeroed before the first return, so a caller
// that ignores the answer still compares defined numbers.
int32_t ReadStamp(const char* ini, const char* section, uint32_t version[3]) {
  version[0] = version[1] = version[2] = 0;
  if (!ini || !*ini) return 0;
  if (ReadSDSVersion(ini, section, "SDSVersion", &version[0], &version[1], &version[2])) return 1;
  // The reader is handed the three numbers directly, so they are cleared again in case a failed
  // read had already filled some of them.
  version[0] = version[1] = version[2] = 0;  // an unread stamp counts as 0.0.0
  return 0;
}

// True when a is above b, major first, then minor, then build.
bool VersionAbove(const uint32_t a[3], const uint32_t b[3]) {
  // The first part that differs decides: 2.31.0 is above 2.30.9 because the minors differ before
  // the builds are looked at. Equal triples answer false, so an equal stamp never counts as newer.
  for (int i = 0; i < 3; ++i) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return false;
}

// The value of a group key read as text and converted with atoi; `present`
// tells whether the key had a value.
int32_t GroupInt(const C_LibFileGroups& groups, const char* key, bool* present = nullptr) {
  // A missing key and a value that atoi cannot convert both give 0; a caller that must tell them
  // apart has to pass `present`.
  C_CUString value;
  const int found = groups.ReadGroupValue(C_LibFileGroups::kLibraryFiles, key, value);
  if (present) *present = found != 0;
  return found ? std::atoi(value.GetText()) : 0;
}

}  // namespace

void C_BuildConfigFiles::Send(int kind, const char* text) const {
  // Calling an empty std::function throws, so a context without a line receiver drops the text
  // here.
  if (m_context.sendLine) m_context.sendLine(kind, text);
}

// ---- Version stamps ---------------------------------------------------------

int32_t C_BuildConfigFiles::ReadLoomSdsVersion(const char* libraryPath, uint32_t version[3]) {
  // The name is appended directly to the folder, which relies on GetFolder keeping its trailing
  // separator; the project paths built further down rely on it too.
  const C_CUString loom = C_CUFilePath(libraryPath).GetFolder() + "Loom.cfg";
  return ReadStamp(loom.GetText(), "IDESystem", version);
}

int32_t C_BuildConfigFiles::ReadProjectSdsVersion(const char* projectIni, uint32_t version[3]) {
  return ReadStamp(projectIni, "Project", version);
}

bool C_BuildConfigFiles::IsPage0Chip(const char* chipName) {
  return StartsWithNoCase(chipName, "R640") || StartsWithNoCase(chipName, "K640") ||
         StartsWithNoCase(chipName, "K630") || StartsWithNoCase(chipName, "K720L");
}

int32_t C_BuildConfigFiles::ApplySdsCompatibilityFlags(const char* projectIni) {
  if (m_context.projectMode != 2 || !projectIni || !*projectIni) return 0;
  uint32_t v[3];
  // The answer is not needed: a missing stamp leaves 0.0.0, which is below the limit of each chip
  // family tested here, so such a project counts as an old one.
  ReadProjectSdsVersion(projectIni, v);
  // Minors are read as the stamp's hexadecimal digits: 2.30 is 0x30.
  const char* chip = m_context.chipName.GetText();
  int32_t flags = 0;
  if (StartsWithNoCase(chip, "R720")) {
    // A stamp of 2.30 gives v = {2, 0x30}; 0x30 is below 0x31, so both flags are set. From 2.31 on
    // neither is. Writing the limit as decimal 31 would let 2.30 (48) pass as newer.
    if (v[0] < 2 || (v[0] == 2 && v[1] < 0x31)) flags = kSdsCompatFlagA | kSdsCompatFlagB;
  } else if (StartsWithNoCase(chip, "R830C")) {
    if (v[0] == 0 || (v[0] == 1 && v[1] < 4)) flags = kSdsCompatFlagA | kSdsCompatFlagB;
  } else if (StartsWithNoCase(chip, "R640")) {
    if (v[0] == 0 || (v[0] == 1 && v[1] < 0x21)) flags = kSdsCompatFlagA;
  }
  if (flags && m_context.cueWeave) {
    // The new bits are ORed into the word already held, so other optional functions set there stay
    // on.
    m_context.cueWeave->SetOptionalFunctionFlag(m_context.cueWeave->GetOptionalFunctionFlag() |
                                                flags);
  }
  return flags;
}

// ---- User configuration ---------------------------------------------------------

bool C_BuildConfigFiles::FindUserConfigurationCopies(C_CUString& libraryCopy,
                                                     C_CUString& projectCopy) const {
  // The tests run in this order so that projectCopy is named just when the chip qualifies and the
  // library's file is there. After a false answer neither text may be relied on, as libraryCopy
  // can already be filled.
  if (!IsPage0Chip(m_context.chipName.GetText())) return false;
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
  if (!groups.GetUserConfigurationFile(libraryCopy) || !platform::FileExists(libraryCopy)) return false;
  projectCopy = C_CUFilePath(m_context.projectPath.GetText()).GetFolder() + kUserConfigurationFile;
  return true;
}

// The path is answered even when copying or merging failed, so a caller must still test that the
// file exists before reading it, as GetPage0UserRamSize does.
C_CUString C_BuildConfigFiles::UpdateUserConfiguration() {
  C_CUString libraryCopy, projectCopy;
  if (!FindUserConfigurationCopies(libraryCopy, projectCopy)) return C_CUString();
  if (!platform::FileExists(projectCopy)) {
    // Something else in the copy's place (a folder) is left alone; the
    // readers then find no user configuration there.
    if (!platform::PathFileExists(projectCopy) &&
        platform::CopyFile(libraryCopy, projectCopy, false)) {
      // The copy is the user's own file to edit, so a read-only mark taken over from the library's
      // file must not stay on it.
      platform::SetReadOnly(projectCopy, false);
    }
    return projectCopy;
  }
  MergeUserConfiguration(libraryCopy, projectCopy);
  return projectCopy;
}

int32_t C_BuildConfigFiles::CheckUserConfigurationKind() {
  C_CUString libraryCopy, projectCopy;
  if (!FindUserConfigurationCopies(libraryCopy, projectCopy)) return 1;
  platform::FileInfo info;
  // Nothing at the path is fine as well, since UpdateUserConfiguration will then create the copy
  // there.
  if (!platform::GetFileInfo(projectCopy.GetText(), &info) || info.isRegular) return 1;
  C_CUString text;
  text.Format("The user configuration %s is not a regular file (%s); it is not read.",
              projectCopy.GetText(), platform::FileKindText(info.mode));
  Send(OUTPUT_ERROR, text.GetText());
  return 0;
}

// Adds what the project copy lacks and leaves the values it already has alone, so the user's
// settings survive a newer library. All changes are made in memory and written by the one Save at
// the end.
void C_BuildConfigFiles::MergeUserConfiguration(const C_CUString& libraryCopy,
                                                const C_CUString& projectCopy) {
  C_CUIniFile library(libraryCopy.GetText());
  C_CUIniFile project(projectCopy.GetText());
  if (!library.Load() || !project.Load()) {
    C_CUString text;
    text.Format("The user configuration cannot be read: %s",
                (library.GetErrorCode() == INI_CANNOT_OPEN ? libraryCopy : projectCopy).GetText());
    Send(OUTPUT_ERROR, text.GetText());
    return;
  }
  bool changed = false;
  bool versionCopied = false;
  for (int s = 0; s < library.GetSectionCount(); ++s) {
    // A null section name becomes empty text, because building a std::string from a null pointer
    // is undefined.
    const std::string section = library.GetSectionName(s) ? library.GetSectionName(s) : "";
    // The keys first: reading values between two key names would restart
    // the walk.
    std::vector<std::string> keys;
    for (int k = 0; const char* keyName = library.GetKeyName(section.c_str(), k); ++k) {
      keys.emplace_back(keyName);
    }
    for (const std::string& key : keys) {
      // Any value in the project copy wins, even when the library's differs.
      if (project.GetString(section.c_str(), key.c_str(), 0, 0)) continue;
      // Done once, at the first missing key, so a copy that is already complete keeps its
      // read-only mark and is not written.
      if (!changed) platform::SetReadOnly(projectCopy, false);
      changed = true;
      const char* value = library.GetString(section.c_str(), key.c_str(), 0, 0);
      project.SetString(section.c_str(), key.c_str(), value ? value : "", 1, 0, 0);
      if (strcasecmp(section.c_str(), "UserConfigFile") == 0 &&
          strcasecmp(key.c_str(), "Version") == 0) {
        versionCopied = true;
      }
    }
  }
  // Without an added key the file is left as it is, version stamp included, even when the
  // library's stamp is higher.
  if (!changed) return;
  if (!versionCopied) {
    uint32_t mine[3] = {0, 0, 0};
    uint32_t theirs[3] = {0, 0, 0};
    // These reads go to the files on disk, not to the loaded objects. That is sound because the
    // merge did not touch the Version key in this branch, so the unsaved object and the file agree
    // on it.
    ReadSDSVersion(projectCopy.GetText(), "UserConfigFile", "Version", &mine[0], &mine[1], &mine[2]);
    ReadSDSVersion(libraryCopy.GetText(), "UserConfigFile", "Version", &theirs[0], &theirs[1],
                   &theirs[2]);
    // The stamp is only raised: with 1.2 in the project and 1.3 in the library it becomes 1.3,
    // while a project copy that is ahead keeps its own.
    if (VersionAbove(theirs, mine)) {
      const char* value = library.GetString("UserConfigFile", "Version", 0, 0);
      if (value) project.SetString("UserConfigFile", "Version", value, 1, 0, 0);
    }
  }
  if (!project.Save(platform::WriteKind::kUserFile)) {
    C_CUString text;
    const std::string reason = platform::WriteFailureSuffix(projectCopy.GetText());
    // The suffix loses its first two characters and goes into parentheses. The temporary string
    // behind c_str() lives until the end of this statement, so Format may read it, but the pointer
    // must not be kept in a variable.
    text.Format("The user configuration cannot be saved: %s%s", projectCopy.GetText(),
                reason.empty() ? "" : (" (" + reason.substr(2) + ")").c_str());
    Send(OUTPUT_ERROR, text.GetText());
  }
}

// Has three outcomes: 0 for chips without the setting or when PAGE0_USER_RAM is 0, the configured
// size in a CueWeave project, and 32 otherwise. An unreadable or absent file also gives 32, so a
// failure does not switch the RAM off.
int32_t C_BuildConfigFiles::GetPage0UserRamSize(C_CUString* userConfigPath) {
  if (!IsPage0Chip(m_context.chipName.GetText())) return 0;
  const C_CUString path = UpdateUserConfiguration();
  if (userConfigPath) *userConfigPath = path;
  if (path.empty() || !platform::FileExists(path)) return 32;
  C_CUIniFile ini;
  if (!ini.LoadFile(path.GetText())) return 32;
  if (ini.GetInt("Page0UserRamConfig", "PAGE0_USER_RAM", 1) == 0) return 0;
  // The configured size applies to CueWeave projects alone; in other modes the file can switch the
  // RAM off but not resize it.
  if (m_context.projectMode == 2) return ini.GetInt("Page0UserRamConfig", "CWF_PAGE0_USER_RAM_SIZE", 32);
  return 32;
}

int32_t C_BuildConfigFiles::AvailableRamFor(int32_t page0UserRamSize,
                                            const RamVariableBudget& budget) {
  I_SynthLibConfigInfoMgr* synth = budget.synthConfig;
  I_FlexpinPinMapInfoMgr* pinMap = budget.pinMap;
  if (!synth || !budget.cueWeave || !pinMap) return page0UserRamSize < 1 ? 0 : page0UserRamSize;
  constexpr int64_t kPage0Size = 256;
  const int64_t libraryPage0 = synth->GetFWLibUsedPage0RamSize();
  // The sum is kept in 64 bits and may go below zero; the last line turns that into 0. For
  // example, chip RAM 1024 less map 300, stack 64, CueWeave 100, library page-0 240, other 50 and
  // library stack 30 leaves 240. A page-0 user RAM of 32 cuts that to 32, and page 0 itself has
  // 256 - 240 = 16 left, so the answer is 16.
  int64_t left = budget.chipRamSize - pinMap->GetUsedRAMSize() - pinMap->GetUsedStackSize() -
                 budget.cueWeave->GetCWUsedRamSize() - libraryPage0 -
                 synth->GetFWLibUsedNonPage0RamSize() - synth->GetStackUsedRAM();
  left = std::min(left, int64_t{page0UserRamSize});
  left = std::min(left, kPage0Size - libraryPage0);
  return left > 0 ? static_cast<int32_t>(left) : 0;
}

// ---- Library defaults ---------------------------------------------------------------

int32_t C_BuildConfigFiles::ClampCount(const char* key, int32_t value, int32_t limit) const {
  if (value >= 0 && value <= limit) return value;
  // With a limit of 32, a value of 40 becomes 32 and -1 becomes 0, each with a warning; values in
  // range pass silently.
  const int32_t cut = value < 0 ? 0 : limit;
  C_CUString text;
  text.Format("The library default %s = %d is out of range; %d is used.", key,
              static_cast<int>(value), static_cast<int>(cut));
  Send(OUTPUT_WARNING, text.GetText());
  return cut;
}

void C_BuildConfigFiles::ApplyLibraryDefaults() {
  I_SynthLibConfigInfoMgr* config = m_context.synthConfig;
  const char* chip = m_context.chipName.GetText();
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), chip);
  C_CUString group;
  if (!config || !groups.FindFileGroup(C_LibFileGroups::kLibraryFiles, group)) return;
  bool present = false;
  const int32_t rawChannels = GroupInt(groups, "DefaultSpeechChannelNum", &present);
  // DefaultSpeechChannelNum decides whether the group carries defaults at all. Without it nothing
  // is written and the configuration keeps what it had; a present value of 0 still goes on.
  if (!present) return;
  // The configuration holds 32 format lists of each kind.
  const int32_t n = ClampCount("DefaultSpeechChannelNum", rawChannels, kSynthChannelCount);
  // The cut has to come before this cast: 70000 would otherwise wrap to 4464 and pass unnoticed.
  config->SetChannelNum(static_cast<uint16_t>(n));
  C_CUString formats;
  groups.ReadGroupValue(C_LibFileGroups::kLibraryFiles, "DefaultSpeechFormat", formats);
  C_CUStringList extensions;
  // strtok writes terminators into the text and keeps its place in shared state, so the text can
  // be walked once only. The extensions are therefore collected here and reused for each channel
  // below.
  for (char* token = std::strtok(formats.data(), ",;"); token; token = std::strtok(nullptr, ",;")) {
    C_CUString extension(token);
    extension.TrimLeft();
    extension.TrimRight();
    // A piece of blanks between two separators is dropped, so it does not reach the type lookup as
    // an empty extension.
    if (!extension.empty()) extensions.Add(extension.GetText());
  }
  for (int32_t channel = 0; channel < n; ++channel) {
    // Clearing first makes the defaults replace earlier formats instead of adding to them when the
    // method runs again.
    config->ClearSpeechFormats(static_cast<uint16_t>(channel));
    for (int i = 0; i < extensions.GetCount(); ++i) {
      config->AddSpeechFormat(static_cast<uint16_t>(channel),
                              static_cast<E_ResType>(GetResTypeByExtension(extensions.GetAt(i))));
    }
  }
  const int32_t p =
      ClampCount("DefaultMelodyPolyphonyNum", GroupInt(groups, "DefaultMelodyPolyphonyNum"),
                 kSynthChannelCount);
  config->SetPolyphonyNum(static_cast<uint16_t>(p));
  for (int32_t channel = 0; channel < p; ++channel) {
    config->ClearMelodyFormats(static_cast<uint16_t>(channel));
    config->AddMelodyFormat(static_cast<uint16_t>(channel), static_cast<E_InstrumentType>(1));
  }
  config->SetNeedAdjustSpeechVolume(GroupInt(groups, "DefaultSpeechVolAdj") > 0 ? 1 : 0);
  config->SetNeedAdjustMelodyVolume(GroupInt(groups, "DefaultMelodyVolAdj") > 0 ? 1 : 0);
  config->SetOptionFunctionFlag(GroupInt(groups, "DefaultMelodyOptional"));
  config->SetLibUsedRAM(static_cast<uint16_t>(GroupInt(groups, "DefaultUsedRAMBeforeUserRAM")),
                        static_cast<uint16_t>(GroupInt(groups, "DefaultUsedRAMAfterUserRAM")));
  config->SetStackUsedRAM(static_cast<uint16_t>(GroupInt(groups, "DefaultStackUsedRAM")));
  config->SetCapability(GroupInt(groups, "DefaultCapability"));
  config->SetEVONums(GroupInt(groups, "DefaultEVONum"));
  config->SetSetSilenceCondition(1);
  config->SetSilencePCMRange(0);
  config->SetSilenceLimitLength(10);
  // The MIDI settings below apply to these three families. IsPage0Chip cannot stand in for this
  // test, since it also accepts K720L.
  if (!StartsWithNoCase(chip, "R640") && !StartsWithNoCase(chip, "K640") &&
      !StartsWithNoCase(chip, "K630")) {
    return;
  }
  // Four MIDI entries and sixteen fixed channels.
  const int32_t m = ClampCount("DefaultMidiNum", GroupInt(groups, "DefaultMidiNum"), kMidiChannelNumCount);
  config->SetMultiMidiNums(m);
  // A count of 0 entries must not reach the division below.
  if (m > 0 && p > 0) {
    for (int32_t i = 0; i < m; ++i) {
      // Each entry gets the whole share and the last one also takes the remainder: p = 10 over m =
      // 4 gives 2, 2, 2 and 4, which adds up to 10 again.
      config->SetMidiChannelNum(i, p / m + (i == m - 1 ? p % m : 0));
    }
  }
  const bool k640 = StartsWithNoCase(chip, "K640");
  config->SetMidiFixCHEnable(k640 ? 1 : 0);
  if (!k640) return;
  if (p > kMidiFixChannelCount) {
    // Called for its warning; the cut value is not taken, as the loop below stops at the limit by
    // itself and the polyphony set earlier stays at p.
    ClampCount("DefaultMelodyPolyphonyNum", p, kMidiFixChannelCount);
  }
  for (int32_t i = 0; i < p && i < kMidiFixChannelCount; ++i) config->SetMidiFixCHPolyphonyNum(i, 1);
}

// ---- Chip configuration ini ----------------------------------------------------------

C_CUString C_BuildConfigFiles::ChooseChipConfigName(const char* chipName, int32_t s, int32_t t,
                                                    int32_t x, const char* defaultName) {
  const char* chip = chipName ? chipName : "";
  C_CUString name;
  if (StartsWithNoCase(chip, "R720D")) {
    name = t >= 1   ? "R720D_Configuration_TONE1.INI"
           : s >= 1 ? "R720D_Configuration_TONE0_SPEECH1.INI"
                    : "R720D_Configuration_TONE0_SPEECH0.INI";
  } else if (StartsWithNoCase(chip, "R720C")) {
    // The variant needs all three conditions: x = 1, t = 0, s = 2 selects it, while x = 0 with the
    // same counts gives the plain name.
    name = (x != 0 && t < 1 && s >= 1) ? "R720C_Configuration_TONE0_SPEECH1.INI"
                                       : "R720C_Configuration.INI";
  } else if (StartsWithNoCase(chip, "R720L")) {
    // These two chips are matched by their full names and share one file whatever the counts are.
    if (strcasecmp(chip, "R720L020") == 0 || strcasecmp(chip, "R720L030") == 0) {
      name = "R720L020_Configuration_COMMON.INI";
    } else {
      name = (t < 1 && s >= 1) ? "R720L_Configuration_TONE0_SPEECH1.INI"
                               : "R720L_Configuration_COMMON.INI";
    }
  } else if (StartsWithNoCase(chip, "K720H") || StartsWithNoCase(chip, "K720J")) {
    if (x != 0) {
      name = t >= 1   ? "K720H_Configuration_TONE1.INI"
             : s >= 1 ? "K720H_Configuration_TONE0_SPEECH1.INI"
                      : "K720H_Configuration_TONE0_SPEECH0.INI";
    } else {
      // The table's name ends in a blank that a file system drops on open.
      name = t >= 1 ? "K720H_Configuration_DISSIMUL.INI" : "K720H_Configuration_DISSIMUL_TONE0.INI ";
    }
  } else {
    name = defaultName ? defaultName : "";
  }
  // Applies to defaultName as well, so a trailing blank in the library's IniFile value does not
  // end up in the path.
  name.TrimRight();
  return name;
}

int32_t C_BuildConfigFiles::ChooseChipConfigIni(C_CUString& libraryIni, C_CUString& projectIni) {
  libraryIni.Empty();
  projectIni.Empty();
  const C_LibFileGroups groups(m_context.libraryPath.GetText(), m_context.chipName.GetText());
  C_CUString folder;
  if (!groups.GetGroupFolder(C_LibFileGroups::kLibraryFiles, folder)) return 0;
  C_CUString defaultName;
  groups.ReadGroupValue(C_LibFileGroups::kLibraryFiles, "IniFile", defaultName);
  C_CUString name = defaultName;
  // Without a synthesis configuration there are no counts to choose by, and the group's IniFile
  // value is used as it stands.
  if (I_SynthLibConfigInfoMgr* config = m_context.synthConfig) {
    name = ChooseChipConfigName(m_context.chipName.GetText(), config->GetChannelNum(),
                                config->GetToneMelodyNums(), config->GetMixPlaySpeechMidi(),
                                defaultName.GetText());
  }
  // Both texts are assigned after the last test, so each return of 0 leaves them empty. Whether
  // the files exist is not tested here.
  if (name.empty()) return 0;
  libraryIni = folder + name;
  projectIni = C_CUFilePath(m_context.projectPath.GetText()).GetFolder() + kProjectConfigurationFile;
  return 1;
}

// ---- Synthesis library file --------------------------------------------------------------

void C_BuildConfigFiles::CheckSynthesisLibraryFile(int32_t modeCode, C_CUString& synthLibFile) {
  I_CueWeaveInfoMgr* cueWeave = m_context.cueWeave;
  if (!cueWeave) return;
  C_CUString defaultLibrary;
  C_LibFileGroups(m_context.libraryPath.GetText(), m_context.chipName.GetText())
      .GetDefaultSynthesisLibrary(modeCode, defaultLibrary);
  const C_CUFilePath current(synthLibFile.GetText());
  // The mode decides which side leads. Outside CueWeave projects the options' file name is written
  // to the settings; in a CueWeave project the settings' name replaces the file name, within the
  // options' folder.
  if (m_context.projectMode != 2) {
    cueWeave->SetSynthesisLibrary(current.GetFileName().GetText());
  } else {
    const char* named = cueWeave->GetSynthesisLibrary();
    synthLibFile = current.GetFolder() + (named ? named : "");
  }
  if (platform::FileExists(synthLibFile)) return;
  // Kept before the path is overwritten, because the message names the missing file.
  const C_CUString old = synthLibFile;
  synthLibFile = defaultLibrary;
  const C_CUString defaultName = C_CUFilePath(defaultLibrary.GetText()).GetFileName();
  // The settings must follow the fallback, or a later call in a CueWeave project would build the
  // missing name again.
  cueWeave->SetSynthesisLibrary(defaultName.GetText());
  C_CUString text;
  text.Format("Warning :Synthesis library %s file not found. It will be set to default library %s",
              old.GetText(), defaultName.GetText());
  Send(OUTPUT_INFO, text.GetText());
}

int32_t C_BuildConfigFiles::FindSynthesisLibrary(I_CUStringList* folders, C_CUString& synthLibFile) {
  // A file that is already there also answers 0, so 0 does not mean that the library is missing.
  if (!folders || synthLibFile.empty() || platform::FileExists(synthLibFile)) return 0;
  const C_CUString name = C_CUFilePath(synthLibFile.GetText()).GetFileName();
  for (int i = 0; i < folders->GetCount(); ++i) {
    C_CUString candidate(folders->GetAt(i));
    // An empty folder entry gets no slash, which would turn the name into a path from the root;
    // the bare name is tried relative to the current folder.
    if (!candidate.empty() && candidate.back() != '/' && candidate.back() != '\\') candidate += "/";
    candidate += name;
    if (platform::FileExists(candidate)) {
      synthLibFile = candidate;
      return 1;
    }
  }
  return 0;
}

// ---- Speaker type ---------------------------------------------------------------------------

void C_BuildConfigFiles::ApplySpeakerType() {
  if (!m_context.synthConfig || !m_context.cueWeave) return;
  // The two sides number the speaker types differently, so the value cannot be passed straight
  // through: 1 here stands for 5 there, and 1 there is what 2 maps to.
  switch (m_context.cueWeave->GetSpeakerTypeValue()) {
    case 1: m_context.synthConfig->SetSpeakerTypeValue(5); break;
    case 2: m_context.synthConfig->SetSpeakerTypeValue(1); break;
    case 3: m_context.synthConfig->SetSpeakerTypeValue(2); break;
    default: break;
  }
}
