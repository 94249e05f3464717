// The resource locator: decides where every sound resource and audio
// equation of a project lies in the chip's ROM. It walks the project's
// resource and audio-equation statistics, asks a memory agent for room in
// internal or external ROM, and records each placed piece in the
// statistic's main part under a generated label:
//   "%s_RES"     a resource (its file name, without drive and folder),
//   "%s_EQU"     an audio equation,
//   "_%s_@%d@_"  each piece of either, numbered from 1 at the lowest address.
// The chip-family classes supply the agents, the equation layout and the
// filters. Every operation answers nonzero for success; on failure the
// error code and text say why.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "resources/locator/ResLocMemoryAgent.h"

#include <cstdint>

// Codes the Part-of-record table does not cover start here; their texts
// name the item and the cause (SetErrorDetail).
constexpr uint32_t kLocErrorBadSize = 10;

class C_ResourceLocator {
 public:
  explicit C_ResourceLocator(uint32_t ownerWindow);
  virtual ~C_ResourceLocator();
  C_ResourceLocator(const C_ResourceLocator&) = delete;
  C_ResourceLocator& operator=(const C_ResourceLocator&) = delete;

  // Places the resources (and, when withEquations, the audio equations)
  // that pass `filter`: internal ROM downwards from (internalBank,
  // internalTop), external ROM upwards from (externalBank, externalStart)
  // to (externalEndBank, externalEnd). The source is not owned. False on
  // failure; a null source leaves the error as it was.
  virtual bool Locate(I_ModuleStatInfoMgr* source, uint32_t internalBank, uint32_t internalTop,
                      uint32_t externalBank, uint32_t externalStart, uint32_t externalEndBank,
                      uint32_t externalEnd, uint32_t filter, uint32_t withEquations);
  virtual uint32_t GetErrorCode() const { return m_errorCode; }
  virtual const char* GetErrorText() const { return m_errorText.c_str(); }
  // The agents' ranges after Locate; nothing is written without an agent.
  virtual void GetInternalRange(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) const;
  virtual void GetExternalRange(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) const;
  // With the flag set, internal placements must reproduce the ranges
  // already recorded (error 5 otherwise) and record nothing new.
  virtual void SetVerifyInternal(uint32_t value) { m_verify = value; }

  // 1 for code 0, else 0, so that callers can return its result. Codes 6
  // to 8 format their text with the name and the limit.
  int SetError(uint32_t code, const char* name = nullptr, int32_t limit = 0);
  // Stores a code of ours (kLocErrorBadSize and up) with a formatted text;
  // returns 0.
  int SetErrorDetail(uint32_t code, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

 protected:
  // New agents; null when they cannot be made. The caller owns them.
  virtual C_ResLocMemoryAgent* CreateInternalAgent(uint32_t bank, uint32_t top) = 0;
  virtual C_ResLocMemoryAgent* CreateExternalAgent(uint32_t bank, uint32_t start,
                                                   uint32_t endBank, uint32_t endAddress) = 0;
  // The sizes of an equation's data: header, terminator, item size and
  // the extra bytes of an NM4 format mark.
  virtual void GetLayoutParams(uint32_t* header, uint32_t* terminator, uint32_t* itemSize,
                               uint32_t* formatExtra) = 0;
  // Places one resource or equation of `size` bytes.
  virtual int LocateBank(I_PrjStatResUIDInfo* part, uint32_t size, bool maySplit,
                         C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external,
                         const char* label);
  virtual bool IsEquationAllowed(I_PrjStatAudioEquInfo* /*equation*/) { return true; }
  virtual bool IsResourceAllowed(I_PrjStatResInfo* /*resource*/) { return true; }
  // Places the resources of one pass.
  virtual int Place(C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external, uint32_t pass,
                    uint32_t filter);

  // Whether a resource of this type may be split into pieces.
  virtual bool MaySplit(uint32_t type) const { return type != 129; }
  // The overflow code of the agent's region: 3 external, 2 internal.
  uint32_t OverflowCode(const C_ResLocMemoryAgent* agent) const {
    return agent == m_externalAgent ? 3 : 2;
  }

  // Places the equations of one pass.
  int PlaceEquations(C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external, uint32_t pass);
  // Takes `size` bytes from the agent into `list`, piece by piece; starts
  // again after the agent's region refused a piece.
  int AllocateAddressRanges(uint32_t size, bool maySplit, C_ResLocMemoryAgent* agent,
                            C_ResLocAddrRangeList* list, bool align = false,
                            uint32_t modulus = 0, uint32_t offset = 0);
  // Records the list's pieces in the part (or, in verify mode for an
  // internal part, checks them against what is recorded), numbering them
  // from counter + 1; counter ends one past the last number.
  int RecordAddressRanges(I_PrjStatResUIDInfo* part, C_ResLocAddrRangeList* list,
                          const char* label, uint32_t* counter, bool reverse);
  // The part's size for the pass, or false (error set) for a negative one.
  bool PartSize(I_PrjStatResUIDInfo* part, uint32_t pass, const char* name, uint32_t* size);
  // The synthesis-library configuration of the source, or null.
  I_SynthLibConfigInfoMgr* SynthConfig() const;
  // The configuration's mode value and mode option; 0 and 0 without one.
  void GetSynthMode(int32_t* value, int32_t* option) const;
  // Bytes of one "FORMAT=MDR" mark: 3, or 4 when the mode value is 1 and
  // the mode option is set.
  uint32_t MdrMarkBytes() const;
  // Whether the part's records may be cleared and added to.
  bool RecordsFreely(I_PrjStatResUIDInfo* part) const;

  uint32_t m_ownerWindow;
  uint32_t m_errorCode = 0;
  C_CUString m_errorText;
  uint32_t m_verify = 0;
  C_ResLocMemoryAgent* m_internalAgent = nullptr;
  C_ResLocMemoryAgent* m_externalAgent = nullptr;
  I_ModuleStatInfoMgr* m_source = nullptr;
};

// The values a statistic's main part keeps for the locator.
inline bool IsExternalPart(I_PrjStatResUIDInfo* part) { return part->GetMemory() == 1; }
inline uint32_t PlacementPass(I_PrjStatResUIDInfo* part) {
  return static_cast<uint32_t>(part->GetValue2());
}
// "FORMAT=..." marks in an equation text; the search resumes 32
// characters after each hit.
uint32_t CountFormatMarks(const char* text, const char* mark);
// The name with drive and folder removed.
const char* FileNamePart(const char* path);
