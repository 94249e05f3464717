// The names in folders, remembered per folder so that looking a name up
// without regard to case, or finding the names that begin with a prefix,
// does not read the whole folder each time. A build that writes thousands
// of files into one folder would otherwise read it once for every new file.
//
// A remembered listing is kept up to date by the kernel's change
// notifications on that folder, so a file made, removed or renamed by any
// process is seen by the next look-up, however soon it comes (folder times
// are too coarse to tell two changes within one clock tick apart). Where
// notifications cannot be had, or would miss changes made elsewhere (a
// network or user-space file system), each look-up reads the folder.
//
// Internal to the platform library; every function is thread-safe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Makes the prefix of the names to list beside a name (see
// FindFolderEntryNoCase).
using PrefixOfName = std::string (*)(const std::string& name);

// The entry of `folder` ("" is the current folder) whose name equals `name`
// without regard to case (ASCII folding): `name` itself when it is there
// (a link that leads nowhere, say), else, when several match, the first in
// byte order, so that the choice is stable. False when none does or the
// folder cannot be read.
bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string* found);
// The same, telling in `*folderExists` whether `folder` is a folder that
// could be searched (when false, nothing was found).
bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string* found,
                           bool* folderExists);
// The same, and when the folder could be searched, the names of
// FolderEntriesWithPrefix(folder, prefixOf(the name found, else `name`))
// in `*withPrefix`, from the same look at the folder.
bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string* found,
                           bool* folderExists, PrefixOfName prefixOf,
                           std::vector<std::string>* withPrefix);

// The names in `folder` ("" is the current folder) that begin with
// `prefix`, bytes compared exactly, in byte order. Empty when the folder
// cannot be read. Only a prefix that begins with '.' is answered from the
// remembered names; any other reads the folder.
std::vector<std::string> FolderEntriesWithPrefix(const std::string& folder, const std::string& prefix);

// ResolvePathCase of a native path that was just found not to exist as
// given (its own first look is left out).
std::string ResolveMissingPathCase(const std::string& native);

// ResolveMissingPathCase into `*resolved`, for a caller that will then ask
// FolderEntriesWithPrefix(folder, prefixOf(final name)) of the resolved
// path's folder: when the path's folder exists as given, those names come
// from the same look at the folder, into `*withPrefix` (true); false when
// they were not taken.
bool ResolveMissingPathCase(const std::string& native, PrefixOfName prefixOf, std::string* resolved,
                            std::vector<std::string>* withPrefix);

// This process's id, without a system call each time: it is taken once and
// taken again in the child of every fork.
pid_t ProcessId();

}  // namespace platform
