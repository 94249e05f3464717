// The sound-resource definition that Stockroom keeps, and its ".nres" text
// format.
//
// A ".nres" file is a text of lines; fields are separated by one tab.
// Empty lines and lines beginning with ';' are comments. The first other
// line is the header "NRES<tab>1". Then, in any order:
//   SHARE<tab>percent                    internal ROM share (0-100)
//   DEFFOLDER<tab>folder                 one folder in place of the sound folders
//   RES<tab>file<tab>kind<tab>location<tab>storage<tab>nsc<tab>nscLevel<tab>vel
//   EQU<tab>name<tab>enabled<tab>location<tab>fileId<tab>text
// A resource file is relative to the definition's folder or absolute; kind
// is 1 to 4 (2 voice, 3 melody), location 0 internal or 1 external, storage
// an index (0 or -1: none), nsc 0 or 1 with a level of 0-65535, vel 0-255.
// An equation's text is the rest of the line. Readers accept LF and CRLF.
//
// The comments and empty lines are the user's: a definition that was read
// keeps its lines' layout, and is written back with every comment and
// empty line where it was, each record line in its place with the record's
// current values; a new record follows the one before it, a deleted one's
// line goes. Each line keeps the line end of its place (CR LF or LF), and a
// new line takes the end that most of the file's lines have: a definition
// written back unchanged is the file's bytes again. A definition that was
// never read gets a comment line of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct S_NresResource {
  std::string path;   // full path
  int32_t kind = 2;
  int32_t location = 0;
  int32_t storage = 0;
  int32_t nscSwitch = 0;
  int32_t nscLevel = 0;
  int32_t velLevel = 0;
};

struct S_NresEquation {
  std::string name;
  int32_t enabled = 1;
  int32_t location = 0;
  int32_t fileId = 1;
  std::string text;
};

// One line of a definition as it was read.
struct S_NresLine {
  enum E_Kind { kText, kHeader, kShare, kDefFolder, kResource, kEquation };
  E_Kind kind = kText;
  std::string text;  // a comment or empty line, as it was (line end off)
  std::string key;   // a resource's full path, an equation's name
  // The line's end as read: "\n", "\r\n", or for the last line of a file
  // "" (none) or a lone "\r". A written line keeps the end of its place.
  std::string end;
};

struct S_NresDefinition {
  int32_t romShare = 0;
  std::string definitionFolder;  // empty: the sound folders are used
  std::vector<S_NresResource> resources;
  std::vector<S_NresEquation> equations;
  std::vector<S_NresLine> layout;  // the lines read; empty for a new one
};

// One problem of a definition text: its line (1-based) and what is wrong.
struct S_NresError {
  int line = 0;
  std::string text;
};

// Parses the text of a definition whose file lies in `folder` (ending in a
// separator). False with the first problem; `out` is then unchanged.
bool ParseNres(const std::string& text, const std::string& folder, S_NresDefinition& out,
               S_NresError& error);
// The text of the definition for a file in `folder`: paths under that
// folder are written relative to it; the layout it was read with is kept.
std::string FormatNres(const S_NresDefinition& definition, const std::string& folder);
// Resource kind of a file name by its extension: 2 for ".wav" and ".vox",
// 3 for ".mid" and ".mel", 1 for ".bin"; 0 when unknown.
int32_t NresKindOfFile(const std::string& path);

// Text helpers that the definition readers share.
// A decimal number from low to high into `out`; false (out unchanged)
// otherwise.
bool ParseBoundedInt(std::string_view text, int32_t low, int32_t high, int32_t& out);
// Hands each line of the text (LF or CRLF ends, taken off) with its 1-based
// number to `take` until it answers false; false then.
bool ForEachLine(const std::string& text, const std::function<bool(int, std::string_view)>& take);
