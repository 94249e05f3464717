// The OTP request-form configuration over small cfg files: which related
// parts a chip names, and the failures as results.
#include "engine/OTPFrmGenMgr.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A series "S" whose one chip item is `item`, OTP flags as given, and the
// OTP section "LP" with three parts in `mode`.
std::string Cfg(const std::string& item, const std::string& otp, const std::string& mode) {
  // "Other" comes first and holds another chip's item, so the lookup has to go on to the second
  // series. `otp` lands inside [S] and `mode` inside [LP] purely by position. Both must therefore
  // be empty or end with a newline, or the text after them would run into their last value.
  return "[MainBodyInfo]\nMainBodyChipSeries1=Other\nMainBodyChipSeries2=S\n"
         "[Other]\nChipItem1=K630X000,LP,K630LP120\n"
         "[S]\nChipItem1=" + item + "\n" + otp +
         "[LP]\nOTPChipItem1=K630LP120\nOTPChipItem2=K630LP160\nOTPChipItem3=K630LP200\n" + mode;
}

std::vector<std::string> ToVector(const C_CUStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetAt(i));
  return out;
}

}  // namespace

TEST(OTPFrmGenMgrTest, Table) {
  struct Case {
    const char* what;
    std::string cfg;  // empty: no file
    const char* chip;
    int32_t load;
    int32_t isOtp;
    // Empty means that GetOTPChipList answers 0 and leaves the caller's list as it was, not that
    // it hands back an empty list.
    std::vector<std::string> otpChips;
    int32_t otp2MaskRom;
    const char* maskRom;
  };
  // The fields are the chip, its OTP section, its own entry there and the mask-ROM part. K630LP160
  // is the second of the three [LP] entries, so mode 1 yields 160 and 200 but not 120, which tells
  // "from the own entry on" apart from "the whole section".
  const std::string item = "k630h320,LP,K630LP160,K630H999";
  const Case cases[] = {
      {"mode 1: from the own entry to the end, chip found in any case",
       Cfg(item, "OTP=0\n", "OTPFrmMode=1\n"), "K630H320", 1, 0, {"K630LP160", "K630LP200"}, 0, ""},
      {"mode 1 is the default", Cfg(item, "", ""), "K630H320", 1, 0, {"K630LP160", "K630LP200"}, 0, ""},
      {"mode 0: the own entry alone", Cfg(item, "", "OTPFrmMode=0\n"), "K630H320", 1, 0, {"K630LP160"}, 0, ""},
      {"another mode: none", Cfg(item, "", "OTPFrmMode=2\n"), "K630H320", 1, 0, {}, 0, ""},
      {"a non-numeric mode names none", Cfg(item, "", "OTPFrmMode=abc\n"), "K630H320", 1, 0, {}, 0, ""},
      {"an empty mode names none", Cfg(item, "", "OTPFrmMode=\n"), "K630H320", 1, 0, {}, 0, ""},
      {"the own entry compares with its case kept",
       Cfg("K630H320,LP,k630lp160", "", "OTPFrmMode=1\n"), "K630H320", 1, 0, {}, 0, ""},
      {"an OTP part with its mask-ROM part", Cfg(item, "OTP=1\nOTP2MaskRom=1\n", ""), "K630H320", 1, 1,
       {"K630LP160", "K630LP200"}, 1, "K630H999"},
      {"OTP2MaskRom without OTP fails at once", Cfg(item, "OTP2MaskRom=1\n", ""), "K630H320", 0, 0, {}, 1,
       ""},
      {"a two-field item has no own entry: mode 0 adds nothing",
       Cfg("K630H320,LP", "", "OTPFrmMode=0\n"), "K630H320", 1, 0, {}, 0, ""},
      {"an item without an OTP section", Cfg("K630H320", "", ""), "K630H320", 0, 0, {}, 0, ""},
      {"an empty field ends the item", Cfg("K630H320,,LP,K630LP160", "", ""), "K630H320", 0, 0, {}, 0, ""},
      {"a chip in no series", Cfg(item, "", ""), "K630H777", 0, 0, {}, 0, ""},
      {"no main section", "[S]\nChipItem1=" + item + "\n", "K630H320", 0, 0, {}, 0, ""},
      {"no file", "", "K630H320", 0, 0, {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string path = c.cfg.empty() ? scratch / "none.cfg" : scratch.Write("OTPFrmGen.cfg", c.cfg);
    C_OTPFrmGenMgr manager;
    EXPECT_EQ(manager.Load(path.c_str(), c.chip), c.load);
    EXPECT_EQ(manager.IsOTP(), c.isOtp);
    C_CUStringList chips;
    // The marker shows both outcomes: on success the list is replaced, since no expected list
    // contains the marker, and on failure it stays as the one element.
    chips.Add("untouched");
    EXPECT_EQ(manager.GetOTPChipList(chips), c.otpChips.empty() ? 0 : 1);
    EXPECT_EQ(ToVector(chips), c.otpChips.empty() ? std::vector<std::string>{"untouched"} : c.otpChips);
    C_CUString maskRom = "untouched";
    // The answer follows the flag read from the file, even where Load has failed: for OTP2MaskRom
    // without OTP, Load gives 0 but this gives 1 and overwrites the marker with an empty name.
    EXPECT_EQ(manager.GetOTP2MaskRom(maskRom), c.otp2MaskRom);
    EXPECT_EQ(maskRom, c.otp2MaskRom == 1 ? c.maskRom : "untouched");
  }
}
