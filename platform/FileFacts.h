// A process-wide memory of what readers made of files. A reader that
// parses the same file's header again and again (the sound checks of every
// PLAY statement of a build, where thousands of sources play the same
// sounds) keeps what it made of the file, under a topic of its own and the
// file's path, together with the file's information as it was before the
// read; a later ask is answered from memory while the file is still the
// one it was: same size, last-write time, device and inode. A file that
// changed or went away is read again by its reader.
//
// The memory lives in this library, the one library of a process that is
// never freed, so that it outlasts the libraries that a build loads and
// frees for each file. Every function is thread-safe.
#pragma once
#include "platform/Export.h"
#include "platform/File.h"

#include <string>
#include <string_view>

namespace platform {

// What was kept for (topic, path), when `now` (the caller's fresh
// information of the file) shows the file unchanged since. False when
// nothing was kept or the file changed; the kept facts of a changed file
// are dropped.
PLATFORM_API bool RecallFileFacts(std::string_view topic, std::string_view path,
                                  const FileInfo& now, std::string* facts);

// Whether the file that `info` describes was last written long enough ago
// (two seconds) that its information tells its next write apart: a file
// system that keeps times coarsely (whole seconds, two seconds, a clock
// tick) could give a second write of the same size the same time, and that
// change would go unseen. What is remembered of a file by its information
// is remembered only of such a file.
PLATFORM_API bool IsWrittenLongAgo(const FileInfo& info);

// Keeps `facts` for (topic, path), made from the file that `before`
// describes (its information read before its contents, so that a change
// during the read shows as a change at the next ask). Only a regular file
// written long ago (IsWrittenLongAgo) is kept.
PLATFORM_API void KeepFileFacts(std::string_view topic, std::string_view path,
                                const FileInfo& before, std::string_view facts);

// Forgets everything kept.
PLATFORM_API void ForgetFileFacts();

// Facts that outlive the process: a build writes the facts it used to a
// file beside its outputs and reads them back when it starts again, so
// that a file is read again only when it changed. The file names a stamp,
// the caller's text for what made the facts (the readers' code): facts of
// another stamp are not taken.
//
// Takes the facts of the file that SaveFileFacts wrote under the same
// stamp; a missing file, another stamp or a damaged file gives none. Facts
// already in memory stay. Starts a new round: SaveFileFacts then writes
// what was recalled or kept from here on. True when facts were taken.
PLATFORM_API bool LoadFileFacts(const std::string& path, std::string_view stamp);
// Writes the facts recalled or kept since the last LoadFileFacts, when any
// was kept since (otherwise the file already holds them). True when there
// was nothing to write or the write succeeded.
PLATFORM_API bool SaveFileFacts(const std::string& path, std::string_view stamp);

}  // namespace platform
