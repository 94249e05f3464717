// Files and folders. Every call takes path texts in Windows or Linux form
// and resolves them without regard to case (Path.h ResolvePathCase).
#pragma once
#include "platform/Export.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

PLATFORM_API bool PathFileExists(const std::string& path);  // file or folder
PLATFORM_API bool FileExists(const std::string& path);      // regular file
PLATFORM_API bool IsDirectory(const std::string& path);
PLATFORM_API bool CreateDirectory(const std::string& path);     // one level; true if it exists
PLATFORM_API bool CreateDirectories(const std::string& path);   // every missing level
PLATFORM_API bool RemoveDirectory(const std::string& path);     // empty folder only
PLATFORM_API bool DeleteFile(const std::string& path);
// Copies the bytes and keeps the last-write time; with failIfExists an
// existing target is refused. Writes through a temporary file beside the
// target, so that a failed copy leaves an existing target as it was. The
// copy is a build output: a symbolic link at the target is replaced.
PLATFORM_API bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
// Renames, replacing an existing target (a symbolic link itself).
PLATFORM_API bool MoveFile(const std::string& from, const std::string& to);

// Last-write time in seconds since 1970 (with nanoseconds), size in bytes.
struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};
PLATFORM_API bool GetFileTime(const std::string& path, FileTime* lastWrite);
PLATFORM_API bool SetFileTime(const std::string& path, const FileTime& lastWrite);
PLATFORM_API bool GetFileSize(const std::string& path, uint64_t* size);
// Read-only maps to the write permission bits.
PLATFORM_API bool IsReadOnly(const std::string& path);
PLATFORM_API bool SetReadOnly(const std::string& path, bool readOnly);

// What one query of a file or folder tells (links followed).
struct FileInfo {
  bool isRegular = false;
  bool isDirectory = false;
  uint32_t mode = 0;  // type and permission bits
  uint64_t size = 0;
  FileTime lastWrite, lastAccess;
  FileTime creation;  // the birth time where the file system keeps one, else lastWrite
  // The last change of content or status, which the system sets at every
  // write, rename and change of times, and which no call sets back: a file
  // written again with its size and last-write time put back differs here.
  FileTime statusChange;
  uint64_t device = 0, inode = 0;
};
// False when nothing is there (or it cannot be read). Every query above
// that reads a file's information goes through this one.
PLATFORM_API bool GetFileInfo(std::string_view path, FileInfo* info);

// Files known to have changed since the build last read them, whatever
// their last-write times say (a copy that kept an older time, a file put
// back from an archive): while a file (by device and inode) is listed, every
// query reports its last-write time as no earlier than `since`, so that each
// rule that compares times takes it for newer than what was made from it
// before. The host lists them before a build and clears the list after it;
// a new list replaces the last one.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
PLATFORM_API void SetChangedFiles(const std::vector<FileIdentity>& files, const FileTime& since);
PLATFORM_API void ClearChangedFiles();

