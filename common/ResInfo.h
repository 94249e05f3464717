// The record that describes one sound resource to the resource systematizer
// and the audio-equation checker: a name, a text and five integers whose
// meaning the systematizer that reads them sets.
//
// Properties 1 to 4 read -1 ("not given") and property 5 reads 0 until set.
// When the script translator resolves a sound resource by name it sets
// property 2 to 1, leaves property 1 at -1 and puts the reference's text
// into the text.
//
// The record is made and destroyed by value on the caller's stack; it is
// never handed across a library boundary as an owned object (a callee only
// reads and writes it during the call), so the interface has no release
// and no destructor slot.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/ResInfo.h"

#include <cstdint>

class C_ResInfo final : public I_ResInfo {
 public:
  C_ResInfo() = default;

  const char* GetName() override { return m_name.GetText(); }
  bool SetName(const char* name) override;
  int32_t GetProperty1() override { return m_property1; }
  bool SetProperty1(int32_t value) override;
  int32_t GetProperty2() override { return m_property2; }
  bool SetProperty2(int32_t value) override;
  int32_t GetProperty3() override { return m_property3; }
  bool SetProperty3(int32_t value) override;
  int32_t GetProperty4() override { return m_property4; }
  bool SetProperty4(int32_t value) override;
  int32_t GetProperty5() override { return m_property5; }
  bool SetProperty5(int32_t value) override;
  const char* GetText() override { return m_text.GetText(); }
  bool SetText(const char* text) override;

 private:
  C_CUString m_name;
  int32_t m_property1 = -1;
  int32_t m_property2 = -1;
  int32_t m_property3 = -1;
  int32_t m_property4 = -1;
  int32_t m_property5 = 0;
  C_CUString m_text;
};
