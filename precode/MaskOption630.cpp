/*
 * Turns an OBJ's mask option into the 32-bit option word, stores the word and the option base in a
 * 32-byte row, and lists the word's bits as text. The build must come first: it keeps the battery
 * and booster settings that the listing compares, and it resets the whole row, wiping OBJ bytes
 * that the image writer puts there.
 */
#include "precode/MaskOption630.h"

#include "precode/OutputFile.h"
#include "precode/PrecodeConsole.h"

#include <cstring>

namespace {

constexpr uint32_t Bit(int n) { return uint32_t(1) << n; }

void SetBit(uint32_t& word, int n, bool on) {
  if (on)
    word |= Bit(n);
  else
    word &= ~Bit(n);
}

// The listing is CRLF text: programmers and checksum files see its bytes.
bool Line(C_OutputFile& out, unsigned value, const char* label, const char* setting) {
  return out.Print("%u      %s %s\r\n", value, label, setting);
}

const char* EnableText(uint32_t word, int bit) { return word & Bit(bit) ? "Enable" : "Disable"; }

}  // namespace

void C_MaskOption630::BuildMaskOption630(uint32_t mask, bool forIde, uint32_t optionBase,
                                         const std::string& objName, C_PrecodeConsole& console) {
  console.Debug("ggg: %s MaskOption = 0x%X.\n", objName.c_str(), unsigned(mask));
  uint32_t w = forIde ? 0x0FFFE567u : 0x0FFEE567u;
  // Word bits 22-23 start as 3, listed as 4.096MHz. Mask bits 5-6 equal to 1 clear bit 22, which
  // leaves 2 (6.144MHz); equal to 2 they clear both, which leaves 0 (8.192MHz).
  switch ((mask >> 5) & 3) {
    case 1: w &= ~Bit(22); break;                 // 6.144 MHz
    case 2: w &= ~(Bit(22) | Bit(23)); break;     // 8.192 MHz
    default: break;                               // 4.096 MHz
  }
  w |= Bit(21);
  SetBit(w, 8, mask & Bit(0));
  w |= Bit(20);
  // Mask bit 4 only brings up this note; word bit 20 is set either way.
  if (mask & Bit(4))
    console.ErrColor(kAttrNote, "2023/06/27: Based on \"%s\", \nPULL 330K has been changed to 110K.\n",
                     "C3E271(K630LP320)_Design_Target_Spec_V1.1.doc");
  SetBit(w, 17, mask & Bit(2));
  const bool oneBattery = mask & Bit(9);
  SetBit(w, 30, oneBattery);
  m_expectedBatteries = oneBattery ? 1 : 2;
  const bool booster33 = mask & Bit(24);
  SetBit(w, 31, booster33);
  m_expectedBooster33 = booster33;
  // These two are inverted and crossed: mask bit 28 clears word bit 29, and mask bit 29 clears
  // word bit 28.
  SetBit(w, 29, !(mask & Bit(28)));
  SetBit(w, 28, !(mask & Bit(29)));
  w |= Bit(27);
  if (!forIde) w &= ~Bit(16);
  // A mask of 0 with forIde false gives 0x3FFCE467, so row bytes 9-12 become 67 E4 FC 3F.
  m_word = w;

  std::memset(m_row, 0xFF, sizeof m_row);
  for (int i = 0; i < 4; ++i) {
    m_row[9 + i] = static_cast<uint8_t>(w >> (8 * i));
    m_row[25 + i] = static_cast<uint8_t>(optionBase >> (8 * i));
  }
}

bool C_MaskOption630::PrintMaskOption630(uint32_t w, C_OutputFile& out,
                                         C_PrecodeConsole& console) const {
  // The 0xE4 mask leaves out bit 8, the watchdog setting, which may be either. Bit 16 must be
  // clear, so a word built with forIde is refused.
  const bool valid = (w & 0xFF) == 0x67 && ((w >> 8) & 0xE4) == 0xE4 && !(w & Bit(16));
  if (!valid) return false;
  static const char* const kClock[] = {"8.192MHz", "4.096MHz", "6.144MHz", "4.096MHz"};
  const unsigned clock = (w >> 22) & 3;
  bool ok = Line(out, 0, "LOCK Mode Enable/Disable:", "Enable") &&
            Line(out, 1, "Oscillation Mode Trim/Crystal:", "Trim") &&
            Line(out, clock, "System Clock Selection 4.096MHz/6.144MHz/8.192MHz:", kClock[clock]) &&
            Line(out, (w >> 8) & 1, "Watch Dog Timer Enable/Disable:", EnableText(w, 8)) &&
            Line(out, (w >> 20) & 1, "Port Input Pull High:", w & Bit(20) ? "110K Ohm" : "330K Ohm") &&
            Line(out, (w >> 17) & 1, "Low Voltage Reset Enable/Disable:", EnableText(w, 17)) &&
            Line(out, (w >> 30) & 1, "Battery Num 1/2:", w & Bit(30) ? "1" : "2") &&
            Line(out, (w >> 31) & 1, "Booster Voltage 4.2V/3.3V:", w & Bit(31) ? "3.3V" : "4.2V");
  if (!ok) return false;
  const int batteries = w & Bit(30) ? 1 : 2;
  const bool booster33 = w & Bit(31);
  // This comes after eight lines are written, so a mismatch leaves a partial listing.
  if (batteries != m_expectedBatteries || booster33 != m_expectedBooster33) {
    console.ErrColor(kAttrError, "Battery ot Booster Voltage is not matched.");
    return false;
  }
  return Line(out, (w >> 29) & 1, "Hardware Voltage Detect Enable/Disable:", EnableText(w, 29)) &&
         Line(out, (w >> 28) & 1, "Booster Re-active Counter Enable/Disable:", EnableText(w, 28)) &&
         out.Print("%u      (%s %s)\r\n", unsigned((w >> 21) & 1), "Noise Shaping",
                   w & Bit(21) ? "With Compensation" : "Without Compensation");
}