// While a FileInfoScope lives, the queries of its thread read each path's
// information from the disk once and answer again from memory: a check
// that asks for the times of thousands of files, each several times and
// from several places (the build, the host, the file-attribute library),
// costs one look-up a path. The memory is keyed by the path text as given.
// It is forgotten when the outermost scope ends, so that a later check
// sees every change. Within a scope, a change this process makes through
// this library forgets what a query may have read of the changed file, so
// that a check never answers from a state it has changed itself, while
// the information of other files (the inputs of a build that writes its
// outputs meanwhile) stays:
// - a change to a file (a write, deletion, rename, new times or
//   permissions) forgets the paths of its final name, whatever their
//   folders and without regard to case: a path through a linked folder,
//   or of another case, names the file by the same final name;
// - a path whose final name is a symbolic link, a file with more than one
//   name (a hard link), a folder (its times change with its entries), a
//   path without a plain final name ("", ".", "..", a trailing separator):
//   these are forgotten at every change;
// - a folder made, removed or renamed, a change through a link at the
//   path's final name to times or permissions, a message box (the user may
//   change files meanwhile) and ForgetFileInfo() forget everything, as does
//   a long run of changes that the memory of an idle thread missed.
// Limits: a change by other means (a child process, another process, a
// write that does not go through this library) is seen only after
// ForgetFileInfo() or when the outermost scope ends; a link or a second
// hard link made by other means to a file already in memory is not seen.
// Scopes nest; other threads are not affected.
class PLATFORM_API FileInfoScope {
public:
  FileInfoScope();
  ~FileInfoScope();
  FileInfoScope(const FileInfoScope&) = delete;
  FileInfoScope& operator=(const FileInfoScope&) = delete;
};
// Forgets what the scopes of every thread have read: for a caller that
// changed files by other means (its own writes, a child process).
PLATFORM_API void ForgetFileInfo();
// Forgets what the scopes have read of the one file that the path names,
// as a change through this library would (see above): for a caller that
// wrote that file by other means. The information of other files stays.
PLATFORM_API void ForgetFileInfo(const std::string& path);
// A number that names what the calling thread's open scopes take as the
// state of the files: new for each outermost scope, and new whenever that
// scope's memory forgets everything (ForgetFileInfo(), a folder made,
// removed or renamed, a message box); 0 while no scope is open. A caller
// that keeps what it learnt of files for as long as the scope takes them
// as unchanged keeps it under this number and drops it when the number
// moves on.
PLATFORM_API uint64_t FileInfoScopeNumber();

// Names (not paths) of the entries of a folder whose names match the
// pattern ('*' and '?', without regard to case), sorted by name without
// regard to case. "." and ".." are never listed.
enum class ListKind { Files, Folders, Both };
PLATFORM_API std::vector<std::string> ListDirectory(const std::string& folder,
                                                    const std::string& pattern = "*",
                                                    ListKind kind = ListKind::Both);
PLATFORM_API bool WildcardMatch(const char* pattern, const char* name);  // no case

PLATFORM_API std::string GetCurrentDirectory();  // with a trailing '/'
PLATFORM_API std::string GetTempPath();          // the system's temporary folder, trailing '/'
// A folder of this user's own in the temporary folder ("va-<user id>",
// mode 0700, trailing '/'), for files of a fixed name that other users
// must not reach: in a shared temporary folder anyone may put a file or a
// link under a fixed name first. Made when missing. A link or a file of
// the user's own in its place is replaced by the folder, and the user's own
// folder of another mode is given 0700; "" (refused) when another user's
// file, link or folder holds the name, or the folder cannot be made.
PLATFORM_API std::string GetPrivateTempFolder();
// Creates a new empty file with a unique name in the folder ("" for the
// temporary folder) and returns its path; "" on failure.
PLATFORM_API std::string GetTempFileName(const std::string& folder, const std::string& prefix);

// ---- Reading inputs ----------------------------------------------------
// Every file the system reads as an input (a project's sources, sounds and
// definition files, its configuration, the tools' inputs) is opened here:
// only a regular file is read, and never past the size it had when it was
// opened. A FIFO, a device, a socket or a folder in an input's place is
// refused at once (opening a FIFO never waits for a writer), so that no
// input can stop a build or fill the memory.

// Opens a regular file for reading and gives its size at the opening;
// -1 when it cannot be opened or is not a regular file, with `*problem`
// (when given) saying why ("not a regular file (a FIFO)", or the system's
// reason). The caller closes the descriptor and reads no more than `*size`.
PLATFORM_API int OpenInputFile(const std::string& path, uint64_t* size,
                               std::string* problem = nullptr);
// What a file of this mode (FileInfo::mode) is, for a message: "a FIFO",
// "a folder", "a character device", "a regular file", ...
PLATFORM_API const char* FileKindText(uint32_t mode);
// The same as a read-only stream ("rb") that ends at that size; null, with
// `*problem` set, where OpenInputFile refuses. The caller closes it.
PLATFORM_API std::FILE* OpenInputStream(const std::string& path, std::string* problem = nullptr);
// Reads the whole file as OpenInputFile opens it, up to the size it had
// then; false when it cannot be opened or read, with `*problem` set.
PLATFORM_API bool ReadWholeFile(const std::string& path, std::string* bytes,
                                std::string* problem = nullptr);

