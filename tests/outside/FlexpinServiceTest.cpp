// The Flexpin utility stand-in FlexpinUtil, opened from the output folder.
#include "ServiceLibrary.h"
#include "common/MessageCapture.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "project/ModuleStatInfoMgr.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

namespace {

// The tests fill a pin map through the hub's interface and let the service read it back through
// the same hub, so both sides share one map. Open must succeed before WritePinMapSource, which
// turns the map into an assembler source. The map belongs to the hub and is not released here; the
// service is released in TearDown, after which no object may be live.
class FlexpinServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.Loaded()) << dlerror();
    void* object = nullptr;
    ASSERT_EQ(hub.QueryInterface(kHubFlexpinPinMap, &object), 1);
    map = static_cast<I_FlexpinPinMapInfoMgr*>(object);
    S_FlexpinCtrlPoint points[2] = {{0, 0}, {100, 255}};
    S_FlexpinCurveRecord converted{1, 5, 0x100, 0x20, 0, 2, points};
    // The first field is 0, so pin 7 is set but not converted. It has to be missing from the
    // written source, which lists pin 3 alone.
    S_FlexpinCurveRecord plain{0, 6, 0x10, 0x10, 0, 0, nullptr};
    ASSERT_EQ(map->SetPin(3, 2, 7, 1, 0, 1, 0x1F, &converted), 1);
    ASSERT_EQ(map->SetPin(7, 1, 1, 1, 0, 0, 0, &plain), 1);
    map->SetFirmwarePWMFrequency(32000);
    map->SetHWPwmClockSource(2);
    service = library.Create<I_FlexpinService>();
    ASSERT_NE(service, nullptr);
  }
  void TearDown() override {
    if (service) service->Release();
    EXPECT_EQ(library.Live(), 0);
  }

  ServiceLibrary library{"FlexpinUtil"};
  C_ModuleStatInfoMgr hub;
  I_FlexpinPinMapInfoMgr* map = nullptr;
  I_FlexpinService* service = nullptr;
  RecordingWindow window;
  TempFolder folder;
};

TEST_F(FlexpinServiceTest, WritesTheConvertedPinsAsEquLines) {
  ASSERT_EQ(service->Open(&window, "K640L330-A"), 1);
  std::string output = folder / "FPN_SR.cwx";
  ASSERT_EQ(service->WritePinMapSource(2, &hub, 8000000, output.c_str()), 1);
  // Each value is its hexadecimal digits with a 0 in front and H behind: 8000000 is 7A1200 and
  // becomes 07A1200H, 32000 becomes 07D00H. The leading 0 keeps a value such as FF from reading as
  // a symbol. The chip's -A suffix is dropped in the heading, and the pin mask 0x1F is split into
  // a low and a high part.
  EXPECT_EQ(ReadText(output),
            "; Flexpin pin map of chip K640L330, written by FlexpinUtil.\n"
            "FPN_PROJECT_TYPE EQU 02H\n"
            "FPN_SYSTEM_CLOCK EQU 07A1200H\n"
            "FPN_PWM_FREQUENCY EQU 07D00H\n"
            "FPN_HW_PWM_CLOCK_SOURCE EQU 02H\n"
            "FPN_PIN3_PORT EQU 02H\n"
            "FPN_PIN3_BIT EQU 07H\n"
            "FPN_PIN3_PWM_TYPE EQU 01H\n"
            "FPN_PIN3_STOP_VALUE EQU 00H\n"
            "FPN_PIN3_KEEP_LEVEL EQU 01H\n"
            "FPN_PIN3_MULTI_PIN_LO EQU 01FH\n"
            "FPN_PIN3_MULTI_PIN_HI EQU 00H\n"
            "FPN_PIN3_EVENT EQU 05H\n"
            "FPN_PIN3_X_RESOLUTION EQU 0100H\n"
            "FPN_PIN3_Y_RESOLUTION EQU 020H\n"
            "FPN_PIN3_CURVE_POINTS EQU 02H\n");
  EXPECT_TRUE(window.lines.empty());
}

// "NAME EQU value": an upper-case symbol, and a hexadecimal value that
// starts with a digit and ends in "H", as the assembler reads numbers.
bool IsEquLine(const std::string& line) {
  // A line that starts with the separator has no name and is turned down as well.
  size_t equ = line.find(" EQU ");
  if (equ == std::string::npos || equ == 0) return false;
  // The separator is five characters long, blanks included, so the value starts 5 after its first
  // blank.
  std::string name = line.substr(0, equ), value = line.substr(equ + 5);
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    // The casts matter: the character tests are undefined for a negative char.
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) &&
        c != '_') {
      return false;
    }
  }
  // The shortest value is one digit and H. The first character must be 0 to 9, so 0FFH passes and
  // FFH does not.
  if (value.size() < 2 || !std::isdigit(static_cast<unsigned char>(value[0])) || value.back() != 'H') {
    return false;
  }
  // Stops before the last character, which is the H already checked. Lower-case hexadecimal digits
  // are turned down.
  for (size_t i = 0; i + 1 < value.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(value[i])) && (value[i] < 'A' || value[i] > 'F')) {
      return false;
    }
  }
  return true;
}

