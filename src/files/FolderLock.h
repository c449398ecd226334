#pragma once

// Runs that save into one folder take turns, so that the pictures of two
// runs on one output name never interleave (one run's main picture beside
// the other's channels). The lock is the kernel's advisory lock on the
// folder itself: it leaves no file behind and goes with the process.
// It is the folder's, not the output name's: byte-range locks (which could
// stand for one name each) are refused on a folder's descriptor, a lock file
// per name would be left behind by a killed run, and an abstract socket name
// does not reach runs in another network namespace sharing the folder. Runs
// on other names in the folder wait only while one saves.

#include <functional>
#include <string>

class TFolderLock {
public:
  // Takes the lock on folder ("" is the current folder), waiting while
  // another process holds it; waiting() is called once before the wait. A
  // folder that cannot be opened is not locked: its writes fail on their own.
  TFolderLock(const std::string& folder, const std::function<void()>& waiting);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  bool Locked() const { return FDescriptor >= 0; }

private:
  int FDescriptor = -1;
};
