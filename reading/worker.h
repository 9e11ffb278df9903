#pragma once

#include "reading/answer.h"

/// Reads the photo at `path` in this process, as a worker does for each request: loads it with
/// `flags`, scans its EXIF for the time-taken, releases it, and fills `answer` with whether it
/// loaded, the time-taken and the library's messages.
void read_photo_answer(const char* path, int flags, photo_answer& answer);

/// Answers the requests that arrive on `channel`, in order, until it ends: the body of a worker.
void serve_requests(int channel);

/// What a worker runs: sets up the image library (its message hook, its quiet TIFF library) and
/// serves `channel`. Exported under this name from the reader module, which holds the image
/// library so that a run whose photos all answer from their headers never loads it.
extern "C" void shottime_reader_serve(int channel);
