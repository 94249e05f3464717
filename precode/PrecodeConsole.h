// The converter's console: coloured messages on the error and output
// streams, warning beeps, debugger trace and the operator's answers. Every
// message goes out whole and is flushed at once, so that when the build
// reads both streams through one pipe the lines keep the program's order.
#pragma once

#include "precode/PrecodeEnv.h"

#include <cstdarg>
#include <string>

class C_PrecodeConsole {
 public:
  // The environment is borrowed; it must outlive the console.
  explicit C_PrecodeConsole(I_PrecodeEnv& env) : m_env(env) {}

  I_PrecodeEnv& Env() { return m_env; }

  // Formats to the error stream (prompts, echoes, errors, notes), in the
  // given attribute; the attribute returns to normal afterwards.
  void Err(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ErrColor(int attribute, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The same for the standard output (result lines).
  void Out(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void OutColor(int attribute, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void Beep() { m_env.Beep(kBeepWarning); }
  // Trace for a debugger; at most 4092 characters go out in one block.
  void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // One whitespace-free word from the console input; false at its end.
  bool ReadWord(std::string* word);

 private:
  void Write(FILE* stream, int attribute, const char* format, va_list args);

  I_PrecodeEnv& m_env;
};
