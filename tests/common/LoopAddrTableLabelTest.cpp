// The loop-address table's label, which the resource converter defines and
// the script translator names: from any path form the file's bare name.
#include "common/LoopAddrTableLabel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LoopAddrTableLabelTest, TakesTheFilesNameWithoutFolderAndExtension) {
  const struct {
    const char* path;
    const char* label;
  } cases[] = {
      {"/proj/Sounds/Piano.ins", "_Piano_LOOP_ADDR_TABLE"},
      {"C:\\Proj\\Sounds\\Flute.INS", "_Flute_LOOP_ADDR_TABLE"},   // case kept
      {"Sounds/sub\\Mixed.ins", "_Mixed_LOOP_ADDR_TABLE"},         // either separator
      {"ROM:Tone.ins", "_Tone_LOOP_ADDR_TABLE"},                   // a device prefix
      {"ROM:data\\voice.wav", "_voice_LOOP_ADDR_TABLE"},
      {"/tmp/a:b/Bell.ins", "_Bell_LOOP_ADDR_TABLE"},              // a colon inside a folder
      {"my.wtb.ins", "_my.wtb_LOOP_ADDR_TABLE"},                   // only the last extension goes
      {"/a.b/Drum", "_Drum_LOOP_ADDR_TABLE"},                      // a dot of the folder is none
      {"Drum", "_Drum_LOOP_ADDR_TABLE"},
      {"", "__LOOP_ADDR_TABLE"},
      {nullptr, "__LOOP_ADDR_TABLE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(LoopAddrTableLabel(c.path)), c.label) << (c.path ? c.path : "(null)");
  }
}

}  // namespace
