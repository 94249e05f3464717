// The IR protocol set as the hub hands it out (hub id 12): the infrared
// protocols a customer may use, each with the values it allows for six IR
// options and the timing of its four bit formats. The hub's
// C_IRProtocolInfoMgr (project/IRProtocols.h) implements it.
#pragma once
#include "interfaces/hub/IROptions.h"

#include <cstdint>

// The six options a protocol governs, in option order.
enum E_IROption : int32_t {
  IR_OPTION_CARRIER_FREQ = 0,
  IR_OPTION_TIMER_SELECTION = 1,
  IR_OPTION_MODULATION = 2,
  IR_OPTION_DATA_BIT = 3,
  IR_OPTION_PARITY_METHOD = 4,
  IR_OPTION_CARRIER_TIMER_SELECTION = 5,
};
constexpr int32_t kIROptionCount = 6;

// The four bit formats, in the order GetBitFormat numbers them.
constexpr int32_t IR_BIT_FORMAT_HEAD = 0;
constexpr int32_t IR_BIT_FORMAT_DATA0 = 1;
constexpr int32_t IR_BIT_FORMAT_DATA1 = 2;
constexpr int32_t IR_BIT_FORMAT_TAILER = 3;
constexpr int32_t kIRBitFormatCount = 4;

// One IR protocol, operations in slot order. The destructor comes last, so
// that it shifts no other slot; holders call Release.
class I_IRProtocol {
 public:
  // 0: deletes the protocol.
  virtual void Release() = 0;
  // 1: reads an IR protocol file (plain or enciphered). 1, or 0 when the
  // file is missing or unreadable, or when "Protocol_SDS",
  // "Protocol_Implementation" (each a number literal) or "Name" is missing;
  // what was read before a failure stays in the object.
  virtual int Load(const char* path) = 0;
  // 2: checks the record's six governed fields against the allowed values
  // (an option without values allows any). With force 1 a field that is
  // not allowed becomes the value of the option's default entry (or stays,
  // when the default index lies past the list) and the result becomes 0;
  // with any other force the first such field returns 0 at once, nothing
  // further changed. After the six options the bit-format times are copied
  // into the record. Protocol_SDS, Protocol_Implementation and
  // IRTransceiver are never touched. 1 when every field was allowed; 0 for
  // a null record.
  virtual int ApplyTo(S_VaIROptionsEx* options, int force) = 0;
  // 3: the path the protocol was loaded from.
  virtual C_CUString GetFilePath() = 0;
  // 4-6
  virtual uint32_t GetProtocolSDS() = 0;
  virtual uint32_t GetProtocolImplementation() = 0;
  virtual C_CUString GetName() = 0;
  // 7: the number of allowed values of option 0..5, else 0.
  virtual int32_t GetValueCount(int32_t option) = 0;
  // 8: the allowed value at index, its display name copied into name (null
  // name skipped). An option outside 0..5 gives 0 with name untouched; an
  // index at or past the count gives 0 and the name "#ERROR#".
  virtual uint32_t GetValue(int32_t option, uint16_t index, C_CUString* name) = 0;
  // 9: the default index of option 0..5, else 0.
  virtual uint16_t GetDefaultIndex(int32_t option) = 0;
  // 10: both outputs set to 0 (null outputs skipped), then filled for
  // which = 0 head, 1 data 0, 2 data 1, 3 tailer.
  virtual void GetBitFormat(int32_t which, int32_t* carry, int32_t* noCarry) = 0;
  // 11: 1 when a stored customer id equals id or is 0 (released for
  // everyone), else 0 (also 0 without any id).
  virtual int HasCustomerID(uint32_t id) = 0;
  // 12
 protected:
  virtual ~I_IRProtocol() = default;
};

// The protocol set, operations in slot order. Queries 3 to 6 first load
// the set with the stored customer id when it is empty, and answer 0 or
// null when that fails.
class I_IRProtocolInfoMgr {
 public:
  // 0: deletes the manager with every protocol.
  virtual void Release() = 0;
  // 1: stores the customer id and rebuilds the set from the "*.ir" files of
  // the IR folder, in name order: keeps each protocol that loaded and is
  // released for the customer. 0 (the set unchanged) when the folder holds
  // no such file.
  virtual int LoadAll(uint32_t customerId) = 0;
  // 2
  virtual uint32_t GetCustomerID() = 0;
  // 3, 4: the number of protocols; the protocol at index (null past the
  // end). Protocols stay owned by the manager until the next LoadAll.
  virtual int32_t GetCount() = 0;
  virtual I_IRProtocol* GetAt(uint16_t index) = 0;
  // 5, 6: the first protocol with both numbers, or the first whose name
  // equals name without regard to case; null when none.
  virtual I_IRProtocol* Find(uint32_t sds, uint32_t implementation) = 0;
  virtual I_IRProtocol* FindByName(const char* name) = 0;
  // 7
 protected:
  virtual ~I_IRProtocolInfoMgr() = default;
};
