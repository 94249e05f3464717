// VaCmd: the command-line host of the build library. It parses the command
// line, installs the Ctrl-C handler and the message-box policy, and runs
// one command on one project (VaSession.h).
#include "common/ModuleHandle.h"
#include "host/VaCmdLine.h"
#include "host/VaHeap.h"
#include "host/VaHost.h"
#include "host/VaMessageBoxPolicy.h"
#include "host/VaSession.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// VaCmd's copy of the common library finds its numbered texts through the
// executable's module.
void InitCommonLibrary() {
  CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&InitCommonLibrary)));
}

// Only a flag: the build is told on the host's thread (VaHost.cpp).
void OnInterrupt(int) { g_vaStopRequested = 1; }

void InstallInterruptHandler() {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  S_VaCmdLine options;
  std::string error;
  if (!ParseVaCmdLine(args, options, error)) {
    std::fprintf(stderr, "VaCmd: %s\nTry 'VaCmd --help'.\n", error.c_str());
    return kVaExitUsage;
  }
  if (options.command == E_VaCommand::kHelp) {
    std::fputs(VaCmdUsageText(), stdout);
    return kVaExitOk;
  }
  if (options.command == E_VaCommand::kVersion) {
    std::printf("VaCmd %s\n", VA_VERSION);
    return kVaExitOk;
  }
  SetUpVaHeap();
  InitCommonLibrary();
  InstallInterruptHandler();
  platform::SetMessageBoxAnswerer(MakeVaMessageBoxAnswerer(options.answer, stderr));
  // The build library and its tools lie beside VaCmd.
  const std::string toolFolder = platform::GetModuleFolder(nullptr);
  return RunVaCmd(options, toolFolder, stdout, stderr, true);
}
