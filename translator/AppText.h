// Small text helpers of the statement writers and the parser's actions.
#pragma once

#include <cctype>
#include <string>

// The text without blanks and tabs at either end.
inline std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The text with its ASCII letters upper-cased (what toupper does in the
// "C" locale, which this library never leaves), without a library call for
// each character: every sound file of every PLAY is upper-cased.
inline std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}
