// Line ends of the text files the system reads.
//
// Every reader takes LF and CRLF line ends. A CR that stands before
// anything but an LF (a "lone" CR, the line end of some old editors) is not
// a line end to any of them, and read as text it would join what the
// writer meant as separate lines into one: a script's lines would vanish
// into a comment. The readers refuse such a file with an error that names
// the line. A CR that ends the text (a last line cut after its CR) is taken
// as that line's end, as a CR before an LF is.
#pragma once

#include <cstddef>
#include <string_view>

// The offset of the first lone CR in the text, npos when none.
size_t FindLoneCr(std::string_view text);

// The reason the readers give for a lone CR, without the file and line.
inline constexpr const char kLoneCrReason[] = "CR without LF: lines must end in LF or CRLF";
