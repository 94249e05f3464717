// One command writes into a project at a time. A command that builds,
// cleans, compiles or saves takes an exclusive lock (flock) on the
// project's lock file first, "<project file>.lock" beside the project file,
// which no command deletes or replaces (the project file itself is replaced
// by each save, so a lock on it would not hold). The lock goes with the
// open file: the system releases it when the process ends, however it
// ends, so a killed command never leaves a project locked. A second command
// waits for it and says so once. The lock file holds the process id of its
// holder, for that line.
#pragma once

#include <cstdio>
#include <string>

class C_VaProjectLock {
 public:
  C_VaProjectLock() = default;
  ~C_VaProjectLock() { Release(); }
  C_VaProjectLock(const C_VaProjectLock&) = delete;
  C_VaProjectLock& operator=(const C_VaProjectLock&) = delete;

  // Takes the lock of the project file at `projectPath` (resolved, so that
  // every spelling of one project takes one lock). While another process
  // holds it, prints "Waiting for another VaCmd on <project> (pid N) to
  // finish." once to `err` and waits. True when held; false with the reason
  // in `error` when the lock file cannot be made or used, or when a stop was
  // requested (Ctrl-C) while waiting.
  bool Acquire(const std::string& projectPath, FILE* err, std::string& error);
  void Release();
  bool IsHeld() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// The lock file of the project file at `projectPath`: beside it, its name
// with ".lock" added.
std::string VaProjectLockPath(const std::string& projectPath);
