#pragma once

// Independent pieces of one job spread over threads: the pieces are taken in
// turn from a shared counter, so a result never depends on how many threads
// ran them, only on how the job was cut.

#include <cstddef>
#include <cstdint>
#include <functional>

// Threads a job may use by default: the processors this process may run
// on, at least 1.
int32_t WorkerThreadCount();

// Runs work(i) for every i in 0 .. pieces - 1 on up to `threads` threads
// (the calling one among them; <= 1 runs them in order on the caller).
// The first exception a piece throws is rethrown here once every thread has
// stopped; pieces not yet started are then skipped.
void RunPieces(size_t pieces, int32_t threads, const std::function<void(size_t)>& work);
