// The OTP request-form configuration: which chips form a series, which OTP
// parts a mask-ROM chip may be ordered as, and which mask-ROM part replaces
// an OTP chip. Read from "OTPFrmGen.cfg" beside the build library for one
// chip name; the packing step names one extra request form per related
// chip from it.
//
// The file (an ini file; lists are numbered keys key1, key2, ...):
//   [MainBodyInfo]  MainBodyChipSeriesN = the series' section names
//   [<series>]      ChipItemN = "chip,otpSection,ownEntry,maskRomChip"
//                   (fields split by ',' or ';'; the first empty field ends
//                   the item), OTP = 1 for a series of OTP parts,
//                   OTP2MaskRom = 1 when an OTP chip has a mask-ROM part
//   [<otpSection>]  OTPChipItemN = the OTP chips in order, OTPFrmMode = 1
//                   (from the own entry to the end), 0 (the own entry
//                   alone) or any other value (none)
//
// Every failure is a result; the manager sends no messages.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"

#include <cstdint>

class C_CUIniFile;

class C_OTPFrmGenMgr {
 public:
  C_OTPFrmGenMgr() = default;
  virtual ~C_OTPFrmGenMgr() = default;

  // 1 when the chip was found and its OTP list read; 0 when the file is
  // missing or unreadable, the chip is in no series, the series has
  // OTP2MaskRom without OTP, or the chip's item names no OTP section;
  // otherwise the result of the OTP list's read.
  int32_t Load(const char* cfgPath, const char* chipName);
  int32_t IsOTP() const { return m_otp; }
  // Copies the OTP chip list into `out`; 0 (nothing copied) when it is empty.
  int32_t GetOTPChipList(C_CUStringList& out) const;
  // The OTP-to-mask-ROM flag; when it is 1 the mask-ROM chip's name is
  // copied into `name`.
  int32_t GetOTP2MaskRom(C_CUString& name) const;

 private:
  // The series section whose chip items name the chip; 0 when none does.
  int32_t FindSeries(C_CUIniFile& ini, C_CUString& series, C_CUStringList& fields);
  void FillOtpList(const C_CUStringList& otpItems, int32_t mode, const C_CUString& ownEntry);

  C_CUString m_chipName;
  C_CUStringList m_otpChips;
  C_CUString m_maskRomChip;
  int32_t m_otp = 0;
  int32_t m_otp2MaskRom = 0;
  int32_t m_formMode = 1;
};
