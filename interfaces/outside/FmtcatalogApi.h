// The interfaces of the resource-format catalogue Fmtcatalog, declared once
// for the library and for its callers. The catalogue names, for each
// resource format, the converter library that handles it.
//
// The catalogue comes from the export "CreateInstance" (no arguments) and is
// released through its slot 0. Format objects belong to the catalogue and
// stay valid until it is released.
#pragma once
#include <cstdint>

// One format, in slot order.
class I_FmtFormat {
 public:
  virtual const char* GetName() const = 0;                 // 0: "MID", "WAV", ...
  virtual const char* GetDescription() const = 0;          // 1
  virtual int32_t GetExtensionCount() const = 0;           // 2
  virtual const char* GetExtension(int32_t index) const = 0;  // 3: ".MID"; null out of range
  virtual uint32_t GetTypeCode() const = 0;                // 4: never 0
  virtual const char* GetLibraryName() const = 0;          // 5: converter library file name

 protected:
  ~I_FmtFormat() = default;
};

// The catalogue, in slot order. Names and extensions are compared without
// regard to case; the first format that matches wins.
class I_FmtCatalog {
 public:
  virtual void Release() = 0;                                    // 0
  virtual int32_t GetFormatCount() const = 0;                    // 1
  virtual I_FmtFormat* FindByName(const char* name) = 0;         // 2: null when unknown
  virtual I_FmtFormat* FindByExtension(const char* ext) = 0;     // 3: with its dot
  virtual I_FmtFormat* FindByTypeCode(uint32_t typeCode) = 0;    // 4

 protected:
  ~I_FmtCatalog() = default;
};

extern "C" {
// "CreateInstance": the catalogue read from "Fmtcatalog.cfg" beside the
// library, or null (after a message box) when that file is missing or bad.
typedef I_FmtCatalog* (*FmtcatalogCreateInstanceFn)();
}
