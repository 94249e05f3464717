// The chip family's half of the script translator.
//
// C_App reads the family's options from the parameter block (predefined
// names, project data, resource list) and is the one place where the
// script grammar and the family's statements plug in:
//   - CreateParser gives the statement parser of a run;
//   - DispatchStatement translates every statement kind that the driver
//     (C_AppBase) does not handle itself.
// Until the grammar and the statements land, the parser recognises no
// statement and every line is copied through unchanged; the driver still
// follows conditional blocks, defined names and the trailer lists.
#pragma once
#include "translator/AppBase.h"

class C_App : public C_AppBase {
 protected:
  I_ModuleStatInfoMgr* GetProjectData(AsmParamBlock* block) override;
  void* GetResourceList(AsmParamBlock* block) override;
  const char* GetPredefinedNames(AsmParamBlock* block) override;
  std::unique_ptr<I_AppParser> CreateParser() override;
  bool DispatchStatement(int kind, const C_CUString& operand, const C_CUString& second) override;
};