// Every line is a comment or an EQU line.
TEST_F(FlexpinServiceTest, EveryLineIsACommentOrAnEqu) {
  ASSERT_EQ(service->Open(&window, "R720D"), 1);
  // Every pin is set, including pins 3 and 7 from SetUp, whose values are replaced. Large values
  // test the number format at its widest, and the mask has its top and bottom bits set so that
  // neither part is zero. A curve without points is allowed.
  for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) {
    S_FlexpinCurveRecord record{1, static_cast<uint8_t>(pin), 0xFFFF, 0xFF, 0, 0, nullptr};
    ASSERT_EQ(map->SetPin(pin, 0xFFFF, 0xFF, 2, 0xFF, 0xFF, 0x8000000000000001ull, &record), 1);
  }
  std::string output = folder / "Flexpin.asm";
  ASSERT_EQ(service->WritePinMapSource(0, &hub, 12000000, output.c_str()), 1);
  std::istringstream lines(ReadText(output));
  int equs = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("; ", 0) == 0) continue;
    EXPECT_TRUE(IsEquLine(line)) << line;
    ++equs;
  }
  // Four project lines come first, then 11 for each converted pin, from PORT to CURVE_POINTS. A
  // new line in the pin block changes the 11.
  EXPECT_EQ(equs, 4 + 11 * kFlexpinPinCount);
}

TEST_F(FlexpinServiceTest, RefusedRequestsLeaveTheOutput) {
  std::string output = folder.Write("FPN_SR.cwx", "previous");
  // Asked before Open on purpose: the arguments are the valid ones, so only the missing chip can
  // cause the refusal.
  EXPECT_EQ(service->WritePinMapSource(2, &hub, 8000000, output.c_str()), 0)
      << "wrote before a chip was opened";
  ASSERT_EQ(service->Open(&window, "K640L330"), 1);
  ASSERT_TRUE(platform::CreateDirectory(folder / "Sub"));
  struct Case {
    const char* what;
    int32_t typeCode;
    uint32_t clock;
    std::string path;
    bool withHub;
  } cases[] = {
      {"type code below 0", -1, 8000000, output, true},
      {"type code above 2", 3, 8000000, output, true},
      {"clock too slow", 2, 999999, output, true},
      {"clock too fast", 2, 12000001, output, true},
      {"no path", 2, 8000000, "", true},
      {"a folder", 2, 8000000, folder / "Sub/", true},
      {"missing folder", 2, 8000000, folder / "None/FPN_SR.cwx", true},
      {"no hub", 2, 8000000, output, false},
  };
  for (const Case& c : cases) {
    window.lines.clear();
    // The hub is passed as null only in the last case, where the service must answer 0 and report
    // it like the other refusals.
    EXPECT_EQ(service->WritePinMapSource(c.typeCode, c.withHub ? &hub : nullptr, c.clock,
                                         c.path.c_str()),
              0)
        << c.what;
    EXPECT_EQ(window.lines.size(), 1u) << c.what;
  }
  // All refusals together must leave the earlier file untouched, so the arguments have to be
  // checked before the output is opened for writing.
  EXPECT_EQ(ReadText(output), "previous");
  EXPECT_FALSE(platform::FileExists(folder / "None/FPN_SR.cwx"));
}

TEST_F(FlexpinServiceTest, OpensOnlyChipsOfTheChipTable) {
  EXPECT_EQ(service->Open(&window, "K999-A"), 0);
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_EQ(window.lines[0].text, "Error: FlexpinUtil: chip K999 is not in the chip table");
  std::string output = folder / "FPN_SR.cwx";
  // The refused Open leaves no chip selected, so valid arguments write nothing.
  EXPECT_EQ(service->WritePinMapSource(2, &hub, 8000000, output.c_str()), 0);
  EXPECT_FALSE(platform::FileExists(output));
}

}  // namespace

namespace {

// Tool lines: a pin-map source is the utility's (1, then 16), any other
// line goes on (2), a null buffer stops (0); forwarded values fill both
// buffers.
TEST_F(FlexpinServiceTest, ToolLinesAndForwardedValues) {
  const struct {
    const char* line;
    int32_t answer;
    const char* buffer;
  } cases[] = {{"Pins.fpn(4): Error: x", 1, "Pins.fpn"}, {"main.asm(3) Error: x", 2, ""}};
  for (const auto& c : cases) {
    char buffer[1024] = "";
    // For its own line the service copies the path before the bracket, Pins.fpn, into the buffer.
    // For main.asm the buffer stays empty, so a caller must look at the answer before using it.
    EXPECT_EQ(service->HandleToolMessage(buffer, c.line, sizeof buffer), c.answer) << c.line;
    EXPECT_STREQ(buffer, c.buffer);
  }
  EXPECT_EQ(service->HandleToolMessage(nullptr, "Pins.fpn", 1024), 0);
  EXPECT_EQ(service->EndToolMessage(0), 1);
  char second[1024] = "";
  char text[1024] = "";
  EXPECT_EQ(service->Forward(3, second, text, sizeof text), 1);
  EXPECT_STREQ(second, "FlexpinUtil 3");
  EXPECT_STREQ(text, "FlexpinUtil 3");
  // Both buffers are required: with one null the answer is 0 even though the other could be
  // filled.
  EXPECT_EQ(service->Forward(3, nullptr, text, sizeof text), 0);
  EXPECT_EQ(service->OpenPage(0), 0);  // no chip opened
}

}  // namespace
