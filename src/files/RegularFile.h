#pragma once

// Opening an input so that it can never hang the program: the open does
// not block (a named pipe, a terminal or a device name given as a picture,
// overlay, colour map or settings file), and anything but a regular file is
// refused before a byte is read.

#include <string>

// A descriptor for reading (blocking again, as reads of a regular file are),
// or -1 with reason set: the system's ("No such file or directory", "Too
// many levels of symbolic links") or "it is a named pipe", "it is a folder".
int OpenRegularFile(const std::string& path, std::string& reason);

// Why path is no regular file to read ("it is a folder"), or the system's
// reason it cannot be looked at; empty for a regular file. Follows links.
std::string NotRegularReason(const std::string& path);
