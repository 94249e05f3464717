// VaCmd: the command-line host of the build library.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("VaCmd %s\n", VA_VERSION);
    return 0;
  }
  std::fprintf(stderr, "usage: VaCmd --version\n");
  return 2;
}
