#include "translator/runtime/TbRef.h"

#include "translator/runtime/TbException.h"

int TbRefCount::Release() {
  // A counted object keeps no pending error: over-releasing always throws.
  if (m_refs <= 0) throw MakeTbException(1, "TbRef0001e: Reference count less than zero");
  if (--m_refs == 0) {
    OnLastRelease();
    return 0;
  }
  return m_refs;
}

void TbRefCount::OnLastRelease() { delete this; }
