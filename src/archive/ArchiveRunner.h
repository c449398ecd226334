#pragma once

// Decoding a whole archive: every recording below a folder, each by a
// program run of its own (the program itself with --report), several side
// by side, so that a crash or a hang costs only its own file. The results
// go into the output folder under each recording's relative path; a run
// that is stopped leaves no partial file there, and the next run decodes
// only what is not done.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Seconds one recording may take before its decode is stopped. A 15-minute
// 48 kHz stereo FLAC pass (45 MB) took 1.0 s on a machine whose 15 cores ran
// 26 other jobs, a 15-minute 11025 Hz pass 0.5-1 s: ten minutes is hundreds
// of times what any recording that will finish needs, even on a slow or
// busy machine.
inline constexpr int32_t DefaultArchiveTimeLimit = 600;

struct TArchiveOptions {
  std::filesystem::path Source;  // the archive's folder; only ever read
  std::filesystem::path Output;  // where results, records and the index go
  int32_t Jobs = 0;              // decodes side by side; 0: the processors this process may use
  int32_t TimeLimitSeconds = DefaultArchiveTimeLimit;
  std::string Program;                     // the decoding program (this one)
  std::vector<std::string> DecodeOptions;  // long options every decode gets (--format png, ...)
  bool Quiet = false;                      // no progress, no summary
};

// Runs the archive; returns the exit code: 0 when every recording was
// decoded into pictures, 1 when some failed (they are listed in the index),
// 2 for options that cannot work, 3 when the archive cannot be read, 4 when
// the output folder cannot be written, 128 + the signal when stopped.
int RunArchive(const TArchiveOptions& options, std::FILE* err);
