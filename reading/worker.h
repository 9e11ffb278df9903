#pragma once

#include "reading/answer.h"

/// Reads the photo at `path` in this process, as a worker does for each request: loads it with
/// `flags`, scans its EXIF for the time-taken, releases it, and fills `answer` with whether it
/// loaded, the time-taken and the library's messages.
void read_photo_answer(const char* path, int flags, photo_answer& answer);

/// Answers the requests that arrive on `channel`, in order, until it ends: the body of a worker.
void serve_requests(int channel);
