#pragma once

// The command-line forms of the archive: --archive SRC --output-dir OUT
// [--jobs N] [--time-limit SECONDS], and --archive-index OUT.

#include <cstdio>
#include <string>

#include "controller/ProgramOptions.h"

// True when the options ask for an archive run or an index rebuild.
bool IsArchiveCommand(const TProgramOptions& options);

// Runs it; program is the decoding program (this one). Returns the exit
// code; a usage problem is said on err with exit code 2.
int RunArchiveCommand(const TProgramOptions& options, const std::string& program, std::FILE* err);
