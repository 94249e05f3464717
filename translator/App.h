// The chip family's half of the script translator.
//
// C_App reads the family's options from the parameter block (predefined
// names, project data, resource list, system clock, folder flags), loads
// the instrument-information library and the system-clock table that lie
// beside the translator library, and translates the statements that
// depend on the family: data tables, tempo, PWM timers, noise shaping,
// PLAY and flash play, instruments (DEFINS and instrument labels), the
// speaker output type and the EXT_PROGRAM section.
//
// Design decisions:
// - SET_TEMPO's fixed-point conversion refuses values whose fraction byte
//   cannot hold them (x >= 255.5/256, or not finite as with a clock of 0)
//   the way it refuses tempos out of range, instead of looping or writing
//   a wrapped byte.
// - Numbers that overflow 32 bits, are longer than 127 characters or have
//   no digits are not numbers.
// - Instrument indexes: one list holds the labels met since the last
//   DEFINS (which checks and registers them, then empties it), the other
//   every label of the run. An index already held by the same file is no
//   redefinition, and an index the hub cannot store (above 255) is an
//   error, never lost silently.
#pragma once
#include "common/CUStringList.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "translator/AppBase.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class C_ResSystematizer;
class I_CueWeaveInfoMgr2;
class I_InstrumentIndexInfo;
class I_SynthLibConfigInfoMgr;
class I_ExtStorageInfoMgr;

class C_App : public C_AppBase {
 public:
  // One entry of the system-clock table: a clock and its sample rates.
  struct ClockEntry {
    int32_t clock;
    std::vector<int32_t> sampleRates;
  };

  C_App();
  ~C_App() override;

  bool Init(AsmParamBlock* block, platform::HMODULE module) override;

  // The folder of the instrument library and "SysClkInfo.ini": the
  // module's own folder unless set here (in-process tests).
  void SetLibraryFolder(const std::string& folder) { m_libraryFolder = folder; }

  // The number forms of the family's operands: hexadecimal ("0FH",
  // "0x0F"), decimal, binary ("101B") and octal ("17O"). False for text
  // over 127 characters, without digits, or over 32 bits.
  static bool ParseNumber(const char* text, uint32_t* value);
  // Splits x (0 <= x < 255.5/256 for a fraction byte that does not wrap)
  // into its integer part and its fraction rounded to 8 bits, in single
  // precision.
  static void SplitFixedPoint(float x, uint8_t* integer, uint8_t* fraction);

  const std::vector<ClockEntry>& GetClockTable() const { return m_clockTable; }
  const std::vector<uint32_t>& GetInstrumentIndexes() const { return m_allInstrumentIndexes; }
  int32_t GetLookupMode() const { return m_lookupMode; }

 protected:
  I_ModuleStatInfoMgr* GetProjectData(AsmParamBlock* block) override;
  void* GetResourceList(AsmParamBlock* block) override;
  const char* GetPredefinedNames(AsmParamBlock* block) override;
  std::unique_ptr<I_AppParser> CreateParser() override;
  bool DispatchStatement(int kind, const C_CUString& operand, const C_CUString& second) override;
  bool OnLabel(const C_CUString& label) override;
  void BeginExtProgram() override { m_lookupMode = 4; }
  void WriteExtProgramSection() override;
  void Close() override;
  bool UsesPlayByIndex() override;

  // Loads the instrument-information library beside this one and finds
  // its entry; false (after the level-8 line) when either is missing.
  virtual bool LoadInstrumentLibrary();
  // The resource a PLAY names, or null; `files` receives the sound files
  // it uses.
  virtual I_PrjStatAudioEquInfo* ResolveResource(const C_CUString& name, std::vector<std::string>* files);

 private:
  enum class Group { kOlder, kClockTable, kNumericTempo };
  bool InGroup(Group group) const;
  std::string LibraryFolder() const;
  void LoadSystemClockList();
  // The hub's object of an id, or null (no hub, or the hub has none).
  template <typename T>
  T* HubObject(int32_t id) const {
    void* out = nullptr;
    if (!m_projectData || !m_projectData->QueryInterface(id, &out)) return nullptr;
    return static_cast<T*>(out);
  }

  bool WritePlay(const C_CUString& operand, bool e, int tailMode);
  bool FindPlayIndex(const std::string& label, int32_t* index);
  void RecordPlayedFileIndexes(const std::vector<std::string>& files);
  bool WritePlayFlash(const C_CUString& operand, int type);
  bool WriteDataTable(int type);
  bool WriteSetTempo(const C_CUString& operand);
  bool WritePwmTimer(int timer, const C_CUString& duty, const C_CUString& division);
  bool WriteNoiseShaping(const C_CUString& operand);
  bool WriteSpeakerOutputType(const C_CUString& operand);
  bool CheckInstrumentLabel(const C_CUString& label);
  bool DefineInstrument(const C_CUString& fileName);
  bool RegisterInstrumentIndexes(const std::string& path);
  bool WriteInstrumentLine(const std::string& path);
  void AddAudioExternal(const C_CUString& name);
  void CountTableEntries(int type, const C_CUString& line);

  int32_t m_lookupMode = 3;
  bool m_instrumentsUnsupported = false;
  uint32_t m_systemClock = 0;
  bool m_externalSpi = false;
  std::string m_libraryFolder;
  platform::HMODULE m_insLibrary = nullptr;
  void* m_getInsInfo = nullptr;
  C_CUStringList m_extensions;
  C_CUStringList m_nestedExtensions;
  std::unique_ptr<C_ResSystematizer> m_systematizer;
  std::vector<ClockEntry> m_clockTable;
  std::vector<uint32_t> m_pendingInstrumentIndexes;  // since the last DEFINS
  std::vector<uint32_t> m_allInstrumentIndexes;      // the whole run
  // Indexes of the run's lists, so that a long script stays linear.
  std::set<std::string> m_sentenceLabelKeys;   // m_sentenceLabels
  std::set<std::string> m_audioExternalKeys;   // m_audioExternals, upper-cased
  bool m_playIndexesRead = false;
  std::unordered_map<std::string, int32_t> m_playIndexes;  // upper-cased name -> play-by-index number
  bool m_playedIndexesRead = false;
  std::set<std::string> m_playedIndexKeys;  // what the hub's played-index list holds
};
