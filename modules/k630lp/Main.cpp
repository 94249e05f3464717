// K630LP, the OTP pre-code converter: turns a chip object image into the
// OTP programming files and verifies them, interactively or in the batch
// mode in which the build starts it.
#include "precode/PrecodeConverter.h"
#include "precode/PrecodeSystemEnv.h"

#include <string>
#include <vector>

// The build passes the build time of the commit (see CMakeLists.txt), so
// that two builds of one commit are the same program byte for byte.
#ifndef K630LP_BUILD_DATE
#define K630LP_BUILD_DATE __DATE__
#define K630LP_BUILD_TIME __TIME__
#endif

int main(int argc, char** argv) {
  C_PrecodeSystemEnv env(K630LP_BUILD_DATE, K630LP_BUILD_TIME);
  C_PrecodeConverter converter(env);
  return converter.Run(std::vector<std::string>(argv, argv + argc));
}
