// K630LP, the OTP pre-code converter.
#include <cstdio>

int main() {
  std::fprintf(stderr, "K630LP: the pre-code converter is not available in this build.\n");
  return 1;
}
