#pragma once

// The one way this program writes a file: nothing is lost, nothing else is
// overwritten.
//
//   TSafeFile file(target);
//   if (!file.Open() || !file.Write(bytes, size) || !file.Commit())
//     report(file.Problem());   // "cannot write TARGET: No space left on device"
//
// The bytes go to a temporary file in the target's folder (a hidden name
// made from the target's, within the 255-byte name limit), created with
// O_EXCL|O_NOFOLLOW so that nothing planted under that name is followed or
// truncated. Commit() fsyncs it, renames it over the target and fsyncs the
// folder, so that after a power cut the target is either the old file or the
// whole new one. On every failure, on destruction without Commit(), and on a
// stop signal (see StopSignals.h) the temporary file is removed.
//
// A target that exists and is not a regular file (a folder, a device, a
// pipe, a symbolic link) is refused by Open() before anything is written.

#include <cstddef>
#include <string>
#include <vector>

class TSafeFile {
public:
  explicit TSafeFile(std::string target);
  ~TSafeFile();  // removes the temporary file unless committed
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Checks the target and creates the temporary file beside it.
  bool Open();
  // False when not open, after a failure, or once a stop signal has come.
  bool Write(const void* data, size_t size);
  // Makes the written bytes the target's, durably.
  bool Commit();

  const std::string& Target() const { return FTarget; }
  int Error() const { return FError; }  // errno of the first failure, 0 if none
  // The system's reason for the first failure ("No space left on device",
  // "it is a folder"), empty if none.
  const std::string& Reason() const { return FReason; }
  // "cannot write TARGET: REASON", empty if none.
  std::string Problem() const;

private:
  bool Fail(int error, const std::string& reason = {});
  void Discard();

  std::string FTarget;
  std::string FTemporary;
  int FDescriptor = -1;
  int FSlot = -1;  // the temporary's place in the stop-signal clean-up list
  int FError = 0;
  std::string FReason;
};

// The whole of a file in one go; false with problem set on failure.
bool WriteFileSafely(const std::string& target, const void* data, size_t size,
                     std::string& problem);

// Why target must not be written, or empty when it may: it exists and is not
// a regular file, or it is the same file as one of others (by device and
// inode where both exist, else by absolute, normalised name). The reasons
// read "it is a folder", "it is the same file as x.wav".
std::string RefusedTarget(const std::string& target, const std::vector<std::string>& others = {});
