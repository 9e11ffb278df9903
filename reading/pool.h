#pragma once

#include <cstddef>
#include <cstdint>

#include "reading/answer.h"

/// How long one file may take in a worker before the worker is ended: far above the slowest real
/// photo (a 24-megapixel progressive JPEG decodes in about 0.2 s here, a 100-megapixel TIFF in
/// about 2 s), far below a user's patience.
inline constexpr int file_time_limit_seconds = 30;

/// The address space one worker may use, 2 GiB: a 100-megapixel photo decoded in full at 16 bits
/// per channel (600 MiB) fits beside the library's own mappings, while a file whose header asks
/// for tens of gigabytes gets the library's allocation message instead of the machine's memory.
inline constexpr std::size_t worker_address_space = std::size_t{2} << 30;

/// Photos a worker holds at once, the one it reads included: enough to keep it busy between two
/// turns of the run process, few enough that the others are not left idle behind a slow one.
inline constexpr std::size_t photos_per_worker = 8;

/// Photos that may wait for their answers, per worker the pool may have.
inline constexpr std::size_t photos_ahead_per_worker = 16;

/// How long work must have been waiting before the pool starts another worker. A run of a few
/// small photos is done by the first worker before a second would have started; a longer run
/// gets every worker a few milliseconds in.
inline constexpr int64_t worker_growth_delay_ms = 3;

/// Opens the pool: up to one worker per processor this process may run on, the first started
/// with the first photo and each further one when work has waited `worker_growth_delay_ms`. A
/// test may set SHOTTIME_FILE_TIME_LIMIT_MS in the environment to shorten the time limit.
void open_pool();

/// How many photos may wait for their answers at once.
std::size_t pool_window();

/// Hands the photo at `path` to a worker, to be read with `flags`. Answers come back in the order
/// the photos were handed over.
void submit_photo(const char* path, int flags);

/// Waits for the answer to the oldest photo handed over and not yet answered, and fills
/// `answer` with it. A worker that dies, hangs past the time limit or breaks the protocol on a
/// photo is replaced; that photo's answer says what happened, and the photos queued behind it
/// go to the new worker.
void await_answer(photo_answer& answer);

/// Ends every worker, without waiting for their teardown.
void close_pool();
