// C_ResConverter: turns one sound resource file of the project (".wav",
// ".mid", ".ins", ...) into the chip's binary (".rbf") or assembler text
// (".app") through the converter library that the resource-format
// catalogue Fmtcatalog names for its format. It owns the up-to-date test,
// the resource's statistics entry, the LED flash-frequency check of the
// resource and the lines to the host window.
//
// Converter libraries are loaded for one call and freed at once; only the
// catalogue stays loaded for the converter's life. Every failure is an
// output line (when there is an owner window) and a false result.
//
// The family's subclasses (C_ResConverterR720, C_ResConverterR380,
// C_ResConverterR630) override the operations below in this order; the
// factory is C_ResConverterMgr::CreateConverter.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/outside/FmtcatalogApi.h"
#include "platform/Module.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>

class I_FlashFrequencyCheck;

class C_ResConverter {
 public:
  // Output modes: assembler text or binary.
  static constexpr int kTextOutput = 1;
  static constexpr int kBinaryOutput = 2;

  // The hub may be null; the two counters are kept and not used. Loads the
  // catalogue.
  C_ResConverter(platform::HWND owner, const char* chip, I_ModuleStatInfoMgr* hub,
                 void* counterA, void* counterB);
  virtual ~C_ResConverter();
  C_ResConverter(const C_ResConverter&) = delete;
  C_ResConverter& operator=(const C_ResConverter&) = delete;

  // Text output through the export of GetExportName (entry as fifth
  // argument).
  virtual bool Convert(const char* resourcePath, const char* outputBase, const char* text,
                       uint32_t kind, I_PrjStatResInfo* entry);
  // Binary output through "ConvertResourceToBinaryByChipItemEx" (the
  // parameter record, word 7 `extra`), or the plain export when the
  // library lacks it. The output is the folder of outputBase + the
  // resource's file name + ".rbf".
  virtual bool ConvertEx(const char* resourcePath, const char* outputBase, const char* text,
                         uint32_t kind, void* extra, I_PrjStatResInfo* entry);
  virtual bool ConvertSpecial(const char* resourcePath, const char* objectPath, const char* text,
                              uint32_t kind, I_PrjStatResInfo* entry);
  // Whether the resource passes its library's filter; false on any failure.
  virtual bool IsFiltered(const char* resourcePath);
  virtual const char* GetExportName();
  virtual bool IsOutOfDate(const char* resourcePath, const char* outputPath, uint32_t kind);
  virtual C_CUString AppendOutputExtension(const C_CUString& path);
  virtual void WarnNotFiltered(const char* resourcePath);
  virtual void UpdateStatistics(const char* resourcePath, const char* outputPath,
                                const char* text, uint32_t kind);
  virtual void SetResourceKind(I_PrjStatResInfo* entry, uint32_t kind, uint32_t typeCode);
  // Calls the converter library; its result (1 on success).
  virtual int ConvertToBinary(const char* resourcePath, const char* outputPath,
                              I_PrjStatResInfo* entry, const char* exportName, int mode,
                              void* extra);

  // Where the converter gets a statistics entry for a resource that no hub
  // lists (not owned; the engine that creates the converter sets it).
  // Without one, such a resource cannot be converted.
  void SetScratchFactory(I_PrjStatResInfoFactory* factory) { m_scratchFactory = factory; }

  // The type code of the catalogue's format for the path's extension; 0
  // when there is none.
  uint32_t GetTypeCode(const char* resourcePath);
  // This module's folder + the converter library of the format (by type
  // code, or by the path's extension for 0); empty when there is none.
  C_CUString GetConverterPath(const char* resourcePath, uint32_t typeCode);
  // Sends the entry's action events and used instruments and drums.
  void ReportEvents(I_PrjStatResInfo* entry);
  bool GetEventInfo(const char* resourcePath, uint32_t kind);

 protected:
  // A statistic of the key that belongs to no list, freed with its holder.
  struct ScratchDeleter {
    I_PrjStatResInfoFactory* factory;
    void operator()(I_PrjStatResInfo* info) const { factory->DeleteResInfo(info); }
  };
  using ScratchEntry = std::unique_ptr<I_PrjStatResInfo, ScratchDeleter>;
  // A new scratch statistic of the resource; an error line and null when
  // no factory is set or it cannot make one.
  ScratchEntry MakeScratchEntry(const char* resourcePath) const;

  // The body of the conversions: mode 2 (entry as fifth argument) or 3
  // (the parameter record). True on success.
  bool RunConversion(const char* resourcePath, const char* outputBase, const char* text,
                     uint32_t kind, const char* exportName, int mode, void* extra,
                     I_PrjStatResInfo* entry);
  // Loads the library of a type code with the caption "Resource converter"
  // (a box on failure); null when there is none.
  platform::HMODULE LoadConverter(const char* resourcePath, uint32_t typeCode, int showMessage);
  void SendLine(int kind, const std::string& text) const;

  I_ModuleStatInfoMgr* m_hub;
  I_FmtCatalog* m_catalog = nullptr;
  platform::HMODULE m_catalogModule = nullptr;
  platform::HWND m_owner;
  C_CUString m_chip;
  void* m_counterA;
  void* m_counterB;
  int m_outputMode = kBinaryOutput;
  I_PrjStatResInfoFactory* m_scratchFactory = nullptr;
  bool m_cacheWarned = false;  // the LED flash cache's failed write has been said

 private:
  void LoadCatalog();
  I_FmtFormat* FindFormat(const char* resourcePath, uint32_t typeCode);
  // The LED check of the resource when the project switches it on.
  I_FlashFrequencyCheck* TakeFlashCheck(const char* resourcePath, const char* outputPath,
                                        bool* forced);
  bool RunFlashCheck(I_FlashFrequencyCheck* check, const char* resourcePath, const char* outputPath,
                     uint32_t typeCode);
  // Step 8's reports; false when the LED check fails.
  bool FinishConversion(const char* resourcePath, const char* outputPath, const char* text,
                        uint32_t kind, uint32_t typeCode, I_PrjStatResInfo* given,
                        I_FlashFrequencyCheck* check);
};
