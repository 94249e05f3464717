// Files and folders over POSIX calls. Every path is taken without regard to
// case (a query tries the path as given first, then ResolvePathCase), so
// that a project written on a case-insensitive file system finds its files
// here. Every write goes through OutFile, where tests can inject failures.
#include "platform/File.h"

#include "platform/FolderIndex.h"
#include "platform/Path.h"
#include "platform/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <map>
#include <unordered_map>

namespace platform {
namespace {

// ---- What the checks of this thread have read ----
//
// Each change this process makes through this library counts one up and,
// while any thread has a scope open, is logged under the changed file's
// final name (folded to lower case, so that every spelling of the name
// meets it). A thread's memory catches up with the log at its next query:
// it drops what it read of files of the changed names, and everything when
// the log cannot tell (a folder operation, a forgetting of everything, a
// log that has dropped changes the memory has not seen yet).

std::atomic<uint64_t> fileChanges{0};
std::atomic<int> openScopes{0};  // the scopes open in every thread
std::atomic<uint64_t> scopeNumbers{0};  // the last FileInfoScopeNumber handed out

struct NamedChange {
  uint64_t count = 0;  // the count of the name's latest change
  uint64_t name = 0;  // see FinalNameKey
};

struct ChangeLog {
  std::mutex lock;
  std::deque<NamedChange> recent;  // by count, oldest first
  // A memory that has seen fewer changes than this forgets everything.
  uint64_t forgetAllBelow = 0;
};

ChangeLog& Changes() {
  // Never destroyed: a thread may still write at process exit.
  static ChangeLog* log = new ChangeLog();
  return *log;
}

constexpr size_t kChangeLogEntries = 4096;

// The final name of a path as its changes are logged: a hash of the text
// after the last '/' or '\\' (and a leading drive "X:"), ASCII folded to
// lower case. Two names of one hash only forget more than they must. False
// for a path without a plain final name ("", ".", "..", a trailing
// separator), which a change cannot be logged by.
bool FinalNameKey(std::string_view path, uint64_t* key) {
  size_t start = path.find_last_of("/\\");
  start = start == std::string_view::npos ? 0 : start + 1;
  if (start == 0 && path.size() >= 2 && path[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[0]))) {
    start = 2;
  }
  const std::string_view name = path.substr(start);
  if (name.empty() || name == "." || name == "..") return false;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : name) hash = (hash ^ FoldAscii(static_cast<unsigned char>(c))) * 1099511628211ull;
  *key = hash;
  return true;
}

// Counts a change; `path` names the file changed, or is null when every
// file may have changed (folders made, removed or renamed, changes by
// other means). With no scope open anywhere nothing needs its name: a
// scope opened later starts with an empty memory.
void NoteChange(const std::string_view* path) {
  ChangeLog& log = Changes();
  uint64_t name = 0;
  const bool named =
      path && openScopes.load(std::memory_order_acquire) > 0 && FinalNameKey(*path, &name);
  std::lock_guard<std::mutex> hold(log.lock);
  const uint64_t count = fileChanges.load(std::memory_order_relaxed) + 1;
  if (!named) {
    log.recent.clear();
    log.forgetAllBelow = count;
  } else if (!log.recent.empty() && log.recent.back().name == name) {
    // The same file again (a write after a write): one entry, counted at
    // its latest change, tells every memory what the two would.
    log.recent.back().count = count;
  } else {
    log.recent.push_back(NamedChange{count, name});
    if (log.recent.size() > kChangeLogEntries) {
      log.forgetAllBelow = log.recent.front().count;
      log.recent.pop_front();
    }
  }
  fileChanges.store(count, std::memory_order_release);
}

void NoteFileChange(std::string_view path) { NoteChange(&path); }
void NoteEveryFileChange() { NoteChange(nullptr); }

// A change made through `path` to what it names, links followed (times,
// permissions, a write in place): when the path's final name is a link,
// the file changed has another name, and every file is taken as changed.
void NoteChangeThroughLinks(const std::string& native) {
  struct stat st;
  if (openScopes.load(std::memory_order_acquire) > 0 && lstat(native.c_str(), &st) == 0 &&
      S_ISLNK(st.st_mode)) {
    NoteEveryFileChange();
  } else {
    NoteFileChange(native);
  }
}

struct RememberedInfo {
  bool found = false;
  FileInfo info;
};

// Looked up by a view of the caller's text, so that a query that is
// answered from memory copies nothing. Not noexcept: the standard library
// then keeps each entry's hash beside it, so that a look-up in a memory of
// thousands of paths passes the other entries of its bucket by their hash,
// without reading (and hashing again) their texts.
struct PathTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The folders a scope's queries went to last, each held open, so that a
// file in one of them is stated by its name within the folder: the kernel
// then walks one name instead of the whole path, for each of thousands of
// files. They are closed with the memory of the scope.
class OpenFolders {
public:
  OpenFolders() = default;
  OpenFolders(const OpenFolders&) = delete;
  OpenFolders& operator=(const OpenFolders&) = delete;
  ~OpenFolders() { Close(); }
  // The open folder `folder`, or -1 when it cannot be opened.
  int Get(std::string_view folder) {
    for (Slot& slot : m_slots) {
      if (slot.fd >= 0 && slot.path == folder) return slot.fd;
    }
    Slot& slot = m_slots[m_next];
    m_next = (m_next + 1) % kSlots;
    if (slot.fd >= 0) ::close(slot.fd);
    slot.path.assign(folder);
    slot.fd = ::open(slot.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return slot.fd;
  }
  void Close() {
    for (Slot& slot : m_slots) {
      if (slot.fd >= 0) ::close(slot.fd);
      slot.fd = -1;
      slot.path.clear();
    }
  }

private:
  static constexpr int kSlots = 4;
  struct Slot {
    int fd = -1;
    std::string path;
  };
  Slot m_slots[kSlots];
  int m_next = 0;
};

struct InfoMemo {
  int depth = 0;  // the thread's open scopes
  uint64_t changes = 0;  // the changes seen
  uint64_t number = 0;  // see FileInfoScopeNumber
  std::unordered_map<std::string, RememberedInfo, PathTextHash, std::equal_to<>> entries;
  // The entries by the final name of their path (see FinalNameKey), each
  // by its key in `entries` (which stays where it is while its entry
  // lives), and those that no name can tell a change of: dropped at every
  // change.
  std::unordered_multimap<uint64_t, const std::string*> byName;
  std::vector<std::string> anyChange;
  OpenFolders folders;
  void Forget() {
    // clear() zeroes every bucket the table ever grew to. After a check of
    // thousands of files the table is large, while most forgets find only
    // the few entries read since the last: a table far larger than its
    // entries is dropped instead.
    if (entries.bucket_count() > 4 * entries.size() + 64) {
      decltype(entries)().swap(entries);
      decltype(byName)().swap(byName);
    } else {
      entries.clear();
      byName.clear();
    }
    anyChange.clear();
    folders.Close();
  }
  void ForgetName(uint64_t name) {
    auto range = byName.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
      const auto entry = entries.find(*it->second);
      if (entry != entries.end()) entries.erase(entry);
    }
    byName.erase(range.first, range.second);
    for (const std::string& key : anyChange) entries.erase(key);
    anyChange.clear();
  }
};

