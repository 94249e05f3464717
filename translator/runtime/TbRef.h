// Intrusive reference counting for lexemes and parser stack elements.
//
// A counted object starts with one reference, held by whoever made it.
// Release drops one; the last one destroys the object (through
// OnLastRelease). Releasing an object that has no reference left is a
// fault of the caller: "TbRef0001e: Reference count less than zero".
#pragma once

#include <utility>

class TbRefCount {
 public:
  void AddRef() { ++m_refs; }
  // Drops one reference and returns the count left.
  int Release();
  int RefCount() const { return m_refs; }

 protected:
  TbRefCount() = default;
  virtual ~TbRefCount() = default;
  // Called when the count reaches zero; deletes the object.
  virtual void OnLastRelease();

 private:
  int m_refs = 1;
};

// Holds one reference to a counted object (null allowed).
template <typename T>
class TbRef {
 public:
  TbRef() = default;
  // Takes over the reference that the caller holds.
  static TbRef Adopt(T* object) {
    TbRef ref;
    ref.m_object = object;
    return ref;
  }
  // Adds a reference of its own.
  explicit TbRef(T* object) : m_object(object) {
    if (m_object) m_object->AddRef();
  }
  TbRef(const TbRef& other) : TbRef(other.m_object) {}
  TbRef(TbRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  TbRef& operator=(TbRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~TbRef() { Reset(); }

  void Reset() {
    if (T* object = std::exchange(m_object, nullptr)) object->Release();
  }
  // Hands the reference over to the caller.
  T* Detach() { return std::exchange(m_object, nullptr); }
  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }

 private:
  T* m_object = nullptr;
};