// ---- Writing, with fault injection ------------------------------------
// Every file that the system writes goes through OutFile, so that tests can
// make writes, closes and renames fail (tests run as root, so permission
// bits do not stop a write).

struct FileFaults {
  int64_t failWriteAfterBytes = -1;  // a write past this many bytes fails (-1: never)
  bool failClose = false;
  bool failRename = false;
  std::string pathContains;  // apply only to paths containing this text ("" = all)
  bool failSync = false;     // forcing a user's file to the disk fails
};
// Installs faults for this process; null removes them.
PLATFORM_API void SetFileFaults(const FileFaults* faults);

class PLATFORM_API OutFile {
public:
  OutFile() = default;
  ~OutFile();  // closes without reporting
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  bool Open(const std::string& path, bool append = false);
  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Flushes and closes; false when any write or the close failed, with
  // errno the system's reason of the first failure (ENOSPC for a full disk).
  bool Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }

private:
  friend class AtomicFile;
  // Takes over `fd`, a file this library has just made for writing (it is
  // not truncated again, which would cost a flush of it on some file
  // systems); false, with `fd` closed, when it cannot.
  bool Adopt(int fd, const std::string& path);
  // Close, first taking the information of the file written, as a query
  // of it would answer, into `*info` (`*taken` tells whether it could).
  bool CloseTakingInfo(FileInfo* info, bool* taken);
  // Writes the buffered bytes to the file; false when the file refused any.
  bool Flush();
  // Hands bytes to the file, through the buffer unless they fill it.
  bool Put(const void* data, size_t size);

  // The bytes go through a buffer of this library's own: a stdio stream
  // would ask the file's mode and size class for every file it opens.
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
  size_t buffered_ = 0;
  std::string path_;
  std::string changed_;  // the file the writes change: path_, or the file a link there names
  int64_t written_ = 0;
  bool failed_ = false;
  int error_ = 0;  // the system's reason of the first failure (errno)
  // Marks the file failed, keeping the reason of the first failure.
  void Fail(int error);
};

// What a written file is to the user, which decides how a write treats a
// symbolic link in the target's place and whether the bytes are forced to
// the disk.
// - kBuildOutput: anything the build or a tool makes and can make again.
//   A link in the target's place is replaced by the new file, never written
//   through (the file it names is left as it was), and the file is not
//   forced to the disk: it is written once, through a temporary name and a
//   rename, and a crash costs only a rebuild. An output made again with
//   exactly the bytes of the file in its place keeps that file instead of
//   the rename (a rename over an existing file forces the new data to the
//   disk on some file systems): the file gets the last-write time the new
//   one would have had, so that every rule that compares times takes it
//   for just made, and the temporary goes. Kept only where that leaves
//   what the rename would: a regular file with one name and the new file's
//   permissions, owner and group; anything else is replaced as described.
// - kUserFile: a file the user keeps (the project file, the resource
//   definition files, the user configuration). A link is followed, so that
//   the file it names is replaced and the link stays, as a user who linked
//   the file expects; the bytes are put on the disk before the rename. A
//   file that already holds exactly the new bytes is left as it is, time
//   and all: a save that changes nothing writes nothing. Otherwise a file
//   whose permission bits keep the writer from writing it
//   (IsKeptFromWriting) is not replaced: the commit fails with EACCES, for
//   the rename would bypass the file's own permission.
enum class WriteKind { kBuildOutput, kUserFile };

// True when the file exists (links followed) and its permission bits keep
// this process from writing it: for the super-user, whom the system lets
// write any file, a file that no one may write (no write bit at all); for
// anyone else what the system answers for its effective user and groups.
PLATFORM_API bool IsKeptFromWriting(const std::string& path);

