#pragma once

// A temporary file that no name points to, for long data the program reads
// again later (a recording being replayed, a picture waiting for its turn):
// its pages stay in the file cache, where the system can write them out,
// instead of in the process's own memory. It is made with O_TMPFILE where
// the file system has it, else under a mkstemp name removed at once, so
// that nothing is left behind however the program ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TScratchFile {
public:
  // A file in folder (empty: ScratchFolder()), or null with reason set:
  // "cannot make a temporary file in FOLDER: REASON".
  static std::unique_ptr<TScratchFile> Create(const std::string& folder, std::string& reason);
  ~TScratchFile();
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;

  // The whole of size bytes at offset; false with Reason() set otherwise.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Up to size bytes from offset into dst: fewer at the end of the data, and
  // on a read error only those read before it (the system's reason then in
  // reason, when given). Safe from several threads at once.
  size_t ReadAt(uint64_t offset, void* dst, size_t size, std::string* reason = nullptr) const;
  // The system's reason for the last failed write, empty if none.
  const std::string& Reason() const { return FReason; }

private:
  explicit TScratchFile(int descriptor) : FDescriptor(descriptor) {}

  int FDescriptor;
  std::string FReason;
};

// Where scratch files go when no folder is given: $TMPDIR, else /var/tmp
// where it can be written, else /tmp.
std::string ScratchFolder();