InfoMemo& ThreadMemo() {
  thread_local InfoMemo memo;
  return memo;
}

FileTime ToFileTime(const struct statx_timestamp& t) { return FileTime{t.tv_sec, t.tv_nsec}; }

bool StatxPath(const std::string& native, struct statx* st, OpenFolders* folders = nullptr,
               int flags = 0) {
  const size_t slash = native.rfind('/');
  // Only absolute paths: a relative one would follow a later change of the
  // working folder, which a held folder does not.
  if (folders && native[0] == '/' && slash != std::string::npos && slash > 0 &&
      slash + 1 < native.size()) {
    const int fd = folders->Get(std::string_view(native).substr(0, slash));
    if (fd >= 0) {
      return statx(fd, native.c_str() + slash + 1, flags, STATX_BASIC_STATS | STATX_BTIME, st) == 0;
    }
  }
  return statx(AT_FDCWD, native.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, st) == 0;
}

// The same, telling in `*named` whether the file is known by its path's
// final name alone: false when that name is a symbolic link (the file
// has another name) or the file has more than one name (a hard link);
// a link costs a second query, a plain file none.
bool StatxPathNamed(const std::string& native, struct statx* st, OpenFolders* folders,
                    bool* named) {
  if (!StatxPath(native, st, folders, AT_SYMLINK_NOFOLLOW)) return false;
  if (S_ISLNK(st->stx_mode)) {
    *named = false;
    return StatxPath(native, st, folders);
  }
  *named = !S_ISREG(st->stx_mode) || st->stx_nlink <= 1;
  return true;
}

void FillFileInfo(const struct statx& st, FileInfo* info);

// Most paths name their files in the case they have on disk: a plain stat
// answers them in one call. Only when it fails is the path resolved without
// regard to case (which stats again itself) and stated as resolved.
// With `named`, tells as StatxPathNamed does.
bool ReadFileInfo(const std::string& path, FileInfo* info, OpenFolders* folders = nullptr,
                  bool* named = nullptr) {
  struct statx st;
  // A path in Linux form already is its native text.
  std::string converted;
  const bool isNative = path.find('\\') == std::string::npos && (path.size() < 2 || path[1] != ':');
  if (!isNative) converted = ToNativePath(path);
  const std::string& native = isNative ? path : converted;
  if (native.empty()) return false;
  const auto query = [&](const std::string& text, OpenFolders* held) {
    return named ? StatxPathNamed(text, &st, held, named) : StatxPath(text, &st, held);
  };
  if (!query(native, folders)) {
    const std::string resolved = ResolveMissingPathCase(native);
    if (resolved == native || !query(resolved, nullptr)) return false;
  }
  FillFileInfo(st, info);
  return true;
}

// What a query answers of a file whose statx is `st`.
void FillFileInfo(const struct statx& st, FileInfo* info) {
  info->isRegular = S_ISREG(st.stx_mode);
  info->isDirectory = S_ISDIR(st.stx_mode);
  info->mode = st.stx_mode;
  info->size = st.stx_size;
  info->lastWrite = ToFileTime(st.stx_mtime);
  info->lastAccess = ToFileTime(st.stx_atime);
  info->creation = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : info->lastWrite;
  info->statusChange = ToFileTime(st.stx_ctime);
  info->device = (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
  info->inode = st.stx_ino;
}

// ---- Fault injection ----

std::mutex& FaultsMutex() {
  static std::mutex m;
  return m;
}
FileFaults* InstalledFaults() {
  static FileFaults faults;
  return &faults;
}
bool faultsActive = false;

std::string TargetOfTemp(const std::string& temp);

// The faults that apply to a path, or false when none do. A temporary file
// of an atomic write takes the faults of its target.
bool FaultsFor(const std::string& path, FileFaults* out) {
  std::lock_guard<std::mutex> lock(FaultsMutex());
  if (!faultsActive) return false;
  const FileFaults& f = *InstalledFaults();
  if (!f.pathContains.empty() && path.find(f.pathContains) == std::string::npos &&
      TargetOfTemp(path).find(f.pathContains) == std::string::npos) {
    return false;
  }
  *out = f;
  return true;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
}

// ---- Temporary files of atomic writes ----
//
// A temporary file lives in the folder of the file it will replace, so that
// the rename stays on one file system, under a short name whatever the
// length of the target's:
//   .<hash>-<pid>-<n>.tmp
// with eight hex digits of a hash of the target's file name, the writer's
// process id and a counter of that process. A run that is killed leaves its
// temporary behind; the next write of the same target removes every one of
// that target's whose writer is gone, and RemoveStaleTemporaries those of
// every target in a folder (a target that is not written again keeps its
// temporaries otherwise).

constexpr const char* kTempSuffix = ".tmp";

// The temporaries this process has open, which are never stale, each with
// the target it was made for.
std::mutex& LiveTempsMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::string>& LiveTemps() {
  static std::map<std::string, std::string> temps;
  return temps;
}

std::string TargetOfTemp(const std::string& temp) {
  std::lock_guard<std::mutex> lock(LiveTempsMutex());
  auto found = LiveTemps().find(temp);
  return found == LiveTemps().end() ? std::string() : found->second;
}

void ForgetTemp(const std::string& temp) {
  std::lock_guard<std::mutex> lock(LiveTempsMutex());
  LiveTemps().erase(temp);
}

// FNV-1a over the bytes of the name.
uint32_t NameHash(const std::string& name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

// The file that writing `path` must replace: a symbolic link is followed
// to the file it names (which need not exist yet), so that the link stays a
// link. "" for a chain of links that does not end.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buf[PATH_MAX];
    ssize_t n = readlink(current.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return current;
    std::string link(buf, static_cast<size_t>(n));
    if (link[0] != '/') {
      size_t slash = current.rfind('/');
      link = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
    }
    current = link;
  }
  errno = ELOOP;
  return std::string();
}

// A run of decimal digits as a number, written as this library writes one
// (no sign, no space, no leading zero), up to `limit`; false otherwise.
bool ParseTempNumber(const char*& text, char end, unsigned long limit, unsigned long* value) {
  const char* start = text;
  unsigned long n = 0;
  while (*text >= '0' && *text <= '9') {
    n = n * 10 + static_cast<unsigned long>(*text - '0');
    if (n > limit) return false;
    ++text;
  }
  if (text == start || *text != end || (*start == '0' && text - start > 1)) return false;
  *value = n;
  return true;
}

// The writer of a temporary named `name`, when the name is exactly one
// that CreateTempBeside makes, ".<8 hex digits>-<pid>-<n>.tmp"; 0 for any
// other name (a user's file that only looks alike is never taken).
pid_t TempWriter(const std::string& name) {
  const size_t suffix = std::strlen(kTempSuffix);
  if (name.size() < 1 + 8 + 1 + suffix || name[0] != '.' ||
      name.compare(name.size() - suffix, suffix, kTempSuffix) != 0) {
    return 0;
  }
  for (size_t i = 1; i <= 8; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) ||
        std::isupper(static_cast<unsigned char>(name[i]))) {
      return 0;
    }
  }
  if (name[9] != '-') return 0;
  const std::string rest = name.substr(10, name.size() - 10 - suffix);
  const char* text = rest.c_str();
  unsigned long pid = 0, counter = 0;
  if (!ParseTempNumber(text, '-', INT_MAX, &pid) || pid == 0) return 0;
  ++text;
  if (!ParseTempNumber(text, '\0', UINT_MAX, &counter)) return 0;
  return static_cast<pid_t>(pid);
}

