// The configuration files of a build that belong to the chip family rather
// than to the project: the SDS version stamps ("Loom.cfg" beside the build
// library, section "Project" of the project file), the user configuration
// of the firmware library ("User_Configuration.ini", whose project copy is
// merged with the library's newer keys), the page-0 user RAM setting in it,
// the library defaults of a new project's synthesis-library configuration,
// the chip configuration ini that the synthesis service copies into the
// project, the synthesis library file named by the options and the speaker
// type.
//
// C_BuildConfigFiles reads and sets only what its context names; every
// object of the context is borrowed and may be null, in which case the rule
// that needs it does nothing. Nothing here throws; missing groups, files
// and keys give the readers' defaults.
#pragma once
#include "common/CUString.h"

#include <cstdint>
#include <functional>

class I_CUStringList;
class I_CueWeaveInfoMgr;
class I_CueWeaveInfoMgr2;
class I_FlexpinPinMapInfoMgr;
class I_SynthLibConfigInfoMgr;

// The CueWeave settings' flags-word bits of the SDS compatibility rules.
constexpr int32_t kSdsCompatFlagA = 0x200;
constexpr int32_t kSdsCompatFlagB = 0x400;

// What the configuration rules read of the build object.
struct BuildConfigContext {
  C_CUString libraryPath;   // the build library's file (its folder holds the groups' files)
  C_CUString chipName;
  C_CUString projectPath;   // the project file
  int32_t projectMode = 0;  // 2: a CueWeave project
  I_SynthLibConfigInfoMgr* synthConfig = nullptr;  // hub object 7
  I_CueWeaveInfoMgr* cueWeave = nullptr;           // hub object 3
  // Output lines (kind, text); may be empty, when lines are dropped.
  std::function<void(int, const char*)> sendLine;
};

// What else takes RAM from the RAM variables: the chip's RAM size and the
// project data's objects 7, 3 and 8 (borrowed; any may be null).
struct RamVariableBudget {
  int64_t chipRamSize = 0;
  I_SynthLibConfigInfoMgr* synthConfig = nullptr;
  I_CueWeaveInfoMgr2* cueWeave = nullptr;
  I_FlexpinPinMapInfoMgr* pinMap = nullptr;
};

class C_BuildConfigFiles {
 public:
  static constexpr const char* kUserConfigurationFile = "User_Configuration.ini";
  static constexpr const char* kProjectConfigurationFile = "Configuration.ini";

  explicit C_BuildConfigFiles(BuildConfigContext context) : m_context(std::move(context)) {}

  // Section "IDESystem", key "SDSVersion" of "Loom.cfg" beside the library;
  // 1 when read, else 0 with the triple 0.
  static int32_t ReadLoomSdsVersion(const char* libraryPath, uint32_t version[3]);
  // Section "Project", key "SDSVersion" of the project ini; as above.
  static int32_t ReadProjectSdsVersion(const char* projectIni, uint32_t version[3]);

  // Chips whose page-0 RAM the user configuration describes: "R640",
  // "K640", "K630" (four characters) and "K720L" (five).
  static bool IsPage0Chip(const char* chipName);

  // Sets the compatibility flags in the CueWeave settings' flags word by
  // the project's stamp and the chip; only in a CueWeave project. Answers
  // the bits that were ORed in (0 when nothing applied).
  int32_t ApplySdsCompatibilityFlags(const char* projectIni);

  // Copies the library's "User_Configuration.ini" into the project or
  // merges its missing keys into the project copy; only for page-0 chips.
  // Answers the user configuration path (the project copy), or empty text
  // when the rule stopped before naming it.
  C_CUString UpdateUserConfiguration();
  // 0, with an error line that names it, when something other than a
  // regular file (a folder, a FIFO, a device) stands where the project copy
  // of the user configuration goes: UpdateUserConfiguration leaves it
  // alone and the readers find no user configuration there, so a build
  // would go on with the library's defaults in place of the user's
  // settings. 1 otherwise, and where the copy has no place.
  int32_t CheckUserConfigurationKind();

  // The page-0 user RAM in bytes (runs UpdateUserConfiguration); the path
  // of the user configuration is given back through userConfigPath (may
  // be null).
  int32_t GetPage0UserRamSize(C_CUString* userConfigPath = nullptr);

  // The RAM left for RAM variables, from a page-0 user RAM size already
  // asked for. With all three objects of the budget: the chip's RAM less
  // the Flexpin map's RAM and stack, the CueWeave RAM and the firmware
  // library's page-0, other and stack RAM, at most the page-0 user RAM and
  // what page 0 (256 bytes) leaves beside the library's page-0 RAM, and 0
  // when not positive. Without them: the page-0 user RAM size, 0 when
  // below 1.
  static int32_t AvailableRamFor(int32_t page0UserRamSize, const RamVariableBudget& budget);

  // Fills the synthesis-library configuration from the Default* keys of
  // the chip's "Library Files" group. Counts beyond what the configuration
  // holds are cut to its size, each with a warning naming the key.
  void ApplyLibraryDefaults();

  // The chip configuration ini: 1 with the library's file and the
  // project's "Configuration.ini", else 0 and both texts empty.
  int32_t ChooseChipConfigIni(C_CUString& libraryIni, C_CUString& projectIni);
  // The name of the configuration ini for the chip and the synthesis
  // configuration's counts (before the default name N is taken); trailing
  // blanks cut.
  static C_CUString ChooseChipConfigName(const char* chipName, int32_t speechChannels,
                                         int32_t toneMelodies, int32_t mixPlay,
                                         const char* defaultName);

  // The synthesis library named by the options (synthLibFile, changed in
  // place) against the CueWeave settings' SynthesisLibrary; a missing file
  // falls back to the chip's default library with an information line.
  void CheckSynthesisLibraryFile(int32_t modeCode, C_CUString& synthLibFile);
  // A missing synthesis library file is looked for in each folder in turn;
  // the first that holds its name replaces it. 1 when replaced.
  static int32_t FindSynthesisLibrary(I_CUStringList* folders, C_CUString& synthLibFile);

  // The CueWeave settings' speaker type into the synthesis-library
  // configuration (1 -> 5, 2 -> 1, 3 -> 2; others leave it).
  void ApplySpeakerType();

 private:
  void Send(int kind, const char* text) const;
  // Merges the library copy's missing keys into the project copy.
  void MergeUserConfiguration(const C_CUString& libraryCopy, const C_CUString& projectCopy);
  // The library's user configuration and the place of the project's copy;
  // false where the rule has none (not a page-0 chip, no library copy).
  bool FindUserConfigurationCopies(C_CUString& libraryCopy, C_CUString& projectCopy) const;
  // Warns and cuts a count read from key into 0..limit.
  int32_t ClampCount(const char* key, int32_t value, int32_t limit) const;

  BuildConfigContext m_context;
};