// Every failing write, commit or whole-file write of this library leaves
// errno at the system's reason of the failure, for the caller's message.
//
// Writes a file so that a failure never destroys the previous good one: the
// bytes go to a unique temporary file beside the target, which is renamed
// over the target on Commit. Without Commit (or on any failure) the
// temporary file is removed and the target stays as it was. A symbolic link
// in the target's place is treated as its kind says (see WriteKind). The
// temporary file's name is short whatever the target's; one left by a
// writer that was killed is removed the next time the same target is
// written, or when its folder is swept (RemoveStaleTemporaries).
class PLATFORM_API AtomicFile {
public:
  AtomicFile() = default;
  ~AtomicFile();  // discards an uncommitted temporary file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& target, WriteKind kind = WriteKind::kBuildOutput);
  bool Write(const void* data, size_t size) { return out_.Write(data, size); }
  bool Write(const std::string& text) { return out_.Write(text); }
  bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Close, then rename over the target (or keep a target of the same bytes,
  // see WriteKind); false on any failure.
  bool Commit();
  // The same, giving the new file (or the kept one) this last-write time
  // (a copy keeps its source's time).
  bool CommitWithTime(const FileTime* lastWrite);
  // Commit; and while the calling thread has a FileInfoScope open, that
  // scope's queries of the target (by its path as opened, resolved) answer
  // the new file's information, taken from the open file before the
  // rename (or from the kept file after its new time, see WriteKind),
  // without looking the file up again: for a caller whose file is
  // asked about right after it is written (an object whose stamp is
  // recorded). A symbolic link that a user's file is written through is
  // looked up as usual.
  bool CommitKeepingInfo();
  void Discard();
  const std::string& Target() const { return target_; }

private:
  bool Finish(const FileTime* lastWrite, bool keepInfo);

  OutFile out_;
  std::string target_, temp_;
  WriteKind kind_ = WriteKind::kBuildOutput;
};

// Removes from `folder` the temporary files of atomic writes whose writer
// ended before its commit (a run that was killed), whatever target they
// were made for: only names of the exact form those writes give them, of
// a writer process that no longer runs (or of this process when it does
// not hold the file open). Every other file stays. Answers how many went.
PLATFORM_API int RemoveStaleTemporaries(const std::string& folder);

// Why a write of `target` just failed, for a message: "a folder stands
// where the file goes" when a folder holds its place, else the system's
// reason that the failure left in errno ("No space left on device"), or
// "" when it left none. Reads errno first.
PLATFORM_API std::string WriteFailureReason(const std::string& target);
// The same as ": " and the reason, or "" when there is none.
PLATFORM_API std::string WriteFailureSuffix(const std::string& target);
// For a step that failed for a reason of its own or because a write failed
// (a converter, a generator): the folder in the target's place, or the
// reason `error` (an errno) when only a failed write gives it (a full disk,
// a read-only or failing disk); "" otherwise, for the step has said why.
PLATFORM_API std::string WriteOnlyFailureReason(const std::string& target, int error);

// The whole text at once, through AtomicFile.
PLATFORM_API bool WriteWholeFile(const std::string& path, const std::string& bytes,
                                 WriteKind kind = WriteKind::kBuildOutput);

// For a caller that writes a build output to a temporary file of its own
// beside the target and then renames it there: when the file at `target`
// already holds exactly the temporary's bytes, that file is kept in place
// of the rename, as AtomicFile's commit and RenameReplace keep a build
// output: it gets the last-write time now and the temporary is removed;
// true then. False, with both files as they were, when the target is not
// kept (missing, other bytes, a link, a file of other permissions or more
// names, or a rename fault injected): the caller renames as before.
PLATFORM_API bool KeepUnchangedOutput(const std::string& temp, const std::string& target);

// Renames with the injected rename fault applied (used by AtomicFile and by
// callers that write their own temporary file). A symbolic link at `to` is
// treated as the kind says: a build output replaces the link itself, and a
// file there that holds exactly `from`'s bytes is kept (see WriteKind); a
// user's file replaces the file the link names (the link stays), and its
// bytes are put on the disk first. Either name may differ in case from the
// file on disk.
PLATFORM_API bool RenameReplace(const std::string& from, const std::string& to,
                                WriteKind kind = WriteKind::kBuildOutput);

}  // namespace platform
