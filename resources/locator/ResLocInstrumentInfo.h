// What the 640-family locators ask of an instrument file: its format, the
// chip it was made for, its sections and, per item, sizes, loops and
// whether it is present. The instrument-information agent answers these
// from the instrument library; the locator holds the answers for one
// resource and deletes them afterwards.
#pragma once
#include <cstdint>
#include <string>

class I_ResLocInstrumentInfo {
 public:
  virtual ~I_ResLocInstrumentInfo() = default;
  virtual int32_t GetFormat() = 0;  // 2: paged
  virtual std::string GetChipName() = 0;
  virtual int32_t GetSectionCount() = 0;
  // The class value of a section, and whether a class holds plain data or
  // samples.
  virtual int32_t GetSectionClass(int32_t section) = 0;
  virtual bool IsPlainClass(int32_t sectionClass) = 0;
  virtual bool IsSampleClass(int32_t sectionClass) = 0;
  // The items of a plain section and of a sample section.
  virtual void GetPlainItems(int32_t section, int32_t* first, int32_t* count) = 0;
  virtual void GetSampledItems(int32_t section, int32_t* first, int32_t* count) = 0;
  // The two special items a0 and a1 (which = 0 or 1).
  virtual int32_t GetSpecialItem(int32_t which) = 0;
  // 0 when the item is present, else it is passed over.
  virtual int32_t IsItemSkipped(int32_t item) = 0;
  virtual uint32_t GetItemSize(int32_t item) = 0;
  virtual uint32_t GetLoopCount(int32_t item) = 0;
  virtual uint32_t GetLoopSize(int32_t item, uint32_t loop) = 0;
  // The bytes of the item before its first loop.
  virtual uint32_t GetHeadSize(int32_t item) = 0;
  // For files of other formats: the section's kind (kind 3 holds placed
  // samples), the file kind, and per item its full sample size, its
  // sample-format flag and the alignment modulus computed for it.
  virtual int32_t GetSectionKind(int32_t section) = 0;
  virtual int32_t GetFileKind() = 0;
  virtual uint32_t GetFullSampleSize(int32_t item) = 0;
  virtual int32_t GetSampleFormatFlag(int32_t item) = 0;
  virtual uint32_t GetModulus(int32_t item) = 0;
};
