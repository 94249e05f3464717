// Errors of the scanner and parser runtime.
//
// Every runtime error has a numbered message ("TbLex0104e: ..."). An object
// either throws it (the default) or, with throwing turned off, keeps it as
// its pending exception and returns its failure value, so that a caller
// that cannot take exceptions asks Pending() after a failed call.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

class TbException : public std::exception {
 public:
  // Longest message kept; a longer one is cut to its first 127 characters.
  static constexpr int kMessageMax = 127;
  static constexpr int32_t kOutOfStorageCode = -1;

  TbException(int32_t code, const char* message);

  int32_t Code() const { return m_code; }
  const char* Message() const { return m_message; }
  const char* what() const noexcept override { return m_message; }

 private:
  int32_t m_code;
  char m_message[kMessageMax + 1];
};

// Thrown when a pool or the heap cannot give the storage asked for.
class TbExceptionOutOfStorage : public TbException {
 public:
  TbExceptionOutOfStorage();
};

// Formats a runtime message into its 512-byte buffer: a message that needs
// 512 bytes or more becomes "TbException0002e: sprintf msg too long".
TbException MakeTbException(int32_t code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Base of every runtime class: the throwing switch and the pending exception.
class TbExceptionPresent {
 public:
  TbExceptionPresent() = default;
  TbExceptionPresent(const TbExceptionPresent&) = delete;
  TbExceptionPresent& operator=(const TbExceptionPresent&) = delete;

  void SetThrowing(bool throwing) { m_throwing = throwing; }
  bool Throwing() const { return m_throwing; }
  // The error kept while throwing is off; null when none. Owned by this object.
  const TbException* Pending() const { return m_pending.get(); }
  void ClearPending() { m_pending.reset(); }
  // Takes over another object's pending error (the scanner's, for the
  // parser); false when it has none.
  bool AdoptPending(TbExceptionPresent& from);

 protected:
  ~TbExceptionPresent() = default;
  // Throws the formatted error, or keeps it as the pending one when
  // throwing is off. The caller then returns its failure value.
  void Raise(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void RaiseException(const TbException& error);
  void RaiseOutOfStorage();
  // Keeps a caught error as the pending one, whatever the mode.
  void KeepPending(const TbException& error) noexcept;

 private:
  std::unique_ptr<TbException> m_pending;
  bool m_throwing = true;
};
