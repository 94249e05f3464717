// K630LP, the OTP pre-code converter: turns a chip object image into the
// OTP programming files and verifies them, interactively or in the batch
// mode in which the build starts it.
#include "precode/PrecodeConverter.h"
#include "precode/PrecodeSystemEnv.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  C_PrecodeSystemEnv env(__DATE__, __TIME__);
  C_PrecodeConverter converter(env);
  return converter.Run(std::vector<std::string>(argv, argv + argc));
}
