// The record that describes one sound resource to the resource
// systematizer, the audio-equation checker and the script translator: a
// name, a text and five integers whose meaning the systematizer that reads
// them sets. C_ResInfo (common/ResInfo.h) implements it.
//
// The record is made and destroyed by value on the caller's stack; it is
// never handed across a library boundary as an owned object (a callee only
// reads and writes it during the call), so the interface has no release
// and no destructor slot.
#pragma once
#include <cstdint>

class I_ResInfo {
 public:
  virtual const char* GetName() = 0;          // 0
  // A null text assigns the empty text. The setters all return true.
  virtual bool SetName(const char* name) = 0; // 1
  virtual int32_t GetProperty1() = 0;         // 2
  virtual bool SetProperty1(int32_t value) = 0;  // 3
  virtual int32_t GetProperty2() = 0;         // 4
  virtual bool SetProperty2(int32_t value) = 0;  // 5
  virtual int32_t GetProperty3() = 0;         // 6
  virtual bool SetProperty3(int32_t value) = 0;  // 7
  virtual int32_t GetProperty4() = 0;         // 8
  virtual bool SetProperty4(int32_t value) = 0;  // 9
  virtual int32_t GetProperty5() = 0;         // 10
  virtual bool SetProperty5(int32_t value) = 0;  // 11
  virtual const char* GetText() = 0;          // 12
  virtual bool SetText(const char* text) = 0; // 13

 protected:
  ~I_ResInfo() = default;
};
