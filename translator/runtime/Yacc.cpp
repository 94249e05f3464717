/*
 * Gives the parser's stack elements their own block pool and turns a TbException thrown during
 * error recovery into a failed parse.
 */
#include "translator/runtime/Yacc.h"

// Fails the build if an element needs stricter alignment than kSlotAlign.
static_assert(alignof(C_YaccStackElement) <= C_BlockPool::kSlotAlign);

C_BlockPool& C_YaccStackElement::Pool() {
  static C_BlockPool pool(sizeof(C_YaccStackElement), kBlocksPerChunk);
  return pool;
}

void* C_YaccStackElement::operator new(size_t size) {
  return AllocatePooled(Pool(), size, sizeof(C_YaccStackElement));
}

void C_YaccStackElement::operator delete(void* block, size_t size) {
  FreePooled(Pool(), block, size, sizeof(C_YaccStackElement));
}

TbYaccStackElement* C_Yacc::NewStackElement() { return new C_YaccStackElement(); }

int C_Yacc::OnError() {
  try {
    return RecoverError();
  } catch (const TbException& error) {
    KeepPending(error);
    return 1;
  }
}
