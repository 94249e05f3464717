// What the resource-binary converters ask of an instrument file when they
// write it: its chip and file kind, its public labels and equate lines,
// and its parts (class, name, size), with the items each part holds. The
// instrument-information agent answers these from the instrument library;
// the converter holds one for one resource and deletes it afterwards.
#pragma once
#include "common/CUStringList.h"
#include "resources/instrument/InsInfoAgent.h"

#include <cstdint>
#include <memory>
#include <string>

class I_ResBinInsAgent {
 public:
  virtual ~I_ResBinInsAgent() = default;
  virtual std::string GetChipName() = 0;
  virtual int32_t GetFormat() = 0;    // 2: paged, with a loop address table
  virtual int32_t GetFileKind() = 0;  // 2: a wave table
  // The labels the written file declares public, and its equate lines
  // ("NAME EQU VALUE"), appended to the list.
  virtual void GetPublicNames(C_CUStringList* list) = 0;
  virtual void GetEquateLines(C_CUStringList* list) = 0;
  virtual int32_t GetPartCount() = 0;
  // The part's class value, with its name and size in bytes.
  virtual int32_t GetPart(int32_t part, std::string* name, uint32_t* size) = 0;
  // Whether a class holds plain data (the 630 family's code) or samples
  // (the 630 family's audio data).
  virtual bool IsPlainClass(int32_t partClass) = 0;
  virtual bool IsSampleClass(int32_t partClass) = 0;
  // The items of a plain part.
  virtual void GetPlainItems(int32_t part, int32_t* first, int32_t* count) = 0;
  // The items p ... p+q-1 of a sample part, the loop r of item p that it
  // holds, and t (0 for the loop part of a sample).
  virtual void GetSampledItems(int32_t part, int32_t* p, int32_t* q, int32_t* r, int32_t* t) = 0;
  // The two special items a0 and a1 (which = 0 or 1).
  virtual int32_t GetSpecialItem(int32_t which) = 0;
  // 0 when the item is present, else it is passed over.
  virtual int32_t IsItemSkipped(int32_t item) = 0;
  // The value that the loop address table carries for loop r of item p.
  virtual uint32_t GetLoopValue(int32_t item, int32_t loop) = 0;
};

// The converters' questions answered by an opened instrument-information
// agent, which this object owns: the agent's kept and forwarded answers,
// and its interface for the part queries it does not forward.
class C_ResBinInsAgent final : public I_ResBinInsAgent {
 public:
  // `agent` has been opened, so that it holds an interface.
  explicit C_ResBinInsAgent(std::unique_ptr<C_InsInfoAgent> agent);

  std::string GetChipName() override;
  int32_t GetFormat() override;
  int32_t GetFileKind() override;
  void GetPublicNames(C_CUStringList* list) override;
  void GetEquateLines(C_CUStringList* list) override;
  int32_t GetPartCount() override;
  int32_t GetPart(int32_t part, std::string* name, uint32_t* size) override;
  bool IsPlainClass(int32_t partClass) override;
  bool IsSampleClass(int32_t partClass) override;
  void GetPlainItems(int32_t part, int32_t* first, int32_t* count) override;
  void GetSampledItems(int32_t part, int32_t* p, int32_t* q, int32_t* r, int32_t* t) override;
  int32_t GetSpecialItem(int32_t which) override;
  int32_t IsItemSkipped(int32_t item) override;
  uint32_t GetLoopValue(int32_t item, int32_t loop) override;

 private:
  std::unique_ptr<C_InsInfoAgent> m_agent;
  I_InsInfo* m_info;
};
