#include "signal/WorkerThreads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

int32_t WorkerThreadCount() {
  // The processors this process may run on (a container's or taskset's
  // share), not all the machine has.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
    return int32_t(CPU_COUNT(&allowed));
  return int32_t(std::max(1u, std::thread::hardware_concurrency()));
}

void RunPieces(size_t pieces, int32_t threads, const std::function<void(size_t)>& work) {
  const size_t count = std::min(pieces, size_t(std::max(threads, 1)));
  if (count <= 1) {
    for (size_t i = 0; i < pieces; ++i) work(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  const auto run = [&] {
    for (size_t i; !failed && (i = next++) < pieces;) {
      try {
        work(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(errorLock);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(count - 1);
  for (size_t t = 1; t < count; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running take every piece
    }
  }
  run();
  for (std::thread& helper : helpers) helper.join();
  if (error) std::rethrow_exception(error);
}
