#pragma once

// Words for a file that is not a regular one, shared by the reader and the
// writer: "it is a folder", "it is a named pipe", ...

#include <sys/types.h>

#include <string>

std::string FileKindRefused(mode_t mode);
