// Free utility functions of the common library: string lists and the flat
// texts handed to outside libraries, comma fields, number literals, and
// file-system helpers (files, folders, the library's own folder, absolute
// and relative paths, file search, numbered profile keys). None keeps state.
//
// Paths are texts in Windows or Linux form: both '\' and '/' separate, a
// drive "C:" is understood, and every file-system access goes through the
// platform layer, which matches names without regard to case.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"
#include "interfaces/outside/PropfileApi.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- String lists and flat texts ----------------------------------------

// The list as a multi-string: each text followed by a NUL, one more NUL at
// the end. Returns the size in bytes (sum of length+1, plus 1), or 0 for a
// null or empty list. With a buffer of `capacity` bytes the multi-string is
// written when it fits; when it does not, an empty multi-string (as many of
// its two NULs as fit) is written instead, so that a result above the
// capacity tells the caller the buffer was too small. Nothing is ever
// written past the capacity. Ask the size first with a null buffer.
size_t StringListToMultiString(I_CUStringList* list, char* buffer, size_t capacity);

// Empties the list, then adds each text of the multi-string up to the empty
// one. A null text leaves the list empty and returns 1; otherwise returns 1
// when the list holds at least one text.
int MultiStringToStringList(const char* text, C_CUStringList* list);
// The same for a multi-string held in `size` bytes: one that does not end
// with its empty text within them is refused (0, empty list).
int MultiStringToStringList(const char* text, size_t size, C_CUStringList* list);

// The texts joined by ',' with one final NUL. Returns the size (sum of
// length+1), or 0 for a null or empty list. The buffer rules are those of
// StringListToMultiString (a too-small or empty result writes up to two
// NULs).
size_t StringListToCommaText(I_CUStringList* list, char* buffer, size_t capacity);

// 1 when the lists differ, compared as comma texts without regard to case
// (order matters); 0 when equal; two empty lists are equal.
int StringListsDiffer(I_CUStringList* a, I_CUStringList* b);

// Field n (from 1) of a text whose fields are separated by ',' or ';',
// trimmed of spaces, tabs and line feeds. n below 1 gives the whole text
// trimmed; a missing field or a null text gives empty text.
C_CUString GetDelimitedField(const char* text, int n);
// Empties the list and adds fields 1, 2, ... until one is empty ("a,,b"
// gives only "a"). A null text leaves the list untouched.
void SplitToStringList(const char* text, C_CUStringList* list);

// Whether the text begins with the prefix, ASCII letters compared without
// regard to case; a null text begins with nothing.
bool StartsWithNoCase(const char* text, const char* prefix);
// The text with its ASCII letters in lower case (null gives empty text): a
// key for case-blind sets and maps of names and paths.
std::string FoldCase(const char* text);

// ---- Number literals -----------------------------------------------------
// Each fails for a value above 0xFFFFFFFF (refused, not wrapped) or for
// any other character; there is no sign. The value is written only on
// success.

// Digits 0-9, at least one.
bool ParseDecimal(const char* text, uint32_t* value);
// Hex digits after "0x"/"0X", or before a final 'h'/'H'; the prefix or
// suffix alone ("0x", "h") is 0.
bool ParseHex(const char* text, uint32_t* value);
// Digits 0 and 1 before a final 'b'/'B'; "b" alone is 0.
bool ParseBinary(const char* text, uint32_t* value);
// Decimal, else hexadecimal, else binary: "10" ten, "10h" sixteen, "10b" two.
bool ParseNumber(const char* text, uint32_t* value);

// ---- Files and folders ---------------------------------------------------

// True when the path names an existing regular file (no access asked);
// false for an empty path and for a folder.
bool FileExists(const char* path);
// The folder as given, with a separator added when it does not end with
// one, in the folder's own style: a backslash when its text uses
// backslashes, '/' otherwise. An empty folder stays empty.
std::string WithSeparator(const std::string& folder);
// True when the two texts name the same path: without regard to case, '\'
// and '/' alike, a run of separators counting as one. Null is the empty
// text.
bool SameFilePath(const char* a, const char* b);
// The file's length through the file-attribute access (Propfile.h); -1 when
// it cannot be read.
int64_t CUGetFileLength(const char* path);
// The file's times through the file-attribute access; each out place may be
// null. Non-zero on success.
int CUGetFileTimes(const char* path, CUFileTime* creation, CUFileTime* lastAccess,
                   CUFileTime* lastWrite);