// Removes the temporaries among `names`, entries of `folder` (with its
// trailing '/'), whose writer has ended: another process that no longer
// exists, or this one when it does not hold the file open (a process id can
// come back after a reboot). Answers how many went.
int RemoveStaleTemps(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::string> stale;
  const pid_t self = ProcessId();
  for (const std::string& name : names) {
    pid_t writer = TempWriter(name);
    if (writer == 0) continue;
    std::string path = folder + name;
    if (writer == self) {
      std::lock_guard<std::mutex> lock(LiveTempsMutex());
      if (LiveTemps().count(path)) continue;
    } else if (kill(writer, 0) == 0 || errno != ESRCH) {
      continue;  // still running, or not ours to judge
    }
    stale.push_back(path);
  }
  int removed = 0;
  for (const std::string& path : stale) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) {
      ++removed;
      NoteFileChange(path);
    }
  }
  return removed;
}

// What a look at a target (lstat) found, for a caller that has just taken
// it, so that it is not asked for again.
struct TargetLook {
  bool found = false;
  struct stat st {};
};

// The file that writing `target` replaces: the target itself for a build
// output (a link there is replaced), the file a chain of links names for a
// user's file. "" for a chain of links that does not end.
std::string FileToReplace(const std::string& target, WriteKind kind) {
  return kind == WriteKind::kUserFile ? FollowLinks(target) : target;
}

