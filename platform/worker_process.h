#pragma once

#include <cstddef>
#include <cstdint>

/// A child process that serves the run process over one socket, inside a sandbox.
struct worker_process {
  int pid = -1;
  int channel = -1;  ///< the run process's end of the socket; -1 when no worker runs
};

/// What a worker may use.
struct worker_limits {
  std::size_t address_space = 0;  ///< bytes; 0 for no limit
};

/// The exit code of a worker that ran out of memory outside the library's own checks.
inline constexpr int worker_out_of_memory = 86;

/// How a worker ended: by a signal (its number), else with an exit code.
struct worker_end {
  int signal = 0;
  int exit_code = 0;
};

/// Starts a worker that runs `serve` with its end of the socket and exits when `serve` returns.
/// Before `serve` runs, the child's standard streams are /dev/null, every other descriptor is
/// closed, it dies with the run process, its address space is limited as `limits` says, large
/// allocations are kept for reuse, and a system-call filter forbids opening files for writing or
/// changing any file, starting programs or processes, and opening sockets. Returns false when no
/// process could be started.
bool start_worker(worker_process& worker, void (*serve)(int channel), const worker_limits& limits);

/// Ends `worker` at once if it still runs, reaps it and says how it ended (a worker whose socket
/// reached its end has already ended, and keeps its own signal or exit code).
worker_end stop_worker(worker_process& worker);

/// Ends `worker` at once without waiting for it to be gone, for the end of a run: the system
/// reaps it once the run process has exited, so the run does not wait for its teardown.
void abandon_worker(worker_process& worker);

/// Sends all `length` bytes on `channel`; false when the other end is gone.
bool send_all(int channel, const void* bytes, std::size_t length);

/// Receives what is waiting on `channel`, at most `length` bytes, waiting for at least one when
/// none is. Returns the count, 0 at the end, -1 on an error.
long receive_some(int channel, void* bytes, std::size_t length);

/// Waits until one of `channels` has something to read or has ended, or `timeout_ms` passed
/// (-1: no limit). Sets `ready[i]` for each channel that has. Returns false on a timeout.
bool wait_for_channels(const int* channels, std::size_t count, int timeout_ms, bool* ready);

/// Milliseconds on a clock that only moves forward.
int64_t monotonic_ms();

/// How many online processors this process may run on, at least 1.
unsigned online_processors();

/// Installs, in the calling process, the system-call filter that workers run under. Returns
/// false when the kernel refused it.
bool enter_sandbox();
