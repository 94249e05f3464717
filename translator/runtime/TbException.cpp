/*
 * Builds runtime errors and delivers them by throwing or by keeping them as pending. Raise formats
 * the text and passes it to RaiseException, which picks the way by m_throwing; out of storage has
 * its own path so that its type survives. One pending error is held at a time, and a newer one
 * replaces it.
 */
#include "translator/runtime/TbException.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Raising formats into a buffer of this size, as the runtime always has.
constexpr int kFormatBufferSize = 512;

TbException FormatTbException(int32_t code, const char* format, va_list args) {
  char buffer[kFormatBufferSize];
  const int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
  // The length returned by vsnprintf leaves out the terminator, so 511 characters fit and 512 do
  // not.
  if (needed < 0 || needed >= kFormatBufferSize) {
    return TbException(code, "TbException0002e: sprintf msg too long");
  }
  return TbException(code, buffer);
}

}  // namespace

TbException::TbException(int32_t code, const char* message) : m_code(code) {
  const char* text = message ? message : "";
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(kMessageMax));
  std::memcpy(m_message, text, length);
  m_message[length] = '\0';
}

TbExceptionOutOfStorage::TbExceptionOutOfStorage()
    : TbException(kOutOfStorageCode, "TbException0001e: Out of storage") {}

TbException MakeTbException(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TbException error = FormatTbException(code, format, args);
  va_end(args);
  return error;
}

bool TbExceptionPresent::AdoptPending(TbExceptionPresent& from) {
  if (!from.m_pending) return false;
  m_pending = std::move(from.m_pending);
  return true;
}

void TbExceptionPresent::Raise(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  TbException error = FormatTbException(code, format, args);
  va_end(args);
  RaiseException(error);
}

void TbExceptionPresent::RaiseException(const TbException& error) {
  // Both ways copy the error as a plain TbException, whatever class the reference really names.
  if (m_throwing) throw error;
  m_pending = std::make_unique<TbException>(error);
}

void TbExceptionPresent::RaiseOutOfStorage() {
  if (m_throwing) throw TbExceptionOutOfStorage();
  m_pending = std::make_unique<TbExceptionOutOfStorage>();
}

// Called in catch blocks, out of storage among them: never throws (the
// error is lost when even its copy cannot be made).
void TbExceptionPresent::KeepPending(const TbException& error) noexcept {
  try {
    // Copying through the base would lose the derived type, so this error is made anew.
    if (dynamic_cast<const TbExceptionOutOfStorage*>(&error)) {
      m_pending = std::make_unique<TbExceptionOutOfStorage>();
    } else {
      m_pending = std::make_unique<TbException>(error);
    }
  } catch (const std::bad_alloc&) {
    // The assignment did not happen, so an older error would otherwise pass for this one.
    m_pending.reset();
  }
}
