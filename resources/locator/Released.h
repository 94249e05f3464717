// Releases an outside object (through its Release operation) at the end of
// a scope; a null object is left alone.
#pragma once

template <typename T>
struct Released {
  T* object;
  ~Released() {
    if (object) object->Release();
  }
};
