#include "translator/runtime/TbRef.h"

#include "translator/runtime/TbException.h"

int TbRefCount::Release() {
  if (m_refs <= 0) ThrowTbException(1, "TbRef0001e: Reference count less than zero");
  if (--m_refs == 0) {
    OnLastRelease();
    return 0;
  }
  return m_refs;
}

void TbRefCount::OnLastRelease() { delete this; }
