#include "engine/OTPFrmGenMgr.h"

#include "common/CUIniFile.h"
#include "common/CUUtil.h"

namespace {

// "OTPFrmMode": 1 when absent; a text that is no number counts as a mode
// that names no part (rather than as mode 0, which would name one).
int32_t ReadFormMode(C_CUIniFile& ini, const char* section) {
  const char* text = ini.GetString(section, "OTPFrmMode", 0, 0);
  if (!text) return 1;
  uint32_t value = 0;
  return ParseNumber(GetDelimitedField(text, 0).GetText(), &value) ? static_cast<int32_t>(value) : -1;
}

}  // namespace

int32_t C_OTPFrmGenMgr::FindSeries(C_CUIniFile& ini, C_CUString& series, C_CUStringList& fields) {
  C_CUStringList seriesNames;
  ini.GetValueList("MainBodyInfo", "MainBodyChipSeries", seriesNames, 0, 0);
  for (int32_t s = 0; s < seriesNames.GetCount(); ++s) {
    C_CUStringList items;
    ini.GetValueList(seriesNames.GetAt(s), "ChipItem", items, 0, 0);
    for (int32_t i = 0; i < items.GetCount(); ++i) {
      SplitToStringList(items.GetAt(i), &fields);
      if (fields.GetCount() > 0 && m_chipName.CompareNoCase(fields.GetAt(0)) == 0) {
        series = seriesNames.GetAt(s);
        return 1;
      }
    }
  }
  // A chip that no series holds names no related chips.
  return 0;
}

int32_t C_OTPFrmGenMgr::Load(const char* cfgPath, const char* chipName) {
  if (!cfgPath || !FileExists(cfgPath)) return 0;
  C_CUIniFile ini;
  if (!ini.LoadFile(cfgPath)) return 0;
  m_chipName = chipName ? chipName : "";
  C_CUString series;
  C_CUStringList fields;
  if (!FindSeries(ini, series, fields)) return 0;
  m_otp = ini.GetInt(series.GetText(), "OTP", 0);
  m_otp2MaskRom = ini.GetInt(series.GetText(), "OTP2MaskRom", 0);
  m_otpChips.RemoveAll();
  if (m_otp2MaskRom == 1 && m_otp == 0) return 0;
  // The item found: its OTP section, its own entry and its mask-ROM part.
  const C_CUString otpSection = fields.GetCount() > 1 ? fields.GetAt(1) : "";
  const C_CUString ownEntry = fields.GetCount() > 2 ? fields.GetAt(2) : "";
  if (fields.GetCount() > 3) m_maskRomChip = fields.GetAt(3);
  if (otpSection.empty()) return 0;
  C_CUStringList otpItems;
  const int32_t read = ini.GetValueList(otpSection.GetText(), "OTPChipItem", otpItems, 0, 0);
  m_formMode = ReadFormMode(ini, otpSection.GetText());
  FillOtpList(otpItems, m_formMode, ownEntry);
  return read;
}

void C_OTPFrmGenMgr::FillOtpList(const C_CUStringList& otpItems, int32_t mode,
                                 const C_CUString& ownEntry) {
  if (mode == 0) {
    if (!ownEntry.empty()) m_otpChips.Add(ownEntry.GetText());
    return;
  }
  if (mode != 1) return;
  // From the own entry (exact, case kept) to the end of the list.
  bool taking = false;
  for (int32_t i = 0; i < otpItems.GetCount(); ++i) {
    if (!taking && ownEntry == otpItems.GetAt(i)) taking = true;
    if (taking) m_otpChips.Add(otpItems.GetAt(i));
  }
}

int32_t C_OTPFrmGenMgr::GetOTPChipList(C_CUStringList& out) const {
  if (m_otpChips.GetCount() == 0) return 0;
  out = m_otpChips;
  return 1;
}

int32_t C_OTPFrmGenMgr::GetOTP2MaskRom(C_CUString& name) const {
  if (m_otp2MaskRom == 1) name = m_maskRomChip;
  return m_otp2MaskRom;
}
