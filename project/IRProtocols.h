// The IR protocol set: the infrared protocols a customer may use. Each
// protocol lives in its own IR protocol file ("*.ir", section "IRProtocol")
// in the folder "IR" beside the build library and gives its SDS and
// implementation numbers, its name, the customers it is released for, the
// values allowed for six IR options (with display names and a default) and
// the timing of its four bit formats.
//
// C_IRProtocolInfoMgr loads every such file for one customer id and keeps
// those released for that customer; a protocol checks an IR options record
// against its allowed values and completes it. The module information hub
// owns one manager and hands out its interface; the manager owns its
// protocols.
#pragma once
#include "common/CUString.h"
#include "interfaces/hub/IRProtocols.h"
#include "project/IROptions.h"

#include <cstdint>
#include <vector>

class C_IRProtocol : public I_IRProtocol {
 public:
  // Empty: every number 0, no lists, no customers.
  C_IRProtocol();
  ~C_IRProtocol() override;
  C_IRProtocol(const C_IRProtocol&) = delete;
  C_IRProtocol& operator=(const C_IRProtocol&) = delete;

  void Release() override;
  int Load(const char* path) override;
  int ApplyTo(S_VaIROptionsEx* options, int force) override;
  C_CUString GetFilePath() override { return m_filePath; }
  uint32_t GetProtocolSDS() override { return m_protocolSDS; }
  uint32_t GetProtocolImplementation() override { return m_protocolImplementation; }
  C_CUString GetName() override { return m_name; }
  int32_t GetValueCount(int32_t option) override;
  uint32_t GetValue(int32_t option, uint16_t index, C_CUString* name) override;
  uint16_t GetDefaultIndex(int32_t option) override;
  void GetBitFormat(int32_t which, int32_t* carry, int32_t* noCarry) override;
  int HasCustomerID(uint32_t id) override;

 private:
  struct S_Entry {
    uint32_t value = 0;
    C_CUString name;
  };
  struct S_BitFormat {
    int32_t carry = 0;
    int32_t noCarry = 0;
  };

  uint32_t m_protocolSDS = 0;
  uint32_t m_protocolImplementation = 0;
  C_CUString m_name;
  C_CUString m_filePath;
  std::vector<uint32_t> m_customerIds;
  std::vector<S_Entry> m_options[kIROptionCount];
  uint16_t m_defaults[kIROptionCount] = {};
  S_BitFormat m_bitFormats[kIRBitFormatCount];
};

class C_IRProtocolInfoMgr : public I_IRProtocolInfoMgr {
 public:
  // The largest set: protocol indexes are 16-bit.
  static constexpr size_t kMaxProtocols = 65535;

  // Empty, customer id 0.
  C_IRProtocolInfoMgr();
  ~C_IRProtocolInfoMgr() override;
  C_IRProtocolInfoMgr(const C_IRProtocolInfoMgr&) = delete;
  C_IRProtocolInfoMgr& operator=(const C_IRProtocolInfoMgr&) = delete;

  void Release() override;
  int LoadAll(uint32_t customerId) override;
  uint32_t GetCustomerID() override { return m_customerId; }
  int32_t GetCount() override;
  I_IRProtocol* GetAt(uint16_t index) override;
  I_IRProtocol* Find(uint32_t sds, uint32_t implementation) override;
  I_IRProtocol* FindByName(const char* name) override;

  // The folder that holds the "IR" folder. Empty (the start) means the
  // build library's own folder; tests point it elsewhere.
  void SetLibraryFolder(const char* folder) { m_libraryFolder = folder; }

 private:
  // False when the set is empty and loading it fails.
  bool EnsureLoaded();
  void ReleaseAll();

  uint32_t m_customerId = 0;
  std::vector<C_IRProtocol*> m_protocols;
  C_CUString m_libraryFolder;
};
