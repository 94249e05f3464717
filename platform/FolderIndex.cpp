// Folder listings kept current by inotify. A listing is keyed by the
// folder's device and inode, not by its path, so that a path that comes to
// name another folder (a rename, a new current folder) never finds the old
// one's names. The kernel pins a watched folder's inode, so its number
// cannot be reused before the folder's removal is queued as an event; each
// look-up takes the folder's identity first and then applies the queued
// events, so a listing it finds is never one of a folder that has gone.
#include "platform/FolderIndex.h"

#include "platform/Path.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform {
namespace {

// Folders remembered at once; the one used longest ago goes first.
constexpr size_t kMaxFolders = 64;
constexpr uint32_t kWatchMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;
// An event with the longest name a folder entry can have.
constexpr size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;

std::string FolderText(const std::string& folder) { return folder.empty() ? "." : folder; }

// Whether change notifications on a folder of this file system tell of
// every change. A network or user-space file system tells only of the
// changes made through this machine's kernel, so its folders are read at
// each look-up.
bool ReportsEveryChange(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Reading the folder itself, for when no listing can be kept.
bool ScanNoCase(const std::string& folder, const std::string& name, std::string* found,
                bool* folderExists) {
  DIR* dir = opendir(FolderText(folder).c_str());
  *folderExists = dir != nullptr;
  if (!dir) return false;
  bool any = false, exact = false;
  while (struct dirent* e = readdir(dir)) {
    if (exact || CompareNoCase(e->d_name, name.c_str()) != 0) continue;
    exact = name == e->d_name;
    if (exact || !any || std::strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

std::vector<std::string> ScanPrefix(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  DIR* dir = opendir(FolderText(folder).c_str());
  if (!dir) return names;
  while (struct dirent* e = readdir(dir))
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) names.push_back(e->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The names of one folder. Each name is one entry of a table that finds
// the names equal to a text without regard to case without folding a copy
// of it: a build that writes thousands of outputs into one folder makes
// and renames a temporary name for each, three changes to apply a file.
// The hidden names (beginning with '.', the temporaries among them) are
// also kept in byte order, for the look-ups of a prefix that begins with
// '.'; a folder holds few of them.
struct Listing {
  int watch = -1;
  uint64_t lastUse = 0;
  std::unordered_multiset<std::string, NoCaseHash, NoCaseEqual> names;
  std::set<std::string, std::less<>> hidden;

  void Add(std::string_view name) {
    auto same = names.equal_range(name);
    for (auto it = same.first; it != same.second; ++it)
      if (*it == name) return;
    names.emplace_hint(same.first, name);
    if (name[0] == '.') hidden.emplace(name);
  }
  void Remove(std::string_view name) {
    auto same = names.equal_range(name);
    for (auto it = same.first; it != same.second; ++it) {
      if (*it != name) continue;
      names.erase(it);
      if (name[0] == '.') {
        auto kept = hidden.find(name);
        if (kept != hidden.end()) hidden.erase(kept);
      }
      return;
    }
  }
};

using FolderKey = std::pair<dev_t, ino_t>;

class FolderIndex {
public:
  // With `prefixOf`, the names that begin with the prefix it makes of the
  // name found (else of `name`) go to `*withPrefix` as WithPrefix gives
  // them, from the same look at the folder.
  bool Find(const std::string& folder, const std::string& name, std::string* found,
            bool* folderExists, PrefixOfName prefixOf = nullptr,
            std::vector<std::string>* withPrefix = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Listing* listing = Current(folder);
    if (!listing) {
      const bool any = ScanNoCase(folder, name, found, folderExists);
      if (prefixOf && *folderExists) *withPrefix = ScanPrefix(folder, prefixOf(any ? *found : name));
      return any;
    }
    *folderExists = true;
    const bool any = FindIn(*listing, name, found);
    if (prefixOf) *withPrefix = Prefixed(*listing, folder, prefixOf(any ? *found : name));
    return any;
  }

  std::vector<std::string> WithPrefix(const std::string& folder, const std::string& prefix) {
    // Only hidden names are kept in order: any other prefix reads the folder.
    if (prefix.empty() || prefix[0] != '.') return ScanPrefix(folder, prefix);
    std::lock_guard<std::mutex> lock(mutex_);
    const Listing* listing = Current(folder);
    if (!listing) return ScanPrefix(folder, prefix);
    return Prefixed(*listing, folder, prefix);
  }

private:
  static bool FindIn(const Listing& listing, const std::string& name, std::string* found) {
    auto same = listing.names.equal_range(name);
    if (same.first == same.second) return false;
    // The exact name wins, else the first in byte order, as a read of the
    // folder would choose.
    const std::string* first = &*same.first;
    for (auto it = same.first; it != same.second; ++it) {
      if (*it == name) {
        first = &*it;
        break;
      }
      if (*it < *first) first = &*it;
    }
    *found = *first;
    return true;
  }

  static std::vector<std::string> Prefixed(const Listing& listing, const std::string& folder,
                                           const std::string& prefix) {
    // Only hidden names are kept in order: any other prefix reads the folder.
    if (prefix.empty() || prefix[0] != '.') return ScanPrefix(folder, prefix);
    std::vector<std::string> names;
    for (auto it = listing.hidden.lower_bound(prefix);
         it != listing.hidden.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
      names.push_back(*it);
    return names;
  }

  // The up-to-date listing of `folder`, or null when none can be kept.
  const Listing* Current(const std::string& folder) {
    struct stat st;
    if (stat(FolderText(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    if (!Ready()) return nullptr;
    // After the stat: the removal of a folder whose inode it found is queued.
    Drain();
    auto known = listings_.find(FolderKey(st.st_dev, st.st_ino));
    if (known != listings_.end()) {
      known->second.lastUse = ++uses_;
      return &known->second;
    }
    return Load(folder);
  }

  // An inotify instance of this process. A forked child shares its parent's
  // instance and queue, so it lets go of them and makes its own.
  bool Ready() {
    const pid_t self = ProcessId();
    if (owner_ != self) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      listings_.clear();
      watches_.clear();
      owner_ = self;
      fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    return fd_ >= 0;
  }

  // Watches the folder, then reads it: a change made while it is read is
  // queued and applied after, so the listing ends up current either way.
  const Listing* Load(const std::string& folder) {
    if (listings_.size() >= kMaxFolders) Evict();
    int dirFd = open(FolderText(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return nullptr;
    struct stat st;
    struct statfs fs;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", dirFd);
    const bool watchable = fstat(dirFd, &st) == 0 && fstatfs(dirFd, &fs) == 0 && ReportsEveryChange(fs);
    int watch = watchable ? inotify_add_watch(fd_, self, kWatchMask) : -1;
    DIR* dir = watch >= 0 ? fdopendir(dirFd) : nullptr;
    if (!dir) {
      if (watch >= 0) inotify_rm_watch(fd_, watch);
      close(dirFd);
      return nullptr;
    }
    const FolderKey key(st.st_dev, st.st_ino);
    Listing& listing = listings_[key];
    listing = Listing();
    listing.watch = watch;
    listing.lastUse = ++uses_;
    watches_[watch] = key;
    bool ok = true;
    for (;;) {
      errno = 0;
      struct dirent* e = readdir(dir);
      if (!e) {
        ok = errno == 0;
        break;
      }
      listing.Add(e->d_name);
    }
    closedir(dir);
    if (!ok) {
      Forget(key, true);
      return nullptr;
    }
    Drain();
    auto loaded = listings_.find(key);
    return loaded == listings_.end() ? nullptr : &loaded->second;
  }

  void Evict() {
    auto oldest = listings_.begin();
    for (auto it = listings_.begin(); it != listings_.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    if (oldest != listings_.end()) Forget(oldest->first, true);
  }

  void Forget(const FolderKey& key, bool removeWatch) {
    auto it = listings_.find(key);
    if (it == listings_.end()) return;
    watches_.erase(it->second.watch);
    if (removeWatch) inotify_rm_watch(fd_, it->second.watch);
    listings_.erase(it);
  }

  // Applies every queued change. A lost event (the queue ran over) leaves
  // no listing to be trusted: all are dropped with their instance.
  void Drain() {
    for (;;) {
      ssize_t n = read(fd_, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer_ + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          DropAll();
          return;
        }
        Apply(*event);
      }
      // A read hands over queued events until the queue is empty or the
      // next one does not fit; with room left for the largest event, the
      // queue was empty, and asking again would only be told so.
      if (static_cast<size_t>(n) + kLargestEvent <= sizeof buffer_) return;
    }
  }

  void Apply(const inotify_event& event) {
    auto watched = watches_.find(event.wd);
    if (watched == watches_.end()) return;
    const FolderKey key = watched->second;
    if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
      Forget(key, false);
      return;
    }
    auto listing = listings_.find(key);
    if (listing == listings_.end() || event.len == 0) return;
    // The kernel pads the name with zeros.
    const std::string_view name(event.name);
    if (name.empty()) return;
    if (event.mask & (IN_CREATE | IN_MOVED_TO)) listing->second.Add(name);
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) listing->second.Remove(name);
  }

  void DropAll() {
    close(fd_);
    listings_.clear();
    watches_.clear();
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }

  std::mutex mutex_;
  int fd_ = -1;
  pid_t owner_ = 0;
  uint64_t uses_ = 0;
  std::map<FolderKey, Listing> listings_;
  std::unordered_map<int, FolderKey> watches_;
  alignas(inotify_event) char buffer_[64 * 1024];
};

// Never destroyed: a look-up from another static object's destructor must
// still find it.
FolderIndex& Index() {
  static FolderIndex* index = new FolderIndex;
  return *index;
}

std::atomic<pid_t> processId{0};

void TakeProcessId() { processId.store(getpid(), std::memory_order_relaxed); }

}  // namespace

pid_t ProcessId() {
  static const bool registered = [] {
    TakeProcessId();
    return pthread_atfork(nullptr, nullptr, &TakeProcessId) == 0;
  }();
  // Without the fork handler every call asks the kernel.
  if (!registered) return getpid();
  return processId.load(std::memory_order_relaxed);
}

bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string* found) {
  bool folderExists = false;
  return Index().Find(folder, name, found, &folderExists);
}

bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string* found,
                           bool* folderExists) {
  return Index().Find(folder, name, found, folderExists);
}

bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string* found,
                           bool* folderExists, PrefixOfName prefixOf,
                           std::vector<std::string>* withPrefix) {
  return Index().Find(folder, name, found, folderExists, prefixOf, withPrefix);
}

std::vector<std::string> FolderEntriesWithPrefix(const std::string& folder, const std::string& prefix) {
  return Index().WithPrefix(folder, prefix);
}

}  // namespace platform
