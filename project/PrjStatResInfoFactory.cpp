/*
 * Pairs the allocation of a resource statistic with a delete through the same concrete type.
 */
#include "project/PrjStatResInfoFactory.h"

#include "project/PrjStatResInfo.h"

#include <new>

I_PrjStatResInfo* C_PrjStatResInfoFactory::NewResInfo(const char* key) {
  // A null key becomes an empty one; a failed allocation returns null.
  return new (std::nothrow) C_PrjStatResInfo(key ? key : "", nullptr);
}

void C_PrjStatResInfoFactory::DeleteResInfo(I_PrjStatResInfo* info) {
  // Every statistic this factory hands out is a C_PrjStatResInfo.
  delete static_cast<C_PrjStatResInfo*>(info);
}

C_PrjStatResInfoFactory& C_PrjStatResInfoFactory::Instance() {
  static C_PrjStatResInfoFactory instance;
  return instance;
}
