/*
 * Builds the label from the bare file name: "x/Piano.wav" gives "_Piano_LOOP_ADDR_TABLE".
 */
#include "common/LoopAddrTableLabel.h"

C_CUString LoopAddrTableLabel(const char* path) {
  return "_" + C_CUFilePath(path).GetName() + "_LOOP_ADDR_TABLE";
}
