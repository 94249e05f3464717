#include "translator/App.h"

namespace {
// The options record the block reaches, or null.
const AsmOptionsRecord* OptionsOf(const AsmParamBlock* block) {
  return block && block->asmContext ? block->asmContext->options : nullptr;
}
}  // namespace

I_ModuleStatInfoMgr* C_App::GetProjectData(AsmParamBlock* block) {
  const AsmOptionsRecord* options = OptionsOf(block);
  return options ? options->projectData : nullptr;
}

void* C_App::GetResourceList(AsmParamBlock* block) {
  const AsmOptionsRecord* options = OptionsOf(block);
  return options ? options->resourceManager : nullptr;
}

const char* C_App::GetPredefinedNames(AsmParamBlock* block) {
  const AsmOptionsRecord* options = OptionsOf(block);
  return options ? options->defineText : nullptr;
}

std::unique_ptr<I_AppParser> C_App::CreateParser() { return C_AppParser::Create(this, m_module); }

bool C_App::DispatchStatement(int, const C_CUString&, const C_CUString&) {
  return CopyLineThrough();
}