// True when a was last written after b; false when a's time cannot be read,
// true when only b's cannot.
bool IsFileNewer(const char* a, const char* b);
// The last-write time that IsFileNewer compares a file by, for a file that
// many are compared with: nothing when it cannot be read.
std::optional<CUFileTime> CUGetLastWriteTime(const char* path);
// IsFileNewer(a, b) with b's time read before (CUGetLastWriteTime).
bool IsFileNewerThan(const char* a, const std::optional<CUFileTime>& b);
// True when some file of the list is newer than the path (IsFileNewer).
bool IsAnyFileNewer(I_CUStringList* list, const char* path);
// A data dependency that the build makes itself and that no time or
// existence test looks at: a silence file (".sil") or a generated silence
// melody ("_MIDI_SIL*.mid"), compared without regard to case.
bool IsGeneratedSilence(const char* path);
// 0 for an empty path, 1 when the file existed (a deletion was attempted),
// 2 when it did not exist.
int DeleteFileIfExists(const char* path);
// 1 when the path names an existing folder. A relative path is taken
// against the current folder.
int DirectoryExists(const char* path);
// Creates the folder and every missing parent; 0 when a part of the path is
// a file or a creation fails.
int MakeDirectoryPath(const char* path);
// 1 when the folder exists or could be made; otherwise the message box
// 41220 "Fail to make directory [%s]." under the caption "Error: ", and 0.
int EnsureFolder(const char* path);
// The folder of this library's module file (the handle recorded by
// CUInitModule; a null handle means the executable), in its real case; the
// current folder when the module's file is unknown. With withSeparator it
// ends with a separator, otherwise it does not. Returns `out`.
C_CUString& GetModuleDirectory(C_CUString& out, int withSeparator);
// 1 when the path has a drive or begins with '\' or '/'.
int IsAbsolutePath(const char* path);

// Path check kinds of ResolvePath and the profile readers (the ini getters
// use the same numbers).
constexpr int CHECK_NONE = 0;
constexpr int CHECK_ABSOLUTE = 2;        // made absolute, not checked
constexpr int CHECK_FILE = 3;            // must name an existing file; reported only
constexpr int CHECK_FOLDER = 4;          // must name an existing folder; reported only
constexpr int CHECK_FILE_STRICT = 5;     // as 3; callers drop or refuse a failing value
constexpr int CHECK_FOLDER_STRICT = 6;   // as 4; callers drop or refuse a failing value

// Makes `path` absolute against the folder (drive and directory) of `base`
// and checks it by `kind`, reporting failures in `mode` (CUMsgHandler.h):
// - a path with a drive or a leading '/' stays as it is;
// - leading ".." steps (".." followed by a separator or the end) each remove
//   one folder level; running out of levels restores the path, reports
//   41216 and returns 0;
// - an empty path becomes the base folder for kinds 2, 4 and 6, and fails
//   silently for the others;
// - kinds 3/5 need an existing file (41218), kinds 4/6 an existing folder
//   (41217).
// The changed path is left in place whatever the result.
int ResolvePath(const char* base, C_CUString& path, int kind, int mode);
// Rewrites an absolute path relative to the base folder ("..\C\f.txt"),
// when both begin with the same first component; otherwise leaves it. The
// ".." steps take the base's separator.
void MakeRelativePath(const char* base, C_CUString& path);
// Looks for a file: a name with a folder part as written; a name with an
// extension in each folder; otherwise each folder with each extension, in
// list order. Returns 1 and the path in `out` when found; 0 with the last
// candidate in `out` otherwise.
int LocateFile(const char* name, I_CUStringList* folders, I_CUStringList* extensions,
               C_CUString& out);

// Profile readers over the private-profile service (Profile.h). Values are
// read whole. With a check kind other than 0, field 1 of a value is
// resolved against the ini file's folder silently, else field 2 (or field 1
// again when there is no field 2) with the report mode.

// One key: 0 and empty text when it is missing or empty. The value is cut at
// a ';', and spaces and tabs before the cut are removed. 1, or 0 when kind 5
// or 6 fails.
int ReadProfileValue(const char* ini, const char* section, const char* key, C_CUString& out,
                     int kind, int mode);
// Keys prefix1, prefix2, ... until one is missing or empty, appended to the
// list (not emptied first); an entry whose kind 5 or 6 check fails is
// skipped. Returns 1.
int ReadProfileKeyList(const char* ini, const char* section, const char* prefix,
                       I_CUStringList* list, int kind, int mode);
// The same walk, appended to a plain list of texts. Returns true.
bool ReadNumberedFileList(const char* ini, const char* section, const char* prefix,
                          std::vector<C_CUString>& list, int kind, int mode);
