/*
 * Looks one character past each CR, so "a\r\rb" gives 1.
 */
#include "common/LineEnds.h"

size_t FindLoneCr(std::string_view text) {
  for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] != '\n') return at;
  }
  return std::string_view::npos;
}
