// C_PrjStatResInfoFactory: the project model's maker of resource statistics
// that belong to no list (see I_PrjStatResInfoFactory). It keeps no state,
// so one instance serves the whole process.
#pragma once
#include "interfaces/hub/PrjStat.h"

class C_PrjStatResInfoFactory final : public I_PrjStatResInfoFactory {
 public:
  I_PrjStatResInfo* NewResInfo(const char* key) override;
  void DeleteResInfo(I_PrjStatResInfo* info) override;

  // The process's instance.
  static C_PrjStatResInfoFactory& Instance();
};
