#include "translator/runtime/Yacc.h"

C_BlockPool& C_YaccStackElement::Pool() {
  static C_BlockPool pool(sizeof(C_YaccStackElement), kBlocksPerChunk);
  return pool;
}

void* C_YaccStackElement::operator new(size_t size) {
  // A derived element larger than a block takes the heap.
  if (size > sizeof(C_YaccStackElement)) return ::operator new(size);
  void* block = Pool().Allocate();
  if (!block) throw TbExceptionOutOfStorage();
  return block;
}

void C_YaccStackElement::operator delete(void* block, size_t size) {
  if (size > sizeof(C_YaccStackElement)) {
    ::operator delete(block);
    return;
  }
  Pool().Free(block);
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