// Whether the permission bits of the file found (`st`, links followed) keep
// this process from writing `path` (see IsKeptFromWriting).
bool ModeKeepsFromWriting(const std::string& path, const struct stat& st) {
  if (geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// The start of the names of the temporaries made for a file of this name,
// ".<hash>-".
std::string TempPrefix(const std::string& fileName) {
  char hash[16];
  std::snprintf(hash, sizeof hash, "%08x", NameHash(fileName));
  return std::string(".") + hash + "-";
}

// A new file beside the file that writing `target` replaces (see
// FileToReplace), created exclusively so that two writers never share one;
// its permissions follow the umask, or the replaced file's. Stale
// temporaries of the same target go first: with `temps`, the names of the
// target's folder that begin with its TempPrefix, as the look that resolved
// the target found them. The new file is handed back open for writing in
// `*fd`.
std::string CreateTempBeside(const std::string& target, WriteKind kind, int* fdOut,
                             const TargetLook* look, const std::vector<std::string>* temps) {
  static std::atomic<unsigned> counter{0};
  std::string file = FileToReplace(target, kind);
  if (file.empty()) return std::string();
  size_t slash = file.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string prefix = TempPrefix(file.substr(folder.size()));
  // A user's file may be a link to a file elsewhere: its temporaries are
  // beside that file.
  RemoveStaleTemps(folder, temps && file == target ? *temps : FolderEntriesWithPrefix(folder, prefix));
  // A link that a build output replaces lends the new file nothing, not
  // even the permissions of the file it names.
  struct stat st;
  bool hasTarget;
  if (look && file == target) {
    hasTarget = look->found && !S_ISLNK(look->st.st_mode);
    st = look->st;
  } else {
    hasTarget = lstat(file.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
  }
  prefix += std::to_string(ProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + prefix + std::to_string(counter++) + kTempSuffix;
    // Made and registered under the lock, so that another thread's sweep
    // never takes it for a stale one.
    std::lock_guard<std::mutex> lock(LiveTempsMutex());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    if (hasTarget) fchmod(fd, st.st_mode & 07777);
    *fdOut = fd;
    NoteFileChange(temp);
    LiveTemps().emplace(temp, target);
    return temp;
  }
  return std::string();
}

// Puts a written file's bytes on the disk, so that a crash after the rename
// cannot leave an empty file in the target's place.
bool SyncToDisk(const std::string& path) {
  FileFaults faults;
  if (FaultsFor(path, &faults) && faults.failSync) {
    errno = EIO;
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// Renames `from` to `file` with the injected rename fault applied; `named`
// is the target as the caller named it (a fault may name either). Unless
// `fileOnly` (a temporary this library made), what was renamed may be a
// folder, which changes the path of every file in it.
bool RenameWithFaults(const std::string& from, const std::string& named, const std::string& file,
                      bool fileOnly) {
  FileFaults faults;
  if ((FaultsFor(from, &faults) || FaultsFor(named, &faults)) && faults.failRename) {
    errno = EIO;
    return false;
  }
  const bool renamed = std::rename(from.c_str(), file.c_str()) == 0;
  struct stat st;
  if (!fileOnly && renamed && lstat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    NoteEveryFileChange();
  } else {
    // `named` needs no note of its own: it differs from `file` only in
    // case or by a link, whose paths are forgotten at every change.
    NoteFileChange(from);
    NoteFileChange(file);
  }
  return renamed;
}

// Reads up to `size` bytes at `offset`, again after an interruption or a
// short read; the count read (less only at the file's end), -1 on failure.
ssize_t ReadAt(int fd, char* bytes, size_t size, off_t offset) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = pread(fd, bytes + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Whether two open files of `size` bytes each hold the same bytes.
bool SameBytes(int a, int b, off_t size) {
  constexpr size_t kChunk = 64 * 1024;
  const auto left = std::make_unique<char[]>(2 * kChunk);
  char* right = left.get() + kChunk;
  for (off_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<off_t>(size - at, kChunk));
    if (ReadAt(a, left.get(), want, at) != static_cast<ssize_t>(want) ||
        ReadAt(b, right, want, at) != static_cast<ssize_t>(want) ||
        std::memcmp(left.get(), right, want) != 0) {
      return false;
    }
    at += static_cast<off_t>(want);
  }
  return true;
}

// Puts a build output in place by keeping the file already there, when
// that file holds exactly the bytes of `temp`, the new output just written
// beside it: the file gets the last-write time the rename would have given
// it (now, or `*lastWrite`) and `temp` goes. A build makes most outputs
// again with the same bytes, and on some file systems (ext4) a rename over
// an existing file forces the new file's data to the disk, which a build
// into an empty folder does not pay. The file is kept only where that
// leaves what the rename would leave: a regular file (a link there is
// replaced by the rename) with no other name (a hard link's other names
// would see the new time), with the new file's permissions, owner and
// group; and not when a rename fault is injected (the commit fails as it
// would). With `info`, the kept file's information after the change goes
// there (`*taken` tells whether it could be read). False, with nothing
// changed, when the file is not kept.
bool KeepEqualFile(const std::string& temp, const std::string& file, const FileTime* lastWrite,
                   FileInfo* info, bool* taken) {
  FileFaults faults;
  if ((FaultsFor(temp, &faults) || FaultsFor(file, &faults)) && faults.failRename) return false;
  struct stat old, made;
  if (lstat(file.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink != 1 ||
      stat(temp.c_str(), &made) != 0 || !S_ISREG(made.st_mode) || made.st_size != old.st_size ||
      (made.st_mode & 07777) != (old.st_mode & 07777) || made.st_uid != old.st_uid ||
      made.st_gid != old.st_gid) {
    return false;
  }
  const int fresh = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  const int kept = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened;
  // The file compared must be the one looked at: not another put there meanwhile.
  bool same = fresh >= 0 && kept >= 0 && fstat(kept, &opened) == 0 &&
              opened.st_dev == old.st_dev && opened.st_ino == old.st_ino &&
              SameBytes(fresh, kept, old.st_size);
  if (same) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // access time unchanged, as a write leaves it
    times[1].tv_sec = lastWrite ? static_cast<time_t>(lastWrite->seconds) : 0;
    times[1].tv_nsec = lastWrite ? static_cast<long>(lastWrite->nanoseconds) : UTIME_NOW;
    same = futimens(kept, times) == 0;
  }
  if (same && info) {
    struct statx st;
    *taken = statx(kept, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
    if (*taken) FillFileInfo(st, info);
  }
  if (fresh >= 0) close(fresh);
  if (kept >= 0) close(kept);
  if (!same) return false;
  unlink(temp.c_str());
  NoteFileChange(temp);
  NoteFileChange(file);
  return true;
}

// Whether the user's file `file` (links followed) already holds exactly the
// bytes of `temp`, its new text just written beside it: the save then
// leaves the file as it is, time and all, and `temp` goes. Not when a
// rename fault is injected (the save fails as it would).
bool SameUserFile(const std::string& temp, const std::string& file) {
  FileFaults faults;
  if ((FaultsFor(temp, &faults) || FaultsFor(file, &faults)) && faults.failRename) return false;
  struct stat old, made;
  if (stat(file.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || stat(temp.c_str(), &made) != 0 ||
      !S_ISREG(made.st_mode) || made.st_size != old.st_size) {
    return false;
  }
  const int fresh = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  const int kept = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const bool same = fresh >= 0 && kept >= 0 && SameBytes(fresh, kept, old.st_size);
  if (fresh >= 0) close(fresh);
  if (kept >= 0) close(kept);
  return same;
}

// What a commit of a user's file does to the file in its place (`file`,
// links followed), its new bytes in `temp`: keeps it when it holds them
// already (and `mayKeep`: no time is to be set), refuses to replace it when
// its permission bits keep this process from writing it (the rename would
// bypass them), else replaces it.
enum class UserFileFate { kReplace, kKeep, kRefuse };
UserFileFate UserFileFateOf(const std::string& temp, const std::string& file, bool mayKeep) {
  if (mayKeep && SameUserFile(temp, file)) return UserFileFate::kKeep;
  return IsKeptFromWriting(file) ? UserFileFate::kRefuse : UserFileFate::kReplace;
}

bool CopyBytes(const std::string& from, AtomicFile* out) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  char buf[65536];
  bool ok = true;
  size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = out->Write(buf, n);
  ok = ok && !std::ferror(in);
  std::fclose(in);
  return ok;
}

// Brings a memory up to the changes counted since it last looked.
void CatchUp(InfoMemo* memo) {
  ChangeLog& log = Changes();
  std::lock_guard<std::mutex> hold(log.lock);
  if (memo->changes < log.forgetAllBelow) {
    memo->Forget();
    memo->number = scopeNumbers.fetch_add(1, std::memory_order_relaxed) + 1;
  } else {
    for (auto it = log.recent.rbegin(); it != log.recent.rend() && it->count > memo->changes; ++it)
      memo->ForgetName(it->name);
  }
  memo->changes = fileChanges.load(std::memory_order_relaxed);
}

// Takes `info`, the information of the file just renamed to `path` as its
// open descriptor gave it, as what the calling thread's scope reads of the
// path: the rename changed neither its times, size nor identity.
void RememberCommitted(const std::string& path, const FileInfo& info) {
  InfoMemo& memo = ThreadMemo();
  uint64_t name = 0;
  if (memo.depth == 0 || !FinalNameKey(path, &name)) return;
  // The rename is counted already: what the memory held of the name goes
  // first.
  if (memo.changes != fileChanges.load(std::memory_order_acquire)) CatchUp(&memo);
  RememberedInfo known;
  known.found = true;
  known.info = info;
  const auto [entry, added] = memo.entries.insert_or_assign(path, known);
  if (added) memo.byName.emplace(name, &entry->first);
}

// The files listed as changed, and the time they report at the least.
struct ChangedFiles {
  std::atomic<bool> any{false};
  std::mutex lock;
  std::vector<FileIdentity> files;  // sorted by device, then inode
  FileTime since;
};

ChangedFiles& Changed() {
  static ChangedFiles changed;
  return changed;
}

bool IdentityLess(const FileIdentity& a, const FileIdentity& b) {
  return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

// A listed file's last-write time moved up to the list's time.
void ApplyChangedTime(FileInfo* info) {
  ChangedFiles& changed = Changed();
  if (!changed.any.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(changed.lock);
  const FileIdentity id{info->device, info->inode};
  if (!std::binary_search(changed.files.begin(), changed.files.end(), id, IdentityLess)) return;
  const FileTime& since = changed.since;
  if (info->lastWrite.seconds < since.seconds ||
      (info->lastWrite.seconds == since.seconds && info->lastWrite.nanoseconds < since.nanoseconds)) {
    info->lastWrite = since;
  }
}

// The information as the disk (or the calling thread's scope) gives it.
bool GetFileInfoAsRead(std::string_view path, FileInfo* info);

}  // namespace

void SetChangedFiles(const std::vector<FileIdentity>& files, const FileTime& since) {
  ChangedFiles& changed = Changed();
  std::lock_guard<std::mutex> hold(changed.lock);
  changed.files = files;
  std::sort(changed.files.begin(), changed.files.end(), IdentityLess);
  changed.since = since;
  changed.any.store(!changed.files.empty(), std::memory_order_release);
}

void ClearChangedFiles() { SetChangedFiles({}, FileTime{}); }

bool GetFileInfo(std::string_view path, FileInfo* info) {
  const bool found = GetFileInfoAsRead(path, info);
  if (found) ApplyChangedTime(info);
  return found;
}

namespace {

bool GetFileInfoAsRead(std::string_view path, FileInfo* info) {
  InfoMemo& memo = ThreadMemo();
  if (memo.depth == 0) return ReadFileInfo(std::string(path), info);
  if (memo.changes != fileChanges.load(std::memory_order_acquire)) CatchUp(&memo);
  auto known = memo.entries.find(path);
  if (known == memo.entries.end()) {
    RememberedInfo read;
    std::string text(path);
    bool named = true;
    read.found = ReadFileInfo(text, &read.info, &memo.folders, &named);
    // A folder's information changes with every file made or removed in
    // it, under any name.
    uint64_t name = 0;
    if (!named || (read.found && read.info.isDirectory) || !FinalNameKey(text, &name)) {
      memo.anyChange.push_back(text);
      known = memo.entries.emplace(std::move(text), read).first;
    } else {
      known = memo.entries.emplace(std::move(text), read).first;
      memo.byName.emplace(name, &known->first);
    }
  }
  if (known->second.found) *info = known->second.info;
  return known->second.found;
}

}  // namespace

FileInfoScope::FileInfoScope() {
  InfoMemo& memo = ThreadMemo();
  if (memo.depth++ == 0) {
    memo.Forget();
    // Counted open before the count is taken, under the log's lock: a
    // change counted after it is logged by name for this memory.
    openScopes.fetch_add(1, std::memory_order_acq_rel);
    memo.number = scopeNumbers.fetch_add(1, std::memory_order_relaxed) + 1;
    std::lock_guard<std::mutex> hold(Changes().lock);
    memo.changes = fileChanges.load(std::memory_order_relaxed);
  }
}

FileInfoScope::~FileInfoScope() {
  InfoMemo& memo = ThreadMemo();
  if (--memo.depth == 0) {
    memo.Forget();
    memo.number = 0;
    openScopes.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void ForgetFileInfo() { NoteEveryFileChange(); }

void ForgetFileInfo(const std::string& path) { NoteChangeThroughLinks(ResolvePathCase(path)); }

uint64_t FileInfoScopeNumber() {
  InfoMemo& memo = ThreadMemo();
  if (memo.depth == 0) return 0;
  if (memo.changes != fileChanges.load(std::memory_order_acquire)) CatchUp(&memo);
  return memo.number;
}

bool PathFileExists(const std::string& path) {
  FileInfo info;
  return GetFileInfo(path, &info);
}

bool FileExists(const std::string& path) {
  FileInfo info;
  return GetFileInfo(path, &info) && info.isRegular;
}

bool IsDirectory(const std::string& path) {
  FileInfo info;
  return GetFileInfo(path, &info) && info.isDirectory;
}

bool CreateDirectory(const std::string& path) {
  std::string native = ResolvePathCase(path);
  if (mkdir(native.c_str(), 0777) == 0) {
    NoteEveryFileChange();
    return true;
  }
  return errno == EEXIST && IsDirectory(native);
}

bool CreateDirectories(const std::string& path) {
  std::string native = ResolvePathCase(path);
  for (size_t pos = 1; pos <= native.size(); ++pos) {
    if (pos < native.size() && native[pos] != '/') continue;
    std::string prefix = native.substr(0, pos);
    if (!IsDirectory(prefix) && !CreateDirectory(prefix)) return false;
  }
  return true;
}

bool RemoveDirectory(const std::string& path) {
  const bool removed = rmdir(ResolvePathCase(path).c_str()) == 0;
  NoteEveryFileChange();
  return removed;
}

bool DeleteFile(const std::string& path) {
  // The name as given first (one look at it); only a name not there is
  // looked up without regard to case.
  std::string native = ToNativePath(path);
  struct stat st;
  if (native.empty() || lstat(native.c_str(), &st) != 0) {
    native = ResolvePathCase(native);
    if (lstat(native.c_str(), &st) != 0) return false;
  }
  if (S_ISDIR(st.st_mode)) return false;
  const bool removed = unlink(native.c_str()) == 0;
  NoteFileChange(native);
  return removed;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
  std::string source = ResolvePathCase(from);
  std::string target = ResolvePathCase(to);
  struct stat st;
  if (stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (failIfExists && PathFileExists(target)) return false;
  // A target that already holds the source's bytes and last-write time is
  // left as it is: writing it again would change nothing but its inode and
  // status-change time, which VaCmd's record takes for a change of the file.
  struct stat existing;
  if (lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      existing.st_size == st.st_size && existing.st_mtim.tv_sec == st.st_mtim.tv_sec &&
      existing.st_mtim.tv_nsec == st.st_mtim.tv_nsec) {
    std::string have, want;
    if (ReadWholeFile(target, &have) && ReadWholeFile(source, &want) && have == want) return true;
  }
  AtomicFile out;
  if (!out.Open(target) || !CopyBytes(source, &out)) return false;
  // The last-write time moves with the bytes: newer-file checks compare it.
  FileTime time{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
  return out.CommitWithTime(&time);
}

bool MoveFile(const std::string& from, const std::string& to) {
  std::string source = ResolvePathCase(from);
  std::string target = ResolvePathCase(to);
  if (RenameWithFaults(source, target, target, false)) return true;
  // Across file systems rename cannot work: copy, then remove the source.
  if (errno != EXDEV) return false;
  return CopyFile(source, target, false) && DeleteFile(source);
}

bool GetFileTime(const std::string& path, FileTime* lastWrite) {
  FileInfo info;
  if (!GetFileInfo(path, &info)) return false;
  if (lastWrite) *lastWrite = info.lastWrite;
  return true;
}

bool SetFileTime(const std::string& path, const FileTime& lastWrite) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time unchanged
  times[1].tv_sec = static_cast<time_t>(lastWrite.seconds);
  times[1].tv_nsec = static_cast<long>(lastWrite.nanoseconds);
  const std::string native = ResolvePathCase(path);
  const bool set = utimensat(AT_FDCWD, native.c_str(), times, 0) == 0;
  NoteChangeThroughLinks(native);
  return set;
}

bool GetFileSize(const std::string& path, uint64_t* size) {
  FileInfo info;
  if (!GetFileInfo(path, &info)) return false;
  if (size) *size = info.size;
  return true;
}

bool IsKeptFromWriting(const std::string& path) {
  const std::string native = ResolvePathCase(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  const int saved = errno;
  const bool kept = ModeKeepsFromWriting(native, st);
  errno = saved;
  return kept;
}

bool IsReadOnly(const std::string& path) {
  FileInfo info;
  return GetFileInfo(path, &info) && (info.mode & S_IWUSR) == 0;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  std::string native = ResolvePathCase(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  const bool set = chmod(native.c_str(), mode) == 0;
  NoteChangeThroughLinks(native);
  return set;
}

std::vector<std::string> ListDirectory(const std::string& folder, const std::string& pattern,
                                       ListKind kind) {
  std::vector<std::string> names;
  std::string native = ResolvePathCase(folder.empty() ? "." : folder);
  DIR* dir = opendir(native.c_str());
  if (!dir) return names;
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!WildcardMatch(pattern.c_str(), e->d_name)) continue;
    if (kind != ListKind::Both) {
      // The entry's own type answers for a plain file or folder; a link (or
      // a file system that does not tell) is followed, as stat follows it.
      bool isFolder = e->d_type == DT_DIR;
      if (e->d_type != DT_DIR && e->d_type != DT_REG) {
        struct stat st;
        if (stat(PathAppend(native, e->d_name).c_str(), &st) != 0) continue;
        isFolder = S_ISDIR(st.st_mode);
      }
      if (isFolder != (kind == ListKind::Folders)) continue;
    }
    names.push_back(e->d_name);
  }
  closedir(dir);
  // Names equal without regard to case keep a fixed order by their bytes.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int c = CompareNoCase(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

bool WildcardMatch(const char* pattern, const char* name) {
  if (!pattern || !name) return false;
  // "*.*" matches every name, with or without a dot, as on Windows.
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* star = nullptr;  // the last '*' seen, for backtracking
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && CompareNoCaseN(pattern, name, 1) == 0)) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

std::string GetCurrentDirectory() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return std::string();
  std::string cwd = buf;
  if (cwd.back() != '/') cwd += '/';
  return cwd;
}

std::string GetTempPath() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = (tmp && *tmp) ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string GetPrivateTempFolder() {
  const uid_t me = geteuid();
  const std::string folder = GetTempPath() + "va-" + std::to_string(me);
  // Twice at most: the second round finds the folder made in place of a
  // link or file of the user's own.
  for (int round = 0; round < 2; ++round) {
    // Looked at first: the folder is there on every call but the first,
    // and a making that fails because it is there would be a second call.
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) {
      if (errno != ENOENT) return std::string();
      if (mkdir(folder.c_str(), 0700) == 0) {
        NoteEveryFileChange();
      } else if (errno != EEXIST) {
        return std::string();
      }
      if (lstat(folder.c_str(), &st) != 0) return std::string();
    }
    // Another user's entry is not ours to change, whatever it is.
    if (st.st_uid != me) return std::string();
    if (S_ISDIR(st.st_mode)) {
      if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0) return std::string();
      return folder + "/";
    }
    // A link (never followed) or a file of the user's own: the folder
    // takes its place.
    if (unlink(folder.c_str()) != 0) return std::string();
    NoteEveryFileChange();
  }
  return std::string();
}

std::string GetTempFileName(const std::string& folder, const std::string& prefix) {
  std::string base = folder.empty() ? GetTempPath() : ResolvePathCase(folder);
  std::string pattern = PathAppend(base, prefix + "XXXXXX");
  int fd = mkstemp(pattern.data());
  if (fd < 0) return std::string();
  close(fd);
  NoteFileChange(pattern);
  return pattern;
}

int RemoveStaleTemporaries(const std::string& folder) {
  if (folder.empty()) return 0;
  std::string native = ResolvePathCase(folder);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  native += '/';
  // One reading of the folder, keeping the hidden names only: the folder's
  // index would fold and keep every name of a folder of thousands of build
  // outputs for this one sweep.
  std::vector<std::string> hidden;
  if (DIR* dir = opendir(native.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
        hidden.push_back(name);
      }
    }
    closedir(dir);
  }
  return RemoveStaleTemps(native, hidden);
}

const char* FileKindText(uint32_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

int OpenInputFile(const std::string& path, uint64_t* size, std::string* problem) {
  if (problem) problem->clear();
  // The path as given first; only a name not found that way is looked up
  // without regard to case.
  const std::string native = ToNativePath(path);
  // Without O_NONBLOCK, opening a FIFO waits in open(2) for a writer; with
  // it the open returns at once and the kind is known from the open file,
  // so that no file put in the path's place between a look and the open
  // is read. On a regular file the flag changes nothing.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = native.empty() ? -1 : open(native.c_str(), kFlags);
  int error = native.empty() ? ENOENT : errno;
  if (fd < 0 && (error == ENOENT || error == ENOTDIR)) {
    const std::string resolved = ResolveMissingPathCase(native);
    if (resolved != native) {
      fd = open(resolved.c_str(), kFlags);
      if (fd < 0) error = errno;
    }
  }
  if (fd < 0) {
    if (problem) *problem = std::strerror(error);
    errno = error;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    if (problem) *problem = std::strerror(error);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    if (problem) *problem = std::string("not a regular file (") + FileKindText(st.st_mode) + ")";
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

namespace {

// A stream over an input file that ends where the file ended when it was
// opened, whatever is appended to it meanwhile.
struct InputCookie {
  int fd = -1;
  uint64_t size = 0;
  uint64_t at = 0;
};

ssize_t ReadInputCookie(void* cookie, char* buffer, size_t size) {
  auto* input = static_cast<InputCookie*>(cookie);
  if (input->at >= input->size) return 0;
  const size_t wanted = static_cast<size_t>(std::min<uint64_t>(size, input->size - input->at));
  for (;;) {
    const ssize_t n = pread(input->fd, buffer, wanted, static_cast<off_t>(input->at));
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) input->at += static_cast<uint64_t>(n);
    return n;
  }
}

int SeekInputCookie(void* cookie, off64_t* offset, int whence) {
  auto* input = static_cast<InputCookie*>(cookie);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(input->at);
  if (whence == SEEK_END) base = static_cast<int64_t>(input->size);
  const int64_t target = base + *offset;
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  input->at = static_cast<uint64_t>(target);
  *offset = target;
  return 0;
}

int CloseInputCookie(void* cookie) {
  auto* input = static_cast<InputCookie*>(cookie);
  const int result = close(input->fd);
  delete input;
  return result;
}

// The bound of a pseudo file's text, which is a few kilobytes.
constexpr uint64_t kLargestPseudoFile = uint64_t{1} << 20;

bool IsPseudoFile(int fd) {
  struct statfs fs;
  return fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
}

}  // namespace

std::FILE* OpenInputStream(const std::string& path, std::string* problem) {
  uint64_t size = 0;
  const int fd = OpenInputFile(path, &size, problem);
  if (fd < 0) return nullptr;
  auto* cookie = new InputCookie{fd, size, 0};
  const cookie_io_functions_t functions = {&ReadInputCookie, nullptr, &SeekInputCookie,
                                           &CloseInputCookie};
  std::FILE* stream = fopencookie(cookie, "rb", functions);
  if (!stream) {
    const int error = errno;
    CloseInputCookie(cookie);
    if (problem) *problem = std::strerror(error);
  }
  return stream;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* problem) {
  uint64_t size = 0;
  const int fd = OpenInputFile(path, &size, problem);
  if (fd < 0) return false;
  // Read straight into room for the whole file as it was when opened, and
  // never past it: a file that grows meanwhile (a log, a hostile writer)
  // is read in the size it had.
  if (size >= static_cast<uint64_t>(std::string().max_size())) {
    close(fd);
    if (problem) *problem = std::strerror(EFBIG);
    errno = EFBIG;
    return false;
  }
  // The system's own pseudo files (/proc, /sys) say 0 for their size and
  // are read to their end, within a bound.
  const bool pseudo = size == 0 && IsPseudoFile(fd);
  if (pseudo) size = kLargestPseudoFile;
  std::string data;
  // A large file's room is filled in huge pages: the faults of filling it
  // page by page cost more than reading it.
  data.reserve(static_cast<size_t>(size));
  if (size >= kHugePageBytes) AdviseHugePages(data.data(), data.capacity());
  data.resize(static_cast<size_t>(size));
  size_t used = 0;
  bool ok = true;
  while (used < data.size()) {
    const ssize_t n = read(fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (problem) *problem = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;  // the file was cut short meanwhile (or a pseudo file ended)
    used += static_cast<size_t>(n);
  }
  if (ok && pseudo && used == data.size()) {
    if (problem) *problem = std::strerror(EFBIG);
    ok = false;
  }
  close(fd);
  data.resize(used);
  if (ok && bytes) *bytes = std::move(data);
  return ok;
}

// ---- Writing ----

void SetFileFaults(const FileFaults* faults) {
  std::lock_guard<std::mutex> lock(FaultsMutex());
  faultsActive = faults != nullptr;
  *InstalledFaults() = faults ? *faults : FileFaults();
}

namespace {
constexpr size_t kOutBufferBytes = 64 * 1024;
}  // namespace

OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutFile::Open(const std::string& path, bool append) {
  if (IsOpen()) Close();
  path_ = ResolvePathCase(path);
  written_ = 0;
  buffered_ = 0;
  failed_ = false;
  error_ = 0;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  const int error = errno;
  // The bytes go to the file a link at the path names, under that name.
  changed_ = FollowLinks(path_);
  if (changed_.empty()) changed_ = path_;
  NoteFileChange(changed_);
  if (fd_ < 0) Fail(error);
  return fd_ >= 0;
}

bool OutFile::Adopt(int fd, const std::string& path) {
  if (IsOpen()) Close();
  path_ = path;
  changed_ = path;
  written_ = 0;
  buffered_ = 0;
  failed_ = false;
  error_ = 0;
  fd_ = fd;
  return true;
}

namespace {
// Writes all the bytes, again after an interruption; false when the file
// refused any.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

bool OutFile::Flush() {
  const bool ok = WriteAll(fd_, buffer_.get(), buffered_);
  buffered_ = 0;
  return ok;
}

bool OutFile::Put(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  if (buffered_ + size <= kOutBufferBytes) {
    if (size == 0) return true;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kOutBufferBytes);
    std::memcpy(buffer_.get() + buffered_, bytes, size);
    buffered_ += size;
    return true;
  }
  if (!Flush()) return false;
  if (size < kOutBufferBytes) return Put(data, size);
  // Bytes that would fill the buffer go to the file at once.
  return WriteAll(fd_, bytes, size);
}

bool OutFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) {
    if (error_ != 0) errno = error_;
    return false;
  }
  NoteFileChange(changed_);
  FileFaults faults;
  if (FaultsFor(path_, &faults) && faults.failWriteAfterBytes >= 0 &&
      written_ + static_cast<int64_t>(size) > faults.failWriteAfterBytes) {
    // As a full disk would: what fits is written, then the write fails.
    size_t fits = static_cast<size_t>(std::max<int64_t>(0, faults.failWriteAfterBytes - written_));
    if (Put(data, fits)) written_ += static_cast<int64_t>(fits);
    Fail(ENOSPC);
    return false;
  }
  if (Put(data, size)) {
    written_ += static_cast<int64_t>(size);
  } else {
    Fail(errno);
  }
  return !failed_;
}

void OutFile::Fail(int error) {
  if (!failed_ || error_ == 0) error_ = error;
  failed_ = true;
  errno = error_;
}

bool OutFile::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return Write(text);
}

bool OutFile::Close() {
  bool taken = false;
  return CloseTakingInfo(nullptr, &taken);
}

bool OutFile::CloseTakingInfo(FileInfo* info, bool* taken) {
  *taken = false;
  if (fd_ < 0) return false;
  bool ok = Flush();
  if (ok && info) {
    struct statx st;
    *taken = statx(fd_, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
    if (*taken) FillFileInfo(st, info);
  }
  int error = ok ? 0 : errno;
  if (::close(fd_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  fd_ = -1;
  NoteFileChange(changed_);
  FileFaults faults;
  if (ok && FaultsFor(path_, &faults) && faults.failClose) {
    ok = false;
    error = EIO;
  }
  if (!ok) Fail(error);
  if (failed_) errno = error_;
  return !failed_;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::string& target, WriteKind kind) {
  Discard();
  // The target as named is looked at once: that look both resolves its
  // name and tells the temporary whether there is a file to take the
  // permissions of.
  const std::string native = ToNativePath(target);
  TargetLook look;
  look.found = !native.empty() && lstat(native.c_str(), &look.st) == 0;
  // A target still to be made is looked up in its folder's names, which
  // tell the stale temporaries of its name too.
  std::vector<std::string> temps;
  bool tempsFound = false;
  if (look.found) {
    target_ = native;
  } else {
    tempsFound = ResolveMissingPathCase(native, &TempPrefix, &target_, &temps);
  }
  kind_ = kind;
  int fd = -1;
  temp_ = CreateTempBeside(target_, kind_, &fd, target_ == native ? &look : nullptr,
                           tempsFound ? &temps : nullptr);
  if (temp_.empty()) return false;
  if (out_.Adopt(fd, temp_)) return true;
  Discard();
  return false;
}

bool AtomicFile::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return Write(text);
}

bool AtomicFile::Commit() { return Finish(nullptr, false); }

bool AtomicFile::CommitWithTime(const FileTime* lastWrite) { return Finish(lastWrite, false); }

bool AtomicFile::CommitKeepingInfo() { return Finish(nullptr, true); }

bool AtomicFile::Finish(const FileTime* lastWrite, bool keepInfo) {
  if (temp_.empty()) return false;
  // The information is taken only for a scope to keep, and only of a file
  // whose time is not set after it is taken.
  FileInfo info;
  bool taken = false;
  const bool wantInfo = keepInfo && ThreadMemo().depth > 0;
  bool ok = wantInfo && !lastWrite ? out_.CloseTakingInfo(&info, &taken) : out_.Close();
  // A build output that the file in its place already holds keeps that
  // file, with the time the new one would have had.
  if (ok && kind_ == WriteKind::kBuildOutput &&
      KeepEqualFile(temp_, target_, lastWrite, wantInfo ? &info : nullptr, &taken)) {
    if (taken) RememberCommitted(target_, info);
    ForgetTemp(temp_);
    temp_.clear();
    return true;
  }
  // A user's file that holds the new bytes already is left as it is; one
  // that its permission bits keep from writing is not replaced.
  if (ok && kind_ == WriteKind::kUserFile) {
    const std::string file = FileToReplace(target_, kind_);
    const UserFileFate fate = file.empty() ? UserFileFate::kReplace : UserFileFateOf(temp_, file, !lastWrite);
    if (fate != UserFileFate::kReplace) {
      Discard();
      if (fate == UserFileFate::kKeep) return true;
      errno = EACCES;
      return false;
    }
  }
  if (ok && lastWrite) ok = SetFileTime(temp_, *lastWrite);
  // Only a user's file is forced to the disk: a build output lost to a
  // crash is made again by the next build.
  if (ok && kind_ == WriteKind::kUserFile) ok = SyncToDisk(temp_);
  // Both names are exact already (the target was resolved when opened).
  bool renamedAsNamed = false;
  if (ok) {
    std::string file = FileToReplace(target_, kind_);
    ok = !file.empty() && RenameWithFaults(temp_, target_, file, true);
    renamedAsNamed = ok && file == target_;
  }
  if (!ok) {
    Discard();
    return false;
  }
  if (taken && renamedAsNamed) RememberCommitted(target_, info);
  ForgetTemp(temp_);
  temp_.clear();
  return true;
}

void AtomicFile::Discard() {
  // The reason of the failure that led here stays for the caller.
  const int error = errno;
  if (out_.IsOpen()) out_.Close();
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    NoteFileChange(temp_);
    ForgetTemp(temp_);
  }
  temp_.clear();
  errno = error;
}

std::string WriteFailureReason(const std::string& target) {
  const int error = errno;
  if (!target.empty() && IsDirectory(target)) return "a folder stands where the file goes";
  return error != 0 ? std::strerror(error) : std::string();
}

std::string WriteOnlyFailureReason(const std::string& target, int error) {
  if (!target.empty() && IsDirectory(target)) return "a folder stands where the file goes";
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EROFS:
      return std::strerror(error);
    default:
      return std::string();
  }
}

std::string WriteFailureSuffix(const std::string& target) {
  const std::string reason = WriteFailureReason(target);
  return reason.empty() ? reason : ": " + reason;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, WriteKind kind) {
  AtomicFile out;
  return out.Open(path, kind) && out.Write(bytes) && out.Commit();
}

bool KeepUnchangedOutput(const std::string& temp, const std::string& target) {
  return KeepEqualFile(temp, target, nullptr, nullptr, nullptr);
}

bool RenameReplace(const std::string& from, const std::string& to, WriteKind kind) {
  // Both names may differ in case from the files on disk, as for the other
  // file operations; an existing target of another case is replaced, never
  // joined by a second file.
  std::string source = ResolvePathCase(from);
  std::string file = FileToReplace(ResolvePathCase(to), kind);
  if (file.empty()) return false;
  if (kind == WriteKind::kBuildOutput && KeepEqualFile(source, file, nullptr, nullptr, nullptr)) {
    return true;
  }
  if (kind == WriteKind::kUserFile) {
    switch (UserFileFateOf(source, file, true)) {
      case UserFileFate::kKeep:
        unlink(source.c_str());
        NoteFileChange(source);
        return true;
      case UserFileFate::kRefuse:
        errno = EACCES;
        return false;
      case UserFileFate::kReplace:
        if (!SyncToDisk(source)) return false;
        break;
    }
  }
  return RenameWithFaults(source, to, file, false);
}

}  // namespace platform
