#include "files/StopSignals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

volatile sig_atomic_t StopSignalReceived = 0;

// Temporary files open at this moment; the signal handler reads it, so it is
// a fixed table of names guarded by a per-slot state, with no allocation.
constexpr int TemporarySlots = 64;
constexpr size_t TemporaryNameBytes = 4096;  // PATH_MAX on Linux
enum : int { slFree, slFilling, slReady };
std::atomic<int> SlotState[TemporarySlots];
char SlotName[TemporarySlots][TemporaryNameBytes];

void RemoveTemporaryFiles() {
  for (int i = 0; i < TemporarySlots; ++i)
    if (SlotState[i].load() == slReady) ::unlink(SlotName[i]);
}

void OnStopSignal(int signal) {
  if (StopSignalReceived != 0) {
    RemoveTemporaryFiles();
    ::_exit(128 + StopSignalReceived);
  }
  StopSignalReceived = signal;
}

}  // namespace

void InstallStopSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and waits go on after the first signal; the run stops itself at
  // its next block.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return StopSignalReceived; }

int StopExitCode() { return StopSignalReceived ? 128 + StopSignalReceived : 0; }

std::string StopSignalText() {
  switch (StopSignalReceived) {
    case 0:
      return {};
    case SIGINT:
      return "stopped by SIGINT";
    case SIGTERM:
      return "stopped by SIGTERM";
    default:
      return "stopped by signal " + std::to_string(int(StopSignalReceived));
  }
}

int RememberTemporaryFile(const std::string& name) {
  if (name.size() >= TemporaryNameBytes) return -1;
  for (int i = 0; i < TemporarySlots; ++i) {
    int expected = slFree;
    if (!SlotState[i].compare_exchange_strong(expected, slFilling)) continue;
    std::memcpy(SlotName[i], name.c_str(), name.size() + 1);
    SlotState[i].store(slReady);
    return i;
  }
  return -1;
}

void ForgetTemporaryFile(int slot) {
  if (slot >= 0 && slot < TemporarySlots) SlotState[slot].store(slFree);
}
