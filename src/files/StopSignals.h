#pragma once

// SIGINT and SIGTERM stop a run instead of killing it mid-write. The first
// signal is only noted: readers stop at the next block, TSafeFile refuses
// further writes and removes its temporary file, and the program exits with
// StopExitCode(). A second signal, for a program stuck elsewhere, removes the
// temporary files still open and ends the process at once with that code.

#include <string>

void InstallStopSignalHandlers();

// The signal received, 0 if none.
int StopSignal();
// 128 + the signal (130 for SIGINT, 143 for SIGTERM), 0 if none.
int StopExitCode();
// "stopped by SIGTERM", for messages.
std::string StopSignalText();

// A temporary file that the second signal must remove. The name is copied;
// Forget takes the slot Remember returned (-1 when the list is full).
int RememberTemporaryFile(const std::string& name);
void ForgetTemporaryFile(int slot);
