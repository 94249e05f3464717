/*
 * Sends printf-style messages to the environment's streams through one shared Write, which sets
 * the colour around the text and flushes, and reads answers back word by word.
 */
#include "precode/PrecodeConsole.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

// Uses up args, so the caller may only va_end it afterwards.
void C_PrecodeConsole::Write(FILE* stream, int attribute, const char* format, va_list args) {
  if (attribute != kAttrNormal) m_env.SetColor(stream, attribute);
  std::vfprintf(stream, format, args);
  if (attribute != kAttrNormal) m_env.SetColor(stream, kAttrNormal);
  std::fflush(stream);
}

void C_PrecodeConsole::Err(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(m_env.Err(), kAttrNormal, format, args);
  va_end(args);
}

void C_PrecodeConsole::ErrColor(int attribute, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(m_env.Err(), attribute, format, args);
  va_end(args);
}

void C_PrecodeConsole::Out(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(m_env.Out(), kAttrNormal, format, args);
  va_end(args);
}

void C_PrecodeConsole::OutColor(int attribute, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Write(m_env.Out(), attribute, format, args);
  va_end(args);
}

void C_PrecodeConsole::Debug(const char* format, ...) {
  // Room for 4092 characters and the terminator; vsnprintf cuts longer text.
  char block[4093];
  va_list args;
  va_start(args, format);
  std::vsnprintf(block, sizeof block, format, args);
  va_end(args);
  m_env.DebugOutput(block);
}

bool C_PrecodeConsole::ReadWord(std::string* word) {
  word->clear();
  FILE* in = m_env.In();
  if (!in) return false;
  // An int keeps EOF distinct from byte 0xFF.
  int c = std::fgetc(in);
  while (c != EOF && std::isspace(c)) c = std::fgetc(in);
  // The whitespace ending a word is consumed too: from "ab cd", the next call starts at 'c'.
  while (c != EOF && !std::isspace(c)) {
    word->push_back(static_cast<char>(c));
    c = std::fgetc(in);
  }
  // A last word ended by EOF still counts.
  return !word->empty();
}
